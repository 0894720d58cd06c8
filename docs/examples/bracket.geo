// An angle bracket drawn in millimetres: a flange plate 80 x 40 x 8 with a bolt hole of
// diameter 12, and a web plate 80 x 8 x 50 standing on its back edge. The two plates are
// cut at their common face, so that a mesh of them shares its nodes there, and named as the
// physical volumes "flange" and "web".
SetFactory("OpenCASCADE");
Box(1) = {0, 0, 0, 80, 40, 8};
Cylinder(2) = {40, 16, 0, 0, 0, 8, 6};
BooleanDifference(3) = {Volume{1}; Delete;}{Volume{2}; Delete;};
Box(4) = {0, 32, 8, 80, 8, 50};
BooleanFragments{Volume{3, 4}; Delete;}{}
Physical Volume("flange") = {3};
Physical Volume("web") = {4};
