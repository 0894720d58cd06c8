// Small meshes installed into the model store, a dense assembly of the element matrices and
// an independent isotropic law, shared by the finite-element tests.
#pragma once

#include <tnt_array2d.h>
#include <jama_lu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fem/dmat.h"
#include "fem/element_matrices.h"
#include "fem/stress_recovery.h"
#include "model/model_store.h"

namespace quarzel_test {

struct Mesh {
  int type = 0;  // 0 hexa8, 1 tetra4, 2 tetra10
  int npe = 8;
  std::vector<double> xyz;
  std::vector<int> conn;  // 1-based
  int nodes() const { return static_cast<int>(xyz.size() / 3); }
  int elements() const { return static_cast<int>(conn.size() / npe); }
};

// One material, one part holding every element.
inline void install_material(double E, double nu, double density) {
  quarzel::material.assign(1, quarzel::Material{});
  quarzel::material[0].E = E;
  quarzel::material[0].nyu = nu;
  quarzel::material[0].p = density;
  quarzel::material_num = 1;
  quarzel::part.assign(1, quarzel::PartInfo{});
  quarzel::part[0].material_id = 0;
  quarzel::part_num = 1;
  quarzel::part_origin.assign(3, 0.0);
}

inline void install_mesh(const Mesh& m) {
  quarzel::element_type = static_cast<quarzel::ElementType>(m.type);
  quarzel::node_xyz = m.xyz;
  quarzel::ele_node = m.conn;
  quarzel::point_num = m.nodes();
  quarzel::element_num = m.elements();
  quarzel::p_ele_part_id.assign(m.elements(), 0);
  quarzel::fn = 3 * m.nodes();
  quarzel::fn_free = quarzel::fn;
}

using Placement = std::function<std::array<double, 3>(int i, int j, int k)>;

// Grid of nx x ny x nz hexahedra; node (i, j, k) placed by `at`; local node numbering with
// xi along i, eta along j, zeta along k.
inline Mesh hexa_grid(int nx, int ny, int nz, const Placement& at) {
  static const int natural[8][3] = {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1},
                                    {1, -1, 1},  {1, -1, -1},  {1, 1, -1},  {1, 1, 1}};
  Mesh m;
  for (int k = 0; k <= nz; k++)
    for (int j = 0; j <= ny; j++)
      for (int i = 0; i <= nx; i++) {
        const auto p = at(i, j, k);
        m.xyz.insert(m.xyz.end(), p.begin(), p.end());
      }
  auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k) + 1; };
  for (int k = 0; k < nz; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++)
        for (const auto& r : natural)
          m.conn.push_back(id(i + (r[0] + 1) / 2, j + (r[1] + 1) / 2, k + (r[2] + 1) / 2));
  return m;
}

inline double signed_volume(const Mesh& m, const int* c) {
  const double* p0 = &m.xyz[3 * (c[0] - 1)];
  double e[3][3];
  for (int r = 0; r < 3; r++)
    for (int a = 0; a < 3; a++) e[r][a] = m.xyz[3 * (c[r + 1] - 1) + a] - p0[a];
  return (e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
          e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
          e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0])) /
         6.0;
}

// Every hexahedral cell cut into six tetrahedra around its main diagonal (a conforming cut).
// With orient_positive the corners of each tetrahedron are ordered for a positive volume;
// otherwise half of them come in the mirrored order.
inline Mesh tetra4_grid(int nx, int ny, int nz, const Placement& at, bool orient_positive) {
  Mesh m;
  m.type = 1;
  m.npe = 4;
  for (int k = 0; k <= nz; k++)
    for (int j = 0; j <= ny; j++)
      for (int i = 0; i <= nx; i++) {
        const auto p = at(i, j, k);
        m.xyz.insert(m.xyz.end(), p.begin(), p.end());
      }
  auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k) + 1; };
  static const int perm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int k = 0; k < nz; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++)
        for (const auto& p : perm) {
          int v[3] = {i, j, k};
          int c[4];
          c[0] = id(v[0], v[1], v[2]);
          for (int s = 0; s < 3; s++) {
            v[p[s]]++;
            c[s + 1] = id(v[0], v[1], v[2]);
          }
          if (orient_positive && signed_volume(m, c) < 0) std::swap(c[2], c[3]);
          m.conn.insert(m.conn.end(), c, c + 4);
        }
  return m;
}

