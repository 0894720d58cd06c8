// The model store: the counts, arrays and record tables that describe the loaded model and its
// latest results, with the explicit analysis tables and the updated-geometry state. One
// declared struct (its fields are listed in model/store_fields.h) and one working instance,
// which the code names field by field; whoever needs the store as it was copies the struct.
// The working instance belongs to one thread at a time: the event-loop thread, or the worker
// thread a window hands it to for one command.
#pragma once

#include <vector>

#include "model/store_fields.h"

namespace quarzel {

struct ModelStore {
#define QUARZEL_STORE_MEMBER(type, name, ...) type name = __VA_ARGS__;
  QUARZEL_MODEL_STORE_FIELDS(QUARZEL_STORE_MEMBER)
#undef QUARZEL_STORE_MEMBER
};

// The working instance: what the readers, the drivers and the result writers work on.
extern ModelStore model_store;

// Each field of the working instance by its own name. The view's library goes without them: it
// draws from the store it is handed, which is a copy while a worker runs on this one.
#ifndef QUARZEL_STORE_WITHOUT_NAMES
#define QUARZEL_STORE_NAME(type, name, ...) inline type& name = model_store.name;
QUARZEL_MODEL_STORE_FIELDS(QUARZEL_STORE_NAME)
#undef QUARZEL_STORE_NAME
#endif

// The thread that may write the working instance: the one that started the process until
// a window hands the store to a worker, and back.
void hand_store_to_this_thread();
// Debug builds stop when the calling thread does not hold the store.
void assert_store_owner();

// Constant element face tables (local 0-based node numbers).
extern const int hex_face[6][4];
extern const int hex_face_tri[12][3];
extern const int tet_face[4][3];
extern const int tet10_face_tri[4][4][3];

// Nodes per element of the model's element type: 8, 4 or 10.
int nodes_per_element();

}  // namespace quarzel
