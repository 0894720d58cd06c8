// Shared pieces of the window and view tests: the application set-up under a fresh working
// directory with a settings file, stdout capture, and small models written straight into the
// model store.
#pragma once

#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QtTest/QtTest>
#include <cstdio>
#include <fstream>
#include <string>

#include "common/scoped_work_dir.h"
#include "model/model_store.h"
#include "model/text_field.h"
#include "viewer/gl_widget.h"
#include "viewer/view_state.h"

namespace viewer_test {

inline void write_setting_file() {
  std::filesystem::create_directory("setting");
  std::ofstream("setting/setting.txt") << "MEMORY_SIZE 100\nFREE_HD_SIZE 1000\nVIEW_FOVY 30\n"
                                          "VIEW_C_zNear 0.1\nVIEW_C_zFar 100\nORDERING_TYPE LMAX\n"
                                          "C_EIGEN_SHIFT 0.001\nDIV_MEMORY_SIZE 4\nNL_STATIC stop\n"
                                          "NL_CONV 0.001\nN_THREADS 1\n";
}

// Runs the test object under a QApplication with the view's surface format, inside a fresh
// working directory that holds setting/setting.txt.
template <class Tests>
int run_tests(int argc, char** argv) {
  quarzel::set_default_view_format();
  QApplication app(argc, argv);
  quarzel_test::ScopedWorkDir dir;
  write_setting_file();
  Tests tests;
  return QTest::qExec(&tests, argc, argv);
}

// Everything printed on stdout between construction and text().
class StdoutCapture {
 public:
  // The descriptor, not fileno(stdout): while the window's log watches the console, stdout is
  // a stream of its own that writes to descriptor 1.
  StdoutCapture() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() { restore(); }
  std::string text() {
    restore();
    std::string out;
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

inline quarzel::PartInfo make_part(const char* name, double r, double g, double b) {
  quarzel::PartInfo p{};
  quarzel::copy_text(p.name, name, "name");
  quarzel::copy_text(p.color, "test", "color");
  p.color_rgb[0] = r;
  p.color_rgb[1] = g;
  p.color_rgb[2] = b;
  p.visible = 1;
  return p;
}

// A block of nx·ny·nz hexahedra over [0, lx] × [0, ly] × [0, lz], numbered like the block
// mesher; elements with i < split_i belong to part 0 (red), the others to part 1 (blue).
// mode_num result vectors of zeros, ana_type 1 and shown, bounding box and max_length set.
inline void fill_block_model(int nx, int ny, int nz, double lx, double ly, double lz, int split_i,
                             int n_results = 6) {
  using namespace quarzel;
  auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * j + (nx + 1) * (ny + 1) * k; };
  point_num = (nx + 1) * (ny + 1) * (nz + 1);
  element_num = nx * ny * nz;
  element_type = ElementType::hexa8;
  fn = 3 * point_num;
  node_xyz.assign(3 * point_num, 0.0);
  for (int k = 0; k <= nz; k++)
    for (int j = 0; j <= ny; j++)
      for (int i = 0; i <= nx; i++) {
        const int n = id(i, j, k) - 1;
        node_xyz[3 * n] = i * lx / nx;
        node_xyz[3 * n + 1] = j * ly / ny;
        node_xyz[3 * n + 2] = k * lz / nz;
      }
  ele_node.clear();
  p_ele_part_id.clear();
  for (int k = 0; k < nz; k++)
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) {
        const int e[8] = {
            id(i, j, k + 1),     id(i, j, k),     id(i, j + 1, k),     id(i, j + 1, k + 1),
            id(i + 1, j, k + 1), id(i + 1, j, k), id(i + 1, j + 1, k), id(i + 1, j + 1, k + 1)};
        ele_node.insert(ele_node.end(), e, e + 8);
        p_ele_part_id.push_back(i < split_i ? 0 : 1);
      }
  part = {make_part("red_part", 1, 0, 0), make_part("blue_part", 0, 0, 1)};
  part_num = 2;
  part_o.clear();
  part_num_o = 0;
  bc_num = force_num = rigid_element_num = 0;
  const double box[6] = {0, 0, 0, lx, ly, lz};
  for (int c = 0; c < 6; c++) size_info[c] = box[c];
  max_length = std::max({lx, ly, lz});
  mode_num = n_results;
  mode_order.resize(mode_num);
  for (int m = 0; m < mode_num; m++) mode_order[m] = m;
  n_freq.assign(mode_num, 0.0);
  mode_vec.assign(static_cast<size_t>(fn) * mode_num, 0.0);
  node_stress.assign(static_cast<size_t>(fn) * 5 * mode_num, 0.0);
  ana_type = AnalysisType::linear_static;
  i_anime = 1;
  animation_on = 0;
  result_shown = 1;
}

// Pixel of model point p in a w × h image seen without rotation: perspective of 30 degrees
// from (0, 0, max_length) looking at the bounding-box centre, shifted by view_shift.
inline QPoint project_unrotated(const double p[3], int w, int h) {
  using namespace quarzel;
  const double f = 1.0 / std::tan(15.0 * M_PI / 180.0);
  double e[3];
  for (int c = 0; c < 3; c++) e[c] = p[c] - 0.5 * (size_info[c] + size_info[3 + c]) + view_shift[c];
  e[2] -= max_length;
  const double aspect = static_cast<double>(w) / h;
  const double nx = f / aspect * e[0] / -e[2], ny = f * e[1] / -e[2];
  return {static_cast<int>(std::lround((nx + 1) / 2 * w - 0.5)),
          static_cast<int>(std::lround((1 - ny) / 2 * h - 0.5))};
}

// Shows the window and waits until it is exposed and its view has made its GL context.
template <class Window>
bool show_and_wait(Window* window) {
  window->show();
  return QTest::qWaitForWindowExposed(window) &&
         QTest::qWaitFor([window] { return window->view()->isValid(); });
}

}  // namespace viewer_test
