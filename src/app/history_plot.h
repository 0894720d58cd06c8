// The batch run's --plot: the run's default history chart drawn offscreen to a PNG file with the
// History dock's chart code.
#pragma once

namespace quarzel {

// Draws the first chart of run_history, 1200 x 800 pixels, to png_path (without an X display
// on Qt's offscreen platform). False, with a message, when the run kept no history or the file
// cannot be written.
bool plot_history(int argc, char** argv, const char* png_path);

}  // namespace quarzel
