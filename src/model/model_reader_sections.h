// The section readers of the model file. Each reads its records up to the "%" that ends the
// section, prints the reading echo and the count line, and rebuilds its table from the
// records. A record that cannot be stored as written is reported and left out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/model_reader_tokens.h"

namespace quarzel {

using ModelRecord = std::vector<std::string>;

// How reading one record of a variable-length section ended. kUnreadable: a word that fixes
// the record's length has no allowed value; kShort: a "%" came before the record was complete.
enum class RecordRead { kRecord, kFileEnd, kUnreadable, kShort };

void read_material_info(ModelInput& input);
void read_parameter(ModelInput& input);
void read_boundary_condition(ModelInput& input);
void read_apply_force(ModelInput& input);
void read_rigid_element(ModelInput& input);
void read_rigid_force(ModelInput& input);
void read_rigid_combine(ModelInput& input);
void read_part_info(ModelInput& input);

// Reads the records of `length` tokens of the named section until a record begins with "%".
// With echo, every token is printed as " %s" (the closing "%" too) and every record ends with
// "\n". A record cut short by a "%" is reported and dropped, and ends the section. False when
// the file ends first (the incomplete record is dropped).
bool read_fixed_records(ModelInput& input, const char* section, int length, bool echo,
                        std::vector<ModelRecord>& records);

// Whether a complete record is stored (number counts the section's records from 1). A check
// that refuses a record reports it; an empty check keeps every record.
using RecordCheck = std::function<bool(int number, const ModelRecord& r)>;

// The records of a section of `length` tokens (read_fixed_records) that check keeps, in file
// order; an end of the file inside the section is warned about.
std::vector<ModelRecord> read_checked_records(ModelInput& input, const char* section, int length,
                                              bool echo, const RecordCheck& check = {});

// Reads the rest of a record whose first token r[0] has been read, in a section whose record
// length a word inside the record fixes.
using RecordReader = std::function<RecordRead(int number, ModelRecord& r)>;

// The records of such a section that check keeps, in file order. A record cut short by a "%"
// ends the section there; a record of unknown length (unknown_length tells why) is reported
// and the section is skipped up to its "%"; an end of the file is warned about.
std::vector<ModelRecord> read_variable_records(
    ModelInput& input, const char* section, const RecordReader& read_record,
    const std::function<std::string(const ModelRecord& r)>& unknown_length,
    const RecordCheck& check = {});

// The next token inside a record that has begun: false at the end of the file (stop =
// kFileEnd) or at a "%", which cuts the record short (stop = kShort).
bool record_token(ModelInput& input, std::string& token, RecordRead& stop);

// Reports a record cut short by a "%": it is dropped and its section ends there.
void reject_short_record(const ModelInput& input, const char* section, int record,
                         const ModelRecord& r);

// Skips the tokens up to and including the "%" that ends the section.
void skip_to_section_end(ModelInput& input);

// Reports a problem of a record: "ERROR: file: section record n (name): problem; consequence".
void report_record(const ModelInput& input, const char* section, int record,
                   const std::string& name, const std::string& problem, const char* consequence);

// Reports a record that is left out, and counts it (loads_dropped for apply_force and
// rigid_force, records_dropped for the others), so that no analysis runs without it.
void reject_record(const ModelInput& input, const char* section, int record,
                   const std::string& name, const std::string& problem, const char* consequence);

// Position of word in the list of allowed words, -1 when it is none of them.
int word_index(const std::string& word, const std::vector<const char*>& allowed);

}  // namespace quarzel
