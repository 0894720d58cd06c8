// The finite-element chain on a clamped bar under an end load: supports, element loop into
// compressed rows, the stiffness-weighted area load, a solution and stress recovery. With
// nu = 0 the clamp does not disturb the bar, so sigma_z = F/A and u_tip = F L / (E A) exactly.
#include <gtest/gtest.h>

#include "banded_solver.h"
#include "fem/boundary_condition.h"
#include "fem/force_vector.h"
#include "fem/stress_recovery.h"
#include "fem_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

TEST(AxialBar, EndLoadGivesForceOverAreaAtEveryNode) {
  const double E = 70e9, bx = 0.04, by = 0.03, L = 0.5, F_total = 1200.0;
  const int nx = 2, ny = 3, nz = 6;
  install_material(E, 0.0, 2700.0);
  install_mesh(hexa_grid(nx, ny, nz, [&](int i, int j, int k) {
    return std::array<double, 3>{bx * i / nx, by * j / ny, L * k / nz};
  }));
  BoundaryCondition clamp{};
  clamp.kind = SupportKind::whole_plane;
  clamp.axis = SupportAxis::xy;
  bc = {clamp};
  bc_num = 1;
  ApplyForce end{};
  end.type = ForceType::area;
  end.dir = 2;
  end.value = F_total;
  const double box[6] = {0, bx, 0, by, L, L};
  std::copy(box, box + 6, end.area);
  force = {end};
  force_num = 1;

  testing::internal::CaptureStdout();
  std::vector<int> free_list(fn_free, 0), dof_map(fn_free, 0);
  set_boundary_condition(free_list.data(), dof_map.data(), fn_free);
  DmatTable D;
  make_Dmat(D);
  const CompressedRowsOfMesh all = rows_of_installed_mesh();
  std::vector<double> Kall(all.cols.size(), 0.0), Mall(all.cols.size(), 0.0);
  calculate_KM_sparse(all.row_len.data(), all.row_start.data(), all.cols.data(), Kall.data(),
                      Mall.data(), D, 8);
  // Rows of the free DOFs with free columns, renumbered, as the supported system holds them.
  CompressedRowsOfMesh r;
  std::vector<double> K;
  for (int k = 0; k < fn; k++) {
    const int d = free_list[k];
    r.row_start.push_back(static_cast<int>(r.cols.size()));
    for (int p = all.row_start[d]; p < all.row_start[d] + all.row_len[d]; p++)
      if (dof_map[all.cols[p]] >= 0) {
        r.cols.push_back(dof_map[all.cols[p]]);
        K.push_back(Kall[p]);
      }
    r.row_len.push_back(static_cast<int>(r.cols.size()) - r.row_start.back());
  }
  std::vector<double> u(fn, 0.0);
  make_force_vector(u.data(), free_list.data(), r.row_len.data(), r.row_start.data(), r.cols.data(),
                    K.data());
  testing::internal::GetCapturedStdout();

  BandMatrix band{fn, 3 * ((nx + 1) * (ny + 1) + nx + 2) + 3, {}};
  band.a.assign(static_cast<size_t>(band.n) * band.w, 0.0);
  for (int row = 0; row < fn; row++)
    for (int p = r.row_start[row]; p < r.row_start[row] + r.row_len[row]; p++)
      if (r.cols[p] <= row) {
        ASSERT_LT(row - r.cols[p], band.w);
        band.at(row, r.cols[p]) = K[p];
      }
  solve_band(band, u);

  mode_vec.assign(6 * static_cast<size_t>(fn_free), 0.0);
  for (int k = 0; k < fn; k++) mode_vec[free_list[k]] = u[k];
  fn = fn_free;
  testing::internal::CaptureStdout();
  element_stress_strain(D);
  mean_stress_strain(8);
  cal_mises_stress();
  testing::internal::GetCapturedStdout();

  const double sigma = F_total / (bx * by), eps = sigma / E;
  const size_t b = fn_free;
  for (int n = 0; n < point_num; n++) {
    const double z = node_xyz[3 * n + 2];
    const size_t p = 3 * static_cast<size_t>(n);
    EXPECT_NEAR(mode_vec[p + 2], eps * z, 1e-9 * eps * L) << "node " << n;
    // The clamped nodes too: a support holds the displacement, not the stress.
    EXPECT_NEAR(mode_vec[2 * b + p + 2], sigma, 1e-8 * sigma) << "node " << n;
    EXPECT_NEAR(mode_vec[4 * b + p + 2], eps, 1e-8 * eps) << "node " << n;
    EXPECT_NEAR(mode_vec[b + p], sigma, 1e-8 * sigma) << "node " << n;
    for (int a = 0; a < 2; a++) EXPECT_NEAR(mode_vec[2 * b + p + a], 0.0, 1e-8 * sigma);
    for (int a = 0; a < 3; a++) EXPECT_NEAR(mode_vec[3 * b + p + a], 0.0, 1e-8 * sigma);
  }
}
