// What the supernodal factorisation and solutions share: a supernode's panel in the factor's
// values, the tiles its rows are cut into, and the BLAS and LAPACK routines they call (each on
// the calling thread alone).
#pragma once

#include "solver/supernodal_factor.h"

extern "C" {
void dgemm_(const char* ta, const char* tb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc);
void dgemv_(const char* t, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy);
void dtrsm_(const char* side, const char* uplo, const char* ta, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb);
void dtrsv_(const char* uplo, const char* t, const char* diag, const int* n, const double* a,
            const int* lda, double* x, const int* incx);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
}

namespace quarzel {

// Rows of a tile and columns of a block of a supernode's panel: a tile's BLAS calls stay in
// cache, and a supernode of the top of a 3-D mesh's tree (thousands of rows) gives every thread
// tens of tiles.
constexpr int kTileRows = 128, kBlockColumns = 128;

// The view of one supernode's panel in the factor's values: m rows (its own w columns first),
// column-major.
struct Panel {
  int m, w;
  double* x;
  const long long* rows;
};

inline Panel panel_of(const SupernodalPlan& p, int j, double* x) {
  return {static_cast<int>(p.row_start[j + 1] - p.row_start[j]),
          static_cast<int>(p.first_col[j + 1] - p.first_col[j]),
          x == nullptr ? nullptr : x + p.value_start[j], p.rows.data() + p.row_start[j]};
}

inline int tiles_of(int rows) {
  return (rows + kTileRows - 1) / kTileRows;
}

// The first q in [lo, hi) with key(q) >= value, key ascending; hi when there is none.
template <class Key>
long long first_at_least(long long lo, long long hi, long long value, const Key& key) {
  while (lo < hi) {
    const long long mid = lo + (hi - lo) / 2;
    if (key(mid) < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The BLAS calls of the calling thread on it alone for the object's life, as those of the loop
// pool's workers always are; its OpenMP team is put back after (N_THREADS MAX reads it).
class OneThreadBlas {
 public:
  OneThreadBlas();
  ~OneThreadBlas();
  OneThreadBlas(const OneThreadBlas&) = delete;
  OneThreadBlas& operator=(const OneThreadBlas&) = delete;

 private:
  int team_;
};

}  // namespace quarzel
