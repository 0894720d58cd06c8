#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/node_join.h"

namespace quarzel {
namespace {

// The straightforward match list: every model node against every local node.
std::vector<NodeMatch> all_pairs(const std::vector<double>& model,
                                 const std::vector<double>& local) {
  std::vector<NodeMatch> pairs;
  const int np = static_cast<int>(model.size() / 3), nq = static_cast<int>(local.size() / 3);
  for (int p = 0; p < np; ++p) {
    for (int q = 0; q < nq; ++q) {
      const double d = std::fabs(model[3 * p] - local[3 * q]) +
                       std::fabs(model[3 * p + 1] - local[3 * q + 1]) +
                       std::fabs(model[3 * p + 2] - local[3 * q + 2]);
      if (d < 1e-6) pairs.push_back({p + 1, q + 1});
    }
  }
  return pairs;
}

// Renumbering written out directly: a matched node takes the first pair's model node, the
// others count on from point_num over the unmatched local nodes.
std::vector<int> reference_numbers(const std::vector<NodeMatch>& pairs, int nq, int point_num) {
  std::vector<int> number(nq);
  int next = point_num;
  for (int q = 1; q <= nq; ++q) {
    int first = 0;
    for (const NodeMatch& m : pairs) {
      if (m.q == q) {
        first = m.p;
        break;
      }
    }
    number[q - 1] = first ? first : ++next;
  }
  return number;
}

// The model nodes one by one into one growing group, or in groups of group_size (as parts).
NodeIndex index_of(const std::vector<double>& model, int group_size = 0) {
  NodeIndex index;
  clear_node_index(index, 1e-6);
  const int count = static_cast<int>(model.size() / 3);
  for (int n = 0; n < count; n += group_size ? group_size : 1) {
    if (group_size) {
      insert_node_group(index, n + 1, std::min(group_size, count - n), &model[3 * n]);
    } else {
      insert_node(index, n + 1, &model[3 * n]);
    }
  }
  return index;
}

void expect_same_as_all_pairs(const std::vector<double>& model, const std::vector<double>& local,
                              int group_size = 0) {
  const NodeIndex index = index_of(model, group_size);
  std::vector<NodeMatch> pairs;
  const int nq = static_cast<int>(local.size() / 3);
  find_node_matches(index, model.data(), local.data(), nq, pairs);
  const std::vector<NodeMatch> want = all_pairs(model, local);
  ASSERT_EQ(pairs.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(pairs[k].p, want[k].p) << "pair " << k;
    EXPECT_EQ(pairs[k].q, want[k].q) << "pair " << k;
  }
  const int point_num = static_cast<int>(model.size() / 3);
  std::vector<int> number;
  renumber_local_nodes(pairs, nq, point_num, number);
  EXPECT_EQ(number, reference_numbers(want, nq, point_num));
}

// Points clustered around the corners of a grid whose spacing is the index's cell size, each
// moved by up to 0.9e-6 per axis: many pairs straddle cell borders, some lie just outside the
// summed tolerance.
std::vector<double> clustered_points(std::mt19937& rng, int count, double spacing, double offset) {
  std::uniform_int_distribution<int> corner(-3, 3);
  std::uniform_real_distribution<double> jitter(-0.9e-6, 0.9e-6);
  std::vector<double> xyz;
  for (int n = 0; n < count; ++n) {
    for (int c = 0; c < 3; ++c) xyz.push_back(offset + corner(rng) * spacing + jitter(rng));
  }
  return xyz;
}

TEST(JoinIndex, RandomClustersAtCellBordersGiveTheAllPairsList) {
  std::mt19937 rng(12345);
  for (double offset : {0.0, 1.0, -37.5, 1e4}) {
    for (double spacing : {1e-5, 3e-6, 1e-3}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " spacing " << spacing);
      const std::vector<double> model = clustered_points(rng, 400, spacing, offset);
      const std::vector<double> local = clustered_points(rng, 300, spacing, offset);
      for (int group_size : {0, 1, 37, 400}) expect_same_as_all_pairs(model, local, group_size);
    }
  }
}

TEST(JoinIndex, ALargeGroupFilledRegionByRegionGivesTheAllPairsList) {
  // 150000 nodes: a table beyond the cache is filled in slot order; a few hundred queries.
  std::mt19937 rng(5);
  std::vector<double> model = clustered_points(rng, 150000, 1e-5, 0.0);
  std::uniform_real_distribution<double> far(-2, 2);
  for (int k = 0; k < 30000; ++k) model[3 * k] += far(rng);
  const std::vector<double> local = clustered_points(rng, 200, 1e-5, 0.0);
  expect_same_as_all_pairs(model, local, 150000);
}

// Points of a lattice of step 0.25 moved by up to 0.9e-6 per axis, inside the box lo..hi.
std::vector<double> lattice_points(std::mt19937& rng, int count, const double lo[3],
                                   const double hi[3]) {
  std::uniform_real_distribution<double> jitter(-0.9e-6, 0.9e-6);
  std::vector<double> xyz;
  for (int n = 0; n < count; ++n) {
    for (int c = 0; c < 3; ++c) {
      std::uniform_int_distribution<int> step(static_cast<int>(lo[c] / 0.25),
                                              static_cast<int>(hi[c] / 0.25));
      xyz.push_back(step(rng) * 0.25 + jitter(rng));
    }
  }
  return xyz;
}

void expect_pairs(const NodeIndex& index, const std::vector<double>& model,
                  const std::vector<double>& local) {
  std::vector<NodeMatch> pairs;
  find_node_matches(index, model.data(), local.data(), static_cast<int>(local.size() / 3), pairs);
  const std::vector<NodeMatch> want = all_pairs(model, local);
  ASSERT_EQ(pairs.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(pairs[k].p, want[k].p);
    EXPECT_EQ(pairs[k].q, want[k].q);
  }
}

TEST(JoinIndex, GroupsOfManySizesOnACoarseGridGiveTheAllPairsList) {
  // Groups from a fraction of a grid cell to far more than a group may span (those are then
  // searched by every query), queries from one point to the whole region, and moves that
  // carry nodes into grid cells their group did not cover.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> where(0, 8), spread(0.01, 6);
  NodeIndex index;
  clear_node_index(index, 1e-6);
  set_group_cell(index, 0.3);
  std::vector<double> model;
  for (int g = 0; g < 60; ++g) {
    const double size = spread(rng);
    double lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
      lo[c] = where(rng);
      hi[c] = lo[c] + size;
    }
    const std::vector<double> points = lattice_points(rng, 50, lo, hi);
    insert_node_group(index, static_cast<int>(model.size() / 3) + 1, 50, points.data());
    model.insert(model.end(), points.begin(), points.end());
  }
  const double all_lo[3] = {0, 0, 0}, all_hi[3] = {14, 14, 14};
  const double small_lo[3] = {2, 2, 2}, small_hi[3] = {3, 3, 3};
  expect_pairs(index, model, lattice_points(rng, 400, all_lo, all_hi));
  expect_pairs(index, model, lattice_points(rng, 400, small_lo, small_hi));
  std::vector<double> one = lattice_points(rng, 1, small_lo, small_hi);
  expect_pairs(index, model, one);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(model.size() / 3) - 1);
  std::uniform_int_distribution<int> hop(-4, 4);
  std::vector<int> moved;
  for (int k = 0; k < 300; ++k) {
    const int n = pick(rng);
    double to[3];
    for (int c = 0; c < 3; ++c) to[c] = model[3 * n + c] + hop(rng) * 0.25;
    move_node(index, n + 1, &model[3 * n], to);
    std::copy(to, to + 3, &model[3 * n]);
    moved.push_back(n);
  }
  expect_pairs(index, model, lattice_points(rng, 400, all_lo, all_hi));
  // Every moved node is found again by a query of one point near its new place.
  for (int n : moved) {
    const std::vector<double> near = {model[3 * n] + 2e-7, model[3 * n + 1],
                                      model[3 * n + 2] - 2e-7};
    expect_pairs(index, model, near);
  }
}

