#include "fem/rigid_condensation.h"

#include <algorithm>
#include <cstdio>

#include "model/model_store.h"
#include "model/report.h"

namespace quarzel {

namespace {

// The compressed rows of K as K_F_Rigid receives them.
struct RowsOfK {
  const std::vector<int>& row_len;
  const std::vector<int>& row_start;
  const std::vector<int>& cols;
};

// Sparse rows with values: row r at start[r] .. start[r+1]-1, columns ascending.
struct SparseRows {
  std::vector<int> start{0};
  std::vector<int> col;
  std::vector<double> val;
  void push(int c, double v) {
    col.push_back(c);
    val.push_back(v);
  }
  void end_row() { start.push_back(static_cast<int>(col.size())); }
  int size(int r) const { return start[r + 1] - start[r]; }
};

// Sums that arrive column by column in a fixed order, each starting from 0.0 as a plain loop
// would: touched columns are recorded once and handed back sorted.
class RowAccumulator {
 public:
  explicit RowAccumulator(int columns) : sum_(columns, 0.0), seen_(columns, 0) {}
  void add(int c, double v) {
    if (!seen_[c]) {
      seen_[c] = 1;
      sum_[c] = 0.0;
      touched_.push_back(c);
    }
    sum_[c] += v;
  }
  // Appends the row to out in ascending columns and clears the accumulator.
  void flush(SparseRows& out) {
    std::sort(touched_.begin(), touched_.end());
    for (int c : touched_) {
      out.push(c, sum_[c]);
      seen_[c] = 0;
    }
    touched_.clear();
    out.end_row();
  }

