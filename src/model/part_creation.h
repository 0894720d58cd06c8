// Part records: the part section of a model file becomes the store's `part` table.
#pragma once

#include <string>
#include <vector>

#include "model/model_reader_sections.h"
#include "model/model_store.h"

namespace quarzel {

// True for the surface and hole types (codes 1000 and above): stored, never meshed.
inline bool is_placeholder_part_type(int part_type) {
  return part_type >= 1000;
}

// Parts meshed by other programs or from CAD geometry: a Gmsh mesh file, an Abaqus/CalculiX
// input deck, a CAD file meshed on import.
constexpr int kMshPartType = 16;
constexpr int kInpPartType = 17;
constexpr int kCadPartType = 18;
inline bool is_imported_part_type(int part_type) {
  return part_type >= kMshPartType && part_type <= kCadPartType;
}

// Tokens of one stored record: 22, or 23 for the surface and hole types.
inline int part_record_length(int part_type) {
  return is_placeholder_part_type(part_type) ? 23 : 22;
}

// Reads one part section from the model input with its echo lines, pads every record to its
// stored length and evaluates the divisions of the types that store them as integers
// (HOLLOWRECT db, dh raised to even and at least 4). Appends the records to tokens, sets
// part_num and part_num_o and returns the record count. The section ends at "%" or at the end
// of the input; a record cut short by a "%" is reported and dropped, and the section ends there.
int read_part_section(ModelInput& input, std::vector<std::string>& tokens);

// Sets rgb from a colour word; an unknown word gives white and rewrites color to "white".
void set_part_color(PartInfo& p, const char* word);

// Unit scale of a unit word: "m"/"M" 1.0, "mm"/"MM" 0.001, otherwise the word's value.
double unit_scale_of(const char* unit);

// Builds `part` (part_num records) from the part section's stored tokens, printing the echo.
// Returns false when the token list holds fewer records than part_num (the table then holds
// the complete records only and part_num is lowered to match).
bool create_PART(const std::vector<std::string>& tokens);

// True when every size, origin coordinate and Euler angle of every part (and the unit scale of
// a mesh file, which must also be positive) is a finite number; otherwise prints one error per
// bad field naming the file, the part, the field and its text.
bool part_geometry_is_finite(const char* file_name);

// The largest main dimension of a part (echo only).
double part_max_length(const PartInfo& p);

// Estimated elements and nodes of a part before meshing.
long long estimated_elements(const PartInfo& p);
long long estimated_nodes(const PartInfo& p);

}  // namespace quarzel
