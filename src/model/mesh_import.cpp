#include "model/mesh_import.h"

namespace quarzel {

bool read_stl(int) { return false; }
bool read_vol(int) { return false; }

}  // namespace quarzel
