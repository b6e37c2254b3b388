// The parsed form of an editing layout, shared by the layout parser, the line writer and the
// record reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace granul {

// One element of a layout. A data descriptor (I, F, E, A) or an X, a "/" or a group may carry
// a repeat count.
struct LayoutItem {
  enum Kind { LITERAL, DATA, BLANKS, SLASH, GROUP };
  Kind kind = LITERAL;
  char code = 0;  // I, F, E or A for a data descriptor
  int w = -1;     // width; -1 for an A without width
  int d = -1;     // decimals of F and E
  int count = 1;
  std::string text;               // literal text
  std::vector<LayoutItem> items;  // group contents
};

namespace layout_detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The items of a layout; throws std::invalid_argument naming the column where it is malformed.
std::vector<LayoutItem> parse_layout(std::string_view text);

}  // namespace layout_detail

}  // namespace granul
