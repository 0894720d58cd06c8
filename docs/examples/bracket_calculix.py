#!/usr/bin/env python3
"""The bundled data/bracket.txt solved by CalculiX, as an outside check of its static result.

Gmsh meshes docs/examples/bracket.geo with the sizes of the model's record (10-node tetrahedra
of at most 4 mm, none under 1 mm) and writes the mesh as a deck; this script adds what the model
file says -- steel (E = 206000 MPa, nu = 0.3), every node of the back face y = 40 mm held, 500 N
down shared equally by the nodes of the front face y = 0 -- runs ccx (Debian package
calculix-ccx) and prints the mean and the largest sinking of the front face in metres.

    gmsh docs/examples/bracket.geo -3 -order 2 -clmax 4 -clmin 1 -format inp -o mesh.inp
    python3 docs/examples/bracket_calculix.py mesh.inp
"""
import subprocess
import sys


def read_mesh(path):
    """The deck's nodes {number: (x, y, z)} and its C3D10 element lines."""
    nodes, elements, block = {}, [], None
    for line in open(path):
        line = line.strip()
        if line.startswith("*"):
            word = line.upper()
            block = "node" if word.startswith("*NODE") else None
            if word.startswith("*ELEMENT") and "C3D10" in word:
                block = "element"
            continue
        if not line:
            continue
        if block == "node":
            number, *xyz = line.split(",")
            nodes[int(number)] = tuple(float(v) for v in xyz)
        elif block == "element":
            elements.append(line.rstrip(","))
    return nodes, elements


def node_set(name, numbers):
    rows = [", ".join(map(str, numbers[k:k + 10])) for k in range(0, len(numbers), 10)]
    return "*NSET, NSET=%s\n%s\n" % (name, "\n".join(rows))


def main(mesh_path):
    nodes, elements = read_mesh(mesh_path)
    front = [n for n, p in sorted(nodes.items()) if abs(p[1]) < 1e-9]
    back = [n for n, p in sorted(nodes.items()) if abs(p[1] - 40.0) < 1e-9]
    with open("bracket_ccx.inp", "w") as deck:
        deck.write("*NODE\n")
        deck.writelines("%d, %.17g, %.17g, %.17g\n" % (n, *p) for n, p in sorted(nodes.items()))
        deck.write("*ELEMENT, TYPE=C3D10, ELSET=EALL\n")
        deck.writelines(e + "\n" for e in elements)
        deck.write(node_set("FRONT", front) + node_set("BACK", back))
        deck.write("*MATERIAL, NAME=STEEL\n*ELASTIC\n206000, 0.3\n"
                   "*SOLID SECTION, ELSET=EALL, MATERIAL=STEEL\n*BOUNDARY\nBACK, 1, 3\n"
                   "*STEP\n*STATIC\n*CLOAD\n")
        deck.writelines("%d, 3, %.17g\n" % (n, -500.0 / len(front)) for n in front)
        deck.write("*NODE PRINT, NSET=FRONT\nU\n*END STEP\n")
    subprocess.run(["ccx", "bracket_ccx"], check=True, stdout=subprocess.DEVNULL)
    sinking = []
    for line in open("bracket_ccx.dat"):
        words = line.split()
        if len(words) == 4 and words[0].isdigit():
            sinking.append(-float(words[3]) * 1e-3)  # mm to m
    print("front face: %d nodes, mean sinking %.4e m, largest %.4e m"
          % (len(sinking), sum(sinking) / len(sinking), max(sinking)))


if __name__ == "__main__":
    main(sys.argv[1])
