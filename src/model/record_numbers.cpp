/*
 * Checks that the numbers in the loaded material, support, load and rigid-element records are
 * finite before the model is accepted. One function per group walks the records in the model store
 * and passes single values to finite_field, which prints an error for a bad one. The groups do not
 * stop at the first bad value, and their results are combined only at the end. The records
 * themselves are only read.
 */
#include "model/record_numbers.h"

#include <cmath>
#include <string>

#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// The order must match the indices of the bound arrays in the records: index 3 is reported as "y
// max".
const char* const kBoxBounds[6] = {"x min", "x max", "y min", "y max", "z min", "z max"};
const char* const kPointAxes[3] = {"x", "y", "z"};

// One field: true when its value is finite, else an error naming it and its text (none for a
// field whose text is not kept).
bool finite_field(const char* file_name, const char* section, int record, const char* name,
                  const std::string& field, const char* text, double value) {
  // Refuses both infinities and NaN, which a comparison with limits could let through.
  if (std::isfinite(value)) return true;
  if (text != nullptr)
    report_error("ERROR: %s: %s record %d (%s): %s \"%s\" is not a finite number (%f)\n", file_name,
                 section, record, name, field.c_str(), text, value);
  else
    report_error("ERROR: %s: %s record %d (%s): %s is %f, not a finite number\n", file_name,
                 section, record, name, field.c_str(), value);
  return false;
}

// &= evaluates its right side even when ok is already false, so later fields are still checked and
// reported; && would stop at the first bad one.
bool materials_are_finite(const char* file_name) {
  bool ok = true;
  // The loop is bounded by both the counter and the vector's size, so a counter larger than the
  // vector cannot index past its end. Records are printed from one.
  for (int i = 0; i < material_num && i < static_cast<int>(material.size()); ++i) {
    const Material& m = material[i];
    // No source text is passed for material numbers, so the message shows the value alone.
    ok &= finite_field(file_name, "material_info", i + 1, m.name, "density", nullptr, m.p);
    ok &= finite_field(file_name, "material_info", i + 1, m.name, "E", nullptr, m.E);
    ok &= finite_field(file_name, "material_info", i + 1, m.name, "nyu", nullptr, m.nyu);
  }
  return ok;
}

bool supports_are_finite(const char* file_name) {
  bool ok = true;
  for (int i = 0; i < bc_num && i < static_cast<int>(bc.size()); ++i)
    for (int k = 0; k < 6; ++k)
      ok &=
          finite_field(file_name, "boundary_condition", i + 1, bc[i].name,
                       std::string("bound ") + kBoxBounds[k], bc[i].value_expr[k], bc[i].value[k]);
  return ok;
}

bool loads_are_finite(const char* file_name) {
  bool ok = true;
  for (int i = 0; i < force_num && i < static_cast<int>(force.size()); ++i) {
    const ApplyForce& f = force[i];
    ok &= finite_field(file_name, "apply_force", i + 1, f.name, "magnitude", f.value_expr, f.value);
    // Only the fields belonging to the load's type are checked: a node load with an infinite area
    // bound passes, and so does a box load with an infinite point.
    if (f.type == ForceType::node)
      for (int k = 0; k < 3; ++k)
        ok &= finite_field(file_name, "apply_force", i + 1, f.name,
                           std::string("point ") + kPointAxes[k], f.point_expr[k], f.point[k]);
    else
      for (int k = 0; k < 6; ++k)
        ok &= finite_field(file_name, "apply_force", i + 1, f.name,
                           std::string("bound ") + kBoxBounds[k], f.area_expr[k], f.area[k]);
  }
  return ok;
}

bool rigid_records_are_finite(const char* file_name) {
  bool ok = true;
  for (int i = 0; i < rigid_element_num && i < static_cast<int>(rigid_element.size()); ++i) {
    const RigidElement& e = rigid_element[i];
    // Unlike for loads, the point and the box are both checked whatever the record holds.
    for (int k = 0; k < 3; ++k)
      ok &= finite_field(file_name, "rigid_element", i + 1, e.name,
                         std::string("point ") + kPointAxes[k], e.point_expr[k], e.point[k]);
    for (int k = 0; k < 6; ++k)
      ok &= finite_field(file_name, "rigid_element", i + 1, e.name,
                         std::string("bound ") + kBoxBounds[k], e.region_expr[k], e.region[k]);
  }
  for (int i = 0; i < rigid_force_num && i < static_cast<int>(rigid_force.size()); ++i)
    ok &= finite_field(file_name, "rigid_force", i + 1, rigid_force[i].name, "value",
                       rigid_force[i].value_expr, rigid_force[i].value);
  for (int i = 0; i < rigid_combine_num && i < static_cast<int>(rigid_combine.size()); ++i)
    for (int k = 0; k < 6; ++k)
      ok &= finite_field(file_name, "rigid_combine", i + 1, rigid_combine[i].name,
                         "coefficient " + std::to_string(k + 1), rigid_combine[i].value_expr[k],
                         rigid_combine[i].value[k]);
  return ok;
}

}  // namespace

// The four results are stored before they are combined; calling the checks inside the && below
// would skip the later groups after a failure.
bool record_numbers_are_finite(const char* file_name) {
  // Every record is checked, so that one run names every bad field.
  const bool materials = materials_are_finite(file_name);
  const bool supports = supports_are_finite(file_name);
  const bool loads = loads_are_finite(file_name);
  const bool rigid = rigid_records_are_finite(file_name);
  if (materials && supports && loads && rigid) return true;
  // Printed once, after the errors for the single fields.
  report_error("ERROR: %s: the model is not loaded\n", file_name);
  return false;
}

}  // namespace quarzel
