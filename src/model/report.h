// Problems go to the console through one function with a severity: the line is printed as
// given, and whoever listens (the window's message list, the batch run's summary) learns what
// was an error and what a warning, without reading the text.
#pragma once

#include <functional>
#include <string>

namespace quarzel {

enum class Severity { warning, error };

// Prints the formatted text on standard output, byte for byte, then tells the listener.
void report(Severity severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called with every report's severity and text, on the thread that reports (one report at a
// time); an empty function listens to nothing. Returns the listener it replaces.
using ReportListener = std::function<void(Severity, const std::string& text)>;
ReportListener set_report_listener(ReportListener listener);

}  // namespace quarzel
