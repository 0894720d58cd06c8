#pragma once

namespace quarzel {

// Reads setting/setting.txt into the settings and echoes them. Each line is a key and its value;
// a missing or bad value is a warning naming the line, and its setting keeps its start-up value.
// Returns false when the file cannot be opened or is not a regular file of a settings file's
// size (the caller ends the process with a non-zero status).
bool read_setting_file();

}  // namespace quarzel
