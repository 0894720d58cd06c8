// The toolkit's private runtime folder, named before the first QApplication of a window, a
// snapshot or a plot.
#pragma once

namespace quarzel {

// The toolkit wants a private runtime folder and, when XDG_RUNTIME_DIR names none (as for root
// in a plain shell), says so on standard error, in the middle of the console's lines. The
// folder it would fall back to, made private to this user, is named up front instead.
void provide_runtime_dir();

}  // namespace quarzel
