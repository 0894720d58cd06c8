#include "model/startup_defaults.h"

namespace quarzel {

void set_startup_defaults() {}

}  // namespace quarzel
