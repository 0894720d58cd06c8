#include "solver/sparse_cholesky.h"

#include <dlfcn.h>
#include <omp.h>
#include <suitesparse/cholmod.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/report.h"
#include "solver/supernodal_factor.h"

namespace quarzel {

namespace {

template <class Function>
Function blas_function(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// The file whose dgemm the process calls, links resolved.
std::string blas_file() {
  Dl_info info;
  void* gemm = dlsym(RTLD_DEFAULT, "dgemm_");
  if (gemm == nullptr || dladdr(gemm, &info) == 0 || info.dli_fname == nullptr)
    return "none loaded";
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

// OpenBLAS's build: 0 sequential, 1 its own pthreads, 2 OpenMP.
bool openblas_runs_on_openmp() {
  const auto parallel = blas_function<int (*)()>("openblas_get_parallel");
  return parallel != nullptr && parallel() == 2;
}

// Runs one CHOLMOD call with its BLAS and its own OpenMP loops on the calling thread alone: the
// factorisation spreads its supernodes over the loop pool itself (supernodal_factor.h), and a
// team of the BLAS or of CHOLMOD would end only when every one of its threads has come, which
// on a desktop where another program keeps a core busy makes it wait for the slowest at every
// call. OpenBLAS's OpenMP build takes the calling thread's default team, which is put back
// after (N_THREADS MAX reads it); a host teams region of one team, which libgomp runs on the
// calling thread, caps CHOLMOD's own OpenMP teams (compiled in at 4 threads). Never called from
// inside a parallel region, where a teams region may not stand.
template <class Call>
void on_one_thread(const Call& call) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
#pragma omp teams num_teams(1) thread_limit(1)
  call();
  omp_set_num_threads(saved);
}

}  // namespace

// The pattern of the upper triangle in compressed columns (column j = row j of the lower
// triangle, A being symmetric), with the position in the compressed rows of every value, and
// the factor of the current values.
struct SparseCholesky {
  cholmod_common c;
  cholmod_sparse* A = nullptr;
  std::vector<int> source;         // compressed-row position of each value of A
  cholmod_factor* L = nullptr;     // supernodal LL^T
  cholmod_factor* ldl = nullptr;   // simplicial LDL^T in the same ordering, made when needed
  cholmod_factor* mass = nullptr;  // supernodal LL^T of a mass matrix in the same ordering
  bool use_ldl = false;
  SupernodalPlan plan;  // of L's pattern, made at the first factorisation
  bool planned = false;
  std::vector<double> solve_work;  // of the supernodal solutions, kept from one to the next
  // Solution and workspace kept from one solution to the next (a Lanczos run solves hundreds
  // of times with one factor).
  cholmod_dense* X = nullptr;
  cholmod_dense* Y = nullptr;
  cholmod_dense* E = nullptr;
};

void SparseCholeskyDeleter::operator()(SparseCholesky* s) const {
  if (s->L != nullptr) cholmod_l_free_factor(&s->L, &s->c);
  if (s->ldl != nullptr) cholmod_l_free_factor(&s->ldl, &s->c);
  if (s->mass != nullptr) cholmod_l_free_factor(&s->mass, &s->c);
  if (s->A != nullptr) cholmod_l_free_sparse(&s->A, &s->c);
  for (cholmod_dense** d : {&s->X, &s->Y, &s->E})
    if (*d != nullptr) cholmod_l_free_dense(d, &s->c);
  cholmod_l_finish(&s->c);
  delete s;
}

namespace {

// q columns of n values (column-major) as a CHOLMOD right-hand side, without a copy.
cholmod_dense dense_view(const double* x, size_t n, int q) {
  cholmod_dense b;
  std::memset(&b, 0, sizeof b);
  b.nrow = n;
  b.ncol = q;
  b.nzmax = n * q;
  b.d = n;
  b.x = const_cast<double*>(x);
  b.xtype = CHOLMOD_REAL;
  b.dtype = CHOLMOD_DOUBLE;
  return b;
}

// The upper triangle of the first n compressed rows as a CHOLMOD pattern (values filled later).
bool make_pattern(SparseCholesky& s, const CompressedRows& rows, int n) {
  size_t nnz = 0;
  for (int j = 0; j < n; j++)
    for (int k = rows.row_start[j]; k < rows.row_start[j] + rows.row_len[j] && rows.cols[k] <= j;
         k++)
      nnz++;
  s.A = cholmod_l_allocate_sparse(n, n, nnz, 1, 1, 1, CHOLMOD_REAL, &s.c);
  if (s.A == nullptr) return false;
  auto* p = static_cast<SuiteSparse_long*>(s.A->p);
  auto* idx = static_cast<SuiteSparse_long*>(s.A->i);
  s.source.resize(nnz);
  size_t at = 0;
  for (int j = 0; j < n; j++) {
    p[j] = static_cast<SuiteSparse_long>(at);
    for (int k = rows.row_start[j]; k < rows.row_start[j] + rows.row_len[j] && rows.cols[k] <= j;
         k++) {
      idx[at] = rows.cols[k];
      s.source[at++] = k;
    }
  }
  p[n] = static_cast<SuiteSparse_long>(at);
  return true;
}

void fill_values(SparseCholesky& s, const std::vector<double>& A) {
  auto* x = static_cast<double*>(s.A->x);
  // Only the values change; the pattern stays as analysed, so the symbolic factor remains valid
  // for the next matrix.
  for (size_t at = 0; at < s.source.size(); at++) x[at] = A[s.source[at]];
}

SparseCholesky* start() {
  auto* s = new SparseCholesky;
  cholmod_l_start(&s->c);
  s->c.print = 0;  // failures are reported in the program's own words
  s->c.supernodal = CHOLMOD_SUPERNODAL;
  s->c.final_ll = 1;
  return s;
}

// A simplicial LDL^T analysis of the same pattern in a given ordering.
cholmod_factor* analyse_ldl(SparseCholesky& s, SuiteSparse_long* perm) {
  // These settings stay in s.c after the call. Postordering is off because it would permute the
  // given ordering further, and both factors are to share one numbering.
  s.c.supernodal = CHOLMOD_SIMPLICIAL;
  s.c.final_ll = 0;
  s.c.nmethods = 1;
  s.c.method[0].ordering = CHOLMOD_GIVEN;
  s.c.postorder = 0;
  return cholmod_l_analyze_p(s.A, perm, nullptr, 0, &s.c);
}

// The supernodal factor F of the analysed pattern with the values `values` (the plan made
// first). Returns F's failing column (n when it is positive definite), -1 when F's values cannot
// be allocated.
long long factorise_supernodes(SparseCholesky& s, const std::vector<double>& values,
                               cholmod_factor* F) {
  if (!s.planned) {
    s.plan = supernodal_plan(*s.L, *s.A, s.source);
    s.planned = true;
  }
  if (F->xtype == CHOLMOD_PATTERN && !cholmod_l_change_factor(CHOLMOD_REAL, 1, 1, 1, 1, F, &s.c))
    return -1;
  return supernodal_factorise(s.plan, values.data(), *F);
}

double diagonal_of(const SparseCholesky& s, SuiteSparse_long j) {
  const auto* p = static_cast<const SuiteSparse_long*>(s.A->p);
  const auto* idx = static_cast<const SuiteSparse_long*>(s.A->i);
  const auto* x = static_cast<const double*>(s.A->x);
  // The pattern stops at column j, so a stored diagonal is the last entry of its column. An empty
  // column or a missing diagonal gives 0, and the relative pivot test then rejects just zero and
  // non-finite pivots.
  const SuiteSparse_long last = p[j + 1] - 1;
  return last >= p[j] && idx[last] == j ? x[last] : 0.0;
}

// Pivot of every column of the permuted factor.
std::vector<double> permuted_pivots(const cholmod_factor* L) {
  const size_t n = L->n;
  std::vector<double> d(n);
  const auto* x = static_cast<const double*>(L->x);
  if (L->is_super) {
    const auto* super = static_cast<const SuiteSparse_long*>(L->super);
    const auto* pi = static_cast<const SuiteSparse_long*>(L->pi);
    const auto* px = static_cast<const SuiteSparse_long*>(L->px);
    for (size_t s = 0; s < L->nsuper; s++) {
      // A supernode is a dense block stored by columns, nsrow values per column, with its own
      // triangle on top. In a block with nsrow = 5 the diagonal of the third column lies at offset
      // 2 * 5 + 2 = 12.
      const SuiteSparse_long nsrow = pi[s + 1] - pi[s];
      for (SuiteSparse_long j = super[s]; j < super[s + 1]; j++) {
        const double l = x[px[s] + (j - super[s]) * nsrow + (j - super[s])];
        // LL^T holds the square root of the pivot; squaring it gives the value that D of an LDL^T
        // would hold, so one tolerance serves both kinds.
        d[j] = l * l;
      }
    }
  } else {
    const auto* p = static_cast<const SuiteSparse_long*>(L->p);
    // In a simplicial factor the diagonal is the first entry of its column; for LDL^T that entry
    // is D itself.
    for (size_t j = 0; j < n; j++) d[j] = L->is_ll ? x[p[j]] * x[p[j]] : x[p[j]];
  }
  return d;
}

SparseFactorResult check_pivots(const SparseCholesky& s, const cholmod_factor* L,
                                double tolerance) {
  SparseFactorResult r;
  const std::vector<double> d = permuted_pivots(L);
  const auto* perm = static_cast<const SuiteSparse_long*>(L->Perm);
  for (size_t k = 0; k < d.size(); k++) {
    const int row = static_cast<int>(perm[k]);
    const double diagonal = diagonal_of(s, row);
    if (!std::isfinite(d[k]) || d[k] == 0.0 || std::fabs(d[k]) <= tolerance * std::fabs(diagonal)) {
      if (r.ok) r = {false, row, d[k], diagonal, r.negative_pivots};
    } else if (d[k] < 0) {
      r.negative_pivots++;
    }
  }
  return r;
}

bool same_columns(const CompressedRows& rows, int a, int b) {
  // The lengths are compared first so that std::equal stays within row b.
  return rows.row_len[a] == rows.row_len[b] &&
         std::equal(rows.cols.begin() + rows.row_start[a],
                    rows.cols.begin() + rows.row_start[a] + rows.row_len[a],
                    rows.cols.begin() + rows.row_start[b]);
}

// Nested dissection of the first n rows by METIS on the graph of their nodes: consecutive rows
// with the same columns (the free DOFs of one node) are one vertex, which gives METIS a third of
// the vertices and a ninth of the edges of the DOF graph and the same fill. False when METIS
// fails (for lack of memory, say).
bool node_metis_order(const CompressedRows& rows, int n, cholmod_common& c,
                      std::vector<SuiteSparse_long>& perm) {
  std::vector<int> group(n), group_first;
  for (int i = 0; i < n; i++) {
    // If rows 0 to 2 share their columns and row 3 differs, group_first becomes {0, 3} and group
    // {0, 0, 0, 1}.
    if (i == 0 || !same_columns(rows, i - 1, i)) group_first.push_back(i);
    group[i] = static_cast<int>(group_first.size()) - 1;
  }
  const int groups = static_cast<int>(group_first.size());
  // The closing entry gives the last group an end, which the expansion of the ordering reads as
  // group_first[g + 1].
  group_first.push_back(n);
  // Upper triangle of the node graph by columns: column g lists the groups h <= g it touches.
  std::vector<SuiteSparse_long> p(groups + 1, 0), idx;
  for (int g = 0; g < groups; g++) {
    // One row stands for its whole group, since all its rows have the same columns.
    const int r = group_first[g];
    for (int k = rows.row_start[r]; k < rows.row_start[r] + rows.row_len[r]; k++) {
      // Columns from n on get the number `groups`, which is larger than any g and so ends the row.
      const int h = rows.cols[k] < n ? group[rows.cols[k]] : groups;
      if (h > g) break;
      // Ascending columns bring equal groups one after the other, so a look at the last entry is
      // enough to drop duplicates. The size test comes first because in a still empty column
      // back() would belong to the column before.
      if (idx.size() == static_cast<size_t>(p[g]) || idx.back() != h) idx.push_back(h);
    }
    p[g + 1] = static_cast<SuiteSparse_long>(idx.size());
  }
  cholmod_sparse G;
  // G borrows the memory of p and idx, so it is not to be freed through CHOLMOD; the zeroed fields
  // are those a pattern without values does not use.
  std::memset(&G, 0, sizeof G);
  G.nrow = G.ncol = groups;
  G.nzmax = idx.size();
  G.p = p.data();
  G.i = idx.data();
  G.stype = 1;
  G.itype = CHOLMOD_LONG;
  G.xtype = CHOLMOD_PATTERN;
  G.dtype = CHOLMOD_DOUBLE;
  G.sorted = 1;
  G.packed = 1;
  std::vector<SuiteSparse_long> order(groups);
  if (!cholmod_l_metis(&G, nullptr, 0, 0, order.data(), &c)) return false;
  perm.clear();
  // Every node is expanded into its consecutive rows: order {1, 0} with groups starting at 0 and 3
  // and n = 4 gives perm {3, 0, 1, 2}.
  for (SuiteSparse_long g : order)
    for (int i = group_first[g]; i < group_first[g + 1]; i++) perm.push_back(i);
  return true;
}

}  // namespace

std::vector<int> nested_dissection_order(const CompressedRows& rows, int n) {
  const SparseCholeskyPtr s(start());
  std::vector<SuiteSparse_long> perm;
  if (!node_metis_order(rows, n, s->c, perm)) return {};
  return std::vector<int>(perm.begin(), perm.end());
}

SparseCholeskyPtr sparse_analyse(const CompressedRows& rows, int n, SparseEstimate& estimate) {
  SparseCholeskyPtr s(start());
  if (!make_pattern(*s, rows, n)) {
    report_error("Error: no memory for the pattern of the sparse factor\n");
    return nullptr;
  }
  std::vector<SuiteSparse_long> perm;
  s->c.nmethods = 1;
  s->c.postorder = 1;
  if (node_metis_order(rows, n, s->c, perm)) {
    estimate.ordering = "METIS";
    s->c.method[0].ordering = CHOLMOD_GIVEN;
    s->L = cholmod_l_analyze_p(s->A, perm.data(), nullptr, 0, &s->c);
  } else {
    estimate.ordering = "AMD";
    s->c.method[0].ordering = CHOLMOD_AMD;
    s->L = cholmod_l_analyze(s->A, &s->c);
  }
  if (s->L == nullptr || s->c.status < CHOLMOD_OK) {
    report_error("Error: the symbolic analysis of the sparse factor failed (status %d)\n",
                 s->c.status);
    return nullptr;
  }
  estimate.entries = s->c.lnz;
  estimate.matrix_entries = static_cast<double>(s->source.size());
  estimate.megabytes = static_cast<double>(s->L->xsize) * 8.0 / 1e6;
  estimate.flops = s->c.fl;
  return s;
}

SparseFactorResult sparse_factorise(SparseCholesky& s, const std::vector<double>& A,
                                    double pivot_tolerance) {
  fill_values(s, A);
  s.use_ldl = false;
  const long long minor = factorise_supernodes(s, A, s.L);
  if (minor == static_cast<long long>(s.L->n)) return check_pivots(s, s.L, pivot_tolerance);
  if (minor < 0) {
    report_error("Error: the sparse factorisation failed (status %d)\n", s.c.status);
    return {false, -1, 0.0, 0.0, 0};
  }
  if (s.ldl == nullptr) {
    std::printf("  The matrix is not positive definite: LDL^T in the same ordering\n");
    s.ldl = analyse_ldl(s, static_cast<SuiteSparse_long*>(s.L->Perm));
    if (s.ldl == nullptr) {
      report_error("Error: the analysis of the LDL^T factor failed (status %d)\n", s.c.status);
      return {false, -1, 0.0, 0.0, 0};
    }
  }
  s.use_ldl = true;
  on_one_thread([&] { cholmod_l_factorize(s.A, s.ldl, &s.c); });
  if (s.c.status < CHOLMOD_OK) {
    report_error("Error: the sparse LDL^T factorisation failed (status %d)\n", s.c.status);
    return {false, -1, 0.0, 0.0, 0};
  }
  return check_pivots(s, s.ldl, pivot_tolerance);
}

bool sparse_solve(SparseCholesky& s, double* X, const double* B, int q) {
  cholmod_factor* L = s.use_ldl ? s.ldl : s.L;
  const size_t n = L->n;
  if (n == 0 || q <= 0) return true;  // nothing to solve; CHOLMOD rejects an empty right-hand side
  if (!s.use_ldl) {
    for (int j = 0; j < q; j++) supernodal_solve(s.plan, *L, X + j * n, B + j * n, s.solve_work);
    return true;
  }
  cholmod_dense b = dense_view(B, n, q);
  int ok = 0;
  on_one_thread(
      [&] { ok = cholmod_l_solve2(CHOLMOD_A, L, &b, nullptr, &s.X, nullptr, &s.Y, &s.E, &s.c); });
  if (!ok) {
    report_error("Error: the sparse solution failed (status %d)\n", s.c.status);
    return false;
  }
  const auto* solved = static_cast<const double*>(s.X->x);
  for (int j = 0; j < q; j++) std::memcpy(X + j * n, solved + j * s.X->d, sizeof(double) * n);
  return true;
}

std::vector<double> sparse_pivots(const SparseCholesky& s) {
  const cholmod_factor* L = s.use_ldl ? s.ldl : s.L;
  const std::vector<double> permuted = permuted_pivots(L);
  const auto* perm = static_cast<const SuiteSparse_long*>(L->Perm);
  std::vector<double> d(permuted.size());
  // With perm {2, 0, 1} the first pivot of the factor belongs to row 2.
  for (size_t k = 0; k < d.size(); k++) d[perm[k]] = permuted[k];
  return d;
}

bool sparse_mass_factor(SparseCholesky& s, const std::vector<double>& M) {
  sparse_release_mass(s);
  s.mass = cholmod_l_copy_factor(s.L, &s.c);
  if (s.mass == nullptr) return false;
  const long long minor = factorise_supernodes(s, M, s.mass);
  if (minor == static_cast<long long>(s.mass->n)) return true;
  const auto* perm = static_cast<const SuiteSparse_long*>(s.mass->Perm);
  if (minor >= 0)
    report_error("[M] is not positive define at %ldth row\n", static_cast<long>(perm[minor]));
  else
    report_error("Error: the sparse factorisation failed (status %d)\n", s.c.status);
  sparse_release_mass(s);
  return false;
}

bool sparse_mass_Wt_solve(SparseCholesky& s, double* x, const double* y) {
  // L_M^T z = y in the factor's ordering, then x = P^T z back in the equations' numbering.
  if (s.mass->n > 0) supernodal_backward_solve(s.plan, *s.mass, x, y, s.solve_work);
  return true;
}

void sparse_release_mass(SparseCholesky& s) {
  if (s.mass != nullptr) cholmod_l_free_factor(&s.mass, &s.c);
}

std::string loaded_blas(int threads) {
  const std::string file = blas_file();
  const auto config = blas_function<char* (*)()>("openblas_get_config");
  if (config == nullptr) return file;
  const bool openmp = openblas_runs_on_openmp();
  if (!openmp)
    if (const auto set = blas_function<void (*)(int)>("openblas_set_num_threads")) set(1);
  return file + " (" + config() + ", " + std::to_string(openmp ? std::max(threads, 1) : 1) +
         " threads)";
}

}  // namespace quarzel
