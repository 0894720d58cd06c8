// The primitive shape meshers: structured 8-node hexahedron meshes of each part type in the
// part's local frame, from its sizes and divisions (record order). Each prints its parameter
// lines and fills mesh (which it empties first). A division below 1 gives an empty mesh.
#pragma once

#include <vector>

#include "model/part_mesh.h"

namespace quarzel {

// Angles of the meshers use these truncated values (they fix node positions to the last bit).
constexpr double kMeshPi = 3.1415926535;
constexpr double kQuarterPi = 0.785398163375;
constexpr double kThreeQuarterPi = 2.356194490125;
constexpr double kTwoPi = 6.283185307;

void mesh_rect(const double size[6], const int div[6], PartMesh& mesh);
void mesh_trapezoid(const double size[6], const int div[6], PartMesh& mesh);
void mesh_cylinder(const double size[6], const int div[6], PartMesh& mesh);
void mesh_half_cylinder(const double size[6], const int div[6], PartMesh& mesh);
void mesh_quarter_cylinder(const double size[6], const int div[6], PartMesh& mesh);
void mesh_hollow_rect(const double size[6], const int div[6], PartMesh& mesh);
void mesh_hollow_cylinder(const double size[6], const int div[6], PartMesh& mesh);
void mesh_half_hollow_cylinder(const double size[6], const int div[6], PartMesh& mesh);
void mesh_quarter_hollow_cylinder(const double size[6], const int div[6], PartMesh& mesh);
void mesh_cylinder_to_rect(const double size[6], const int div[6], PartMesh& mesh);
void mesh_arch(const double size[6], const int div[6], PartMesh& mesh);
void mesh_half_arch(const double size[6], const int div[6], PartMesh& mesh);
void mesh_tripole(const double size[6], const int div[6], PartMesh& mesh);
void mesh_sphere(const double size[6], const int div[6], PartMesh& mesh);

// A cross-section in the local x-y plane: nodes (2 coordinates each) and quadrilaterals
// (4 section node numbers each, 1-based, anticlockwise seen from +z).
struct Section {
  std::vector<double> xy;
  std::vector<int> quad;
};

int add_section_node(Section& section, double x, double y);
void add_section_quad(Section& section, int q0, int q1, int q2, int q3);

// Closed node ring of four sides, listed anticlockwise from the lower-left corner.
struct Ring {
  std::vector<int> node;  // section node numbers
  int side[4];            // segments of the bottom, right, top and left side
};

// The band between ring outer and ring inner (one segment fewer at both ends of every side):
// a quadrilateral at each corner and one per remaining outer segment, corner k first, then
// side k, k = 0..3.
void add_ring_band(Section& section, const Ring& outer, const Ring& inner);

// Layers l = 0..dl at z = l * L / dl, section node s of layer l numbered s + l * S, and one
// hexahedron per quadrilateral and layer.
void extrude_section(const Section& section, double L, int dl, PartMesh& mesh);

// Keeps the nodes with y > -tol (and x > -tol when also_x), renumbered in order, and the
// elements whose nodes all remain. The tolerance grows with the shape's extent so that nodes
// on the cut whose coordinate carries the rounding of the truncated angles stay.
void keep_half(PartMesh& mesh, bool also_x);

// Names the part being meshed ("file: part name") in the meshers' warnings.
void name_meshed_part(const char* file, const char* part);

// False (with a message naming the part and type) when a mesh of that many nodes and elements
// cannot be stored in the model's int-indexed arrays. The counts come as doubles so that products
// of divisions up to the largest int never overflow while they are formed.
bool mesh_counts_fit(double nodes, double elements, const char* type);

}  // namespace quarzel
