#include "model/read_setting_file.h"

#include <omp.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/expression.h"
#include "model/settings.h"

namespace quarzel {

namespace {

// The file is positional: each entry is a label token (any text) and a value. Every word is
// read into this one buffer, so when the file ends early a word setting keeps the last token
// that was read.
constexpr int kTokenSize = 260;

struct SettingStream {
  std::FILE* file;
  char token[kTokenSize];
};

bool read_word(SettingStream& in) { return std::fscanf(in.file, "%259s", in.token) == 1; }

// The label, then the value. A value that does not convert leaves the setting as it was, and
// the next read starts at that token.
void read_entry(SettingStream& in, double* value) {
  if (read_word(in)) std::fscanf(in.file, "%lf", value);
}

void read_entry(SettingStream& in, int* value) {
  if (read_word(in)) std::fscanf(in.file, "%d", value);
}

void read_word_entry(SettingStream& in) {
  if (read_word(in)) read_word(in);
}

void read_ordering_type(SettingStream& in) {
  read_word_entry(in);
  if (std::strlen(in.token) < sizeof ORDERING_TYPE)
    std::strcpy(ORDERING_TYPE, in.token);
  else
    std::printf("  WARNING: ORDERING_TYPE \"%s\" is longer than %zu characters; ignored\n", in.token,
                sizeof ORDERING_TYPE - 1);
  std::printf("  ORDERING_TYPE:%s\n", ORDERING_TYPE);
}

void read_nl_static(SettingStream& in) {
  read_word_entry(in);
  if (std::strcmp(in.token, "stop") == 0) NL_STATIC = 0;
  if (std::strcmp(in.token, "go_on") == 0) NL_STATIC = 1;
  std::printf("  NL_STATIC:%s[%d]\n", in.token, NL_STATIC);
}

// The number of threads a parallel region gets by default on this machine.
int default_team_size() {
  int n = 1;
#pragma omp parallel
  {
#pragma omp single
    n = omp_get_num_threads();
  }
  return n;
}

// Truncation toward zero that stays defined for NaN and values outside the int range.
int truncate_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// "MAX" takes the whole default team; an expression is capped at it and raised to at least 1,
// since the parallel loops divide their work by N_THREADS.
void read_n_threads(SettingStream& in) {
  const int available = default_team_size();
  read_word_entry(in);
  if (std::strcmp(in.token, "MAX") == 0) {
    std::printf("  N_THREADS:%s\n", in.token);
    N_THREADS = available;
  } else {
    N_THREADS = truncate_to_int(evaluate(in.token));
    std::printf("  N_THREADS:%d\n", N_THREADS);
    if (available < N_THREADS) N_THREADS = available;
    if (N_THREADS < 1) N_THREADS = 1;
  }
  std::printf("  N_THREADS:%d\n", N_THREADS);
}

// An optional last entry: a file without it keeps the skyline solver.
void read_solver(SettingStream& in) {
  if (!read_word(in) || !read_word(in)) return;
  if (std::strcmp(in.token, "SKYLINE") == 0 || std::strcmp(in.token, "SPARSE") == 0 ||
      std::strcmp(in.token, "AUTO") == 0)
    std::strcpy(SOLVER, in.token);
  else
    std::printf("  WARNING: SOLVER \"%s\" is not SKYLINE, SPARSE or AUTO; ignored\n", in.token);
  std::printf("  SOLVER:%s\n", SOLVER);
}

void read_entries(SettingStream& in) {
  read_entry(in, &MEMORY_SIZE);
  std::printf("  MEMORY_SIZE=%10.0f[MB]\n", MEMORY_SIZE);
  read_entry(in, &FREE_HD_SIZE);
  std::printf("  FREE_HD_SIZE=%10.0f[MB]\n", FREE_HD_SIZE);
  read_entry(in, &VIEW_FOVY);
  std::printf("  VIEW_FOVY:%.1e\n", VIEW_FOVY);
  read_entry(in, &VIEW_C_zNear);
  std::printf("  VIEW_C_zNear:%.3e\n", VIEW_C_zNear);
  read_entry(in, &VIEW_C_zFar);
  std::printf("  VIEW_C_zFar:%.3e\n", VIEW_C_zFar);
  read_ordering_type(in);
  read_entry(in, &C_EIGEN_SHIFT);
  std::printf("  C_EIGEN_SHIFT:%.3e\n", C_EIGEN_SHIFT);
  read_entry(in, &DIV_MEMORY_SIZE);
  std::printf("  DIV_MEMORY_SIZE:%d\n", DIV_MEMORY_SIZE);
  read_nl_static(in);
  read_entry(in, &NL_CONV);
  std::printf("  NL_CONV:%.3e\n", NL_CONV);
  read_n_threads(in);
  read_solver(in);
}

}  // namespace

bool read_setting_file() {
  SettingStream in{std::fopen("setting/setting.txt", "r"), ""};
  if (in.file == nullptr) {
    std::printf("SETTING FILE OPEN ERROR\n");
    return false;
  }
  std::printf("SETTING FILE OPEN !!\n");
  read_entries(in);
  std::fclose(in.file);
  return true;
}

}  // namespace quarzel
