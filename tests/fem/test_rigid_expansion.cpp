// Expansion of master values onto rigid nodes: translations, finite rotations about the
// reference point, per-element masters and the rigid-combine points.
#include <gtest/gtest.h>

#include <cmath>

#include "fem/rigid_expansion.h"
#include "rigid_fixtures.h"

using namespace quarzel;
using namespace quarzel_test;

namespace {

// Four nodes on the x axis, nodes 0..2 rigid (0 and 1 the masters), node 3 free; the condensed
// numbering keeps nodes 0, 1 and 3, so x holds (U, θ, u3).
struct LineOfNodes {
  std::vector<int> free_list;
  std::vector<int> new_free_list{0, 1, 2, 3, 4, 5, 9, 10, 11};
  RigidNodes rigid{{0, 1, 2}, {0, 3}};
  int rigid_index[6] = {0, 1, 2, 3, 4, 5};
  LineOfNodes(std::array<double, 3> ref) {
    free_list = install_points({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {7, 7, 7}});
    install_rigid_elements({rigid_box(ref, {1, 4, -1, 2, -1, 1})});
    rigid_combine_num = 0;
    rigid_combine.clear();
  }
  std::vector<double> expand(std::vector<double> x, const double* shift) {
    expand_rigid_displacements(x, node_xyz.data(), free_list.data(), fn, new_free_list.data(), 9,
                               rigid, one_rigid_body(rigid_index, shift));
    return x;
  }
};

const double kNoShift[6] = {0, 0, 0, 0, 0, 0};

TEST(RigidExpansion, ATranslationMovesEveryRigidNodeByIt) {
  LineOfNodes m({2, 0, 0});
  const std::vector<double> u = m.expand({1, 0, 0, 0, 0, 0, 0.25, 0.5, 0.75}, kNoShift);
  ASSERT_EQ(u.size(), 12u);
  for (int n = 0; n < 3; n++) {
    EXPECT_EQ(u[3 * n], 1.0);
    EXPECT_EQ(u[3 * n + 1], 0.0);
    EXPECT_EQ(u[3 * n + 2], 0.0);
  }
  EXPECT_EQ(std::vector<double>(u.begin() + 9, u.end()), (std::vector<double>{0.25, 0.5, 0.75}));
}

// Finite rotations about each axis of a node one unit from the reference point, against the
// rotation of d about the axis (the expansion adds the separate axis rotations).
TEST(RigidExpansion, ARotationAboutZTurnsAUnitArmThroughCosAndSin) {
  const double t = 0.3;
  LineOfNodes m({2, 0, 0});
  const std::vector<double> u = m.expand({0.1, 0.2, 0.3, 0, 0, t, 0, 0, 0}, kNoShift);
  EXPECT_NEAR(u[3], 0.1 + std::cos(t) - 1, 1e-15);  // node 1: d = (1, 0, 0)
  EXPECT_NEAR(u[4], 0.2 + std::sin(t), 1e-15);
  EXPECT_NEAR(u[5], 0.3, 1e-15);
  EXPECT_NEAR(u[6], 0.1 - std::sin(t), 1e-15);  // node 2: d = (0, 1, 0)
  EXPECT_NEAR(u[7], 0.2 + std::cos(t) - 1, 1e-15);
  EXPECT_EQ(u[0], 0.1);  // node 0 sits on the reference point
}

TEST(RigidExpansion, RotationsAboutXAndYFollowTheRightHandRule) {
  const double t = 0.2;
  LineOfNodes m({2, 0, 0});
  std::vector<double> u = m.expand({0, 0, 0, t, 0, 0, 0, 0, 0}, kNoShift);
  EXPECT_NEAR(u[7], std::cos(t) - 1, 1e-15);  // node 2, d = (0, 1, 0) about x
  EXPECT_NEAR(u[8], std::sin(t), 1e-15);
  u = m.expand({0, 0, 0, 0, t, 0, 0, 0, 0}, kNoShift);
  EXPECT_NEAR(u[3], std::cos(t) - 1, 1e-15);  // node 1, d = (1, 0, 0) about y
  EXPECT_NEAR(u[5], -std::sin(t), 1e-15);
}

// The reference shift moves the centre of rotation: with the shift (1, 0, 0) node 1 is the pivot.
TEST(RigidExpansion, TheReferenceShiftMovesTheCentreOfRotation) {
  LineOfNodes m({2, 0, 0});
  const double shift[6] = {1, 0, 0, 0, 0, 0};
  const std::vector<double> u = m.expand({0, 0, 0, 0, 0, 0.5, 0, 0, 0}, shift);
  EXPECT_EQ(u[3], 0.0);
  EXPECT_EQ(u[4], 0.0);
  EXPECT_NEAR(u[1], -std::sin(0.5), 1e-15);  // node 0: d = (-1, 0, 0)
}

// Two elements each with masters of their own (explicit dynamics): element 1 translates only.
TEST(RigidExpansion, EachElementMovesWithItsOwnMasters) {
  std::vector<int> free_list = install_points({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}});
  install_rigid_elements({rigid_box({0, 0, 0}, {-1, 2, -1, 1, -1, 1}),
                          rigid_box({5, 0, 0}, {4, 7, -1, 1, -1, 1})});
  rigid_combine_num = 0;
  const RigidNodes rigid{{0, 1, 2, 3}, {0, 2, 2, 2}};
  const int masters[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const double shift[12] = {0};
  std::vector<double> x = {0, 0, 0, 0, 0, 0.1, 2, 0, 0, 0, 0, 0};
  expand_rigid_displacements(x, node_xyz.data(), free_list.data(), fn, free_list.data(), 12, rigid,
                             rigid_body_per_element(masters, shift));
  EXPECT_NEAR(x[4], std::sin(0.1), 1e-15);
  EXPECT_EQ(std::vector<double>(x.begin() + 6, x.end()),
            (std::vector<double>{2, 0, 0, 2, 0, 0}));
}

TEST(RigidExpansion, ARigidCombinePointMovesWithItsSecondElement) {
  LineOfNodes m({2, 0, 0});
  rigid_combine.assign(1, RigidCombine{});
  rigid_combine_num = 1;
  rigid_combine[0].rigid_b_id = 0;
  rigid_combine[0].point[0] = 3;  // d = (1, 0, 0)
  m.expand({0, 0, 1, 0, 0, 0.25, 0, 0, 0}, kNoShift);
  EXPECT_NEAR(rigid_combine[0].point[0], 3 + std::cos(0.25) - 1, 1e-15);
  EXPECT_NEAR(rigid_combine[0].point[1], std::sin(0.25), 1e-15);
  EXPECT_EQ(rigid_combine[0].point[2], 1.0);
}

}  // namespace
