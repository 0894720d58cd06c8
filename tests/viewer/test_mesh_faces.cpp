// Face and edge lists of the drawn mesh: exterior faces only while opaque, visibility of
// parts, the three element types, and meshes whose arrays do not match their counts.
#include "viewer/mesh_faces.h"
#include "viewer_test_support.h"

using namespace quarzel;

namespace {

// Two 4-node tetrahedra sharing the face (1, 2, 3); with mid-side nodes when quadratic.
void fill_two_tets(bool quadratic) {
  viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1);
  element_type = quadratic ? ElementType::tetra10 : ElementType::tetra4;
  element_num = 2;
  point_num = quadratic ? 14 : 5;
  node_xyz.assign(3 * point_num, 0.0);
  if (!quadratic) {
    ele_node = {1, 2, 3, 4, 5, 2, 3, 4};
  } else {
    // Corners 1..5; mid-side nodes of each element after the corners (element 2 reuses the
    // three mid-side nodes of the shared face 2-3-4: 9, 10, 8 in element 1's numbering).
    ele_node = {1, 2, 3, 4, 6, 9, 7, 8, 10, 11, 5, 2, 3, 4, 12, 9, 13, 14, 10, 11};
  }
  p_ele_part_id = {0, 0};
}

}  // namespace

class MeshFacesTest : public QObject {
  Q_OBJECT

 private slots:
  void block_keeps_its_surface_when_opaque() {
    struct Case {
      int nx, ny, nz;
    };
    const Case cases[] = {{1, 1, 1}, {3, 2, 2}, {4, 1, 3}};
    for (const Case& c : cases) {
      viewer_test::fill_block_model(c.nx, c.ny, c.nz, 1, 1, 1, c.nx);
      MeshFaces all, outside;
      build_mesh_faces(model_store, false, all);
      build_mesh_faces(model_store, true, outside);
      const int surface = 2 * (c.nx * c.ny + c.ny * c.nz + c.nz * c.nx);
      QCOMPARE(all.face_count(), 6 * c.nx * c.ny * c.nz);
      QCOMPARE(outside.face_count(), surface);
      QCOMPARE(outside.corners, 4);
      // Euler's formula on the closed surface: E = V + F - 2.
      const int nodes = (c.nx + 1) * (c.ny + 1) * (c.nz + 1);
      const int inner = std::max(0, c.nx - 1) * std::max(0, c.ny - 1) * std::max(0, c.nz - 1);
      QCOMPARE(static_cast<int>(outside.edges.size() / 2), nodes - inner + surface - 2);
      // Every edge of the full mesh once: the grid's edge count.
      const int grid_edges = c.nx * (c.ny + 1) * (c.nz + 1) + (c.nx + 1) * c.ny * (c.nz + 1) +
                             (c.nx + 1) * (c.ny + 1) * c.nz;
      QCOMPARE(static_cast<int>(all.edges.size() / 2), grid_edges);
    }
  }

  // Surface triangles held as hexahedra with repeated nodes (STL parts) are drawn: one face
  // each, opaque or not, and their three edges.
  void surface_triangles_keep_one_face_each() {
    viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1);
    element_num = 2;
    point_num = 6;
    node_xyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1};
    ele_node = {1, 2, 3, 1, 1, 1, 1, 1, 4, 5, 6, 4, 4, 4, 4, 4};
    p_ele_part_id = {0, 0};
    for (bool exterior : {false, true}) {
      MeshFaces faces;
      build_mesh_faces(model_store, exterior, faces);
      QCOMPARE(faces.face_count(), 2);
      QCOMPARE(static_cast<int>(faces.edges.size() / 2), 6);
    }
  }

  void hidden_parts_leave_no_faces_and_expose_their_neighbours() {
    viewer_test::fill_block_model(3, 2, 2, 1, 1, 1, 1);  // part 0: column i = 0, part 1: i = 1, 2
    MeshFaces faces;
    build_mesh_faces(model_store, true, faces);
    QCOMPARE(faces.part_first,
             std::vector<int>({0, 12, 32}));  // 4 + 4 + 4 faces of the first column
    part[1].visible = 0;
    build_mesh_faces(model_store, true, faces);
    QCOMPARE(faces.face_count(), 2 * (1 * 2 + 2 * 2 + 2 * 1));
    for (int p : faces.face_part) QCOMPARE(p, 0);
    part[0].visible = 0;
    build_mesh_faces(model_store, false, faces);
    QCOMPARE(faces.face_count(), 0);
    QVERIFY(faces.edges.empty());
  }

  void tetrahedra_share_their_common_face() {
    fill_two_tets(false);
    MeshFaces all, outside;
    build_mesh_faces(model_store, false, all);
    build_mesh_faces(model_store, true, outside);
    QCOMPARE(all.corners, 3);
    QCOMPARE(all.face_count(), 8);
    QCOMPARE(outside.face_count(), 6);
    QCOMPARE(static_cast<int>(outside.edges.size() / 2), 9);  // triangular bipyramid
    fill_two_tets(true);
    build_mesh_faces(model_store, false, all);
    build_mesh_faces(model_store, true, outside);
    QCOMPARE(all.face_count(), 32);      // 16 sub-triangles per element
    QCOMPARE(outside.face_count(), 24);  // the shared face's 4 sub-triangles drop on both sides
  }

  void inconsistent_arrays_draw_nothing_instead_of_reading_past_them() {
    viewer_test::fill_block_model(2, 2, 2, 1, 1, 1, 2);
    ele_node.resize(8 * element_num - 1);
    MeshFaces faces;
    build_mesh_faces(model_store, true, faces);
    QCOMPARE(faces.face_count(), 0);
    viewer_test::fill_block_model(1, 1, 1, 1, 1, 1, 1);
    ele_node[0] = point_num + 7;  // a node that does not exist
    p_ele_part_id[0] = 5;         // and no such part for a second check below
    build_mesh_faces(model_store, false, faces);
    QCOMPARE(faces.face_count(), 0);
    p_ele_part_id[0] = 0;
    build_mesh_faces(model_store, false, faces);
    QCOMPARE(faces.face_count(), 3);  // the three faces without the bad node
  }

  void cache_follows_changes_of_the_mesh() {
    viewer_test::fill_block_model(2, 1, 1, 1, 1, 1, 2);
    QCOMPARE(cached_mesh_faces(model_store, true).face_count(), 10);
    viewer_test::fill_block_model(3, 1, 1, 1, 1, 1, 3);
    QCOMPARE(cached_mesh_faces(model_store, true).face_count(), 14);
    part[0].visible = 0;
    QCOMPARE(cached_mesh_faces(model_store, true).face_count(), 0);
  }
};

int main(int argc, char** argv) {
  return viewer_test::run_tests<MeshFacesTest>(argc, argv);
}

#include "test_mesh_faces.moc"
