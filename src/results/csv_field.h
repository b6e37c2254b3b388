// One field of a results CSV row.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace granul {

// A field as it stands, or quoted (doubled quotes inside) when it holds a separator or quote.
template <typename Out>
void append_csv_field(Out& out, std::string_view text) {
  const auto special = [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; };
  if (std::none_of(text.begin(), text.end(), special)) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The same as a string of its own.
inline std::string csv_field(std::string_view text) {
  std::string field;
  append_csv_field(field, text);
  return field;
}

// One more code in a warnings field, the codes separated by semicolons.
inline void append_code(std::string& codes, std::string_view code) {
  if (!codes.empty()) codes += ';';
  codes += code;
}

}  // namespace granul
