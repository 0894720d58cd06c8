/*
 * Feeds broken or unsuitable mesh, deck and CAD files to the model loader and checks that each is
 * refused with a fitting message. A table of cases holds the text of each file, the part record
 * that names it and the piece of message expected. The single test first makes the files that
 * cannot be written by hand, then for each case writes the text, loads a good model and loads the
 * bad one over it. The cases share the work directory, the global store and the global element
 * limit, so the setup has to come before the loop.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/gmsh_fixtures.h"
#include "import_fixture.h"
#include "model/model_store.h"
#include "model/settings.h"

namespace {

using namespace quarzel;
using namespace quarzel_test;

// Two tetrahedra of a deck, one with its corners in the model's (positive) order.
const std::string kNodes = "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 0, 0, 1\n5, 1, 1, 1\n";
// Both elements have positive volume: for element 2 the edges from node 2 are (-1,1,0), (-1,0,1)
// and (0,1,1), with determinant 2, so its volume is 2/6. The inverted deck writes the same element
// as 2, 4, 3, 5, and swapping those two corners makes the determinant -2.
const std::string kTets = "*ELEMENT, TYPE=C3D4, ELSET=A\n1, 1, 2, 3, 4\n2, 2, 3, 4, 5\n";
// The numbers start at 11 and the box lies between z = 2 and z = 3, so these nodes can follow
// kNodes in one deck without repeating a number or touching the tetrahedra.
const std::string kHexNodes =
    "*NODE\n11, 0, 0, 2\n12, 1, 0, 2\n13, 1, 1, 2\n14, 0, 1, 2\n15, 0, 0, 3\n16, 1, 0, 3\n"
    "17, 1, 1, 3\n18, 0, 1, 3\n";

// A tetrahedron in the library's own format, version 2.2, with the given node and element lines.
std::string msh22(const std::string& nodes, int node_count, const std::string& elements,
                  int element_count) {
  // The counts are arguments of their own and are not taken from the lines, so that a case can
  // make them disagree: count.msh announces 5 nodes and gives 4.
  return "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n" + std::to_string(node_count) + "\n" +
         nodes + "$EndNodes\n$Elements\n" + std::to_string(element_count) + "\n" + elements +
         "$EndElements\n";
}
// Each line is a node number and its x, y and z. The element lines used with them end in four node
// numbers, so "1 3 2 4" is the good tetrahedron "1 2 3 4" with two corners swapped, hence
// inverted.
const std::string kMshNodes = "1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n";

// One row of the table: how to produce a bad file, how a part refers to it and what the loader
// must say.
struct Refusal {
  const char* what;
  // Serves twice: as the name under which the content is written and as the name the error message
  // must carry. It has to match the name inside record.
  const char* file;
  std::string content;  // empty: the file is made by the library or left out
  // Only the middle of a part record, from the format word to the group or element kind; the test
  // adds the part's name, colour and material before it and the six placement numbers after it.
  const char* record;
  // A piece of the message, found anywhere in the output, so the wording around it may change.
  const char* message;
};

// A tetrahedral mesh of a box next to a hexahedral one, in one .msh file.
void make_mixed_msh(const std::string& name) {
  GmshFixture use;
  gmsh::model::add("mixed");
  gmsh::model::occ::addBox(0, 0, 0, 1, 1, 1);
  // The box spans x from 2 to 3 while the first ends at x = 1. With no common face, the tetrahedra
  // and the hexahedra need not fit together.
  const int hex = gmsh::model::occ::addBox(2, 0, 0, 1, 1, 1);
  gmsh::model::occ::synchronize();
  // The transfinite and recombine settings are given for this volume only, so it gets hexahedra
  // while the other box keeps the default tetrahedra. They must be set before generate.
  gmsh::model::mesh::setTransfiniteAutomatic({{3, hex}});
  gmsh::model::mesh::setRecombine(3, hex);
  gmsh::option::setNumber("Mesh.MeshSizeMax", 0.5);
  gmsh::model::mesh::generate(3);
  write_msh(name, 4.1, false);
}

// Keeps the first half of a file.
void cut_in_half(const std::string& name) {
  // The whole text is read before the same name is opened for writing, since opening it for output
  // empties it. Binary mode keeps the cut at half the bytes, whatever the content.
  std::ifstream in(name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(name, std::ios::binary) << text.substr(0, text.size() / 2);
}

// Each bad file is refused with a message naming the model, the part, the file and the problem.
TEST(ImportRefusals, BadFilesAreRefusedNamingTheProblem) {
  ScopedWorkDir dir;
  make_cylinder_files("cyl", 0.1, 1.0, 0.05, 2);
  // Only these two are cut. The cases for a missing group and for the CAD meshing need cyl_41.msh
  // and cyl.step whole.
  cut_in_half("cyl_22.msh");
  cut_in_half("cyl_41b.msh");
  make_mixed_msh("mixed.msh");
  const long long limit = MESH_ELEMENT_LIMIT;
  // Low enough for the meshing case to pass it quickly: the cylinder's volume of about 0.0314
  // divided by 0.005^3 is about 250000 cells. The block of 2 x 2 x 2 elements loaded before each
  // case stays far below it.
  MESH_ELEMENT_LIMIT = 1000;
  const Refusal cases[] = {
      {"mixed types in a deck", "mixed.inp",
       kNodes + kHexNodes + kTets + "*ELEMENT, TYPE=C3D8R\n3, 11, 12, 13, 14, 15, 16, 17, 18\n",
       "INP mixed.inp m *", "elements are of several kinds (2 C3D4, 1 C3D8R)"},
      {"mixed types in a Gmsh file", "mixed.msh", "", "MSH mixed.msh m *", "elements of 2 types ("},
      {"inverted element in a deck", "inverted.inp",
       kNodes + "*ELEMENT, TYPE=C3D4\n1, 1, 2, 3, 4\n2, 2, 4, 3, 5\n", "INP inverted.inp m *",
       "element 2 is inverted at its node"},
      {"inverted element in a Gmsh file", "inverted.msh",
       msh22(kMshNodes, 4, "7 4 2 1 1 1 3 2 4\n", 1), "MSH inverted.msh m *",
       "element 7 is inverted at its node"},
      {"flat element", "flat.inp",
       "*NODE\n1, 0, 0, 0\n2, 1, 0, 0\n3, 0, 1, 0\n4, 1, 1, 0\n*ELEMENT, TYPE=C3D4\n1, 1, 2, 3, "
       "4\n",
       "INP flat.inp m *", "element 1 is degenerate (zero volume)"},
      {"truncated Gmsh file", "cyl_22.msh", "", "MSH cyl_22.msh m *", "Error loading"},
      {"truncated binary Gmsh file", "cyl_41b.msh", "", "MSH cyl_41b.msh m *", "Could not read"},
      {"truncated deck", "cut.inp", kNodes + "*ELEMENT, TYPE=C3D10\n1, 1, 2, 3, 4,\n",
       "INP cut.inp m *", "line 8: element 1 has 4 of its 10 nodes where its record ends"},
      {"missing node in a deck", "missing.inp", kNodes + "*ELEMENT, TYPE=C3D4\n1, 1, 2, 3, 9\n",
       "INP missing.inp m *", "line 8: element 1 refers to node 9, which the deck does not define"},
      {"missing node in a Gmsh file", "missing.msh", msh22(kMshNodes, 4, "1 4 2 1 1 1 2 3 9\n", 1),
       "MSH missing.msh m *", "Wrong node index 9"},
      {"repeated node", "repeat.inp", kNodes + "2, 5, 5, 5\n" + kTets, "INP repeat.inp m *",
       "line 7: node 2 is defined again"},
      {"repeated node in a Gmsh file", "repeat.msh",
       msh22(kMshNodes + "2 5 5 5\n", 5, "1 4 2 1 1 1 2 3 4\n", 1), "MSH repeat.msh m *",
       "node 2 is defined twice"},
      {"repeated element", "repeat_e.inp", kNodes + kTets + "*ELEMENT, TYPE=C3D4\n1, 1, 2, 3, 4\n",
       "INP repeat_e.inp m *", "element 1 is defined again"},
      {"count that the data does not follow", "count.msh",
       msh22(kMshNodes, 5, "1 4 2 1 1 1 2 3 4\n", 1), "MSH count.msh m *", "Error"},
      {"coordinate that is no number", "nan.inp", "*NODE\n1, 0, nan, 0\n" + kTets,
       "INP nan.inp m *", "line 2: node 1: coordinate \"nan\" is not a finite number"},
      {"coordinate that is no number in a Gmsh file", "nan.msh",
       msh22("1 0 0 0\n2 1 0 0\n3 0 nan 0\n4 0 0 1\n", 4, "1 4 2 1 1 1 2 3 4\n", 1),
       "MSH nan.msh m *", "node 3 has a coordinate that is not a finite number"},
      {"word where a number belongs", "word.inp", kNodes + "*ELEMENT, TYPE=C3D4\n1, 1, x2, 3, 4\n",
       "INP word.inp m *", "line 8: \"x2\" is not an integer"},
      {"no volume elements in a deck", "surface.inp", kNodes + "*ELEMENT, TYPE=S3\n1, 1, 2, 3\n",
       "INP surface.inp m *", "holds no solid elements"},
      {"no volume elements in a Gmsh file", "surface.msh",
       msh22(kMshNodes, 4, "1 2 2 1 1 1 2 3\n", 1), "MSH surface.msh m *",
       "holds no volume elements"},
      {"element the model has not", "c3d20.inp",
       kNodes + "*ELEMENT, TYPE=C3D20\n1, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5,\n1, 2, 3, "
                "4, 5\n",
       "INP c3d20.inp m *", "holds 1 C3D20 elements"},
      {"unknown format", "mesh.txt", "solid x\n", "MSH mesh.txt m *",
       "does not end as a Gmsh mesh file (.msh)"},
      {"text that is no Gmsh file", "text.msh", "Merge \"other.geo\";\n", "MSH text.msh m *",
       "not a Gmsh mesh file"},
      {"missing file", "absent.msh", "", "MSH absent.msh m *", "the file cannot be opened"},
      {"CAD file the kernel cannot read", "bad.step", "ISO-10303-21;\nHEADER;\nnonsense\n",
       "CAD bad.step m 0.1 0 TET4", "Could not read file"},
      {"meshing over the element limit", "cyl.step", "", "CAD cyl.step m 0.005 0 TET4",
       "more than the limit of 1000"},
      {"element size 0", "cyl.step", "", "CAD cyl.step m 0 0 TET4", "must be above 0"},
      {"unknown element kind", "cyl.step", "", "CAD cyl.step m 0.1 0 TET5",
       "\"TET5\" is not TET4, TET10 or HEX8"},
      {"group the file has not", "cyl_41.msh", "", "MSH cyl_41.msh m nosuch",
       "no physical volume \"nosuch\" (it has none)"},
      {"elset the deck has not", "sets.inp", kNodes + kTets, "INP sets.inp m B",
       "the deck has no *ELSET \"B\" (it has A)"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.content.empty()) std::ofstream(c.file) << c.content;
    // A good block is loaded first, so that the bad file meets a store that already holds a model.
    // load_model_text, unlike load_parts, does not reset the store in between.
    ASSERT_TRUE(load_parts("block gray STEEL RECT 1 1 1 2 2 2 0 0 0 0 0 0").ok);
    const std::vector<double> nodes = node_xyz;
    const LoadResult r = load_model_text(
        "bad.txt", model_with_parts(std::string("p gray STEEL ") + c.record + " 0 0 0 0 0 0"));
    EXPECT_FALSE(r.ok);
    // For the flat element this is "ERROR: bad.txt: part p: flat.inp: ", so the model, the part
    // and the file are checked in that order for every case, apart from the problem itself.
    EXPECT_TRUE(contains(r.out, std::string("ERROR: bad.txt: part p: ") + c.file + ": ")) << r.out;
    EXPECT_TRUE(contains(r.out, c.message)) << r.out;
  }
  MESH_ELEMENT_LIMIT = limit;
}

}  // namespace
