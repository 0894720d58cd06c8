// Parts imported from mesh files: ASCII STL surfaces and tetrahedral volume meshes, and the
// meshes of other programs and CAD files.
#pragma once

#include <vector>

namespace quarzel {

// Fill part part_index's local mesh (part_mesh, model/part_mesh.h) from its file (the part's
// `parent`), coordinates multiplied by its `unit_scale`. An STL facet becomes a degenerate
// 8-entry element (a, a+1, a+2, a, a, a, a, a) with three nodes of its own; a volume mesh
// keeps its 4- or 10-node tetrahedra, reordered to the model's local numbering, and sets
// element_type to 1 or 2. False when the file cannot be opened or is malformed (a message
// names the file and the problem); the part then has no nodes and no elements.
bool read_stl(int part_index);
bool read_vol(int part_index);

// Fills part_mesh from the part's Gmsh mesh, input deck or CAD file (MSH, INP, CAD types),
// coordinates multiplied by unit_scale, elements in the model's local order and npe set.
// False, with an error naming the model file, the part, its file and the problem, when the
// file cannot be read or meshed or its mesh cannot be used: the part then has no elements.
bool read_import_part(int part_index);

// The contents of a volume-mesh file, node numbers 1-based as in the file, corners and edge
// nodes in the file's own order.
struct VolFile {
  std::vector<int> surface_start;  // per surface element: its first entry in surface_node
  std::vector<int> surface_np;     // per surface element: its node count
  std::vector<int> surface_node;
  int npe = 0;  // nodes per volume element: 4 or 10
  int Nelem = 0;
  std::vector<int> ele_node;  // npe per element
  int Nnode = 0;
  std::vector<double> node_xyz;  // 3 per point, as written (not scaled)
};

// Reads and checks a volume-mesh file, printing "FILE OPEN !!", the section counts and
// "FILE CLOSE !!" as it goes. False, with a message naming the file, when it cannot be opened,
// ends early, holds a count the data does not follow, refers to a point it does not have or
// holds elements other than 4- or 10-node tetrahedra.
bool read_vol_file(const char* path, VolFile& vol);

// The file's tetrahedron nodes in the model's local order: (n0, n2, n1, n3) for 4 nodes and
// (n0, n2, n1, n3, n5, n7, n4, n6, n9, n8) for 10, so that the element has positive volume
// and its edge nodes sit on edges (0,1), (1,2), (2,0), (0,3), (1,3), (2,3).
void reorder_vol_element(int npe, const int* file_nodes, int* local_nodes);

}  // namespace quarzel
