// The numbers of the support, load, rigid-element and material records: a support or load box
// with an infinite bound, a load of NaN or a density of 1/0 cannot be analysed, and its value
// could not be written to a result file that reads back.
#pragma once

namespace quarzel {

// True when every number of every record is finite; otherwise prints one error per bad field
// naming the file, the section, the record and the field's text.
bool record_numbers_are_finite(const char* file_name);

}  // namespace quarzel
