// The count field of a data line of a pattern file, named once for its reader, its writers and
// the messages about it: the first columns of the line, with implied decimals where no point is
// typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/plain_real.h"

namespace granul {

struct CountFieldLayout {
  std::size_t width;  // columns 1..width
  int decimals;       // implied where no point is typed

  // "F10.2": the descriptor it is written and read with.
  std::string descriptor() const {
    std::string text = "F";  // appended to: GCC 12 warns falsely on "F" + a temporary string
    text += std::to_string(width);
    text += '.';
    text += std::to_string(decimals);
    return text;
  }
  // "columns 1-10", as a message names them.
  std::string columns() const { return "columns 1-" + std::to_string(width); }
  // The field of a line: its first columns, as many as it has up to the width.
  std::string_view of(std::string_view line) const {
    return line.substr(0, line.size() < width ? line.size() : width);
  }
};

inline constexpr CountFieldLayout COUNT_FIELD{10, 2};

// The count field of a data line.
inline std::string_view count_field(std::string_view line) { return COUNT_FIELD.of(line); }

// The count of a data line whose field has the usual form (see plain_real); false for any other
// form, which a field reader then reads. A usual count is at most 2^24. `shape` is kept from one
// line to the next.
inline bool read_usual_count(std::string_view line, float& count, FieldShape& shape) {
  return plain_real(count_field(line), COUNT_FIELD.decimals, count, shape);
}

}  // namespace granul
