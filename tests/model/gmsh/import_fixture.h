// Loading models whose one part is read from a mesh, deck or CAD file made at test time.
#pragma once

#include <string>

#include "common/scoped_work_dir.h"
#include "common/store_reset.h"
#include "model/element_jacobian.h"
#include "model/model_reader_fixture.h"
#include "model/model_store.h"

namespace quarzel_test {

// A model of steel holding the given part records and nothing else.
inline std::string model_with_parts(const std::string& records) {
  return "material_info\nSTEEL 7800 2.06e11 0.3\nSOFT 1000 1e9 0.3\n%\npart_info\n" + records +
         "\n%\nboundary_condition\n%\napply_force\n%\nEND\n";
}

inline LoadResult load_parts(const std::string& records) {
  reset_store();
  return load_model_text("model.txt", model_with_parts(records));
}

inline double store_mesh_volume() {
  using namespace quarzel;
  return mesh_volume(nodes_per_element(), node_xyz.data(), ele_node.data(), element_num);
}

}  // namespace quarzel_test
