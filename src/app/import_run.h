// The headless import: a model file made from a mesh or CAD file.
#pragma once

#include "app/import_model.h"

namespace quarzel {

// Reads the settings when the working folder has them (for the meshing's element limit), sets
// the start-up state and imports. Returns the exit status: exit_failure when the model was not
// written (an existing model file is kept unless -o names it).
int run_import(const ImportOptions& options);

}  // namespace quarzel
