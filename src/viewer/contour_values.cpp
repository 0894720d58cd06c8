#include "viewer/contour_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/explicit_tables.h"
#include "model/model_store.h"
#include "model/run_results.h"
#include "viewer/view_state.h"

namespace quarzel {

namespace {

const char* const titles[contour_num] = {"Displacement Mag.", "Displacement x", "Displacement y",
                                         "Displacement z",    "Mises Stress",   "Stress x",
                                         "Stress y",          "Stress z",       "Stress xy",
                                         "Stress yz",         "Stress zx",      "Strain x",
                                         "Strain y",          "Strain z",       "Strain xy",
                                         "Strain yz",         "Strain zx",      "",
                                         "Plastic Strain"};

// Entry 3n + c of result vector k of an array holding vectors of 3·point_num doubles.
struct ResultVector {
  const std::vector<double>* array;
  long long offset;
  double at(int n, int c) const {
    const long long i = offset + 3LL * n + c;
    if (offset < 0 || i >= static_cast<long long>(array->size())) return 0.0;
    return (*array)[i];
  }
};

ResultVector vector_of(const std::vector<double>& array, long long k) {
  return {&array, k < 0 ? -1 : k * 3LL * point_num};
}

int displayed_mode_vector() {
  const int k = std::clamp(i_anime, 1, std::max(mode_num, 1)) - 1;
  if (k >= static_cast<int>(mode_order.size())) return -1;
  return mode_order[k];
}

double magnitude_sum(const ResultVector& v, int n) {
  return std::fabs(v.at(n, 0)) + std::fabs(v.at(n, 1)) + std::fabs(v.at(n, 2));
}

// Linear static: V(0) displacement, V(1) Mises, V(2)/V(3) stresses, V(4)/V(5) strains.
double static_value(int type, int n) {
  if (type == contour_plastic_strain) return 0.0;
  if (type == 0 || type == contour_part_color) return magnitude_sum(vector_of(mode_vec, 0), n);
  if (type <= 3) return vector_of(mode_vec, 0).at(n, type - 1);
  if (type == 4) return vector_of(mode_vec, 1).at(n, 0);
  const int block = 2 + (type - 5) / 3;
  return vector_of(mode_vec, block).at(n, (type - 5) % 3);
}

// Nonlinear and explicit frame k: displacement V(k−1), stresses and strains S(5(k−1) + j), the
// plastic strain of the frame (0 where the run kept none).
double history_value(int type, int n, int k) {
  if (type == contour_plastic_strain) {
    const std::size_t i = static_cast<std::size_t>(k - 1) * point_num + n;
    return i < node_plastic_strain.size() ? node_plastic_strain[i] : 0.0;
  }
  const ResultVector d = vector_of(mode_vec, k - 1);
  if (type == 0 || type == contour_part_color) {
    const double x = d.at(n, 0), y = d.at(n, 1), z = d.at(n, 2);
    return std::sqrt(x * x + y * y + z * z);
  }
  if (type <= 3) return d.at(n, type - 1);
  if (type == 4) return vector_of(node_stress, 5LL * (k - 1)).at(n, 0);
  const int j = 1 + (type - 5) / 3;
  return vector_of(node_stress, 5LL * (k - 1) + j).at(n, (type - 5) % 3);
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

void fill_node_values(std::vector<double>& values) {
  const int n_nodes = std::max(point_num, 0);
  values.assign(n_nodes, 0.0);
  if (ana_type == 0) {
    const ResultVector v = vector_of(mode_vec, displayed_mode_vector());
    for (int n = 0; n < n_nodes; n++) values[n] = magnitude_sum(v, n);
    return;
  }
  if (contour_type < 0 || contour_type >= contour_num) return;
  if (ana_type == 1) {
    for (int n = 0; n < n_nodes; n++) values[n] = static_value(contour_type, n);
  } else {
    const int k = std::clamp(i_anime, 1, std::max(mode_num, 1));
    for (int n = 0; n < n_nodes; n++) values[n] = history_value(contour_type, n, k);
  }
}

ContourRange contour_range(const std::vector<double>& values, int ana) {
  ContourRange r{1e30, -1e30};
  double sum = 0.0;
  for (double v : values) {
    sum += v;
    if (v == 0.0) continue;
    r.min = std::min(r.min, v);
    r.max = std::max(r.max, v);
  }
  if (sum == 0.0) r = {0.0, 0.0};
  if (ana == 0) r.min = 0.0;
  return r;
}

void normalise_values(const std::vector<double>& values, const ContourRange& range, int ana,
                      double anim_factor, std::vector<float>& t) {
  t.assign(values.size(), 0.0f);
  if (range.max == 0.0) return;
  if (ana == 0) {
    const double c = std::fabs(anim_factor);
    for (size_t n = 0; n < values.size(); n++) t[n] = static_cast<float>(c * values[n] / range.max);
    return;
  }
  const double span = range.max - range.min;
  for (size_t n = 0; n < values.size(); n++)
    t[n] = span == 0.0 ? 0.5f : static_cast<float>((values[n] - range.min) / span);
}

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

ContourRange colour_bar_range(const ContourRange& range, int ana) {
  if (ana == 0) return {0.0, 1.0};
  return {range.min, range.max == 0.0 ? 1.0 : range.max};
}

std::vector<std::string> colour_bar_labels(const ContourRange& bar) {
  std::vector<std::string> labels;
  char text[64];
  for (int k = 0; k < 20; k++) {
    std::snprintf(text, sizeof text, "%3.2e", bar.min + k * (bar.max - bar.min) / 20.0);
    labels.emplace_back(text);
  }
  std::snprintf(text, sizeof text, "%3.2e", bar.max);
  labels.emplace_back(text);
  return labels;
}

// ", deformation x100" after the title of a displacement shown at another than true scale.
std::string scale_suffix() {
  if (ana_type < 1 || ana_type > 3 || mode_scale == 1.0f) return "";
  char text[64];
  std::snprintf(text, sizeof text, ", deformation x%g", mode_scale);
  return text;
}

std::string title_text() {
  if (!result_shown) return "";
  char text[512];
  const char* title = contour_title(contour_type);
  switch (ana_type) {
    case 0: {
      const int m = displayed_mode_vector();
      const double f = m >= 0 && m < static_cast<int>(n_freq.size()) ? n_freq[m] : 0.0;
      std::snprintf(text, sizeof text, "%s%d%s%.2f%s", "Mode", i_anime, "___", f, "[Hz]");
      break;
    }
    case 1:
      std::snprintf(text, sizeof text, "%s", title);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%s, step %d/%d", title, i_anime, mode_num);
      break;
    case 3: {
      const double frame_time = mode_num > 1 ? (i_anime - 1) * end_time / (mode_num - 1) : 0.0;
      std::snprintf(text, sizeof text, "%s, step %d/%d  Time:%.6f[s]", title, i_anime, mode_num,
                    frame_time);
      break;
    }
    default:
      text[0] = '\0';
  }
  return text + scale_suffix();
}

std::string info_text() {
  if (part_num <= 0) return "";
  char text[128];
  std::snprintf(text, sizeof text, "Element:%d, Node:%d, D.o.f.:%d", element_num, point_num, fn);
  return text;
}

void compute_contour_frame(double anim_factor, ContourFrame& frame) {
  if (result_shown) {
    fill_node_values(frame.values);
  } else {
    frame.values.assign(std::max(point_num, 0), 0.0);
  }
  frame.range = contour_range(frame.values, ana_type);
  normalise_values(frame.values, frame.range, ana_type, anim_factor, frame.t);
  frame.part_colours = frame.range.max == 0.0 || contour_type == contour_part_color;
}

}  // namespace quarzel
