// Runs a test inside a fresh temporary directory (with a log/ folder), so that tests which
// write result and factor files under relative paths never share them.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quarzel_test {

class ScopedWorkDir {
 public:
  ScopedWorkDir() : old_(std::filesystem::current_path()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quarzel_test_XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    std::filesystem::create_directory(dir_ / "log");
    std::filesystem::current_path(dir_);
  }
  ~ScopedWorkDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& path() const { return dir_; }
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

 private:
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

// Runs a test in the source tree, where the bundled models name their mesh files by relative
// paths. For reading only: nothing may be written there.
class InSourceTree {
 public:
  InSourceTree() : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(QUARZEL_SOURCE_DIR);
  }
  ~InSourceTree() { std::filesystem::current_path(old_); }
  InSourceTree(const InSourceTree&) = delete;
  InSourceTree& operator=(const InSourceTree&) = delete;

 private:
  std::filesystem::path old_;
};

// Path of a file in the source tree, e.g. source_path("data/rect_block.txt").
inline std::string source_path(const std::string& rel) {
  return std::string(QUARZEL_SOURCE_DIR) + "/" + rel;
}

}  // namespace quarzel_test
