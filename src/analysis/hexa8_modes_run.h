// The incompatible-mode hexahedra of a nonlinear static run (hexa8_modes_nonlinear.h) over the
// loaded model: reference coordinates node_xyz, current coordinates node_cur, and the mode
// amplitudes of every element, which the run keeps beside the node coordinates. The tangent
// condenses the modes element by element; after the solution of the nodal increment each
// element's modes take the increment that the condensation gives them.
#pragma once

#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/hexa8_modes_nonlinear.h"
#include "fem/dmat.h"
#include "solver/compressed_rows.h"

namespace quarzel {

struct Hexa8ModesRun {
  std::vector<double> alpha;                         // 9 per element, mode-major
  std::vector<Hexa8ModesCondensation> condensation;  // of the last tangent, per element
  // Zero amplitudes for the loaded model.
  void reset();
};

// The condensed tangent K_c (24 x 24, row-major) of element e with the mode amplitudes alpha (9)
// on node_xyz and node_cur, its condensed internal force q and its condensation c; false for a
// degenerate element.
bool condensed_element(int e, const double* alpha, const DmatTable& Dmat, double* K_c, double q[24],
                       Hexa8ModesCondensation& c);

// K_values (entries of the unsupported compressed rows, zeroed by the caller) += the condensed
// tangent of every element, in element order whatever the number of threads; Q_full (fn_free
// doubles) = the condensed internal force r_u - Kua Kaa^-1 r_a. Elements are formed in
// parallel (N_THREADS). Prints the "    k=%d/%d\r" counter and " Calculate K sparse Complete".
// A degenerate element gives not-a-number entries.
void cal_K_modes(Hexa8ModesRun& run, const CompressedRows& rows, std::vector<double>& K_values,
                 const DmatTable& Dmat, std::vector<double>& Q_full);

// alpha += the mode increment of every element for the nodal increment du (full numbering,
// fn_free doubles), from the condensation of the last tangent.
void update_modes(Hexa8ModesRun& run, const double* du);

// The state of node_cur and the amplitudes: fields (points: Cauchy stress and Euler-Almansi
// strain; nodes: the mean over the elements of the node of the point nearest it) and Q_full
// (fn_free doubles) the internal force of the nodes. Returns the sum of the squared mode
// residuals, which vanish at equilibrium as the nodal residual does.
double modes_state(const Hexa8ModesRun& run, const DmatTable& Dmat, StressFields& fields,
                   std::vector<double>& Q_full);

}  // namespace quarzel
