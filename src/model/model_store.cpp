#include "model/model_store.h"

#include "model/startup_defaults.h"

namespace quarzel {

int point_num = 1;
int element_num = 0;
int fn = 0;
int fn_free = 0;
int diag_num = 0;
int element_type = 0;
int part_num = 0;
int part_num_o = 0;
int material_num = 1;
int param_num = 1;
int bc_num = 0;
int force_num = 0;
int rigid_element_num = 0;
int rigid_force_num = 0;
int rigid_combine_num = 0;
int mode_num = 1;
int iteration = default_iteration;
double max_length = 1.0;
double size_info[6] = {0, 0, 0, 0, 0, 0};
double model_extent[3] = {0, 0, 0};
double time = 0.0;
text256 model_file_name = "data/buckle_pipe_plastic2_v207.txt";
char ver_name[16] = "ver3.01";

int ana_type = 0;
int eigen_method = 0;
int realtime_mode = 0;
int ti_current = 0;
int i_anime = 1;
int animation_on = 0;

text256 result_file_name = "";
int result_file_given = 0;

std::vector<double> node_xyz(3, 0.0);
std::vector<int> ele_node;
std::vector<int> p_ele_part_id;
std::vector<int> part_ele_end;
std::vector<double> node_n_dir(3, 0.0);
std::vector<double> part_origin;
std::vector<double> part_euler;

std::vector<double> n_freq(1, 0.0);
std::vector<int> mode_order(1, 0);
std::vector<double> mode_vec(3, 0.0);
std::vector<double> node_stress(1, 0.0);

std::vector<Material> material;
std::vector<Parameter> param;
std::vector<PartInfo> part;
std::vector<PartInfo> part_o;
std::vector<BoundaryCondition> bc;
std::vector<ApplyForce> force;
std::vector<RigidElement> rigid_element;
std::vector<RigidForce> rigid_force;
std::vector<RigidCombine> rigid_combine;

const int hex_face[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {1, 2, 6, 5},
                            {2, 3, 7, 6}, {0, 4, 7, 3}, {0, 1, 5, 4}};
const int hex_face_tri[12][3] = {{0, 2, 3}, {0, 1, 2}, {4, 6, 5}, {4, 7, 6}, {1, 6, 2}, {1, 5, 6},
                                 {2, 7, 3}, {2, 6, 7}, {0, 7, 4}, {0, 3, 7}, {0, 5, 1}, {0, 4, 5}};
const int tet_face[4][3] = {{2, 3, 1}, {3, 2, 0}, {1, 3, 0}, {2, 1, 0}};
const int tet10_face_tri[4][4][3] = {
    {{1, 8, 5}, {2, 5, 9}, {3, 9, 8}, {5, 8, 9}},
    {{0, 6, 7}, {2, 9, 6}, {3, 7, 9}, {6, 9, 7}},
    {{0, 7, 4}, {1, 4, 8}, {3, 8, 7}, {4, 7, 8}},
    {{0, 4, 6}, {1, 5, 4}, {2, 6, 5}, {4, 5, 6}},
};

int nodes_per_element() {
  switch (element_type) {
    case 1:
      return 4;
    case 2:
      return 10;
    default:
      return 8;
  }
}

}  // namespace quarzel
