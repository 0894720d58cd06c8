/*
 * Holds the working model, the id of the thread that owns it, and constant face tables; ownership
 * is recorded and asserted, with no locking.
 */
#include "model/model_store.h"

#include <atomic>
#include <cassert>
#include <thread>

#include "model/element_traits.h"

namespace quarzel {

ModelStore model_store;

namespace {

std::atomic<std::thread::id> store_owner{std::this_thread::get_id()};

}  // namespace

void hand_store_to_this_thread() {
  store_owner = std::this_thread::get_id();
}

void assert_store_owner() {
  assert(store_owner.load() == std::this_thread::get_id() &&
         "the model store is written by a thread that does not hold it");
}

const int hex_face[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {1, 2, 6, 5},
                            {2, 3, 7, 6}, {0, 4, 7, 3}, {0, 1, 5, 4}};
// Two triangles per hex_face row, wound the other way: {0, 3, 2, 1} becomes {0, 2, 3} and {0, 1,
// 2}.
const int hex_face_tri[12][3] = {{0, 2, 3}, {0, 1, 2}, {4, 6, 5}, {4, 7, 6}, {1, 6, 2}, {1, 5, 6},
                                 {2, 7, 3}, {2, 6, 7}, {0, 7, 4}, {0, 3, 7}, {0, 5, 1}, {0, 4, 5}};
// Row i is the face opposite corner i, so it leaves that number out.
const int tet_face[4][3] = {{2, 3, 1}, {3, 2, 0}, {1, 3, 0}, {2, 1, 0}};
const int tet10_face_tri[4][4][3] = {
    {{1, 8, 5}, {2, 5, 9}, {3, 9, 8}, {5, 8, 9}},
    {{0, 6, 7}, {2, 9, 6}, {3, 7, 9}, {6, 9, 7}},
    {{0, 7, 4}, {1, 4, 8}, {3, 8, 7}, {4, 7, 8}},
    {{0, 4, 6}, {1, 5, 4}, {2, 6, 5}, {4, 5, 6}},
};

int nodes_per_element() {
  return element_traits(element_type).nodes;
}

}  // namespace quarzel
