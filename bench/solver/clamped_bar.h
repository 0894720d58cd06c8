// The model of the solver benchmarks: a steel bar of 1 x 1 x nz/10 m (RECT part, 10 x 10 x nz
// hexahedra) clamped at its base and pulled sideways at its free end, read, numbered and
// assembled into reduced compressed rows as the linear driver does.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fem/boundary_condition.h"
#include "fem/dmat.h"
#include "fem/element_matrices.h"
#include "fem/force_vector.h"
#include "fem/node_reorder.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/settings.h"
#include "model/text_field.h"
#include "solver/compressed_rows.h"

namespace quarzel_bench {

struct ClampedBar {
  std::vector<int> free_list, dof_map;
  quarzel::DmatTable Dmat;
  quarzel::CompressedRows rows;
  std::vector<double> K, M, F;
};

// Writes the model file `file_name` (in the working directory, with a log/ folder) for a block of
// nx x ny x nz hexahedra, 0.1 m each, clamped at z = 0 and pulled sideways on its top, and loads
// it.
inline void load_clamped_block(const std::string& file_name, int nx, int ny, int nz) {
  using namespace quarzel;
  std::filesystem::create_directories("log");
  {
    const double x = nx * 0.1, y = ny * 0.1, z = nz * 0.1;
    std::ofstream f(file_name);
    f << "material_info STEEL 7850 2.1e11 0.3 %\n"
      << "part_info bar blue STEEL RECT " << x << " " << y << " " << z << " " << nx << " " << ny
      << " " << nz << " 0 0 0 0 0 0 %\n"
      << "boundary_condition base xy inf 0 0 0 0 0 0 %\n"
      << "apply_force tip area x 1000 -1 " << x + 1 << " -1 " << y + 1 << " " << z << " " << z
      << " %\nEND\n";
  }
  copy_text(model_file_name, file_name.c_str(), "model file name");
  load_model();
}

// The 1 x 1 m bar of 10 x 10 x nz elements.
inline void load_clamped_bar(const std::string& file_name, int nz) {
  load_clamped_block(file_name, 10, 10, nz);
}

// Node order (LMAX unless told) and the free-DOF list of the supports.
inline void number_clamped_bar(ClampedBar& bar, const char* ordering = "LMAX") {
  using namespace quarzel;
  std::strcpy(ORDERING_TYPE, ordering);
  apply_ordering_policy(&diag_num, nodes_per_element());
  fn_free = fn;
  bar.free_list.assign(fn_free, 0);
  bar.dof_map.assign(fn_free, 0);
  set_boundary_condition(bar.free_list.data(), bar.dof_map.data(), fn_free);
}

// K, M and F over the free DOFs in compressed rows.
inline void assemble_clamped_bar(ClampedBar& bar) {
  using namespace quarzel;
  const int npe = nodes_per_element();
  make_Dmat(bar.Dmat);
  int entries = count_KM_entries(bar.rows.row_len, bar.rows.row_start, npe);
  bar.rows.cols.assign(entries, 0);
  make_KM_index(bar.rows.row_len, bar.rows.row_start, bar.rows.cols, npe);
  bar.K.assign(entries, 0.0);
  bar.M.assign(entries, 0.0);
  calculate_KM_sparse(bar.rows.row_len.data(), bar.rows.row_start.data(), bar.rows.cols.data(),
                      bar.K.data(), bar.M.data(), bar.Dmat, npe);
  eliminate_fix_index(entries, bar.rows.row_len, bar.rows.row_start, bar.rows.cols, bar.K, bar.M,
                      bar.dof_map);
  find_diag_index(bar.rows.diag_pos, bar.rows.row_len, bar.rows.row_start, bar.rows.cols, fn);
  bar.F.assign(fn, 0.0);
  make_force_vector(bar.F.data(), bar.free_list.data(), bar.rows.row_len.data(),
                    bar.rows.row_start.data(), bar.rows.cols.data(), bar.K.data());
}

}  // namespace quarzel_bench
