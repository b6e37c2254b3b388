// GSAS powder data (.gsa, .gss, .fxye, .xra): a title line, a BANK line, then the data in the
// STD (counts, ten per line), ESD (intensity and uncertainty pairs, five per line) or FXYE
// (2-theta, intensity, uncertainty per line) layout. Angles are in centidegrees. The first bank
// is read. The wavelengths are in the instrument parameter file; the title or a '#' comment line
// before the bank may state one too.
#include <cmath>

#include "formats/readers.h"
#include "formats/text.h"
#include "formats/wavelengths.h"

namespace granul {

namespace {

// Reads the first bank of a GSAS file into a MeasuredPattern. read_gsas finds the BANK line,
// read_bank_line turns it into a Bank, and the layout there chooses the path: read_fxye takes
// angles from the data lines, while fixed_values cuts STD and ESD lines into columns and the
// angles are computed from start and step. Both data readers stop at the next BANK line and refuse
// a bank that is shorter than its stated point count.
struct Bank {
  std::size_t line = 0;  // index of the BANK line
  long points = 0;
  double start = 0, step = 0;  // degrees, for constant steps
  std::string layout;          // STD, ESD or FXYE
};

// For "BANK 1 5000 1000 CONST 1000 2 0 0 ESD" the result is 5000 points from 10 degrees in steps
// of 0.02, layout ESD. The index counts from zero; messages add one.
Bank read_bank_line(std::string_view line, std::size_t at, const std::string& name) {
  const auto w = split_words(line);
  const std::string where = "line " + std::to_string(at + 1) + " (BANK)";
  if (w.size() < 5)
    bad_input(name, where,
              "expected BANK, bank number, points, records, bin type and coefficients");
  Bank b;
  b.line = at;
  const auto points = to_number(w[2]);
  // The upper bound comes before the conversion to long and limits what a damaged header can ask
  // for. A NaN is refused too, because it is unequal to its own floor.
  if (!points || *points < 1 || *points > 1e7 || *points != std::floor(*points)) {
    bad_input(name, where, "the point count " + quoted(w[2]) + " is not a whole number of points");
  }
  b.points = static_cast<long>(*points);
  const std::string bintyp = upper(w[4]);
  // With only five words the last one is the bin type, not a layout, so STD is assumed.
  b.layout = w.size() > 5 ? upper(w.back()) : "STD";
  if (b.layout != "STD" && b.layout != "ESD" && b.layout != "FXYE") {
    // A numeric last word is a coefficient, which shows that no layout was written.
    if (to_number(w.back()))
      b.layout = "STD";  // the layout word may be left out
    else
      bad_input(name, where,
                "unknown data layout " + quoted(w.back()) + " (expected STD, ESD or FXYE)");
  }
  if (bintyp == "CONS" || bintyp == "CONST") {
    const auto start = w.size() > 5 ? to_number(w[5]) : std::nullopt;
    const auto step = w.size() > 6 ? to_number(w[6]) : std::nullopt;
    if (!start || !step)
      bad_input(name, where, "expected the start and step in centidegrees after " + bintyp);
    if (*step <= 0)
      bad_input(name, where, "the step " + number_text(*step / 100) + " degrees is not positive");
    b.start = *start / 100.0;
    // Other bin types pass only with FXYE, whose data lines carry their own angles; STD and ESD
    // have no angles without a constant step.
    b.step = *step / 100.0;
  } else if (b.layout != "FXYE") {
    bad_input(name, where,
              "bin type " + quoted(w[4]) + " is not CONS (only constant steps are read)");
  }
  return b;
}

// Fixed fields of `width` characters across the data lines, until `count` values are read.
std::vector<double> fixed_values(const std::vector<std::string_view>& lines, std::size_t from,
                                 std::size_t count, int width, int skip, const std::string& name) {
  std::vector<double> values;
  for (std::size_t n = from; n < lines.size() && values.size() < count; ++n) {
    const std::string_view line = lines[n];
    if (starts_with_ci(trim(line), "BANK")) break;
    // The step is the full width, while the skipped characters are left out of each field. For
    // STD, width 8 and skip 2 read columns 3-8, then 11-16, and so on.
    for (std::size_t c = 0; c < line.size() && values.size() < count;
         c += static_cast<std::size_t>(width)) {
      const std::size_t first = c + static_cast<std::size_t>(skip);
      // The test against the line length is needed because substr throws when its start lies past
      // the end; a field cut off there counts as blank.
      std::string_view field =
          first < line.size() ? trim(line.substr(first, static_cast<std::size_t>(width - skip)))
                              : std::string_view();
      // A blank field within a line is a zero value, not an error, so the values after it keep
      // their places.
      if (field.empty()) field = "0";
      const auto v = to_number(field);
      if (!v) {
        bad_input(name,
                  "line " + std::to_string(n + 1) + ", columns " + std::to_string(c + 1) + "-" +
                      std::to_string(c + static_cast<std::size_t>(width)),
                  quoted(field) + " is not a number");
      }
      values.push_back(*v);
    }
  }
  if (values.size() < count) {
    bad_input(name, "",
              "the bank ends after " + std::to_string(values.size()) + " of its " +
                  std::to_string(count) + " values");
  }
  return values;
}

void read_fxye(const std::vector<std::string_view>& lines, const Bank& b, MeasuredPattern& p,
               const std::string& name) {
  for (std::size_t n = b.line + 1; n < lines.size() && long(p.two_theta.size()) < b.points; ++n) {
    if (starts_with_ci(trim(lines[n]), "BANK")) break;
    const auto w = split_words(lines[n]);
    // Blank lines and lines starting with '#' are passed over and do not count towards the points.
    if (w.empty() || w[0].front() == '#') continue;
    if (w.size() < 3)
      bad_input(name, "line " + std::to_string(n + 1),
                "expected 2-theta (centidegrees), intensity and uncertainty");
    double v[3];
    for (int c = 0; c < 3; ++c) {
      const auto x = to_number(w[static_cast<std::size_t>(c)]);
      if (!x)
        bad_input(name, "line " + std::to_string(n + 1) + ", item " + std::to_string(c + 1),
                  quoted(w[static_cast<std::size_t>(c)]) + " is not a number");
      v[c] = *x;
    }
    p.two_theta.push_back(v[0] / 100.0);
    p.y.push_back(v[1]);
    p.sigma.push_back(v[2]);
  }
  if (long(p.two_theta.size()) < b.points) {
    bad_input(name, "",
              "the bank ends after " + std::to_string(p.two_theta.size()) + " of its " +
                  std::to_string(b.points) + " points");
  }
}

// The title line and the '#' comment lines before the BANK line.
void take_stated_wavelength(const std::vector<std::string_view>& lines, std::size_t bank,
                            MeasuredPattern& p) {
  CommentWavelength stated;
  for (std::size_t n = 0; n < bank; ++n) {
    std::string_view text = trim(lines[n]);
    if (n > 0 && (text.empty() || text.front() != '#')) continue;
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    stated.look_at(text, n + 1);
  }
  stated.apply_to(p);
}

}  // namespace

MeasuredPattern read_gsas(std::string_view bytes, const std::string& name) {
  MeasuredPattern p;
  p.source = name;
  const auto lines = text_lines(bytes);
  std::size_t at = 0;
  while (at < lines.size() && !starts_with_ci(trim(lines[at]), "BANK")) ++at;
  if (at == lines.size()) bad_input(name, "", "no BANK line: not a GSAS powder data file");
  if (at > 0) p.title = std::string(trim(lines[0]));
  take_stated_wavelength(lines, at, p);
  const Bank b = read_bank_line(trim(lines[at]), at, name);
  p.format = "GSAS " + b.layout;
  const auto n = static_cast<std::size_t>(b.points);
  if (b.layout == "FXYE") {
    read_fxye(lines, b, p, name);
  } else if (b.layout == "STD") {
    p.y = fixed_values(lines, at + 1, n, 8, 2, name);  // 10(I2,F6.0): the I2 is left out
    p.counts = true;
  } else {
    const auto v = fixed_values(lines, at + 1, 2 * n, 8, 0, name);  // 10F8.0: pairs
    for (std::size_t i = 0; i < n; ++i) {
      p.y.push_back(v[2 * i]);
      p.sigma.push_back(v[2 * i + 1]);
    }
  }
  if (b.layout != "FXYE") {
    for (std::size_t i = 0; i < n; ++i) p.two_theta.push_back(b.start + double(i) * b.step);
  }
  for (std::size_t k = at + 1; k < lines.size(); ++k) {
    if (starts_with_ci(trim(lines[k]), "BANK")) {
      p.notes.push_back("the file holds more than one bank; the first is read");
      break;
    }
  }
  return p;
}

}  // namespace granul
