#pragma once

namespace quarzel {

// Process entry: the batch command line or the window. Returns the exit status.
int app_main(int argc, char** argv);

}  // namespace quarzel
