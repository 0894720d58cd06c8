// Supported nodes from the boundary-condition records and the numbering of the free DOFs.
#pragma once

#include <vector>

namespace quarzel {

// Fills free_list (the free DOF numbers, ascending; first fn entries used) and dof_map (-1 for a
// fixed DOF, else its index among the free DOFs), both of `dofs` ints; lowers fn.
void set_boundary_condition(int* free_list, int* dof_map, int dofs);

// The drivers' numbering of the current fn DOFs: fn_free = fn, both lists sized to it and
// filled by set_boundary_condition, which lowers fn to the free count.
void number_free_dofs(std::vector<int>& free_list, std::vector<int>& dof_map);

// For every node the first boundary_condition record that holds it, -1 for a node none holds;
// without a console line.
std::vector<int> first_support_record();

// The free DOFs set_boundary_condition would leave of `dofs`, found without a console line and
// without changing the store.
int free_dof_count(int dofs);

// True when every record with a valid axis selects at least one node; otherwise an error names
// each record that selects none (it would support nothing, and a run would go on as if it held).
bool every_support_holds_a_node();

}  // namespace quarzel
