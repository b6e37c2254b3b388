// Small text helpers shared by the format readers: lines of a file, items of a line, strict
// number conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace granul {

// The lines of a text, without their line ends (LF, CRLF or CR) and without a leading UTF-8
// byte-order mark.
std::vector<std::string_view> text_lines(std::string_view text);

// The same lines one at a time, for a reader of a text too large for a table of its lines.
class TextLines {
 public:
  explicit TextLines(std::string_view text);
  // The next line; false after the last.
  bool next(std::string_view& line);
  std::size_t number() const { return number_; }  // of the line last given, from 1
  // The lines left at most (line ends ahead, and one), to make room once.
  std::size_t most_left() const;

 private:
  std::string_view text_;
  std::size_t at_ = 0, number_ = 0;
};

// Items separated by blanks, tabs, commas or semicolons.
std::vector<std::string_view> split_items(std::string_view line);

// Items separated by blanks, tabs and line ends only.
std::vector<std::string_view> split_words(std::string_view line);

// Fields separated by commas, empty ones kept.
std::vector<std::string_view> split_on_commas(std::string_view line);

std::string_view trim(std::string_view s);  // white space at both ends
// `blanks` at both ends, nothing else (a report's figures padded with spaces, a tab kept).
std::string_view trim(std::string_view s, std::string_view blanks);
bool starts_with_ci(std::string_view s, std::string_view prefix);  // ASCII, ignoring case
std::string upper(std::string_view s);
std::string lower(std::string_view s);  // ASCII letters only

// The whole item as a finite number, or nothing.
std::optional<double> to_number(std::string_view item);

// A short decimal text of a number, for messages.
std::string number_text(double v);

// The text with characters outside printable ASCII shown as '?', cut to 40 characters.
std::string quoted(std::string_view text);

}  // namespace granul