TEST(JoinIndex, TouchingBlocksWithFacesAcrossCellBorders) {
  // Two grids of points sharing the plane x = x0; the second block's face is moved by less
  // than the tolerance, to either side of cell borders (the cell is 1e-5 wide).
  for (double x0 : {0.0, 1e-5, 2e-5 - 1e-7, 0.1, -3e-5 + 4e-7}) {
    for (double shift : {0.0, 4e-7, -4e-7, 9.9e-7, 1.01e-6}) {
      SCOPED_TRACE(testing::Message() << "x0 " << x0 << " shift " << shift);
      std::vector<double> model, local;
      for (int k = 0; k <= 4; ++k) {
        for (int j = 0; j <= 4; ++j) {
          for (int i = 0; i <= 3; ++i) {
            model.insert(model.end(), {x0 - i * 1e-5, j * 1e-5, k * 1e-5});
            local.insert(local.end(), {x0 + shift + i * 1e-5, j * 1e-5, k * 1e-5});
          }
        }
      }
      expect_same_as_all_pairs(model, local);
      expect_same_as_all_pairs(model, local, 20);
      const NodeIndex index = index_of(model);
      std::vector<NodeMatch> pairs;
      find_node_matches(index, model.data(), local.data(), static_cast<int>(local.size() / 3),
                        pairs);
      EXPECT_EQ(pairs.size(), std::fabs(shift) < 1e-6 ? 25u : 0u);
    }
  }
}

