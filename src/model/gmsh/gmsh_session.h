// The one Gmsh session of the process: initialised on first use, with its terminal output off
// and its CAD kernel's console printer replaced, so that the library's messages reach the
// program as text it reports itself instead of lines on standard output.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace quarzel {

// Held for the whole of one use of the library: it keeps one process-wide state.
std::mutex& gmsh_session_mutex();

// Initialises the library when it is not (call with the mutex held), sets its options, clears
// its models and starts collecting messages. False, with error set, when the library cannot be
// initialised.
bool begin_gmsh_use(std::string& error);

// The messages since begin_gmsh_use, from the library and its CAD kernel: warnings appended to
// warnings, the first error into error (left as it is when there was none). Returns true when
// there was no error.
bool take_gmsh_messages(std::vector<std::string>& warnings, std::string& error);

}  // namespace quarzel
