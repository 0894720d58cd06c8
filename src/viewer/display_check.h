// Whether an X display can be opened: the toolkit's GL and GLUT's fonts need one, and the
// toolkit aborts the process when it finds none.
#pragma once

#include <string>

namespace quarzel {

// False, with the reason in why, when DISPLAY is unset or names a display that cannot be opened.
bool x_display_reachable(std::string& why);

}  // namespace quarzel
