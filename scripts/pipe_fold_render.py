#!/usr/bin/python3
"""Renders the last frame of an exported explicit run of data/pipe_fold.txt as a cut-away: the
mesh at true scale (warped by "displacement"), the half with y < 0 removed so that the folds show
in section, coloured by "von_mises", seen from the side, to a PNG, through VTK's offscreen
rendering.

  quarzel --batch explicit data/pipe_fold.txt --vtk pipe_vtk
  pipe_fold_render.py pipe_vtk/pipe_fold.pvd OUT.png
"""
import sys
import xml.etree.ElementTree as ET
from os.path import dirname, join

import vtk

collection = ET.parse(sys.argv[1]).getroot()
last = list(collection.iter("DataSet"))[-1].get("file")
reader = vtk.vtkXMLUnstructuredGridReader()
reader.SetFileName(join(dirname(sys.argv[1]), last))
reader.Update()
grid = reader.GetOutput()
grid.GetPointData().SetActiveVectors("displacement")
grid.GetPointData().SetActiveScalars("von_mises")

warp = vtk.vtkWarpVector()
warp.SetInputData(grid)
warp.SetScaleFactor(1.0)
plane = vtk.vtkPlane()
plane.SetOrigin(0, 0, 0)
plane.SetNormal(0, 1, 0)
cut = vtk.vtkExtractGeometry()
cut.SetInputConnection(warp.GetOutputPort())
cut.SetImplicitFunction(plane)
cut.ExtractInsideOff()
cut.ExtractBoundaryCellsOff()
surface = vtk.vtkDataSetSurfaceFilter()
surface.SetInputConnection(cut.GetOutputPort())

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
actor.GetProperty().SetEdgeColor(0.2, 0.2, 0.2)

bar = vtk.vtkScalarBarActor()
bar.SetLookupTable(lut)
bar.SetTitle("von_mises [Pa]")
bar.SetPosition(0.82, 0.08)
bar.SetPosition2(0.16, 0.84)
bar.GetTitleTextProperty().SetColor(0, 0, 0)
bar.GetLabelTextProperty().SetColor(0, 0, 0)

renderer = vtk.vtkRenderer()
renderer.SetBackground(1, 1, 1)
renderer.AddActor(actor)
renderer.AddActor2D(bar)
# From a little to the side of the cut face, so that the wall's section shows every fold.
camera = renderer.GetActiveCamera()
camera.SetFocalPoint(0.02, 0.0, 0.105)
camera.SetPosition(0.09, -0.22, 0.15)
camera.SetViewUp(0, 0, 1)
camera.SetViewAngle(30)
renderer.ResetCameraClippingRange()

window = vtk.vtkRenderWindow()
window.SetOffScreenRendering(1)
window.SetSize(900, 700)
window.AddRenderer(renderer)
window.Render()
image = vtk.vtkWindowToImageFilter()
image.SetInput(window)
image.Update()
writer = vtk.vtkPNGWriter()
writer.SetFileName(sys.argv[2])
writer.SetInputConnection(image.GetOutputPort())
writer.Write()
