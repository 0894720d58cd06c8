// A shaft drawn in millimetres: a core of radius 10 in a sleeve of outer radius 16, both 60
// long, cut at the cylinder between them and named as the physical volumes "CORE" and
// "SLEEVE" (a deck written from the mesh gets them as element sets).
SetFactory("OpenCASCADE");
Cylinder(1) = {0, 0, 0, 0, 0, 60, 10};
Cylinder(2) = {0, 0, 0, 0, 0, 60, 16};
BooleanFragments{Volume{2}; Delete;}{Volume{1}; Delete;}
Physical Volume("CORE") = {1};
Physical Volume("SLEEVE") = {2};
