// The headless run of one analysis: what the window does for a model and an Analysis command,
// without touching the window toolkit unless a snapshot is asked for.
#pragma once

#include "app/command_line.h"

namespace quarzel {

// Settings, start-up defaults, the model, the analysis and the optional snapshot. Returns the
// exit status: exit_failure when the settings or the model cannot be read or a step failed.
int run_batch(const CommandLine& line, int argc, char** argv);

}  // namespace quarzel
