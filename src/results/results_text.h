// The results files of a run written straight from its results record, in one pass and without
// building a JSON tree: the same bytes as results_json(rs).dump(2) and results_csv of that tree,
// at a fraction of the cost, for the end of every `granul run` and batch job.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "control/run_state.h"
#include "results/number_text.h"

namespace granul {

// The id of a reflection in the CSV files: its label as three indices with single blanks
// ("1 0 0"), else the label as it stands, trimmed.
std::string reflection_id(const std::string& label);

// A text as a JSON string, with quotes and the serializer's escapes.
std::string json_string(std::string_view text);

// A text that grows by pieces written through a pointer, room being made once per piece (the
// files are thousands of short rows) and never filled beforehand.
class Text {
 public:
  explicit Text(std::size_t expected = 0);
  // At least n bytes to write at the end; they belong to the text once `advance` is told.
  char* room(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return buffer_.get() + size_;
  }
  void advance(const char* end) { size_ = static_cast<std::size_t>(end - buffer_.get()); }
  Text& operator+=(std::string_view piece) {
    char* p = room(piece.size());
    if (!piece.empty()) std::memcpy(p, piece.data(), piece.size());
    advance(p + piece.size());
    return *this;
  }
  Text& operator+=(char c) {
    char* p = room(1);
    *p = c;
    advance(p + 1);
    return *this;
  }
  std::string_view view() const { return {buffer_.get(), size_}; }

 private:
  void grow(std::size_t n);
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0, size_ = 0;
};

struct ResultsText {
  Text json;  // NAME.json, with its final line end
  Text csv;   // NAME.csv
};

// Both files of a run from its results record and the names and titles of its files.
ResultsText run_results_text(const RunState& rs);

}  // namespace granul
