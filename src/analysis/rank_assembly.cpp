#include "analysis/rank_assembly.h"

#include <cstdio>
#include <functional>

#include "analysis/analysis_state.h"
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
  std::vector<int> counts = {element_type, element_num, point_num, part_num, material_num};
  if (!share_vector(counts)) return false;
  if (this_rank() != 0) {
    element_type = counts[0];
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
    element_KM(e, D, K, M);
    const int ld = 3 * npe;
    for (int r = 0; r < ld; r++)
      for (int c = 0; c < ld; c++)
        matrix[static_cast<size_t>(r) * ld + c] =
            sigma == 0.0 ? K[r][c] : K[r][c] - sigma * M[r][c];
  };
}

// This rank's entries of the matrix c names; dof_map and Dmat are rank 0's (null elsewhere).
bool rank_entries(const RankCommand& c, const std::vector<int>* dof_map, const DmatTable* Dmat,
                  DistributedEntries& mine) {
  std::vector<int> shared_dofs;
  const std::vector<int>* dofs = nullptr;
  DmatTable D;
  if (!share_mesh() || !share_from_root(dof_map, shared_dofs, dofs) || !share_Dmat(Dmat, D))
    return false;
  const int r = this_rank();
  const long long first = first_element(r), last = first_element(r + 1);
  const int npe = nodes_per_element();
  const int threads = rank_threads(c.threads);
  if (c.assembly != kTangentStiffness) {
    const double sigma = c.assembly == kShiftedStiffness ? c.sigma : 0.0;
    mine = element_entries(first, last, npe, *dofs, linear_fill(D, npe, sigma), threads);
    return true;
  }
  const long long per_element = 6LL * element_traits(element_type).integration_points;
  std::vector<long long> slice(rank_count() + 1);
  for (int k = 0; k <= rank_count(); k++) slice[k] = first_element(k) * per_element;
  std::vector<double> stress;
  if (!share_vector(node_cur) || !share_slices(analysis_fields.gp_stress, stress, slice))
    return false;
  const ElementFill tangent = [&](int e, double* matrix) {
    element_tangent(e, node_cur.data(), stress.data() + (e - first) * per_element, D, matrix);
  };
  mine = element_entries(first, last, npe, *dofs, tangent, threads);
  return true;
}

}  // namespace

RankAssembly element_assembly(RankAssemblyKind kind, const std::vector<int>& dof_map,
                              const DmatTable& Dmat) {
  RankAssembly a;
  a.kind = kind;
  a.entries = [&dof_map, &Dmat](const RankCommand& c, DistributedEntries& mine) {
    return rank_entries(c, &dof_map, &Dmat, mine);
  };
  return a;
}

int serve_other_rank() {
  std::fflush(stdout);
  if (std::freopen("/dev/null", "w", stdout) == nullptr)
    std::fprintf(stderr, "rank %d: its console output could not be dropped\n", this_rank());
  const int status = serve_rank([](const RankCommand& c, DistributedEntries& mine) {
    return rank_entries(c, nullptr, nullptr, mine);
  });
  finish_ranks(status);
  return status;
}

}  // namespace quarzel
