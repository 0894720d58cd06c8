// A model made from a mesh or CAD file alone: one material, the part record for the file, and
// empty support and load sections, written beside it and loaded as the current model.
#pragma once

#include <string>

namespace quarzel {

// What to import; empty or zero fields take the defaults of the file's kind.
struct ImportOptions {
  std::string file;        // a .msh, .inp, .step, .stp, .igs, .iges or .brep file
  double size = 0.0;       // CAD: element size in model units; 0: a twentieth of the extent
  double min_size = 0.0;   // CAD: smallest element size; 0: no limit
  int order = 0;           // CAD: 1 or 2 (tetrahedra of 4 or 10 nodes); 0: 2
  bool hexahedra = false;  // CAD: hexahedra instead of tetrahedra
  std::string unit;        // the file's length unit; empty: mm for STEP and IGES, else m
  std::string output;      // the model file; empty: the file's name with the extension .txt
};

// The mesh of the written model.
struct ImportSummary {
  std::string model;  // the model file written
  int elements = 0;
  int nodes = 0;
  int npe = 0;
  double volume = 0.0;
};

// True for the files an import takes (by their names): .msh, .inp, and the CAD files .step,
// .stp, .igs, .iges and .brep, for which is_cad_file is true.
bool is_import_file(const std::string& path);
bool is_cad_file(const std::string& path);

// The model file imported options.file gives: the output name, or the file's own name with the
// extension .txt.
std::string import_model_path(const ImportOptions& options);

// The element size a CAD file is meshed with when none is given: a twentieth of the diagonal
// of its bounding box, in model units. 0, with a message, when the file cannot be read.
double default_cad_size(const ImportOptions& options);

// Builds the model for options.file, loads it (as a model load does: from the start state, the
// previous model kept when it fails) and writes it to import_model_path, with a note after END
// on what to fill in. False, with messages naming the file, when the file cannot be used or the
// model cannot be written; the current model is then the previous one.
bool import_model(const ImportOptions& options, ImportSummary& summary);

}  // namespace quarzel
