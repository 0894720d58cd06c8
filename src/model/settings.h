// Process-wide settings from setting/setting.txt, read once at start-up.
#pragma once

namespace quarzel {

extern double MEMORY_SIZE;   // MB of core memory for the out-of-core factorisation
extern double FREE_HD_SIZE;  // MB of disk for the factor block files
extern double VIEW_FOVY;
extern double VIEW_C_zNear;
extern double VIEW_C_zFar;
extern char ORDERING_TYPE[8];  // "LX", "LY", "LZ", "LALL", "LMAX" or "RCM"
// Direct solver of the linear and nonlinear static and eigen analyses: "SKYLINE", "SPARSE",
// "MUMPS" or "AUTO".
extern char SOLVER[8];
extern double C_EIGEN_SHIFT;
extern int DIV_MEMORY_SIZE;
extern int NL_STATIC;  // after a load step that did not converge: 0 stop, 1 go on
extern double NL_CONV;
extern int
    NL_HEXA8;  // hexahedra of the nonlinear static analysis: 1 incompatible modes, 0 trilinear
extern int N_THREADS;
extern long long MESH_ELEMENT_LIMIT;  // most volume elements a CAD part is meshed into

}  // namespace quarzel
