#pragma once

namespace quarzel {

// Reads setting/setting.txt into the settings and echoes them. Returns false when the file
// cannot be opened (the caller ends the process with a non-zero status).
bool read_setting_file();

}  // namespace quarzel
