// The results files of a run written straight from its results record, in one pass and without
// building a JSON tree: the same bytes as results_json(rs).dump(2) and results_csv of that tree,
// at a fraction of the cost, for the end of every `granul run` and batch job.
#pragma once

#include <string>
#include <string_view>

#include "control/run_state.h"

namespace granul {

// Room for the longest number text (sign, 17 digits, point, exponent).
constexpr int NUMBER_TEXT_ROOM = 32;

// A float as the results JSON writes it (the shortest decimal that reads back as the same float,
// read as a double and written as the JSON serializer writes doubles); empty when the value is
// not finite. Returns the end of the text written at `out`.
char* number_text(float v, char* out);

// The same by the long way: the decimal read back as a double and written by the serializer.
char* serializer_number_text(float v, char* out);

// A text as a JSON string, with quotes and the serializer's escapes.
void append_json_string(std::string& out, std::string_view text);

struct ResultsText {
  std::string json;  // NAME.json, with its final line end
  std::string csv;   // NAME.csv
};

// Both files of a run from its results record and the names and titles of its files.
ResultsText run_results_text(const RunState& rs);

}  // namespace granul
