// Frame time of the 3D view for a block of about 10^5 hexahedra: each iteration draws one
// whole frame (camera, frame set-up, contour, both passes, overlays) into the widget's
// framebuffer and waits for the GL to finish. Run under an X server (xvfb-run on a machine
// without a display); with Mesa this measures the software renderer.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/bench_view_frame
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>

#include "model/model_store.h"
#include "viewer/gl_widget.h"
#include "viewer/view_state.h"

using namespace quarzel;

namespace {

class BenchView : public GLWidget {
 public:
  BenchView() : GLWidget(nullptr, false) {}
  void frame() {
    makeCurrent();
    paintGL();
    glFinish();
    doneCurrent();
  }
};

BenchView* view = nullptr;

// n × n × n unit-cube block, one part, a static result with a bending-like displacement and a
// Mises field that varies over the block.
void fill_block(int n) {
  const int m = n + 1;
  auto id = [&](int i, int j, int k) { return 1 + i + m * j + m * m * k; };
  point_num = m * m * m;
  element_num = n * n * n;
  element_type = ElementType::hexa8;
  fn = 3 * point_num;
  node_xyz.resize(3 * point_num);
  for (int k = 0; k < m; k++)
    for (int j = 0; j < m; j++)
      for (int i = 0; i < m; i++) {
        const int p = id(i, j, k) - 1;
        node_xyz[3 * p] = double(i) / n;
        node_xyz[3 * p + 1] = double(j) / n;
        node_xyz[3 * p + 2] = double(k) / n;
      }
  ele_node.clear();
  ele_node.reserve(8 * element_num);
  for (int k = 0; k < n; k++)
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        const int e[8] = {
            id(i, j, k + 1),     id(i, j, k),     id(i, j + 1, k),     id(i, j + 1, k + 1),
            id(i + 1, j, k + 1), id(i + 1, j, k), id(i + 1, j + 1, k), id(i + 1, j + 1, k + 1)};
        ele_node.insert(ele_node.end(), e, e + 8);
      }
  p_ele_part_id.assign(element_num, 0);
  PartInfo p{};
  p.visible = 1;
  p.color_rgb[1] = 1.0;
  part = {p};
  part_num = 1;
  part_num_o = 0;
  const double box[6] = {0, 0, 0, 1, 1, 1};
  for (int c = 0; c < 6; c++) size_info[c] = box[c];
  max_length = 1.0;
  mode_num = 6;
  mode_order = {0, 1, 2, 3, 4, 5};
  mode_vec.assign(size_t(fn) * mode_num, 0.0);
  for (int q = 0; q < point_num; q++) {
    const double x = node_xyz[3 * q], z = node_xyz[3 * q + 2];
    mode_vec[3 * q + 1] = -0.05 * z * z;
    mode_vec[size_t(fn) + 3 * q] = 1e6 * (1 + x * z);
  }
  ana_type = AnalysisType::linear_static;
  contour_type = 4;
  view_shift[2] = -1.5;
}

void run_frames(benchmark::State& state, float trans) {
  model_trans = trans;
  view->frame();  // builds the face lists once
  for (auto _ : state) view->frame();
  state.counters["elements"] = element_num;
  model_trans = 1.0f;
}

// The default picture (faces, edges, nodes, axes, overlays), then without the node markers,
// with the faces alone and with no mesh at all, to show where a frame's time goes.
struct Toggles {
  int node, wire, fem;
};

void run_with(benchmark::State& state, Toggles t, float trans) {
  view_node = t.node;
  view_wire = t.wire;
  view_fem = t.fem;
  run_frames(state, trans);
  view_node = view_wire = view_fem = 1;
}

void BM_frame_opaque(benchmark::State& state) {
  run_with(state, {1, 1, 1}, 1.0f);
}
void BM_frame_translucent(benchmark::State& state) {
  run_with(state, {1, 1, 1}, 0.5f);
}
void BM_frame_translucent_faces_only(benchmark::State& state) {
  run_with(state, {0, 0, 1}, 0.5f);
}
void BM_frame_no_nodes(benchmark::State& state) {
  run_with(state, {0, 1, 1}, 1.0f);
}
void BM_frame_faces_only(benchmark::State& state) {
  run_with(state, {0, 0, 1}, 1.0f);
}
void BM_frame_no_mesh(benchmark::State& state) {
  run_with(state, {0, 0, 0}, 1.0f);
}

BENCHMARK(BM_frame_opaque)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_frame_translucent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_frame_translucent_faces_only)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_frame_no_nodes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_frame_faces_only)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_frame_no_mesh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  set_default_view_format();
  QApplication app(argc, argv);
  BenchView widget;
  view = &widget;
  widget.resize(1200, 900);
  widget.show();
  widget.frame();
  fill_block(46);  // 97336 elements
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
