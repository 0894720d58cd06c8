#!/usr/bin/python3
"""Renders an exported result as ParaView users would look at it: the first grid of a .pvd
collection warped by "displacement" (scaled so that the largest displacement is a tenth of the
model size) and coloured by "von_mises", to a PNG, through VTK's offscreen rendering.

  vtk_render.py RESULT.pvd OUT.png
"""
import sys

import vtk

from vtk_scene import read_grid, von_mises_surface, write_png

grid = read_grid(sys.argv[1], 0)
size = grid.GetLength()
largest = grid.GetPointData().GetArray("displacement").GetMaxNorm()
warp = vtk.vtkWarpVector()
warp.SetInputData(grid)
warp.SetScaleFactor(0.1 * size / largest if largest > 0 else 1.0)
actor, bar = von_mises_surface(warp.GetOutputPort(), grid, (0.78, 0.08), (0.18, 0.84))

outline = vtk.vtkActor()
outline_mapper = vtk.vtkDataSetMapper()
outline_filter = vtk.vtkOutlineFilter()
outline_filter.SetInputData(grid)
outline_mapper.SetInputConnection(outline_filter.GetOutputPort())
outline.SetMapper(outline_mapper)
outline.GetProperty().SetColor(0.4, 0.4, 0.4)

renderer = vtk.vtkRenderer()
renderer.SetBackground(1, 1, 1)
renderer.AddActor(actor)
renderer.AddActor(outline)
renderer.AddActor2D(bar)
camera = renderer.GetActiveCamera()
camera.SetPosition(1, -1.5, 0.8)
camera.SetViewUp(0, 0, 1)
renderer.ResetCamera()

write_png(renderer, 800, 600, sys.argv[2])
