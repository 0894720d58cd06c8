#!/usr/bin/python3
"""Renders the last frame of an exported explicit run of data/pipe_fold.txt as a cut-away: the
mesh at true scale (warped by "displacement"), the half with y < 0 removed so that the folds show
in section, coloured by "von_mises", seen from the side, to a PNG, through VTK's offscreen
rendering.

  quarzel --batch explicit data/pipe_fold.txt --vtk pipe_vtk
  pipe_fold_render.py pipe_vtk/pipe_fold.pvd OUT.png
"""
import sys

import vtk

from vtk_scene import read_grid, von_mises_surface, write_png

grid = read_grid(sys.argv[1], -1)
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
actor, bar = von_mises_surface(cut.GetOutputPort(), grid, (0.82, 0.08), (0.16, 0.84))
actor.GetProperty().SetEdgeColor(0.2, 0.2, 0.2)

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

write_png(renderer, 900, 700, sys.argv[2])
