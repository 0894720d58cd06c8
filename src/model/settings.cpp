/*
 * Defines the process-wide settings and gives each the value it holds until other code assigns it;
 * only the solver name, the element choice and the mesh limit start non-zero.
 */
#include "model/settings.h"

namespace quarzel {

double MEMORY_SIZE = 0.0;
double FREE_HD_SIZE = 0.0;
double VIEW_FOVY = 0.0;
double VIEW_C_zNear = 0.0;
double VIEW_C_zFar = 0.0;
char ORDERING_TYPE[8] = "";
char SOLVER[8] = "SKYLINE";
double C_EIGEN_SHIFT = 0.0;
int DIV_MEMORY_SIZE = 0;
int NL_STATIC = 0;
double NL_CONV = 0.0;
int NL_HEXA8 = 1;
int N_THREADS = 0;
long long MESH_ELEMENT_LIMIT = 2000000;

}  // namespace quarzel
