/*
 * Turns stored analysis results into one scalar per node, scales those to colour positions, and
 * writes the texts shown beside the picture. compute_contour_frame runs the chain in a fixed
 * order: node values, then their range, then the normalised positions, each step reading the one
 * before. Which stored vector feeds a node depends on the analysis type, the frame or mode in
 * m.i_anime and the global contour_type. The globals result_shown and mode_scale also steer what
 * is filled in or written. Absent results become zeros or empty strings, not errors.
 */
#include "viewer/contour_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

// Indexed by contour type. The order is tied to the arithmetic of static_value and history_value,
// which from entry 5 on take the types in groups of three components, so an entry can't be moved
// alone.
const char* const titles[contour_num] = {"Displacement Mag.", "Displacement x", "Displacement y",
                                         "Displacement z",    "Mises Stress",   "Stress x",
                                         "Stress y",          "Stress z",       "Stress xy",
                                         "Stress yz",         "Stress zx",      "Strain x",
                                         "Strain y",          "Strain z",       "Strain xy",
                                         "Strain yz",         "Strain zx",      "",
                                         "Plastic Strain"};

// Entry 3n + c of result vector k of an array holding vectors of 3·point_num doubles.
struct ResultVector {
  // Not owned: the array must outlive the view and keep its contents in place.
  const std::vector<double>* array;
  long long offset;
  double at(int n, int c) const {
    const long long i = offset + 3LL * n + c;
    // A negative offset marks "no vector", and an index past the end means the result was not
    // stored; both read as 0, so callers need no checks of their own.
    if (offset < 0 || i >= static_cast<long long>(array->size())) return 0.0;
    return (*array)[i];
  }
};

// A negative k gives offset -1, which makes every at() return 0.
ResultVector vector_of(const ModelStore& m, const std::vector<double>& array, long long k) {
  return {&array, k < 0 ? -1 : k * 3LL * m.point_num};
}

// Index of the stored vector for the mode on display, or -1 when mode_order has no such entry.
// i_anime counts from 1 and is clamped first, so a model without modes still asks for position 0.
int displayed_mode_vector(const ModelStore& m) {
  const int k = std::clamp(m.i_anime, 1, std::max(m.mode_num, 1)) - 1;
  if (k >= static_cast<int>(m.mode_order.size())) return -1;
  return m.mode_order[k];
}

// sqrt(x² + y² + z²) of node n's entries.
double magnitude(const ResultVector& v, int n) {
  const double x = v.at(n, 0), y = v.at(n, 1), z = v.at(n, 2);
  return std::sqrt(x * x + y * y + z * z);
}

// Linear static: V(0) displacement, V(1) Mises, V(2)/V(3) stresses, V(4)/V(5) strains.
double static_value(const ModelStore& m, int type, int n) {
  if (type == contour_plastic_strain) return 0.0;
  if (type == 0 || type == contour_part_color) return magnitude(vector_of(m, m.mode_vec, 0), n);
  if (type <= 3) return vector_of(m, m.mode_vec, 0).at(n, type - 1);
  if (type == 4) return vector_of(m, m.mode_vec, 1).at(n, 0);
  // Three types share a vector: type 9 (Stress yz) gives block 2 + 4/3 = 3 and component 4 % 3 =
  // 1.
  const int block = 2 + (type - 5) / 3;
  return vector_of(m, m.mode_vec, block).at(n, (type - 5) % 3);
}

// Nonlinear and explicit frame k: displacement V(k−1), stresses and strains S(5(k−1) + j), the
// plastic strain of the frame (0 where the run kept none).
double history_value(const ModelStore& m, int type, int n, int k) {
  if (type == contour_plastic_strain) {
    // One value per node and frame, unlike the three-component vectors; k is at least 1 here
    // because the caller clamps it.
    const std::size_t i = static_cast<std::size_t>(k - 1) * m.point_num + n;
    return i < m.node_plastic_strain.size() ? m.node_plastic_strain[i] : 0.0;
  }
  const ResultVector d = vector_of(m, m.mode_vec, k - 1);
  if (type == 0 || type == contour_part_color) return magnitude(d, n);
  if (type <= 3) return d.at(n, type - 1);
  if (type == 4) return vector_of(m, m.node_stress, 5LL * (k - 1)).at(n, 0);
  // Each frame owns five consecutive vectors, Mises first. Frame 2 with type 12 (Strain y) gives j
  // = 1 + 7/3 = 3, so vector 5 + 3 = 8, component 1.
  const int j = 1 + (type - 5) / 3;
  return vector_of(m, m.node_stress, 5LL * (k - 1) + j).at(n, (type - 5) % 3);
}

}  // namespace

