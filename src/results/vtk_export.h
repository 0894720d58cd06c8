// ParaView export: the mesh and every result set of the model store as VTK XML unstructured
// grids with binary appended data, and one collection file naming them.
#pragma once

#include <string>
#include <vector>

namespace quarzel {

// One written grid: its file name inside the export folder and its timestep in the collection.
struct VtkFrame {
  std::string file;
  double timestep;
};

// Writes DIR/<model>_<k>.vtu for every result set (one for a static result, one per eigen mode in
// ascending frequency, load step or output frame) and DIR/<model>.pvd, each under a temporary
// name renamed when complete. Point data "displacement" (3), "von_mises", "stress" and "strain"
// (6 each: xx, yy, zz, xy, yz, zx, engineering shear strains) where the store holds them; cell
// data "part" and "material"; field data "frequency" (Hz) of a mode or "time" of a frame; with
// them "reaction" (3) of a static set or load step and "plastic_strain" of a frame where the run
// left them, and the run's history as DIR/history_<model>.csv. DIR is
// created when missing. False, with a message naming the file, when a file cannot be written or
// the store's arrays do not match its counts.
bool write_vtk_results(const std::string& dir, std::vector<VtkFrame>* frames = nullptr);

// The mesh alone, as one grid DIR/<model>_0.vtu with the cell data "part" and "material" and no
// point data, and DIR/<model>.pvd naming it.
bool write_vtk_mesh(const std::string& dir, std::vector<VtkFrame>* frames = nullptr);

}  // namespace quarzel
