#pragma once

namespace quarzel {

// Reads setting/setting.txt into the settings and echoes them. The file is a stream of tokens,
// each label followed by its value, wherever the lines break; a label that is a key names its
// setting, any other takes the setting of its place. A missing value, or one that is no number
// or lies outside what its setting can use, is a warning naming the line, and that setting keeps
// its start-up value while the entries after it are read as written.
// Returns false when the file cannot be opened or is not a regular file of a settings file's
// size (the caller ends the process with a non-zero status).
bool read_setting_file();

}  // namespace quarzel
