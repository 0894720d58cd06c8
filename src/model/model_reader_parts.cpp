// The part section of the model file: its records are read and echoed by the part reader and
// turned into the part table by create_PART.
#include <cstdio>

#include "model/model_reader_sections.h"
#include "model/part_creation.h"

namespace quarzel {

void read_part_info(ModelInput& input) {
  std::vector<std::string> tokens;
  const int records = read_part_section(input, tokens);
  if (input.ended) warn_section_cut(input, "part_info", records);
  create_PART(tokens);
}

}  // namespace quarzel