const char* contour_title(int type) {
  if (type < 0 || type >= contour_num) return "";
  return titles[type];
}

const char* contour_unit(int type) {
  if (type >= 0 && type <= 3) return "[m]";
  if (type >= 4 && type <= 10) return "[N/m^2]";
  return "";
}

void fill_node_values(const ModelStore& m, std::vector<double>& values) {
  const int n_nodes = std::max(m.point_num, 0);
  values.assign(n_nodes, 0.0);
  // Mode shapes are coloured by magnitude whatever contour_type says.
  if (m.ana_type == AnalysisType::eigen) {
    const ResultVector v = vector_of(m, m.mode_vec, displayed_mode_vector(m));
    for (int n = 0; n < n_nodes; n++) values[n] = magnitude(v, n);
    return;
  }
  // The values stay at the zeros assigned above for a type outside the table.
  if (contour_type < 0 || contour_type >= contour_num) return;
  if (m.ana_type == AnalysisType::linear_static) {
    for (int n = 0; n < n_nodes; n++) values[n] = static_value(m, contour_type, n);
  } else {
    const int k = std::clamp(m.i_anime, 1, std::max(m.mode_num, 1));
    for (int n = 0; n < n_nodes; n++) values[n] = history_value(m, contour_type, n, k);
  }
}

ContourRange contour_range(const std::vector<double>& values, AnalysisType ana) {
  ContourRange r{1e30, -1e30};
  double sum = 0.0;
  for (double v : values) {
    sum += v;
    // Zeros are left out, so the range spans the non-zero values alone: 0, 2, 6 gives 2 to 6.
    if (v == 0.0) continue;
    r.min = std::min(r.min, v);
    r.max = std::max(r.max, v);
  }
  // Replaces the 1e30 seeds when the values are all zero or the list is empty.
  if (sum == 0.0) r = {0.0, 0.0};
  // Modes are scaled from zero, matching the division by the maximum alone in normalise_values.
  if (ana == AnalysisType::eigen) r.min = 0.0;
  return r;
}

void normalise_values(const std::vector<double>& values, const ContourRange& range,
                      AnalysisType ana, double anim_factor, std::vector<float>& t) {
  t.assign(values.size(), 0.0f);
  if (range.max == 0.0) return;
  if (ana == AnalysisType::eigen) {
    // The absolute value gives both halves of the swing the same colours; they fade as the factor
    // nears 0.
    const double c = std::fabs(anim_factor);
    for (size_t n = 0; n < values.size(); n++) t[n] = static_cast<float>(c * values[n] / range.max);
    return;
  }
  // A uniform field has no span to divide by and takes the middle of the scale, 0.5.
  const double span = range.max - range.min;
  for (size_t n = 0; n < values.size(); n++)
    t[n] = span == 0.0 ? 0.5f : static_cast<float>((values[n] - range.min) / span);
}

// Blue at 0, green at 0.5, red at 1. Dividing by the largest channel keeps the blends at full
// brightness: t = 0.25 gives d = 0.5, so (0, 0.5, 0.5) becomes (0, 1, 1).
void colour_map(double t, float rgb[3]) {
  const double d = 2.0 * std::fabs(t - 0.5);
  double r = t > 0.5 ? d : 0.0;
  double g = 1.0 - d;
  double b = t < 0.5 ? d : 0.0;
  const double top = std::max({r, g, b});
  if (top > 0.0) {
    r /= top;
    g /= top;
    b /= top;
  }
  rgb[0] = static_cast<float>(r);
  rgb[1] = static_cast<float>(g);
  rgb[2] = static_cast<float>(b);
}

ContourRange colour_bar_range(const ContourRange& range, AnalysisType ana) {
  if (ana == AnalysisType::eigen) return {0.0, 1.0};
  // With a maximum of 0 the bar ends at 1.
  return {range.min, range.max == 0.0 ? 1.0 : range.max};
}

