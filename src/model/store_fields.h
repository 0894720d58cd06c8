// Every field of the model store, once: type, name and start value. The store's struct, its
// instance and the names the code uses are all made from this list (model/model_store.h), so
// that a copy of the store, or a store put back to its start values, holds every field.
#pragma once

#include <vector>

#include "model/explicit_records.h"
#include "model/history_table.h"
#include "model/model_codes.h"
#include "model/model_records.h"
#include "model/reaction_results.h"
#include "model/startup_defaults.h"
#include "model/stress_fields.h"

namespace quarzel {

using text16 = char[16];
using real3 = double[3];
using real6 = double[6];

}  // namespace quarzel

// X(type, name, start value)
#define QUARZEL_MODEL_STORE_FIELDS(X)                                                              \
  /* Counts and scalars. */                                                                        \
  X(int, point_num, 1)                                                                             \
  X(int, element_num, 0)                                                                           \
  X(int, fn, 0)                                                                                    \
  X(int, fn_free, 0)  /* DOF count of the unsupported model, 3 * point_num during an analysis */   \
  X(int, diag_num, 0) /* band measure of the current node numbering */                             \
  X(ElementType, element_type, ElementType::hexa8)                                                 \
  X(int, part_num, 0)                                                                              \
  X(int, part_num_o, 0)                                                                            \
  X(int, material_num, 1)                                                                          \
  X(int, param_num, 1)                                                                             \
  X(int, bc_num, 0)                                                                                \
  X(int, force_num, 0)                                                                             \
  X(int, rigid_element_num, 0)                                                                     \
  X(int, rigid_force_num, 0)                                                                       \
  X(int, rigid_combine_num, 0)                                                                     \
  X(int, mode_num, 1)                                                                              \
  X(int, iteration, default_iteration)                                                             \
  X(double, max_length, 1.0)                                                                       \
  X(real6, size_info, {0, 0, 0, 0, 0, 0}) /* min x, y, z, then max x, y, z */                      \
  X(real3, model_extent, {0, 0, 0})       /* max - min along x, y, z */                            \
  X(double, time, 0.0)                    /* analysis time, the variable `time` of expressions */  \
  X(text256, model_file_name, "")         /* set_start_store gives the default model */            \
  X(text16, ver_name, "")                 /* and the version */                                    \
  /* Run-mode values (set by the analysis commands, read by drivers and view). */                  \
  X(AnalysisType, ana_type, AnalysisType::eigen)                                                   \
  X(EigenMethod, eigen_method, EigenMethod::none)                                                  \
  X(int, realtime_mode, 0)                                                                         \
  X(int, ti_current, 0)                                                                            \
  X(int, i_anime, 1)                                                                               \
  X(int, animation_on, 0)                                                                          \
  /* Result file path chosen in a dialog; when result_file_given is 1 the readers use it. */       \
  X(text256, result_file_name, "")                                                                 \
  X(int, result_file_given, 0)                                                                     \
  /* Node and element arrays. */                                                                   \
  X(std::vector<double>, node_xyz, std::vector<double>(3, 0.0)) /* 3 * point_num */                \
  X(std::vector<int>, ele_node, {})      /* npe * element_num, 1-based node numbers */             \
  X(std::vector<int>, p_ele_part_id, {}) /* element_num */                                         \
  X(std::vector<int>, part_ele_end, {})  /* part_num */                                            \
  X(std::vector<double>, node_n_dir, std::vector<double>(3, 0.0)) /* 3 * point_num, -1 0 +1 */     \
  X(std::vector<double>, part_origin, {})                         /* 3 * part_num */               \
  X(std::vector<double>, part_euler, {})                          /* 3 * part_num */               \
  /* Result arrays. */                                                                             \
  X(std::vector<double>, n_freq, std::vector<double>(1, 0.0))   /* mode_num */                     \
  X(std::vector<int>, mode_order, std::vector<int>(1, 0))       /* mode_num */                     \
  X(std::vector<double>, mode_vec, std::vector<double>(3, 0.0)) /* fn * mode_num */                \
  X(std::vector<double>, node_stress, std::vector<double>(1, 0.0))                                 \
  /* Record tables. */                                                                             \
  X(std::vector<Material>, material, {})                                                           \
  X(std::vector<Parameter>, param, {})                                                             \
  X(std::vector<PartInfo>, part, {})                                                               \
  X(std::vector<PartInfo>, part_o, {})                                                             \
  X(std::vector<BoundaryCondition>, bc, {})                                                        \
  X(std::vector<ApplyForce>, force, {})                                                            \
  X(std::vector<RigidElement>, rigid_element, {})                                                  \
  X(std::vector<RigidForce>, rigid_force, {})                                                      \
  X(std::vector<RigidCombine>, rigid_combine, {})                                                  \
  /* The explicit analysis information, filled by load_analysis_info and kept across model */      \
  /* loads until a later .ana file sets it again. */                                               \
  X(double, d_time, 0.0) /* time increment */                                                      \
  X(double, end_time, 0.0)                                                                         \
  X(int, output_frequency, 0)      /* time steps between output frames */                          \
  X(double, C_alfa, 0.0)           /* damping factor */                                            \
  X(int, gravity_axis, 0)          /* 0, 1, 2 for x, y, z; -1 off */                               \
  X(int, gravity_sign, 0)          /* +1 or -1; 0 off */                                           \
  X(int, plastic_analysis, 0)      /* 1 on, 0 off */                                               \
  X(int, element_contact, 0)       /* 1 on, 0 off */                                               \
  X(int, unstable_step_go_on, 0)   /* 1: "Unstable_step go_on" runs a step above the stable one */ \
  X(int, analysis_info_refused, 0) /* 1: the last .ana held a text its field cannot hold */        \
  X(int, records_dropped, 0) /* support, part, rigid and material records the reader left out */   \
  X(int, loads_dropped, 0)   /* apply_force and rigid_force records it left out */                 \
  /* The hexahedron of the explicit run: 1 the one-point element with hourglass control */         \
  /* ("Hexahedron one_point"), 0 the 8-point one; its hourglass form, 1 viscous, 0 stiffness, */   \
  /* and coefficient. Set by every .ana file, to these values where it does not name them. */      \
  X(int, hexa8_one_point, 0)                                                                       \
  X(int, hourglass_viscous, 0)                                                                     \
  X(double, hourglass_coefficient, 1.0)                                                            \
  X(int, rigid_wall_num, 0)                                                                        \
  X(std::vector<RigidWall>, rigid_wall, {})                                                        \
  X(int, initial_velocity_num, 0)                                                                  \
  X(std::vector<VelocityCondition>, initial_velocity, {})                                          \
  X(int, velocity_input_num, 0)                                                                    \
  X(std::vector<VelocityCondition>, velocity_input, {})                                            \
  X(int, element_contact_num, 0)                                                                   \
  X(std::vector<ElementContact>, element_contact_def, {})                                          \
  /* The state of the updated-geometry analyses: current coordinates, 3 per node (node_cur - */    \
  /* node_xyz is the displacement), and the summed stress and strain of the last run. */           \
  X(std::vector<double>, node_cur, {})                                                             \
  X(StressFields, analysis_fields, {})                                                             \
  /* What an analysis leaves besides its result sets: the history (explicit: rows in time; */      \
  /* nonlinear: one per load step), the support reactions of its result sets (static: one, */      \
  /* nonlinear: one per load step) and the nodal equivalent plastic strain, point_num values */    \
  /* per explicit frame of a plastic run. */                                                       \
  X(HistoryTable, run_history, {})                                                                 \
  X(std::vector<SetReactions>, run_reactions, {})                                                  \
  X(std::vector<double>, node_plastic_strain, {})
