// A ParaView export as VTK's own XML reader sees it (Debian's python3-vtk9, through
// tests/results/read_vtk.py), and the store's blocks laid out as VTK's arrays, for the export
// tests to compare.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/model_store.h"

namespace quarzel_test {

struct Grid {
  std::string file;
  double timestep = 0;
  int points = 0, cells = 0;
  std::vector<double> xyz;
  std::vector<std::pair<int, std::vector<int>>> cell;  // VTK type, point ids
  double min_volume = 0, worst_edge = 0;
  std::map<std::string, std::pair<int, std::vector<double>>> point, cell_data;
  std::map<std::string, double> field;
};

inline std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// VTK's view of the collection, or an empty list with a skip when VTK's Python is missing.
inline std::vector<Grid> read_back(const std::string& pvd, bool mesh_only, bool& have_vtk) {
  const std::string command = std::string(QUARZEL_VTK_PYTHON) + " " + QUARZEL_SOURCE_DIR +
                              "/tests/results/read_vtk.py " + pvd +
                              (mesh_only ? " --mesh-only" : "") + " > vtk_dump.txt";
  const int status = std::system(command.c_str());
  have_vtk = !(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  std::vector<Grid> grids;
  if (!have_vtk) return grids;
  EXPECT_EQ(status, 0) << command;
  std::ifstream in("vtk_dump.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "grid") {
      grids.emplace_back();
      s >> grids.back().file >> grids.back().timestep >> grids.back().points >> grids.back().cells;
      continue;
    }
    Grid& g = grids.back();
    if (kind == "points") {
      g.xyz = numbers(s);
    } else if (kind == "cells") {
      for (int type, n; s >> type >> n;) {
        std::vector<int> ids(n);
        for (int& id : ids) s >> id;
        g.cell.push_back({type, ids});
      }
    } else if (kind == "min_volume") {
      std::string v;  // "inf" without solid cells
      s >> v;
      g.min_volume = std::strtod(v.c_str(), nullptr);
    } else if (kind == "worst_edge") {
      s >> g.worst_edge;
    } else if (kind == "point" || kind == "cell") {
      std::string name;
      int components;
      s >> name >> components;
      (kind == "point" ? g.point : g.cell_data)[name] = {components, numbers(s)};
    } else if (kind == "field") {
      std::string name;
      s >> name >> g.field[name];
    }
  }
  return grids;
}

#define READ_BACK_OR_SKIP(grids, ...)                                            \
  bool have_vtk = true;                                                          \
  const std::vector<Grid> grids = read_back(__VA_ARGS__, have_vtk);              \
  if (!have_vtk) GTEST_SKIP() << "VTK's Python (python3-vtk9) is not installed"; \
  ASSERT_FALSE(grids.empty())

// One value per node and component of a block of 3 per node (components 3..5 from the next block).
inline std::vector<double> slots(const double* block, int components) {
  std::vector<double> v;
  for (int n = 0; n < quarzel::point_num; n++)
    for (int s = 0; s < components; s++)
      v.push_back(block[s / 3 * 3 * quarzel::point_num + 3 * n + s % 3]);
  return v;
}

inline std::vector<double> interleave(const double* a, const double* b) {
  std::vector<double> v;
  for (int n = 0; n < quarzel::point_num; n++) {
    for (int s = 0; s < 3; s++) v.push_back(a[3 * n + s]);
    for (int s = 0; s < 3; s++) v.push_back(b[3 * n + s]);
  }
  return v;
}

}  // namespace quarzel_test