 private:
  std::vector<double> sum_;
  std::vector<char> seen_;
  std::vector<int> touched_;
};

// The condensed numbering of the old equations: which are kept, which are masters.
struct Numbering {
  std::vector<int> condensed;  // old equation -> condensed number, -1 when dropped
  std::vector<int> old_of;     // condensed number -> old equation
  std::vector<char> rigid;     // per node
};

bool has_master_set(const RigidNodes& rigid) {
  return rigid.node.size() >= 2 && rigid.node[0] != rigid.node[1];
}

void report_no_master_set(const RigidNodes& rigid) {
  if (rigid.node.empty()) {
    report_error(
        "Error: none of the %d rigid elements selects a free node, so there is no rigid body to "
        "condense onto; check their regions and supports. The analysis stops\n",
        rigid_element_num);
    return;
  }
  int e = 0;
  while (e + 1 < rigid_element_num && rigid.range[2 * e + 1] == 0) e++;
  if (rigid.node.size() == 1)
    report_error(
        "Error: rigid element %d (%s) selects the single free node %d and no other rigid "
        "element selects one; a rigid body needs two distinct nodes for its six master "
        "DOFs. The analysis stops\n",
        e, rigid_element[e].name, rigid.node[0]);
  else
    report_error(
        "Error: rigid element %d (%s): node %d opens the rigid node list twice, so it "
        "gives no six distinct master DOFs; let the first rigid element select at least "
        "two nodes of its own. The analysis stops\n",
        e, rigid_element[e].name, rigid.node[0]);
}

// Kept equations in ascending old order; the lower master node gives U, the other θ.
Numbering number_condensed(const int* free_list, int free_count, const RigidNodes& rigid,
                           RigidCondensed& out) {
  Numbering num;
  num.rigid.assign(point_num, 0);
  for (int n : rigid.node) num.rigid[n] = 1;
  const int m0 = std::min(rigid.node[0], rigid.node[1]),
            m1 = std::max(rigid.node[0], rigid.node[1]);
  num.condensed.assign(free_count, -1);
  out.free_list.clear();
  for (int i = 0; i < free_count; i++) {
    const int n = free_list[i] / 3, dir = free_list[i] % 3;
    if (num.rigid[n] && n != m0 && n != m1) continue;
    const int c = static_cast<int>(num.old_of.size());
    num.condensed[i] = c;
    num.old_of.push_back(i);
    out.free_list.push_back(free_list[i]);
    if (n == m0) out.rigid_index[dir] = c;
    if (n == m1) out.rigid_index[3 + dir] = c;
  }
  out.fn_r = static_cast<int>(num.old_of.size());
  return num;
}

// T: u = U + θ × r for rigid nodes (r = X − X0), identity on the kept equations.
SparseRows transformation(const int* free_list, int free_count, const double* coords,
                          const double* X0, const Numbering& num, const int* ri) {
  SparseRows T;
  for (int i = 0; i < free_count; i++) {
    const int n = free_list[i] / 3, dir = free_list[i] % 3;
    if (!num.rigid[n]) {
      T.push(num.condensed[i], 1.0);
    } else {
      const double r[3] = {coords[3 * static_cast<size_t>(n)] - X0[0],
                           coords[3 * static_cast<size_t>(n) + 1] - X0[1],
                           coords[3 * static_cast<size_t>(n) + 2] - X0[2]};
      if (dir == 0) {
        T.push(ri[0], 1.0), T.push(ri[4], r[2]), T.push(ri[5], -r[1]);
      } else if (dir == 1) {
        T.push(ri[1], 1.0), T.push(ri[3], -r[2]), T.push(ri[5], r[0]);
      } else {
        T.push(ri[2], 1.0), T.push(ri[3], r[1]), T.push(ri[4], -r[0]);
      }
    }
    T.end_row();
  }
  return T;
}

// Tᵀ rows of the six masters (old equation, coefficient) in ascending old equation; every other
// condensed row of Tᵀ is the single pair (its old equation, 1.0).
std::vector<SparseRows> master_columns(const SparseRows& T, const int* ri) {
  std::vector<SparseRows> cols(6);
  for (int i = 0; i + 1 < static_cast<int>(T.start.size()); i++)
    for (int k = T.start[i]; k < T.start[i + 1]; k++)
      for (int m = 0; m < 6; m++)
        if (T.col[k] == ri[m]) cols[m].push(i, T.val[k]);
  return cols;
}

// Row c of KR1 = Tᵀ K for a master c: entry (j, Σ_i Tᵀ(c, i) K(j, i)) for every old j whose row
// meets Tᵀ row c, summed in ascending i. The j are found through the rows i of Tᵀ row c (the
// pattern of K is symmetric), K(j, i) by a search of row j.
void master_row_of_KR1(const SparseRows& Tt_c, const RowsOfK& rows, const std::vector<double>& K,
                       RowAccumulator& acc, SparseRows& out) {
  for (size_t p = 0; p < Tt_c.col.size(); p++) {
    const int i = Tt_c.col[p];
    const double t = Tt_c.val[p];
    for (int k = rows.row_start[i]; k < rows.row_start[i] + rows.row_len[i]; k++) {
      const int j = rows.cols[k];
      const int* begin = rows.cols.data() + rows.row_start[j];
      const int* end = begin + rows.row_len[j];
      const int* hit = std::lower_bound(begin, end, i);
      if (hit != end && *hit == i) acc.add(j, t * K[hit - rows.cols.data()]);
    }
  }
  acc.flush(out);
}

// Row of KR = KR1 T from the KR1 row entries (i, v): (d, Σ_i v T(i, d)), summed in ascending i.
void row_of_KR(const int* col, const double* val, int len, const SparseRows& T, RowAccumulator& acc,
               SparseRows& out) {
  for (int p = 0; p < len; p++)
    for (int k = T.start[col[p]]; k < T.start[col[p] + 1]; k++)
      acc.add(T.col[k], val[p] * T.val[k]);
  acc.flush(out);
}

// KR = Tᵀ K T row by row; a kept row that is no master takes its KR1 row straight from K.
SparseRows condensed_matrix(const RowsOfK& rows, const std::vector<double>& K, const SparseRows& T,
                            const Numbering& num, const int* ri, int entry_num) {
  const int fn_r = static_cast<int>(num.old_of.size());
  const std::vector<SparseRows> Tt_master = master_columns(T, ri);
  RowAccumulator old_acc(static_cast<int>(num.condensed.size()));
  SparseRows KR1_master;
  long long kr1_entries = 0;
  for (int m = 0; m < 6; m++) master_row_of_KR1(Tt_master[m], rows, K, old_acc, KR1_master);
  for (int c = 0, m = 0; c < fn_r; c++) {
    if (m < 6 && c == ri[m]) {
      kr1_entries += KR1_master.size(m++);
    } else {
      kr1_entries += rows.row_len[num.old_of[c]];
    }
  }
  std::printf("KR1_n_temp=%lld, Kele_num=%d\n", kr1_entries, entry_num);

  RowAccumulator acc(fn_r);
  SparseRows KR;
  KR.col.reserve(entry_num);
  KR.val.reserve(entry_num);
  for (int c = 0, m = 0; c < fn_r; c++) {
    if (m < 6 && c == ri[m]) {
      const int s = KR1_master.start[m];
      row_of_KR(&KR1_master.col[s], &KR1_master.val[s], KR1_master.size(m), T, acc, KR);
      m++;
    } else {
      const int i = num.old_of[c];
      row_of_KR(&rows.cols[rows.row_start[i]], &K[rows.row_start[i]], rows.row_len[i], T, acc, KR);
    }
  }
  std::printf("KR_n_temp=%d, Kele_num=%d\n", static_cast<int>(KR.col.size()), entry_num);
  return KR;
}

// The condensed rows replace the old ones in the same arrays; zeros past their end.
void store_condensed(const SparseRows& KR, int old_rows, int& entry_num, std::vector<int>& row_len,
                     std::vector<int>& row_start, std::vector<int>& cols, std::vector<double>& K) {
  const int fn_r = static_cast<int>(KR.start.size()) - 1;
  const int count = static_cast<int>(KR.col.size());
  std::fill(row_len.begin(), row_len.begin() + old_rows, 0);
  std::fill(row_start.begin(), row_start.begin() + old_rows, 0);
  for (int c = 0; c < fn_r; c++) {
    row_start[c] = KR.start[c];
    row_len[c] = KR.size(c);
  }
  if (static_cast<int>(cols.size()) < count) cols.resize(count);
  if (static_cast<int>(K.size()) < count) K.resize(count);
  std::copy(KR.col.begin(), KR.col.end(), cols.begin());
  std::copy(KR.val.begin(), KR.val.end(), K.begin());
  std::fill(cols.begin() + count, cols.begin() + std::max(count, entry_num), 0);
  std::fill(K.begin() + count, K.begin() + std::max(count, entry_num), 0.0);
  entry_num = count;
}

// Only the first RigidForce record loads the condensed system, at the master of its direction.
void condensed_load(std::vector<double>& F, int old_rows, const int* ri) {
  if (static_cast<int>(F.size()) < old_rows) F.resize(old_rows);
  std::fill(F.begin(), F.begin() + old_rows, 0.0);
  if (rigid_force_num > 0 && rigid_force[0].dir >= 0 && rigid_force[0].dir < 6)
    F[ri[rigid_force[0].dir]] = rigid_force[0].value;
}

}  // namespace

bool K_F_Rigid(int& entry_num, std::vector<int>& row_len, std::vector<int>& row_start,
               std::vector<int>& cols, std::vector<double>& K, std::vector<double>& F,
               const int* free_list, const double* coords, const RigidNodes& rigid,
               const double* ref_shift, RigidCondensed& condensed) {
  std::printf("Rigid Transformaion\n");
  if (!has_master_set(rigid)) {
    report_no_master_set(rigid);
    return false;
  }
  const int old_rows = fn;
  condensed = RigidCondensed{};
  const Numbering num = number_condensed(free_list, old_rows, rigid, condensed);
  const int* ri = condensed.rigid_index;
  if (std::find(ri, ri + 6, -1) != ri + 6) {
    report_error(
        "Error: nodes %d and %d of the rigid node list do not both have three free DOFs; "
        "the rigid body has no six master DOFs. The analysis stops\n",
        rigid.node[0], rigid.node[1]);
    return false;
  }
  std::printf("   fn_r=%d, fn_fix=%d, fn_free=%d\n", condensed.fn_r, old_rows, fn_free);
  std::printf("   r=%d\n", condensed.fn_r);
  std::printf("rigid_index:\n");
  for (int k = 0; k < 6; k++) std::printf("  %d", ri[k]);
  std::printf("\n");

  const double X0[3] = {rigid_element[0].point[0] + ref_shift[0],
                        rigid_element[0].point[1] + ref_shift[1],
                        rigid_element[0].point[2] + ref_shift[2]};
  const SparseRows T = transformation(free_list, old_rows, coords, X0, num, ri);
  const SparseRows KR = condensed_matrix({row_len, row_start, cols}, K, T, num, ri, entry_num);
  store_condensed(KR, old_rows, entry_num, row_len, row_start, cols, K);
  condensed_load(F, old_rows, ri);
  fn = condensed.fn_r;
  std::printf("Rigid Transformaion Complete\n");
  return true;
}

void Q_Rigid(std::vector<double>& Q, int free_count, const int* free_list, const double* coords,
             const RigidNodes& rigid, const double* ref_shift, const RigidCondensed& condensed) {
  std::printf("Q Rigid Transformaion\n");
  std::printf("  fn_no_rigid=%d, fn_rigid=%d\n", free_count, condensed.fn_r);
  RigidCondensed numbering;
  const Numbering num = number_condensed(free_list, free_count, rigid, numbering);
  const double X0[3] = {rigid_element[0].point[0] + ref_shift[0],
                        rigid_element[0].point[1] + ref_shift[1],
                        rigid_element[0].point[2] + ref_shift[2]};
  const SparseRows T =
      transformation(free_list, free_count, coords, X0, num, condensed.rigid_index);
  std::vector<double> Qr(condensed.fn_r, 0.0);
  for (int i = 0; i < free_count; i++)
    for (int k = T.start[i]; k < T.start[i + 1]; k++) Qr[T.col[k]] += T.val[k] * Q[i];
  Q.swap(Qr);
}

}  // namespace quarzel
