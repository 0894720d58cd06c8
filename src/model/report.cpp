/*
 * Formats printf-style messages, writes them to standard output and passes the text to one
 * replaceable listener. Output, listener call and replacement share one mutex, so a listener must
 * not itself report or replace the listener.
 */
#include "model/report.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

namespace quarzel {

namespace {

std::mutex reporting;
ReportListener listener;

void report_v(Severity severity, const char* format, va_list args) {
  // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
  // formatting.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra byte is the string's own terminator.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  const std::lock_guard<std::mutex> one_at_a_time(reporting);
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (listener) listener(severity, text);
}

}  // namespace

void report(Severity severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  report_v(severity, format, args);
  va_end(args);
}

void report_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report_v(Severity::error, format, args);
  va_end(args);
}

void report_warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  report_v(Severity::warning, format, args);
  va_end(args);
}

ReportListener set_report_listener(ReportListener next) {
  const std::lock_guard<std::mutex> one_at_a_time(reporting);
  return std::exchange(listener, std::move(next));
}

}  // namespace quarzel
