// The load vector of a linear static analysis from the applied-force records.
#pragma once

namespace quarzel {

// F (fn doubles, free-DOF numbering) from point and area forces; entries are set, not added.
// Area forces on hexahedral models are shared in proportion to the diagonal stiffness, read
// from the compressed rows (row_len, row_start, cols, K_values) of the supported system.
void make_force_vector(double* F, const int* free_list, const int* row_len, const int* row_start,
                       const int* cols, const double* K_values);

// F (fn doubles, free-DOF numbering) of the time-following analyses: point forces with their
// current `value`, box forces with the value of their expression at the current `time` shared
// equally over the nodes in the box (fixed ones counted). Entries are set, not added.
void make_force_vector_time(double* F, const int* free_list);

// One WARNING line for every point force whose point is within 1e-7 of no node, for the
// analyses that build their load vector with make_force_vector_time every iteration.
void report_point_forces_without_node();

// True when every force record with a valid direction reaches a node: a point force has a node
// within 1e-7 of its point, a box force a node in its box. Otherwise an error names each record
// that reaches none (its load would be lost without a word).
bool every_load_reaches_a_node();

}  // namespace quarzel
