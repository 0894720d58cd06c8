// Writes a model file into the test's work directory and loads it, capturing the console.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/store_reset.h"
#include "model/model_reader.h"
#include "model/model_store.h"
#include "model/text_field.h"

namespace quarzel_test {

struct LoadResult {
  bool ok;
  std::string out;
};

inline LoadResult load_model_file(const std::string& path) {
  quarzel::copy_text(quarzel::model_file_name, path.c_str(), "model file name");
  testing::internal::CaptureStdout();
  const bool ok = quarzel::load_model();
  return {ok, testing::internal::GetCapturedStdout()};
}

inline LoadResult load_model_text(const std::string& name, const std::string& text) {
  std::ofstream(name) << text;
  return load_model_file(name);
}

inline bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

}  // namespace quarzel_test
