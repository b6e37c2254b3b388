// Reflection labels.
#include "records/labels.h"

#include "platform/fixed_format.h"

namespace granul {

// Four columns for each index: (1, -1, 10) gives "   1  -1  10", 12 characters.
std::string make_label(int h, int k, int l) { return format_line("3I4", {h, k, l}); }

Miller read_label(std::string_view label, const std::string& file, int line) {
  FieldReader reader(label, file, line);
  Miller m;
  // The reader moves on four columns with each call, so these reads must stay in the order h, k,
  // l.
  m.h = reader.I(4, "h");
  m.k = reader.I(4, "k");
  m.l = reader.I(4, "l");
  return m;
}

std::string trim_right(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  // Text of nothing but blanks gives an empty string.
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

}  // namespace granul
