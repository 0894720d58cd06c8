// Two 20 mm cubes side by side, cut at their common face: the first meshed into hexahedra
// (a transfinite, recombined grid), the second into tetrahedra, with pyramids between them.
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 20, 20, 20};
Box(2) = {20, 0, 0, 20, 20, 20};
BooleanFragments{Volume{1, 2}; Delete;}{}
Transfinite Curve{:} = 5;
Transfinite Surface{Surface{:}};
Recombine Surface{Boundary{Volume{1};}};
Transfinite Volume{1};
