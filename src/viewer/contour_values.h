// Contour quantities: node values per quantity and analysis type, their range, the
// normalisation to 0..1, the blue-green-red colour map and the colour-bar labels.
#pragma once

#include <string>
#include <vector>

#include "model/model_store.h"

namespace quarzel {

struct ContourRange {
  double min;
  double max;
};

// Title text of a quantity ("Mises Stress"), empty for -1 and for the part colour.
const char* contour_title(int type);
// Unit shown above the colour bar: "[m]", "[N/m^2]" or "".
const char* contour_unit(int type);

// One value per node for the current ana_type, contour_type and i_anime, read from
// mode_vec and node_stress; entries missing from the store read as 0.
void fill_node_values(const ModelStore& m, std::vector<double>& values);

// Min and max over the non-zero values; both 0 when the values sum to exactly 0; the eigen
// minimum is 0.
ContourRange contour_range(const std::vector<double>& values, AnalysisType ana);

// Normalised value per node. Eigen: |c|·value / max with c the animation
// factor; otherwise (value − min)/(max − min), 0.5 where max equals min. All 0 when max is 0.
void normalise_values(const std::vector<double>& values, const ContourRange& range,
                      AnalysisType ana, double anim_factor, std::vector<float>& t);

// t in 0..1 → blue (0) cyan (0.25) green (0.5) yellow (0.75) red (1), strongest component 1.
void colour_map(double t, float rgb[3]);

// Range handed to the colour bar: (max, min) with max 1 when it is 0; eigen always (1, 0).
ContourRange colour_bar_range(const ContourRange& range, AnalysisType ana);
// The 21 labels from min to max, "%3.2e", with more decimals where neighbours would be equal.
std::vector<std::string> colour_bar_labels(const ContourRange& bar);

// Title line for the current results ("Mode2___35.27[Hz]", "Mises Stress, step 3/5", ...),
// with ", deformation x%g" when a static, nonlinear or explicit displacement is scaled (no
// quantity for the part colours: "step 3/5", "deformation x100"); empty while result_shown is 0.
std::string title_text(const ModelStore& m);
// "Element:%d, Node:%d, D.o.f.:%d" with every DOF of the mesh (3 per node), empty when no part
// is loaded.
std::string info_text(const ModelStore& m);

// Node values of the displayed mode or step (fill_node_values), then range and t.
struct ContourFrame {
  std::vector<double> values;
  ContourRange range{0.0, 0.0};
  std::vector<float> t;
  bool part_colours = false;  // the faces take their parts' colours
};
void compute_contour_frame(const ModelStore& m, double anim_factor, ContourFrame& frame);

}  // namespace quarzel
