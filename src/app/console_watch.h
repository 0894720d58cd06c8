// Standard output watched on its way out: every byte still reaches the console at once, and
// each line is handed to a watcher as it passes (the batch run summary, the window's messages).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quarzel {

// A line without its "\n", "\r\n" or "\r" (a counter line ending in "\r" is a line too, with
// `returned` set: the next line overwrites it on a terminal); empty lines are not handed on,
// and a line is cut at 4096 characters for the watcher only. A line ending in "\r" is handed
// on with the next byte, which tells whether a "\n" follows.
using ConsoleLineWatcher = std::function<void(const std::string& line, bool returned)>;

// Routes stdout through a line-buffered stream that writes straight to descriptor `fd` (1, or 2
// when stdout must stay free for a document) and hands every line to `watcher`, in the thread
// that printed it, under the stream's lock. False, with stdout as it was, when a watch is
// already running or no stream can be had.
bool start_console_watch(int fd, ConsoleLineWatcher watcher);

// Flushes, restores stdout and hands on a last line that had no line end.
void stop_console_watch();

// The non-empty lines of a text (a report's, say) as the watch hands them on, without their
// ends.
std::vector<std::string> text_lines(const std::string& text);

}  // namespace quarzel
