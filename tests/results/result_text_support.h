// Helpers of the result-file tests: a file's text, and a value as "%e" writes it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarzel_test {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline double printed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%e", v);
  return std::strtod(buf, nullptr);
}

inline std::vector<double> printed(const std::vector<double>& v) {
  std::vector<double> out;
  for (double x : v) out.push_back(printed(x));
  return out;
}

}  // namespace quarzel_test