// Quadratic tetrahedra from linear ones: a node at the centre of every edge (shared between
// elements), in the local order 0-1, 1-2, 0-2, 0-3, 1-3, 2-3.
inline Mesh tetra10_from(const Mesh& lin) {
  static const int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
  Mesh m;
  m.type = 2;
  m.npe = 10;
  m.xyz = lin.xyz;
  std::map<std::pair<int, int>, int> mid;
  for (int e = 0; e < lin.elements(); e++) {
    const int* c = &lin.conn[4 * e];
    m.conn.insert(m.conn.end(), c, c + 4);
    for (const auto& ed : edge) {
      const int a = c[ed[0]], b = c[ed[1]];
      const auto key = std::minmax(a, b);
      auto it = mid.find(key);
      if (it == mid.end()) {
        for (int x = 0; x < 3; x++)
          m.xyz.push_back(0.5 * (lin.xyz[3 * (a - 1) + x] + lin.xyz[3 * (b - 1) + x]));
        it = mid.emplace(key, m.nodes()).first;
      }
      m.conn.push_back(it->second);
    }
  }
  return m;
}

// Element matrices of element e for the installed model.
inline void element_matrices(int e, const quarzel::DmatTable& D, TNT::Array2D<double>& K,
                             TNT::Array2D<double>& M) {
  quarzel::element_KM(e, quarzel::node_xyz.data(), D, K, M);
}

// Dense global K and M of the installed model (3 DOFs per node).
inline void assemble_dense(const quarzel::DmatTable& D, TNT::Array2D<double>& K,
                           TNT::Array2D<double>& M) {
  const int n = 3 * quarzel::point_num;
  const int npe = quarzel::nodes_per_element();
  K = TNT::Array2D<double>(n, n, 0.0);
  M = TNT::Array2D<double>(n, n, 0.0);
  TNT::Array2D<double> Ke, Me;
  for (int e = 0; e < quarzel::element_num; e++) {
    element_matrices(e, D, Ke, Me);
    for (int i = 0; i < npe; i++)
      for (int j = 0; j < npe; j++)
        for (int a = 0; a < 3; a++)
          for (int b = 0; b < 3; b++) {
            const int r = 3 * (quarzel::ele_node[npe * e + i] - 1) + a;
            const int s = 3 * (quarzel::ele_node[npe * e + j] - 1) + b;
            K[r][s] += Ke[3 * i + a][3 * j + b];
            M[r][s] += Me[3 * i + a][3 * j + b];
          }
  }
}

// Nodal strains and stresses of displacements u (3 per node of the installed mesh) by the
// program's recovery, in the static layout of mode_vec; returns the console lines.
inline std::string recover_stresses(const std::vector<double>& u) {
  quarzel::mode_vec.assign(6 * static_cast<size_t>(quarzel::fn_free), 0.0);
  std::copy(u.begin(), u.end(), quarzel::mode_vec.begin());
  quarzel::DmatTable D;
  quarzel::make_Dmat(D);
  testing::internal::CaptureStdout();
  quarzel::element_stress_strain(D);
  quarzel::mean_stress_strain(quarzel::nodes_per_element());
  quarzel::cal_mises_stress();
  return testing::internal::GetCapturedStdout();
}

// Isotropic stress from engineering strain through the Lame constants.
inline std::array<double, 6> isotropic_stress(double E, double nu, const std::array<double, 6>& e) {
  const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu));
  const double mu = E / (2 * (1 + nu));
  const double tr = e[0] + e[1] + e[2];
  return {lambda * tr + 2 * mu * e[0],
          lambda * tr + 2 * mu * e[1],
          lambda * tr + 2 * mu * e[2],
          mu * e[3],
          mu * e[4],
          mu * e[5]};
}

struct CompressedRowsOfMesh {
  std::vector<int> row_len, row_start, cols;
};

// Rows of the installed mesh built from per-node neighbour sets: the row of DOF 3n + c holds
// the three DOFs of every node sharing an element with n, ascending.
inline CompressedRowsOfMesh rows_of_installed_mesh() {
  const int npe = quarzel::nodes_per_element();
  std::vector<std::set<int>> neighbours(quarzel::point_num);
  for (int e = 0; e < quarzel::element_num; e++)
    for (int i = 0; i < npe; i++)
      for (int j = 0; j < npe; j++)
        neighbours[quarzel::ele_node[npe * e + i] - 1].insert(quarzel::ele_node[npe * e + j] - 1);
  CompressedRowsOfMesh r;
  for (int n = 0; n < quarzel::point_num; n++)
    for (int c = 0; c < 3; c++) {
      r.row_start.push_back(static_cast<int>(r.cols.size()));
      for (int m : neighbours[n])
        for (int a = 0; a < 3; a++) r.cols.push_back(3 * m + a);
      r.row_len.push_back(static_cast<int>(r.cols.size()) - r.row_start.back());
    }
  return r;
}

inline double max_abs(const TNT::Array2D<double>& A) {
  double m = 0;
  for (int i = 0; i < A.dim1(); i++)
    for (int j = 0; j < A.dim2(); j++) m = std::max(m, std::fabs(A[i][j]));
  return m;
}

}  // namespace quarzel_test
