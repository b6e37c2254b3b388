// Two- and three-column text (.xy, .xye, .dat, .csv, .txt): 2-theta, intensity and an optional
// standard uncertainty per line; comment lines start with '#', '!' or ';', and one of them may
// state the wavelength.
#include <algorithm>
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
  // The lines one at a time and room for the points made once: a large file costs its bytes
  // and its numbers, no more.
  TextLines lines(bytes);
  const std::size_t room = std::min(lines.most_left(), MAX_POINTS);
  p.two_theta.reserve(room);
  p.y.reserve(room);
  std::size_t columns = 0;
  bool header_seen = false;
  CommentWavelength stated;
  for (std::string_view line; lines.next(line);) {
    const std::size_t n = lines.number();
    const std::string where = "line " + std::to_string(n);
    if (is_comment(line)) {
      if (p.title.empty() && p.two_theta.empty()) p.title = comment_text(line);
      stated.look_at(comment_text(line), n);
      continue;
    }
    const auto items = split_items(line);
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
    check_room_for_point(p.two_theta.size(), name, where);
    if (columns == 3 && p.sigma.empty()) p.sigma.reserve(room);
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
