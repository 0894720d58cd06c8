#!/usr/bin/python3
"""Renders an exported result as ParaView users would look at it: the first grid of a .pvd
collection warped by "displacement" (scaled so that the largest displacement is a tenth of the
model size) and coloured by "von_mises", to a PNG, through VTK's offscreen rendering.

  vtk_render.py RESULT.pvd OUT.png
"""
import sys
import xml.etree.ElementTree as ET
from os.path import dirname, join

import vtk

collection = ET.parse(sys.argv[1]).getroot()
first = next(collection.iter("DataSet")).get("file")
reader = vtk.vtkXMLUnstructuredGridReader()
reader.SetFileName(join(dirname(sys.argv[1]), first))
reader.Update()
grid = reader.GetOutput()
grid.GetPointData().SetActiveVectors("displacement")
grid.GetPointData().SetActiveScalars("von_mises")

size = grid.GetLength()
largest = grid.GetPointData().GetArray("displacement").GetMaxNorm()
warp = vtk.vtkWarpVector()
warp.SetInputData(grid)
warp.SetScaleFactor(0.1 * size / largest if largest > 0 else 1.0)
surface = vtk.vtkDataSetSurfaceFilter()
surface.SetInputConnection(warp.GetOutputPort())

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

outline = vtk.vtkActor()
outline_mapper = vtk.vtkDataSetMapper()
outline_filter = vtk.vtkOutlineFilter()
outline_filter.SetInputData(grid)
outline_mapper.SetInputConnection(outline_filter.GetOutputPort())
outline.SetMapper(outline_mapper)
outline.GetProperty().SetColor(0.4, 0.4, 0.4)

bar = vtk.vtkScalarBarActor()
bar.SetLookupTable(lut)
bar.SetTitle("von_mises [Pa]")
bar.SetPosition(0.78, 0.08)
bar.SetPosition2(0.18, 0.84)
bar.GetTitleTextProperty().SetColor(0, 0, 0)
bar.GetLabelTextProperty().SetColor(0, 0, 0)

renderer = vtk.vtkRenderer()
renderer.SetBackground(1, 1, 1)
renderer.AddActor(actor)
renderer.AddActor(outline)
renderer.AddActor2D(bar)
camera = renderer.GetActiveCamera()
camera.SetPosition(1, -1.5, 0.8)
camera.SetViewUp(0, 0, 1)
renderer.ResetCamera()

window = vtk.vtkRenderWindow()
window.SetOffScreenRendering(1)
window.SetSize(800, 600)
window.AddRenderer(renderer)
window.Render()
image = vtk.vtkWindowToImageFilter()
image.SetInput(window)
image.Update()
writer = vtk.vtkPNGWriter()
writer.SetFileName(sys.argv[2])
writer.SetInputConnection(image.GetOutputPort())
writer.Write()
