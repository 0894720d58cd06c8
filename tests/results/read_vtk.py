#!/usr/bin/python3
"""Reads a .pvd collection and its .vtu grids back with VTK's own XML reader and prints what VTK
sees, for the export tests to compare with the model store:

  grid FILE TIMESTEP POINTS CELLS
  points x y z ...                      (all points, in order)
  cells TYPE n i0 i1 ... TYPE n ...      (all cells)
  min_volume V                           (smallest signed volume of the solid cells by VTK's
                                          cell measures; inf without solids)
  worst_edge R                           (largest offset of a mid-edge node from the middle of
                                          the edge VTK puts it on, over the edge length; 0 when
                                          the cells have no mid-edge nodes)
  point NAME COMPONENTS v ...   /   cell NAME COMPONENTS v ...   /   field NAME v ...

With --mesh-only the points and the arrays are left out.

Exit status 3 when VTK cannot be imported, 1 when a file cannot be read.
"""
import sys
import xml.etree.ElementTree as ET
from os.path import dirname, join

try:
    import vtk
except ImportError:
    sys.exit(3)


def signed_volume(cell, points):
    """Signed volume: VTK's tetra and hexahedron measures; a quadratic tetra by VTK's own split
    into linear tetrahedra (a wrong node order gives negative or zero pieces)."""
    t = cell.GetCellType()
    if t == vtk.VTK_TETRA:
        p = [points.GetPoint(cell.GetPointId(k)) for k in range(4)]
        return vtk.vtkTetra.ComputeVolume(*p)
    if t == vtk.VTK_HEXAHEDRON:
        return vtk.vtkMeshQuality.HexVolume(cell)
    ids, pts = vtk.vtkIdList(), vtk.vtkPoints()
    cell.Triangulate(0, ids, pts)
    smallest = float("inf")
    for k in range(0, pts.GetNumberOfPoints(), 4):
        smallest = min(smallest, vtk.vtkTetra.ComputeVolume(*[pts.GetPoint(k + j) for j in range(4)]))
    return smallest


def worst_edge(cell, points):
    if cell.GetCellType() != vtk.VTK_QUADRATIC_TETRA:
        return 0.0
    worst = 0.0
    for e in range(cell.GetNumberOfEdges()):
        edge = cell.GetEdge(e)  # a quadratic edge: its two ends, then its middle node
        a, b, m = (points.GetPoint(edge.GetPointId(k)) for k in range(3))
        length = sum((a[i] - b[i]) ** 2 for i in range(3)) ** 0.5
        offset = sum(((a[i] + b[i]) / 2 - m[i]) ** 2 for i in range(3)) ** 0.5
        worst = max(worst, offset / length)
    return worst


def dump_array(kind, array, out):
    count = array.GetNumberOfTuples() * array.GetNumberOfComponents()
    out.append("%s %s %d %s" % (kind, array.GetName(), array.GetNumberOfComponents(),
                                " ".join(repr(float(array.GetValue(i))) for i in range(count))))


SOLIDS = (vtk.VTK_TETRA, vtk.VTK_HEXAHEDRON, vtk.VTK_QUADRATIC_TETRA)


def dump(path, timestep, out, mesh_only):
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(path)
    reader.Update()
    if reader.GetErrorCode() != 0:
        sys.exit(1)
    grid = reader.GetOutput()
    pts = grid.GetPoints()
    out.append("grid %s %s %d %d" % (path, timestep, grid.GetNumberOfPoints(), grid.GetNumberOfCells()))
    if not mesh_only:
        out.append("points " + " ".join(repr(c) for k in range(grid.GetNumberOfPoints()) for c in pts.GetPoint(k)))
    cells, volume, edge = [], float("inf"), 0.0
    for c in range(grid.GetNumberOfCells()):
        cell = grid.GetCell(c)
        cells.append("%d %d %s" % (cell.GetCellType(), cell.GetNumberOfPoints(),
                                   " ".join(str(cell.GetPointId(k)) for k in range(cell.GetNumberOfPoints()))))
        if cell.GetCellType() in SOLIDS:
            volume = min(volume, signed_volume(cell, pts))
        edge = max(edge, worst_edge(cell, pts))
    out.append("cells " + " ".join(cells))
    out.append("min_volume %r" % volume)
    out.append("worst_edge %r" % edge)
    if mesh_only:
        return
    for kind, data in (("point", grid.GetPointData()), ("cell", grid.GetCellData())):
        for k in range(data.GetNumberOfArrays()):
            dump_array(kind, data.GetArray(k), out)
    fields = grid.GetFieldData()
    for k in range(fields.GetNumberOfArrays()):
        a = fields.GetArray(k)
        out.append("field %s %s" % (a.GetName(), " ".join(repr(a.GetValue(i)) for i in range(a.GetNumberOfTuples()))))


def main():
    mesh_only = "--mesh-only" in sys.argv[2:]
    collection = ET.parse(sys.argv[1]).getroot()
    if collection.get("type") != "Collection":
        sys.exit(1)
    out = []
    for ds in collection.iter("DataSet"):
        dump(join(dirname(sys.argv[1]), ds.get("file")), ds.get("timestep"), out, mesh_only)
    sys.stdout.write("\n".join(out) + "\n")


main()