TEST(JoinIndex, DuplicateModelNodesAreAllPairedAndTheFirstWins) {
  // Three model nodes at one place (an STL part keeps its facet corners apart): the local node
  // pairs with each, takes the lowest number, and the nodes after it are numbered densely.
  const std::vector<double> model = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<double> local = {2, 0, 0, 0, 0, 0, 3, 0, 0};
  expect_same_as_all_pairs(model, local);
  std::vector<NodeMatch> pairs;
  find_node_matches(index_of(model), model.data(), local.data(), 3, pairs);
  std::vector<int> number;
  EXPECT_EQ(renumber_local_nodes(pairs, 3, 4, number), 1);
  EXPECT_EQ(pairs.size(), 3u);
  EXPECT_EQ(number, (std::vector<int>{5, 1, 6}));
}

TEST(JoinIndex, NonFiniteCoordinatesNeverMatch) {
  const double inf = INFINITY, nan = NAN;
  const std::vector<double> model = {inf, 0, 0, nan, 0, 0, 1, 1, 1, 1e300, 0, 0};
  const std::vector<double> local = {inf, 0, 0, nan, 0, 0, 1, 1, 1, 1e300, 0, 0};
  expect_same_as_all_pairs(model, local);
}

// A part with no nodes, or with no finite node, has an empty query box; the search over the
// coarse grid of groups must not count its cells (an empty box gives a negative extent).
TEST(JoinIndex, APartWithNothingToMatchFindsNoPairs) {
  const double inf = INFINITY, nan = NAN;
  const std::vector<std::vector<double>> locals = {{}, {nan, 0, 0}, {inf, -inf, 0, 0, nan, 0}};
  std::mt19937 rng(3);
  const std::vector<double> model = clustered_points(rng, 120, 1e-5, 0.3);
  for (int group_size : {0, 40}) {
    for (const std::vector<double>& local : locals) {
      expect_same_as_all_pairs(model, local, group_size);
    }
  }
}

TEST(JoinIndex, MovedNodesAreFoundAtTheirNewPlaceAlsoAfterTheTableGrows) {
  std::mt19937 rng(7);
  std::vector<double> model = clustered_points(rng, 300, 1e-5, 0.5);
  NodeIndex index = index_of(model, 50);
  std::uniform_int_distribution<int> pick(0, 299);
  std::uniform_real_distribution<double> step(-3e-5, 3e-5);
  auto move_some = [&](int count) {
    for (int k = 0; k < count; ++k) {
      const int n = pick(rng);
      double to[3];
      for (int c = 0; c < 3; ++c)
        to[c] = model[3 * n + c] + (k % 3 == 0 ? step(rng) : step(rng) / 40);
      move_node(index, n + 1, &model[3 * n], to);
      std::copy(to, to + 3, &model[3 * n]);
    }
  };
  move_some(200);
  // Enough further nodes to make the table grow twice, then more moves.
  std::uniform_real_distribution<double> far(-1, 1);
  for (int n = 300; n < 3000; ++n) {
    const double p[3] = {far(rng), far(rng), far(rng)};
    model.insert(model.end(), p, p + 3);
    insert_node(index, n + 1, p);
  }
  move_some(200);
  // Each model node has a local counterpart near its new place.
  std::vector<double> local = model;
  std::uniform_real_distribution<double> near(-3e-7, 3e-7);
  for (double& c : local) c += near(rng);
  std::vector<NodeMatch> pairs;
  find_node_matches(index, model.data(), local.data(), 3000, pairs);
  EXPECT_GE(pairs.size(), 3000u);
  const std::vector<NodeMatch> want = all_pairs(model, local);
  ASSERT_EQ(pairs.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(pairs[k].p, want[k].p);
    EXPECT_EQ(pairs[k].q, want[k].q);
  }
}

}  // namespace
}  // namespace quarzel
