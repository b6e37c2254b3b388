// Two- and three-column text (.xy, .xye, .dat, .csv, .txt): 2-theta, intensity and an optional
// standard uncertainty per line; comment lines start with '#', '!' or ';', and one of them may
// state the wavelength.
#include <cmath>

#include "formats/readers.h"
#include "formats/text.h"
#include "formats/wavelengths.h"

namespace granul {

namespace {

bool is_comment(std::string_view line) {
  const std::string_view t = trim(line);
  return t.empty() || t.front() == '#' || t.front() == '!' || t.front() == ';';
}

// The text of a comment line without its mark, for the title.
std::string comment_text(std::string_view line) {
  std::string_view t = trim(line);
  while (!t.empty() && (t.front() == '#' || t.front() == '!' || t.front() == ';'))
    t.remove_prefix(1);
  return std::string(trim(t));
}

}  // namespace

MeasuredPattern read_xy(std::string_view bytes, const std::string& name) {
  MeasuredPattern p;
  p.source = name;
  p.format = "text columns";
  const auto lines = text_lines(bytes);
  std::size_t columns = 0;
  bool header_seen = false;
  CommentWavelength stated;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string where = "line " + std::to_string(n + 1);
    if (is_comment(lines[n])) {
      if (p.title.empty() && p.two_theta.empty()) p.title = comment_text(lines[n]);
      stated.look_at(comment_text(lines[n]), n + 1);
      continue;
    }
    const auto items = split_items(lines[n]);
    if (items.empty()) continue;  // separators only
    if (p.two_theta.empty() && !header_seen && !to_number(items[0])) {
      header_seen = true;  // a line of column names before the data, as spreadsheets write
      continue;
    }
    // Before the first data line a fault means the file is of another kind.
    const std::string kind =
        p.two_theta.empty() ? "not a diffraction pattern of a known format: " : "";
    if (items.size() < 2 || items.size() > 3) {
      bad_input(name, where,
                kind + "expected 2-theta, intensity and an optional uncertainty, found " +
                    std::to_string(items.size()) + " items");
    }
    if (columns == 0) columns = items.size();
    if (items.size() != columns) {
      bad_input(name, where,
                "expected " + std::to_string(columns) + " columns like the first data line");
    }
    double v[3] = {0, 0, 0};
    for (std::size_t c = 0; c < items.size(); ++c) {
      const auto x = to_number(items[c]);
      if (!x)
        bad_input(name, where + ", column " + std::to_string(c + 1),
                  kind + quoted(items[c]) + " is not a number");
      v[c] = *x;
    }
    p.two_theta.push_back(v[0]);
    p.y.push_back(v[1]);
    if (columns == 3) p.sigma.push_back(v[2]);
  }
  if (p.two_theta.empty())
    bad_input(name, "",
              "not a diffraction pattern of a known format: no lines of 2-theta and intensity");
  stated.apply_to(p);
  return p;
}

}  // namespace granul
