// The window side of the process entry.
#pragma once

namespace quarzel {

// Opens the main window; model_path (may be null) becomes the current model and is loaded
// after the view's first initialisation. Returns the event loop's exit status.
int run_window(int argc, char** argv, const char* model_path);

// Renders the view of the results now in the model store to a PNG file without showing a
// window. Returns false when the image could not be made.
bool render_snapshot(int argc, char** argv, const char* png_path);

}  // namespace quarzel
