// The explicit analysis settings and tables (time step, damping, gravity, rigid walls,
// velocities, contact) are fields of the model store; their users include this header.
#pragma once

#include "model/model_store.h"
