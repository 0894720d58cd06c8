// Pieces shared by the subspace iteration and the Lanczos method: start vectors, the profile and
// shifted factor of K - sigma M, the per-vector parallel solves and modal products, Gram-Schmidt,
// and the scattering and normalisation of the mode shapes.
#pragma once

#include <string>
#include <vector>

#include "model/analysis_progress.h"
#include "solver/compressed_rows.h"
#include "solver/direct_factor.h"
#include "solver/skyline.h"

namespace quarzel {

constexpr double EIGEN_PI = 3.1415926535;
// (2 pi x 0.1 Hz)^2 in (rad/s)^2: the shift of the first factorisation.
constexpr double EIGEN_START_SHIFT = 0.6283185307 * 0.6283185307;

// f = sqrt(|k| / m) / (2 pi) in Hz from the Rayleigh quotient parts k = x^T K x, m = x^T M x.
double rayleigh_frequency(double k, double m);

// Indices of the frequencies in ascending order; equal frequencies keep their computed order and
// a frequency that is not a number goes last.
std::vector<int> sorted_mode_order(const std::vector<double>& freq);

// Number of stored entries of the first n compressed rows.
long long compressed_entry_count(const CompressedRows& rows, int n);

// y = A x over the first n compressed rows (A holds the values of `rows`).
void sparse_mult(double* y, const CompressedRows& rows, const std::vector<double>& A,
                 const double* x, int n);

// sparse_mult with the rows shared out among the threads (as many as the entries pay for): each
// row is one sum of its own, so any thread count gives the same bits.
void sparse_mult_rows(double* y, const CompressedRows& rows, const std::vector<double>& A,
                      const double* x, int n);

// X (n x p, column-major) = the first p columns of the identity; for a model without supports
// columns 0, 1, 2 are the unit translations along x, y and z (1 at every DOF 3k, 3k+1, 3k+2).
void set_start_vectors(std::vector<double>& X, int n, int p, bool free_model);

// Skyline profile and block division of the first n rows with their printed figures
// ("s_L:%d" first when print_size is set, as the Lanczos method does), and the choice of the
// solver for `use` (see choose_factor_method).
void eigen_profile(const CompressedRows& rows, int n, bool print_size, const FactorUse& use,
                   DirectFactor& f);

// Factorises K - sigma M with the shift lines; false when the factor cannot be made (zero or
// non-finite pivot, file error) or (without a message) when progress asks to stop.
bool factor_shifted(const CompressedRows& rows, const std::vector<double>& K,
                    const std::vector<double>& M, double sigma, bool print_frequency,
                    DirectFactor& f, const AnalysisProgress* progress = nullptr);

// "eigen iteration k" for the progress display.
std::string eigen_iteration_phase(int k);

// The shift of the second factorisation, (2 pi C_EIGEN_SHIFT f_ref)^2 in (rad/s)^2. A model
// without supports has its six rigid-body modes at 0: a zero shift there would factorise a
// singular stiffness, so the current shift is kept instead (with a warning).
double moved_shift(double f_ref, double current, bool free_model);

// Thread count of a per-vector loop over `tasks` vectors of `work_per_task` values each:
// N_THREADS, at least 1 and no more than there are vectors or than their values pay for (idle
// threads would only lengthen the wait at the end of every loop).
int eigen_threads(int tasks, double work_per_task);

// Column j of Xbar = (K - sigma M)^-1 (M X_j) for j < q, with the factor. False when a factor
// file cannot be read.
bool solve_block(std::vector<double>& Xbar, const std::vector<double>& X, int q,
                 const CompressedRows& rows, const std::vector<double>& M, DirectFactor& f);

// kd(j) = x_j^T K x_j and md(j) = x_j^T M x_j for the first q columns of X (n rows), in parallel.
void modal_KM(std::vector<double>& kd, std::vector<double>& md, const std::vector<double>& X, int q,
              int n, const CompressedRows& rows, const std::vector<double>& K,
              const std::vector<double>& M);

// True when every md(j), j < q, is positive; otherwise prints that the mass is not positive
// definite (a vector without positive mass has no frequency and cannot be normalised).
bool modal_masses_positive(const std::vector<double>& md, int q);

// Classical Gram-Schmidt of the q columns of Xbar into X: V_j = Xbar_j - sum_k c_k V_k with
// c_k = (Xbar_j^T M V_k) / (V_k^T M V_k), then each column scaled to unit Euclidean length. The
// M inner product makes the limit vectors the mode shapes themselves (the iteration operator is
// self-adjoint in it); Euclidean coefficients would converge to other vectors of the same
// subspace, whose Rayleigh quotients are not the eigenvalues.
void gram_schmidt(int q, int n, std::vector<double>& X, const std::vector<double>& Xbar,
                  const CompressedRows& rows, const std::vector<double>& M);

// Rotates the q columns of X (n rows, the basis from gram_schmidt) into the Ritz vectors of the
// pencil (K, M) on their span, ascending by Ritz value, each scaled to unit Euclidean length: the
// reduced q x q problem X^T K X y = lambda X^T M X y is solved in core. Without it each vector
// only converges to the mode it happens to lead towards, and a mode weakly present in the start
// vectors can be passed over while the frequency changes look converged. False (with a message)
// when X^T M X is not positive definite or the reduced matrices are not finite.
bool rayleigh_ritz(int q, int n, std::vector<double>& X, const CompressedRows& rows,
                   const std::vector<double>& K, const std::vector<double>& M);

// shape = count blocks of fn_free zeros with column j of X (n rows, free numbering) scattered
// into block j through free_list.
void scatter_modes(const std::vector<double>& X, int n, int count,
                   const std::vector<int>& free_list, std::vector<double>& shape);

// For each of the count modes in shape: m = phi^T M phi over the free DOFs, stored in
// modal_mass, and the mode divided by m (so that afterwards phi^T M phi = 1 / m).
void normalize_modes(int count, const CompressedRows& rows, const std::vector<double>& M,
                     const std::vector<int>& free_list, int n, std::vector<double>& shape,
                     std::vector<double>& modal_mass);

}  // namespace quarzel
