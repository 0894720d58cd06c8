// The typed codes of the model store and its records, with the integers the model, result and
// displacement files write for them.
#pragma once

namespace quarzel {

enum class AnalysisType {
  eigen = 0,
  linear_static = 1,
  nonlinear_static = 2,
  explicit_dynamics = 3
};

enum class ElementType { hexa8 = 0, tetra4 = 1, tetra10 = 2 };

// The results of a nonlinear or explicit run are a history of load steps or output frames.
constexpr bool is_history(AnalysisType a) {
  return a == AnalysisType::nonlinear_static || a == AnalysisType::explicit_dynamics;
}

// No method before the first eigen command.
enum class EigenMethod { none = 0, subspace = 2, lanczos = 3 };

// The plane of a support by its normal: yz (normal x), xz, xy, or all three axes; unknown for
// a word that names none.
enum class SupportAxis { unknown = -1, yz = 0, xz = 1, xy = 2, xyz = 3 };

// A support on a whole plane ("inf"), on a rectangle of it ("area") or in a box ("volume").
enum class SupportKind { unknown = -1, whole_plane = 0, area = 1, volume = 2 };

// A force on the node nearest a point, or spread over the nodes in a box.
enum class ForceType { unknown = -1, node = 0, area = 1 };

// The integer a file writes for a code.
template <class Code>
constexpr int code_number(Code c) {
  return static_cast<int>(c);
}

}  // namespace quarzel
