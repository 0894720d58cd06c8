/*
 * Turns element connectivity into a node graph and derives a bandwidth-reducing numbering from it.
 * Edges are collected and made unique first, then Boost orders the vertices, and the resulting
 * order is inverted into an old-to-new table. The model itself is only read; applying the table is
 * left to the caller.
 */
#include "fem/node_rcm.h"

#include <algorithm>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/cuthill_mckee_ordering.hpp>

#include "model/model_store.h"

namespace quarzel {

namespace {

using NodeGraph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS,
                          boost::property<boost::vertex_color_t, boost::default_color_type,
                                          boost::property<boost::vertex_degree_t, int>>>;

// Each pair of nodes that share an element, once (the smaller node first).
std::vector<std::pair<int, int>> node_edges(int nodes_per_element) {
  std::vector<std::pair<int, int>> edges;
  // Upper bound before duplicates go: 28 pairs for an 8-node element, 45 for a 10-node one.
  edges.reserve(static_cast<size_t>(element_num) * nodes_per_element * (nodes_per_element - 1) / 2);
  for (int e = 0; e < element_num; e++) {
    const int* nodes = &ele_node[static_cast<size_t>(e) * nodes_per_element];
    for (int a = 0; a < nodes_per_element; a++)
      for (int b = a + 1; b < nodes_per_element; b++)
        if (nodes[a] != nodes[b])
          edges.emplace_back(std::min(nodes[a], nodes[b]) - 1, std::max(nodes[a], nodes[b]) - 1);
  }
  // Sorting brings equal pairs together, which unique needs. A pair left in twice would become a
  // parallel edge and inflate the vertex degrees that steer the ordering.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

}  // namespace

std::vector<int> rcm_node_numbers(int nodes_per_element) {
  const std::vector<std::pair<int, int>> edges = node_edges(nodes_per_element);
  // Sized by point_num, so a node in no element is an isolated vertex and still gets a number.
  NodeGraph graph(edges.begin(), edges.end(), point_num);
  std::vector<NodeGraph::vertex_descriptor> order(point_num);
  // Writing through rbegin fills the vector from its end, which is what reverses the Cuthill-McKee
  // order.
  boost::cuthill_mckee_ordering(graph, order.rbegin(), boost::get(boost::vertex_color, graph),
                                boost::make_degree_map(graph));
  std::vector<int> new_number(point_num);
  // order maps position to old node, so it is inverted here: order {2, 0, 1} gives new_number {1,
  // 2, 0}.
  for (int i = 0; i < point_num; i++) new_number[order[i]] = i;
  return new_number;
}

}  // namespace quarzel
