"""The parts of the offscreen VTK pictures of exported results: one grid of a .pvd collection,
its surface coloured by "von_mises" with a scalar bar, and the PNG of a renderer."""
import xml.etree.ElementTree as ET
from os.path import dirname, join

import vtk


def read_grid(pvd, index):
    """Grid `index` of the collection (0 the first, -1 the last) with "displacement" and
    "von_mises" active."""
    collection = ET.parse(pvd).getroot()
    name = list(collection.iter("DataSet"))[index].get("file")
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(join(dirname(pvd), name))
    reader.Update()
    grid = reader.GetOutput()
    grid.GetPointData().SetActiveVectors("displacement")
    grid.GetPointData().SetActiveScalars("von_mises")
    return grid


def von_mises_surface(port, grid, bar_position, bar_size):
    """The surface of port's output with its edges, coloured blue to red over grid's von Mises
    range, and the scalar bar of the colours at bar_position, bar_size of the window."""
    surface = vtk.vtkDataSetSurfaceFilter()
    surface.SetInputConnection(port)
    mapper = vtk.vtkDataSetMapper()
    mapper.SetInputConnection(surface.GetOutputPort())
    mapper.SetScalarRange(grid.GetPointData().GetArray("von_mises").GetRange())
    lut = vtk.vtkLookupTable()
    lut.SetHueRange(0.667, 0.0)
    lut.Build()
    mapper.SetLookupTable(lut)
    actor = vtk.vtkActor()
    actor.SetMapper(mapper)
    actor.GetProperty().EdgeVisibilityOn()

    bar = vtk.vtkScalarBarActor()
    bar.SetLookupTable(lut)
    bar.SetTitle("von_mises [Pa]")
    bar.SetPosition(*bar_position)
    bar.SetPosition2(*bar_size)
    bar.GetTitleTextProperty().SetColor(0, 0, 0)
    bar.GetLabelTextProperty().SetColor(0, 0, 0)
    return actor, bar


def write_png(renderer, width, height, path):
    """Renders renderer offscreen in a window of width x height pixels to the PNG file path."""
    window = vtk.vtkRenderWindow()
    window.SetOffScreenRendering(1)
    window.SetSize(width, height)
    window.AddRenderer(renderer)
    window.Render()
    image = vtk.vtkWindowToImageFilter()
    image.SetInput(window)
    image.Update()
    writer = vtk.vtkPNGWriter()
    writer.SetFileName(path)
    writer.SetInputConnection(image.GetOutputPort())
    writer.Write()
