// The expression evaluator: numeric fields of the model files are expressions over the
// named parameters, the analysis time and a few functions.
#pragma once

namespace quarzel {

// Parses text with the calculator grammar and returns its value (0.0 when nothing parses).
double evaluate(const char* text);

}  // namespace quarzel
