// What writers that died leave in the log folder: files under a temporary name that no later
// run would ever rename or remove, some of them megabytes or gigabytes.
#pragma once

#include <string>

namespace quarzel {

// The writer of a temporary file named `name` (no folder): its process id for the safe writes'
// NAME.partPID and the out-of-core factor files ooc.r<rank>.p<pid>.f<id>.*; 0 for the factor
// blocks' Ltemp_<b>.txt.new and Wtemp_<b>.txt.new, which only the holder of the folder's lock
// writes; -1 for a name that is no temporary.
long temporary_writer(const std::string& name);

// True while process pid runs (one of another user's included).
bool process_runs(long pid);

// Removes from folder every temporary whose writer no longer runs, and the lock holder's own
// ones (call it holding the folder's lock), each named on the console. Returns how many.
int remove_stale_temporaries(const char* folder);

}  // namespace quarzel
