// Text helpers for the format readers.
#include "formats/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace granul {

// Cuts text into lines and items and converts items to numbers for the format readers. Lines,
// items and trimmed pieces are views into the caller's text, which must outlive them. A reader
// usually goes from TextLines::next to split_words and then to_number, and reports an error itself
// when no number comes back. The byte-order mark is dropped at construction, as it would otherwise
// stick to the first item and spoil its conversion.
TextLines::TextLines(std::string_view text) : text_(text) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
}

// Empty lines are given and counted, so number() matches the line in the file. A line end that
// closes the text starts no further line.
bool TextLines::next(std::string_view& line) {
  if (at_ >= text_.size()) return false;
  const std::size_t end = text_.find_first_of("\r\n", at_);
  if (end == std::string_view::npos) {
    line = text_.substr(at_);
    at_ = text_.size();
  } else {
    line = text_.substr(at_, end - at_);
    // CRLF is stepped over as one line end: in "a\r\nb" the next line starts at 3, not at 2, which
    // would add an empty line and shift the numbers.
    at_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
  }
  ++number_;
  return true;
}

std::size_t TextLines::most_left() const {
  // Line feeds, or carriage returns in a text that has none (CRLF is counted once).
  const std::string_view rest = text_.substr(at_);
  const auto feeds = std::count(rest.begin(), rest.end(), '\n');
  // The added 1 is for a last line without a line end: "a\nb" gives 2, and "a\nb\n" gives 3 though
  // two lines follow.
  return 1 +
         static_cast<std::size_t>(feeds > 0 ? feeds : std::count(rest.begin(), rest.end(), '\r'));
}

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  TextLines source(text);
  for (std::string_view line; source.next(line);) lines.push_back(line);
  return lines;
}

namespace {

// Runs of separators count as one, so no item is empty: "1,,2" split at commas gives two items.
std::vector<std::string_view> split_on(std::string_view line, std::string_view separators) {
  std::vector<std::string_view> items;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && separators.find(line[i]) != std::string_view::npos) ++i;
    const std::size_t start = i;
    while (i < line.size() && separators.find(line[i]) == std::string_view::npos) ++i;
    if (i > start) items.push_back(line.substr(start, i - start));
  }
  return items;
}

}  // namespace

std::vector<std::string_view> split_items(std::string_view line) {
  return split_on(line, " \t\r\n,;");
}

std::vector<std::string_view> split_words(std::string_view line) {
  return split_on(line, " \t\r\n");
}

// Each comma ends a field: "a,,b," gives four, the second and last empty, and an empty line gives
// one empty field.
std::vector<std::string_view> split_on_commas(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos;
       start = comma + 1) {
    fields.push_back(line.substr(start, comma - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s, std::string_view blanks) {
  const std::size_t first = s.find_first_not_of(blanks);
  // Text of blanks alone ends here; substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(s[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<double> to_number(std::string_view item) {
  // std::from_chars takes a minus sign but no plus sign.
  if (!item.empty() && item.front() == '+') item.remove_prefix(1);
  if (item.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
  // The end check refuses trailing text such as "12abc", and isfinite refuses "inf" and "nan",
  // which from_chars accepts.
  if (ec != std::errc() || end != item.data() + item.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::string number_text(double v) {
  // Six significant digits: 1.23456789 is shown as 1.23457, so the text is not for reading back.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string quoted(std::string_view text) {
  std::string out;
  // Works on bytes: a two-byte UTF-8 letter becomes two question marks.
  for (char c : text.substr(0, 40)) out += (c >= 32 && c < 127) ? c : '?';
  if (text.size() > 40) out += "...";
  return "'" + out + "'";
}

}  // namespace granul
