// Reading the plot-data export block by block, each line checked against its place.
#include "view/plot_data.h"

#include <fstream>

#include "platform/errors.h"
#include "platform/fixed_format.h"

namespace granul {

namespace {

// The leading blank is part of each marker, because lines are compared from their first column.
const std::string BEGIN = " BEGIN PLOT DATA. EXTRACT TO SUIT LOCAL PLOT PACKAGE.";
const std::string END = " END PLOT DATA. EDIT TO SUIT LOCAL PLOT PACKAGE.";
const std::string FUNCTION1 = " FUNCTION 1 ";
const std::string FUNCTION2 = " FUNCTION 2 ";

// Only the right side is trimmed: the leading blanks of a line take part in the comparisons, while
// trailing ones may have been lost or added.
std::string right_trimmed(const std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? "" : text.substr(0, last + 1);
}

// A text shorter than the prefix simply compares unequal, so short and empty lines need no test of
// their own.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The lines of one export, read in order with the line numbers errors need.
class Cursor {
 public:
  // The cursor keeps references to the lines and the source name and copies neither, so both must
  // outlive it.
  Cursor(const std::vector<std::string>& lines, const std::string& source)
      : lines_(lines), source_(source) {}

  bool at_end() const { return next_ >= lines_.size(); }
  int line_number() const { return static_cast<int>(next_) + 1; }
  // Valid only while at_end() is false; there is no check here.
  const std::string& peek() const { return lines_[next_]; }

  // The next line of the block that began on line `begun`.
  const std::string& take(int begun) {
    // The message names the line where the block began, since the end of the file alone would not
    // show which plot is incomplete.
    if (at_end()) {
      fault("the plot-data block that begins on line " + std::to_string(begun) +
            " breaks off at the end of the file");
    }
    // The reference points into the vector of lines and not into the cursor, so it stays valid
    // after further calls of take().
    return lines_[next_++];
  }
  // The next line, which must be `text` (trailing blanks aside).
  void expect(const std::string& text, int begun) {
    // The number is read before take() moves on; afterwards line_number() would name the following
    // line.
    const int n = line_number();
    const std::string& line = take(begun);
    if (right_trimmed(line) != right_trimmed(text)) {
      fault_at(n, "expected '" + right_trimmed(text) +
                      "' in the plot-data block that begins on line " + std::to_string(begun) +
                      ", found '" + line + "'");
    }
  }
  [[noreturn]] void fault(const std::string& what) const { fault_at(line_number(), what); }
  [[noreturn]] void fault_at(int line, const std::string& what) const {
    throw InputError(source_ + " line " + std::to_string(line) + ": " + what);
  }
  const std::string& source() const { return source_; }