namespace {

// The 21 labels with `decimals` digits after the point of the mantissa.
std::vector<std::string> bar_labels(const ContourRange& bar, int decimals) {
  std::vector<std::string> labels;
  char text[64];
  for (int k = 0; k <= 20; k++) {
    // The last label takes bar.max itself, so rounding in the interpolation can't shift the end of
    // the bar.
    const double v = k < 20 ? bar.min + k * (bar.max - bar.min) / 20.0 : bar.max;
    std::snprintf(text, sizeof text, "%3.*e", decimals, v);
    labels.emplace_back(text);
  }
  return labels;
}

bool neighbours_differ(const std::vector<std::string>& labels) {
  for (std::size_t k = 1; k < labels.size(); k++)
    if (labels[k] == labels[k - 1]) return false;
  return true;
}

}  // namespace

// Two decimals ("%3.2e"), or as many more as a narrow range needs for neighbours to differ.
std::vector<std::string> colour_bar_labels(const ContourRange& bar) {
  constexpr int fewest = 2, most = 12;
  std::vector<std::string> labels = bar_labels(bar, fewest);
  // Equal ends would give equal labels at any precision, so more digits are pointless.
  if (!(bar.max > bar.min)) return labels;
  // From 1.000 to 1.002 the step is 0.0001: two and three decimals repeat labels, four separate
  // them. The search stops at twelve even if some still match.
  for (int decimals = fewest + 1; decimals <= most && !neighbours_differ(labels); decimals++)
    labels = bar_labels(bar, decimals);
  return labels;
}

// ", deformation x100" after the title of a displacement shown at another than true scale.
// "deformation x100" for a displacement shown at another than true scale.
std::string scale_text(const ModelStore& m) {
  if (m.ana_type == AnalysisType::eigen || mode_scale == 1.0f) return "";
  char text[64];
  std::snprintf(text, sizeof text, "deformation x%g", mode_scale);
  return text;
}

// The quantity, the step and the scale, those that apply, joined by ", ".
std::string title_text(const ModelStore& m) {
  if (!result_shown) return "";
  if (m.ana_type == AnalysisType::eigen) {
    char text[128];
    const int mode = displayed_mode_vector(m);
    // Looked up by the stored vector's index, not by the position on display, so it stays with the
    // shape being drawn.
    const double f = mode >= 0 && mode < static_cast<int>(m.n_freq.size()) ? m.n_freq[mode] : 0.0;
    std::snprintf(text, sizeof text, "%s%d%s%.2f%s", "Mode", m.i_anime, "___", f, "[Hz]");
    return text;
  }
  std::vector<std::string> parts = {contour_title(contour_type)};
  char text[128];
  if (m.ana_type == AnalysisType::nonlinear_static) {
    std::snprintf(text, sizeof text, "step %d/%d", m.i_anime, m.mode_num);
    parts.emplace_back(text);
  } else if (m.ana_type == AnalysisType::explicit_dynamics) {
    // Frames are evenly spaced from 0 to end_time: frame 3 of 11 with end_time 0.5 is at 2 * 0.5 /
    // 10 = 0.1. A single frame would divide by zero, so it gets 0.
    const double frame_time =
        m.mode_num > 1 ? (m.i_anime - 1) * m.end_time / (m.mode_num - 1) : 0.0;
    std::snprintf(text, sizeof text, "step %d/%d  Time:%.6f[s]", m.i_anime, m.mode_num, frame_time);
    parts.emplace_back(text);
  } else if (m.ana_type != AnalysisType::linear_static) {
    return "";
  }
  parts.push_back(scale_text(m));
  std::string title;
  for (const std::string& p : parts) {
    // scale_text is empty at true scale; skipping it avoids a dangling separator.
    if (p.empty()) continue;
    if (!title.empty()) title += ", ";
    title += p;
  }
  return title;
}

std::string info_text(const ModelStore& m) {
  if (m.part_num <= 0) return "";
  char text[128];
  // Every DOF of the mesh, before and during any analysis (fn counts only the free ones while
  // an analysis runs).
  std::snprintf(text, sizeof text, "Element:%d, Node:%d, D.o.f.:%d", m.element_num, m.point_num,
                3 * m.point_num);
  return text;
}

// Without a shown result the values are zeros, so the range collapses to 0 and part_colours comes
// out true by the same test that catches an all-zero result.
void compute_contour_frame(const ModelStore& m, double anim_factor, ContourFrame& frame) {
  if (result_shown) {
    fill_node_values(m, frame.values);
  } else {
    frame.values.assign(std::max(m.point_num, 0), 0.0);
  }
  frame.range = contour_range(frame.values, m.ana_type);
  normalise_values(frame.values, frame.range, m.ana_type, anim_factor, frame.t);
  frame.part_colours = frame.range.max == 0.0 || contour_type == contour_part_color;
}

}  // namespace quarzel
