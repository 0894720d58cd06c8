/*
 * Sorts the faces by node set so that possible partners become neighbours, then tests winding only
 * within each run of equal sets, which avoids comparing every pair of faces.
 */
#include "analysis/outside_faces.h"

#include <algorithm>
#include <array>

namespace quarzel {

namespace {

using FaceKey = std::array<int, 4>;

FaceKey sorted_key(const int* nodes, int corners) {
  // For triangles the last entry stays 0 in every key, so it never affects the grouping.
  FaceKey key{0, 0, 0, 0};
  for (int i = 0; i < corners; i++) {
    int j = i;
    for (; j > 0 && key[j - 1] > nodes[i]; j--) key[j] = key[j - 1];
    key[j] = nodes[i];
  }
  return key;
}

// True when face b runs through the nodes of face a backwards, starting at any of its corners.
bool runs_backwards(const int* a, const int* b, int corners) {
  for (int r = 0; r < corners; r++) {
    bool same = true;
    // With r = 0 and a = (1, 2, 3, 4), b must be (1, 4, 3, 2).
    for (int k = 0; k < corners && same; k++)
      same = b[(r + k) % corners] == a[(corners - k) % corners];
    if (same) return true;
  }
  return false;
}

}  // namespace

std::vector<unsigned char> outside_face_flags(const std::vector<int>& face_nodes, int corners) {
  const int faces = static_cast<int>(face_nodes.size() / corners);
  std::vector<std::pair<FaceKey, int>> order(faces);
  for (int f = 0; f < faces; f++)
    order[f] = {sorted_key(&face_nodes[static_cast<size_t>(f) * corners], corners), f};
  std::sort(order.begin(), order.end());
  std::vector<unsigned char> outside(faces, 1);
  for (int i = 0; i < faces;) {
    int j = i + 1;
    while (j < faces && order[j].first == order[i].first) j++;
    for (int a = i; a < j; a++) {
      const int* fa = &face_nodes[static_cast<size_t>(order[a].second) * corners];
      // Starting at i includes the face itself, so a collapsed triangle (1, 2, 2) cancels itself;
      // two copies with the same winding both stay outside.
      for (int b = i; b < j && outside[order[a].second]; b++) {
        if (runs_backwards(fa, &face_nodes[static_cast<size_t>(order[b].second) * corners],
                           corners))
          outside[order[a].second] = 0;
      }
    }
    i = j;
  }
  return outside;
}

}  // namespace quarzel
