#include "model/read_setting_file.h"

namespace quarzel {

bool read_setting_file() { return false; }

}  // namespace quarzel
