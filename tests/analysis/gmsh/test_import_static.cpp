#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/static_eigen.h"
#include "analysis/test_static_models.h"
#include "common/gmsh_fixtures.h"
#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace {

using namespace quarzel;

constexpr double kR = 0.1, kL = 1.0, kE = 2e11, kF = 1e4;

// A bar of the given part record, its end z = 0 held, pulled along z by F shared by the nodes of
// its end z = L. Poisson's ratio 0 keeps the held end from restraining any contraction.
std::string tension_model(const std::string& part) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "material_info\nBAR 7800 %g 0\n%%\npart_info\n%s\n%%\nboundary_condition\n"
                "base xy inf -1 1 -1 1 0 0\n%%\napply_force\npull area z %g -1 1 -1 1 %g %g\n%%\n"
                "END\n",
                kE, part.c_str(), kF, kL - 1e-9, kL + 1e-9);
  return text;
}

bool run_tension(const std::string& part, std::string& log) {
  std::ofstream("bar.txt") << tension_model(part);
  quarzel_test::reset_store();
  std::strcpy(model_file_name, "bar.txt");
  quarzel_test::static_settings(1e6, "LMAX");
  testing::internal::CaptureStdout();
  const bool ok = load_model() && (ana_type = AnalysisType::linear_static, run_static_eigen());
  log = testing::internal::GetCapturedStdout();
  return ok;
}

// The stretch L du/dz of the bar away from its ends (Saint-Venant): the least-squares slope of
// the axial displacement over the nodes of the middle half.
double middle_stretch() {
  double n = 0, sz = 0, su = 0, szz = 0, szu = 0;
  for (int k = 0; k < point_num; ++k) {
    const double z = node_xyz[3 * k + 2];
    if (z < 0.25 * kL || z > 0.75 * kL) continue;
    const double u = quarzel_test::result(0, k, 2);
    n += 1;
    sz += z;
    su += u;
    szz += z * z;
    szu += z * u;
  }
  return kL * (n * szu - sz * su) / (n * szz - sz * sz);
}

// The closed form F L / (E A) of a bar in tension, within 1%, from the cylinder meshed on
// import from its CAD file and from the library's mesh files of both versions.
TEST(ImportStatic, CylinderInTensionStretchesByFLOverEA) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::make_cylinder_files("cyl", kR, kL, 0.04, 2);
  const double expected = kF * kL / (kE * M_PI * kR * kR);
  for (const char* part : {"bar gray BAR CAD cyl.step m 0.04 0 TET10 0 0 0 0 0 0",
                           "bar gray BAR MSH cyl_22.msh m * 0 0 0 0 0 0",
                           "bar gray BAR MSH cyl_41b.msh m * 0 0 0 0 0 0"}) {
    SCOPED_TRACE(part);
    std::string log;
    ASSERT_TRUE(run_tension(part, log)) << log;
    EXPECT_EQ(element_type, quarzel::ElementType::tetra10);
    EXPECT_NEAR(middle_stretch() / expected, 1.0, 0.01);
  }
}

// The store's mesh as a deck of 10-node tetrahedra, every coordinate with the 17 digits that
// give back its double.
void write_deck(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  std::fprintf(f, "*HEADING\nround trip\n*NODE\n");
  for (int n = 0; n < point_num; ++n)
    std::fprintf(f, "%d, %.17g, %.17g, %.17g\n", n + 1, node_xyz[3 * n], node_xyz[3 * n + 1],
                 node_xyz[3 * n + 2]);
  std::fprintf(f, "*ELEMENT, TYPE=C3D10, ELSET=BAR\n");
  for (int e = 0; e < element_num; ++e) {
    std::fprintf(f, "%d", e + 1);
    for (int k = 0; k < 10; ++k) std::fprintf(f, ", %d", ele_node[10 * e + k]);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
}

// The mesh written as a deck and read back gives the same nodes, elements and displacements,
// bit for bit.
TEST(ImportStatic, DeckRoundTripIsExact) {
  quarzel_test::ScopedWorkDir dir;
  quarzel_test::make_cylinder_files("cyl", kR, kL, 0.05, 2);
  std::string log;
  ASSERT_TRUE(run_tension("bar gray BAR MSH cyl_41.msh m * 0 0 0 0 0 0", log)) << log;
  const std::vector<double> xyz = node_xyz;
  const std::vector<int> elements = ele_node;
  const std::vector<double> displacements(mode_vec.begin(), mode_vec.begin() + fn_free);
  write_deck("bar.inp");
  ASSERT_TRUE(run_tension("bar gray BAR INP bar.inp m BAR 0 0 0 0 0 0", log)) << log;
  EXPECT_EQ(node_xyz, xyz);
  EXPECT_EQ(ele_node, elements);
  EXPECT_EQ(std::vector<double>(mode_vec.begin(), mode_vec.begin() + fn_free), displacements);
}

}  // namespace
