#include "analysis/rank_assembly.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "analysis/analysis_state.h"
#include "analysis/hexa8_modes_run.h"
#include "analysis/nonlinear_kernels.h"
#include "fem/element_matrices.h"
#include "model/element_traits.h"
#include "model/model_store.h"

namespace quarzel {

namespace {

// Element matrix of element e: 3 npe x 3 npe, row-major, zeroed before the call.
using ElementFill = std::function<void(int e, double* matrix)>;

// The first element of rank r's range: the ranks take equal runs of the element list.
long long first_element(int r) {
  return static_cast<long long>(element_num) * r / rank_count();
}

// Rank 0's `root` (only read) to the other ranks' `mine`; `use` is the one to read on this rank.
template <class T>
bool share_from_root(const std::vector<T>* root, std::vector<T>& mine, const std::vector<T>*& use) {
  std::vector<T>& v = this_rank() == 0 ? const_cast<std::vector<T>&>(*root) : mine;
  use = &v;
  return share_vector(v);
}

// The counts and tables of the loaded model that the element kernels read.
bool share_mesh() {
  std::vector<int> counts = {code_number(element_type), element_num, point_num, part_num,
                             material_num};
  if (!share_vector(counts)) return false;
  if (this_rank() != 0) {
    element_type = static_cast<ElementType>(counts[0]);
    element_num = counts[1];
    point_num = counts[2];
    part_num = counts[3];
    material_num = counts[4];
  }
  return share_vector(node_xyz) && share_vector(ele_node) && share_vector(p_ele_part_id) &&
         share_vector(part) && share_vector(material);
}

// Rank 0's elasticity tables as D on every rank.
bool share_Dmat(const DmatTable* root, DmatTable& D) {
  std::vector<double> flat;
  bool ok = true;
  if (this_rank() == 0) try {
      for (int m = 0; m < root->dim3(); m++)
        for (int i = 0; i < 6; i++)
          for (int j = 0; j < 6; j++) flat.push_back((*root)[i][j][m]);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  if (!all_ranks_ok(ok) || !share_vector(flat)) return false;
  const int count = static_cast<int>(flat.size() / 36);
  D = DmatTable(6, 6, count, 0.0);
  for (int m = 0; m < count; m++)
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 6; j++) D[i][j][m] = flat[(static_cast<size_t>(m) * 6 + i) * 6 + j];
  return true;
}

// Equations of the local DOFs of element e (node-major, -1 for a fixed DOF).
void element_equations(int e, int npe, const std::vector<int>& dofs, int* eq) {
  for (int a = 0; a < npe; a++) {
    const int node = ele_node[static_cast<size_t>(e) * npe + a] - 1;
    for (int c = 0; c < 3; c++) eq[3 * a + c] = dofs[3 * node + c];
  }
}

// Entries of the lower triangle (equation of the row >= that of the column) of every element of
// first .. last-1 in their equations. Each element's entries have their own place, found by a
// count first, so any thread count gives the same list.
DistributedEntries element_entries(long long first, long long last, int npe,
                                   const std::vector<int>& dofs, const ElementFill& fill,
                                   int threads) {
  const int ld = 3 * npe;
  const long long count = last - first;
  std::vector<long long> start(count + 1, 0);
#pragma omp parallel for num_threads(threads) schedule(static)
  for (long long i = 0; i < count; i++) {
    int eq[30];
    element_equations(static_cast<int>(first + i), npe, dofs, eq);
    long long n = 0;
    for (int r = 0; r < ld; r++)
      for (int c = 0; c < ld; c++) n += eq[r] >= 0 && eq[c] >= 0 && eq[r] >= eq[c];
    start[i + 1] = n;
  }
  for (long long i = 0; i < count; i++) start[i + 1] += start[i];
  DistributedEntries out;
  out.row.resize(start[count]);
  out.col.resize(start[count]);
  out.value.resize(start[count]);
#pragma omp parallel num_threads(threads)
  {
    std::vector<double> matrix(static_cast<size_t>(ld) * ld);
#pragma omp for schedule(dynamic, 64)
    for (long long i = 0; i < count; i++) {
      const int e = static_cast<int>(first + i);
      int eq[30];
      element_equations(e, npe, dofs, eq);
      std::fill(matrix.begin(), matrix.end(), 0.0);
      fill(e, matrix.data());
      long long at = start[i];
      for (int r = 0; r < ld; r++)
        for (int c = 0; c < ld; c++)
          if (eq[r] >= 0 && eq[c] >= 0 && eq[r] >= eq[c]) {
            out.row[at] = eq[r] + 1;
            out.col[at] = eq[c] + 1;
            out.value[at++] = matrix[static_cast<size_t>(r) * ld + c];
          }
    }
  }
  return out;
}

// K (or K - sigma M) of element e by the linear element kernels.
ElementFill linear_fill(const DmatTable& D, int npe, double sigma) {
  return [&D, npe, sigma](int e, double* matrix) {
    thread_local TNT::Array2D<double> K, M;
    element_KM(e, node_xyz.data(), D, K, M);
    const int ld = 3 * npe;
    for (int r = 0; r < ld; r++)
      for (int c = 0; c < ld; c++)
        matrix[static_cast<size_t>(r) * ld + c] =
            sigma == 0.0 ? K[r][c] : K[r][c] - sigma * M[r][c];
  };
}

// Rank r's slice of per-element values (`per_element` of each) from rank 0's `all`.
bool share_element_values(const std::vector<double>& all, long long per_element,
                          std::vector<double>& mine) {
  std::vector<long long> first(rank_count() + 1);
  for (int k = 0; k <= rank_count(); k++) first[k] = first_element(k) * per_element;
  return share_slices(all, mine, first);
}

// The element matrices of the nonlinear tangents, on the current coordinates with this rank's
// slice of the element state (the stresses of its points, or its mode amplitudes).
bool state_fill(const RankCommand& c, const std::vector<double>* modes, const DmatTable& D,
                long long first, std::vector<double>& state, ElementFill& fill) {
  const bool with_modes = c.assembly == kModesTangent;
  const long long per_element =
      with_modes ? 9 : 6LL * element_traits(element_type).integration_points;
  const std::vector<double> none;
  const std::vector<double>& all =
      this_rank() != 0 ? none : (with_modes ? *modes : analysis_fields.gp_stress);
  if (!share_vector(node_cur) || !share_element_values(all, per_element, state)) return false;
  const double* s = state.data();
  if (with_modes)
    fill = [&D, s, first](int e, double* matrix) {
      double q[24];
      Hexa8ModesCondensation unused;
      if (!condensed_element(e, s + (e - first) * 9, D, matrix, q, unused))
        std::fill(matrix, matrix + 24 * 24, std::numeric_limits<double>::quiet_NaN());
    };
  else
    fill = [&D, s, first, per_element](int e, double* matrix) {
      element_tangent(e, node_cur.data(), s + (e - first) * per_element, D, matrix);
    };
  return true;
}

// This rank's entries of the matrix c names; dof_map, Dmat and modes are rank 0's (null
// elsewhere).
bool rank_entries(const RankCommand& c, const std::vector<int>* dof_map, const DmatTable* Dmat,
                  const std::vector<double>* modes, DistributedEntries& mine) {
  std::vector<int> shared_dofs;
  const std::vector<int>* dofs = nullptr;
  DmatTable D;
  if (!share_mesh() || !share_from_root(dof_map, shared_dofs, dofs) || !share_Dmat(Dmat, D))
    return false;
  const int r = this_rank();
  const long long first = first_element(r), last = first_element(r + 1);
  const int npe = nodes_per_element();
  const int threads = rank_threads(c.threads);
  std::vector<double> state;
  ElementFill fill;
  if (c.assembly == kStiffness || c.assembly == kShiftedStiffness)
    fill = linear_fill(D, npe, c.assembly == kShiftedStiffness ? c.sigma : 0.0);
  else if (!state_fill(c, modes, D, first, state, fill))
    return false;
  mine = element_entries(first, last, npe, *dofs, fill, threads);
  return true;
}

}  // namespace

RankAssembly element_assembly(RankAssemblyKind kind, const std::vector<int>& dof_map,
                              const DmatTable& Dmat, const std::vector<double>* modes) {
  RankAssembly a;
  a.kind = kind;
  a.entries = [&dof_map, &Dmat, modes](const RankCommand& c, DistributedEntries& mine) {
    return rank_entries(c, &dof_map, &Dmat, modes, mine);
  };
  return a;
}

int serve_other_rank() {
  std::fflush(stdout);
  if (std::freopen("/dev/null", "w", stdout) == nullptr)
    std::fprintf(stderr, "rank %d: its console output could not be dropped\n", this_rank());
  const int status = serve_rank([](const RankCommand& c, DistributedEntries& mine) {
    return rank_entries(c, nullptr, nullptr, nullptr, mine);
  });
  finish_ranks(status);
  return status;
}

}  // namespace quarzel
