#include "model/expression.h"

#include <cstdlib>

namespace quarzel {

double evaluate(const char* text) { return std::strtod(text, nullptr); }

}  // namespace quarzel