 private:
  const std::vector<std::string>& lines_;
  const std::string& source_;
  std::size_t next_ = 0;
};

// The line is padded first, so a field cut off by lost trailing blanks still has its twelve
// characters. A field with an asterisk was too wide to print and gives no value instead of an
// error.
std::optional<double> scale_field(const std::string& line, std::size_t first, Cursor& c, int n) {
  const std::string field = pad(line.size() > first ? line.substr(first) : "", 12).substr(0, 12);
  if (field.find('*') != std::string::npos) return std::nullopt;
  return std::get<float>(read_record("E12.5", field, c.source(), n)[0]);
}

// The offsets count from 0. Each field with its leading blank takes 13 characters, so the numbers
// start at 1, 14, 27 and 40.
void read_scale(Cursor& c, PlotBlock& b) {
  const int n = c.line_number();
  const std::string line = c.take(b.first_line);
  // Four fields, each a blank and an E12.5.
  b.XMIN = scale_field(line, 1, c, n);
  b.XMAX = scale_field(line, 14, c, n);
  b.YMIN = scale_field(line, 27, c, n);
  b.YMAX = scale_field(line, 40, c, n);
}

// The FUNCTION 2 line is matched by its beginning alone, as its remaining text may vary; the END
// line has to match as a whole.
bool ends_points(const std::string& line) {
  return starts_with(line, FUNCTION2) || right_trimmed(line) == END;
}

// Point lines up to the next FUNCTION 2 or END line, which is left for the caller.
void read_points(Cursor& c, const PlotBlock& b, std::vector<PlotPoint>& points) {
  // At the end of the lines the loop is entered on purpose: take() then throws the error for a
  // block that breaks off. Without the first test, peek() would read past the last line. So when
  // this function returns, there is still a line to peek at.
  while (c.at_end() || !ends_points(c.peek())) {
    const int n = c.line_number();
    const std::string& line = c.take(b.first_line);
    // These lines cannot be points. Catching them here gives a message that names the unfinished
    // block, where read_record would be handed a line that holds no numbers.
    if (right_trimmed(line).empty() || starts_with(line, BEGIN) || starts_with(line, FUNCTION1)) {
      c.fault_at(n,
                 "expected a point or the END line of the plot-data block that begins on "
                 "line " +
                     std::to_string(b.first_line) + ", found '" + line + "'");
    }
    const std::vector<FmtValue> v = read_record("E12.5 1X E12.5", line, c.source(), n);
    points.push_back({std::get<float>(v[0]), std::get<float>(v[1])});
  }
}

// A text line that follows its heading.
std::string text_after(Cursor& c, const std::string& heading, const PlotBlock& b) {
  // Two lines are used up, the fixed heading and the text below it. The text may be anything, even
  // blank, so a missing text line shows up only when the next heading fails to match.
  c.expect(heading, b.first_line);
  return right_trimmed(c.take(b.first_line));
}

// Only the start of the line is compared and the rest is dropped. The line number is again taken
// before the line is.
void expect_prefix(Cursor& c, const std::string& prefix, const PlotBlock& b) {
  const int n = c.line_number();
  const std::string& line = c.take(b.first_line);
  if (!starts_with(line, prefix)) {
    c.fault_at(n, "expected '" + right_trimmed(prefix) +
                      "...' in the plot-data block that begins on line " +
                      std::to_string(b.first_line) + ", found '" + line + "'");
  }
}

// The parts of a block have a fixed order, and each call below uses up exactly the lines it
// checks, so the calls cannot be rearranged. first_line is set before the first take, because the
// errors of all later steps refer to it.
PlotBlock read_block(Cursor& c, int number) {
  PlotBlock b;
  b.number = number;
  b.first_line = c.line_number();
  c.expect(BEGIN, b.first_line);
  b.files = right_trimmed(text_after(c, " PLOT DATA FROM FILES: ", b));
  b.title = text_after(c, " TITLE: ", b);
  b.xlab = text_after(c, " HORIZONTAL AXIS: ", b);
  // The heading is compared letter for letter, so its spelling must stay as the export writes it.
  b.ylab = text_after(c, " VERTICLE AXIS: ", b);
  c.expect("     XMIN         XMAX         YMIN         YMAX    ", b.first_line);
  read_scale(c, b);
  expect_prefix(c, FUNCTION1, b);
  read_points(c, b, b.f1);
  // peek() needs no test for the end here, because read_points returns only in front of a FUNCTION
  // 2 or END line.
  if (starts_with(c.peek(), FUNCTION2)) {
    c.take(b.first_line);
    // Set by the heading alone, so a second function without points still counts as present.
    b.has_f2 = true;
    read_points(c, b, b.f2);
  }
  // A second FUNCTION 2 line would also stop read_points; it is rejected here, as the block must
  // now end.
  c.expect(END, b.first_line);
  return b;
}

std::string trim_left(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

}  // namespace

// The titles are compared after their leading blanks are removed, and the first match decides. A
// title that fits none of the tests is no error but gives Other.
PlotKind kind_of(const PlotBlock& block) {
  const std::string t = trim_left(block.title);
  const auto has = [&](const char* prefix) { return starts_with(t, prefix); };
  if (has("REFERENCE REFLECTION FOR") || has("BROADENED REFLECTION FOR")) {
    return PlotKind::RawProfile;
  }
  if (has("UNFOLDED ")) return PlotKind::UnfoldedProfile;
  if (has("FROM PLTFCO")) return PlotKind::StokesCoefficients;
  if (has("FCOEF AT \"L\"")) return PlotKind::CoefficientsAtL;
  if (has("<EPSILON(L)**2>**(1/2)")) return PlotKind::Strain;
  if (has("CRYSTALLITE SIZE")) return PlotKind::Size;
  // The name of a breadth measure is not enough; the title must also hold " .. ". One that starts
  // with "FWHM" but lacks the dots is Other.
  if ((has("SPANOSUM") || has("SEC MOM") || has("FWHM")) && t.find(" .. ") != std::string::npos) {
    return PlotKind::BreadthCase;
  }
  return PlotKind::Other;
}

const char* kind_name(PlotKind kind) {
  // Without a default label a compiler can warn when a new kind is added but not named here. Other
  // leaves the switch and takes the final return.
  switch (kind) {
    case PlotKind::RawProfile:
      return "raw";
    case PlotKind::UnfoldedProfile:
      return "unfolded";
    case PlotKind::StokesCoefficients:
      return "stokes";
    case PlotKind::BreadthCase:
      return "case";
    case PlotKind::CoefficientsAtL:
      return "fcoef";
    case PlotKind::Strain:
      return "strain";
    case PlotKind::Size:
      return "size";
    case PlotKind::Other:
      break;
  }
  return "other";
}

// An export without lines, or with blank ones only, gives an empty list. The first fault ends the
// reading with an exception, so no partial list is returned.
std::vector<PlotBlock> read_plot_data(const std::vector<std::string>& lines,
                                      const std::string& source) {
  Cursor c(lines, source);
  std::vector<PlotBlock> blocks;
  while (!c.at_end()) {
    if (right_trimmed(c.peek()).empty()) {  // blank lines between blocks are harmless
      // The 0 stands in for a block's first line; it would appear only in the error for the end of
      // the file, which the loop condition rules out.
      c.take(0);
      continue;
    }
    if (!starts_with(c.peek(), BEGIN)) {
      c.fault("expected the BEGIN line of a plot-data block, found '" + c.peek() + "'");
    }
    // The size before the insertion plus one is the number, so blocks count from 1 and blank lines
    // between them make no gap.
    blocks.push_back(read_block(c, static_cast<int>(blocks.size()) + 1));
  }
  return blocks;
}

std::vector<std::string> read_text_lines(const std::filesystem::path& path) {
  // Binary mode leaves the line ends as they are in the file, and the carriage return is removed
  // below. Files with either kind of line end thus give the same lines on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path.string() + ": cannot be opened (missing or unreadable)");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<PlotBlock> read_plot_data_file(const std::filesystem::path& path) {
  return read_plot_data(read_text_lines(path), path.string());
}

}  // namespace granul
