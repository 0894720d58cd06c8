// The expression evaluator: numeric fields of the model files are expressions over the
// named parameters, the analysis time and a few functions.
#pragma once

#include "model/model_store.h"

namespace quarzel {

// Parses text with the calculator grammar and returns its value (0.0 when nothing parses),
// over the working store's parameters and analysis time.
double evaluate(const char* text);
// The same over the parameters of `store` at time `at_time`.
double evaluate_in(const char* text, const ModelStore& store, double at_time);

}  // namespace quarzel
