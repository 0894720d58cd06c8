// Parts read through the Gmsh library: loading a model whose part is a .msh file of about 10^6
// 4-node tetrahedra (text and binary, format 4.1; the time covers the library's reading, the
// checks of every element's Jacobian and the joining), and meshing a STEP part into about 10^5
// 10-node tetrahedra on import. Both files are made by the library at the start.
//   taskset -c 3 bench_import_mesh --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <gmsh.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/quiet_stdout.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "model/text_field.h"

namespace {

using namespace quarzel;

const std::string kFolder =
    (std::filesystem::temp_directory_path() / "quarzel_bench_import").string();

// A box of n x n x n cubes of six tetrahedra each (6 n^3 tetrahedra), written by the library as
// box.msh (text) and box_b.msh (binary).
void make_box_msh(int n) {
  const long long points = static_cast<long long>(n + 1) * (n + 1) * (n + 1);
  std::vector<std::size_t> tags(points);
  std::vector<double> xyz;
  xyz.reserve(3 * points);
  auto id = [n](int i, int j, int k) {
    return static_cast<std::size_t>((static_cast<long long>(k) * (n + 1) + j) * (n + 1) + i + 1);
  };
  for (int k = 0; k <= n; ++k)
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        tags[id(i, j, k) - 1] = id(i, j, k);
        xyz.insert(xyz.end(), {double(i) / n, double(j) / n, double(k) / n});
      }
  // The six tetrahedra of the cube around its diagonal from corner 0 to corner 6, positive.
  const int tets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                          {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  std::vector<std::size_t> elements, nodes;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        for (const auto& t : tets) {
          elements.push_back(elements.size() + 1);
          for (int c : t) nodes.push_back(id(i + corner[c][0], j + corner[c][1], k + corner[c][2]));
        }
  gmsh::initialize(0, nullptr, false);
  gmsh::option::setNumber("General.Terminal", 0);
  gmsh::model::add("box");
  const int volume = gmsh::model::addDiscreteEntity(3);
  gmsh::model::mesh::addNodes(3, volume, tags, xyz);
  gmsh::model::mesh::addElementsByType(volume, 4, elements, nodes);
  gmsh::option::setNumber("Mesh.MshFileVersion", 4.1);
  gmsh::write(kFolder + "/box.msh");
  gmsh::option::setNumber("Mesh.Binary", 1);
  gmsh::write(kFolder + "/box_b.msh");
  gmsh::option::setNumber("Mesh.Binary", 0);
  gmsh::model::add("tube");
  // A tube (outer radius 0.1, wall 0.02, length 1) with a radial hole through one wall.
  const int outer = gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, 1, 0.1);
  const int inner = gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, 1, 0.08);
  const int hole = gmsh::model::occ::addCylinder(0, 0, 0.5, 0.2, 0, 0, 0.03);
  gmsh::vectorpair out;
  std::vector<gmsh::vectorpair> map;
  gmsh::model::occ::cut({{3, outer}}, {{3, inner}, {3, hole}}, out, map);
  gmsh::model::occ::synchronize();
  gmsh::write(kFolder + "/tube.step");
  gmsh::clear();
}

bool load(const std::string& part) {
  const std::string model = kFolder + "/model.txt";
  std::ofstream(model) << "material_info\n STEEL 7800 2.06e11 0.3\n%\npart_info\n " << part
                       << " 0 0 0 0 0 0\n%\nEND\n";
  copy_text(model_file_name, model.c_str(), "model file name");
  const quarzel_bench::QuietStdout quiet;
  return load_model();
}

void read_msh(benchmark::State& state, const char* file) {
  const std::string part = std::string("box gray STEEL MSH ") + kFolder + "/" + file + " m *";
  for (auto _ : state)
    if (!load(part)) state.SkipWithError("the model was not loaded");
  state.counters["elements"] = element_num;
  state.counters["nodes"] = point_num;
  state.counters["Melem_per_s"] =
      benchmark::Counter(element_num * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadMshText(benchmark::State& state) {
  read_msh(state, "box.msh");
}
void BM_ReadMshBinary(benchmark::State& state) {
  read_msh(state, "box_b.msh");
}

// Element size 8 mm on the tube (1.13e-2 m^3): about 4.5 V / h^3 = 10^5 10-node tetrahedra.
void BM_MeshStepTo1e5Tetrahedra(benchmark::State& state) {
  MESH_ELEMENT_LIMIT = 10000000;
  const std::string part = "tube gray STEEL CAD " + kFolder + "/tube.step m 0.008 0 TET10";
  for (auto _ : state)
    if (!load(part)) state.SkipWithError("the model was not loaded");
  state.counters["elements"] = element_num;
  state.counters["nodes"] = point_num;
}

BENCHMARK(BM_ReadMshText)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_ReadMshBinary)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_MeshStepTo1e5Tetrahedra)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::create_directories(kFolder);
  make_box_msh(55);  // 6 * 55^3 = 998250 tetrahedra
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(kFolder);
  return 0;
}
