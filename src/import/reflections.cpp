// Reflection positions from a cell, and the index and peak lists of the import's options.
#include "import/reflections.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <tuple>

#include "formats/text.h"
#include "import/space_group.h"

namespace granul {

namespace {

// Turns a cell into d spacings and Bragg angles through its metric tensor, and reads cells,
// indices and peak positions from option text. A spacing comes from inverting the metric and
// applying it to the indices, and the angle follows from the spacing and the wavelength. The full
// listing tries every index triple in a box, keeps those that reach the angle, and merges those of
// equal spacing after sorting. The inversion divides by the determinant, so cells should come
// through make_cell, which refuses flat ones.
constexpr double RADIANS = 3.14159265358979323846 / 180.0;  // per degree

using Matrix = std::array<std::array<double, 3>, 3>;

// Entry (i, j) is the dot product of cell edges i and j, so the matrix is symmetric and its
// determinant is the squared cell volume.
Matrix metric(const Cell& c) {
  const double ca = std::cos(c.alpha * RADIANS), cb = std::cos(c.beta * RADIANS);
  const double cg = std::cos(c.gamma * RADIANS);
  return {{{c.a * c.a, c.a * c.b * cg, c.a * c.c * cb},
           {c.a * c.b * cg, c.b * c.b, c.b * c.c * ca},
           {c.a * c.c * cb, c.b * c.c * ca, c.c * c.c}}};
}

double determinant(const Matrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The reciprocal metric tensor: the inverse of the direct one.
Matrix inverse(const Matrix& m) {
  const double det = determinant(m);
  Matrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Taking the indices cyclically builds the cofactor's sign into the difference, so no
      // (-1)^(i+j) is needed; rows come from j and columns from i, which transposes as an inverse
      // requires.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  }
  return r;
}

int negatives(const Hkl& x) { return (x.h < 0) + (x.k < 0) + (x.l < 0); }

// Of two indices sharing a d, whether `a` stands for them rather than `b`.
bool stands_before(const Hkl& a, const Hkl& b) {
  if (negatives(a) != negatives(b)) return negatives(a) < negatives(b);
  // Compares h first, then k, then l: 511 stands before 333, which has the same d in a cubic cell.
  return std::tie(a.h, a.k, a.l) > std::tie(b.h, b.k, b.l);
}

int to_index(std::string_view text, const std::string& item) {
  const auto v = to_number(text);
  // NaN fails the comparison with its floor, and the bound keeps the cast to int in range.
  if (!v || *v != std::floor(*v) || std::fabs(*v) > 999) {
    throw std::invalid_argument("'" + item + "' is not a list of three Miller indices");
  }
  return static_cast<int>(*v);
}

}  // namespace

Cell make_cell(const std::vector<double>& v) {
  if (v.size() != 1 && v.size() != 6) {
    throw std::invalid_argument("--cell takes one value (cubic a) or six (a b c alpha beta gamma)");
  }
  // With one value the angles keep their defaults of 90 degrees.
  Cell c;
  c.a = v[0];
  c.b = v.size() == 6 ? v[1] : v[0];
  c.c = v.size() == 6 ? v[2] : v[0];
  if (v.size() == 6) {
    c.alpha = v[3];
    c.beta = v[4];
    c.gamma = v[5];
  }
  if (!(c.a > 0 && c.b > 0 && c.c > 0))
    throw std::invalid_argument("the cell lengths must be positive");
  for (double angle : {c.alpha, c.beta, c.gamma}) {
    if (!(angle > 0 && angle < 180))
      throw std::invalid_argument("the cell angles must lie between 0 and 180 degrees");
  }
  // Measured against the squared product of the edges, so the test does not depend on the cell's
  // size. Three angles of 120 degrees give 1 - 0.75 - 0.25 = 0: the edges lie in one plane.
  if (!(determinant(metric(c)) > 1e-12 * c.a * c.a * c.b * c.b * c.c * c.c)) {
    throw std::invalid_argument("the cell angles make no cell (its volume is zero)");
  }
  return c;
}

double d_spacing(const Cell& cell, const Hkl& x) {
  const Matrix g = inverse(metric(cell));
  const double v[3] = {double(x.h), double(x.k), double(x.l)};
  // The sum becomes 1/d^2. For a cubic cell with a = 4, 200 gives 4/16 = 0.25, so d = 2. The
  // origin would give an infinite d.
  double s = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) s += v[i] * g[i][j] * v[j];
  }
  return 1.0 / std::sqrt(s);
}

Hkl parse_hkl(const std::string& item) {
  const std::string_view t = trim(item);
  const auto words = split_words(t);
  if (words.size() == 3)
    return {to_index(words[0], item), to_index(words[1], item), to_index(words[2], item)};
  if (words.size() != 1)
    throw std::invalid_argument("'" + item + "' is not a list of three Miller indices");
  std::vector<int> digits;
  // The sign waits for the next digit and is then reset: "1-11" reads as 1, -1, 1. A second '-' in
  // a row falls through to the refusal.
  int sign = 1;
  for (char c : t) {
    if (c == '-' && sign == 1) {
      // The cast matters because isdigit is undefined for negative char values.
      sign = -1;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digits.push_back(sign * (c - '0'));
      sign = 1;
    } else {
      throw std::invalid_argument("'" + item + "' is not a list of three Miller indices");
    }
  }
  // A sign still pending means the item ended in '-', as in "111-".
  if (digits.size() != 3 || sign != 1) {
    throw std::invalid_argument(
        "'" + item + "' is not three Miller indices (write '1 1 10' for indices above 9)");
  }
  return {digits[0], digits[1], digits[2]};
}

std::vector<Hkl> parse_hkl_list(const std::string& list) {
  std::vector<Hkl> out;
  for (std::string_view item : split_on_commas(list)) {
    // Blank items, as after a trailing comma, are skipped; a list of nothing else is refused
    // below.
    if (trim(item).empty()) continue;
    const Hkl x = parse_hkl(std::string(item));
    if (x == Hkl{})
      throw std::invalid_argument("'" + std::string(item) + "' is the origin, not a reflection");
    out.push_back(x);
  }
  if (out.empty()) throw std::invalid_argument("no reflections in --hkl '" + list + "'");
  return out;
}

std::string hkl_text(const Hkl& x) {
  // One digit per index is the form parse_hkl reads back without blanks.
  const bool compact = x.h >= 0 && x.h <= 9 && x.k >= 0 && x.k <= 9 && x.l >= 0 && x.l <= 9;
  if (compact) return std::to_string(x.h) + std::to_string(x.k) + std::to_string(x.l);
  return std::to_string(x.h) + " " + std::to_string(x.k) + " " + std::to_string(x.l);
}

double bragg_two_theta(const Cell& cell, const Hkl& hkl, double wavelength) {
  // This is the sine of half the 2-theta; above 1 the spacing is too small for the wavelength to
  // reach.
  const double s = wavelength / (2.0 * d_spacing(cell, hkl));
  if (!(s <= 1.0)) return -1.0;
  return 2.0 * std::asin(s) / RADIANS;
}

std::vector<Reflection> reflections_up_to(const Cell& cell, double wavelength, double max_two_theta,
                                          const SpaceGroup* group) {
  // Capped at 180 degrees, because beyond it the sine would fall again and raise the limit.
  const double d_min =
      wavelength / (2.0 * std::sin(std::min(max_two_theta, 180.0) * 0.5 * RADIANS));
  // An index above (cell edge / d_min) times a margin for oblique cells cannot reach d_min.
  const int n = static_cast<int>(std::ceil(2.0 * std::max({cell.a, cell.b, cell.c}) / d_min)) + 1;
  // The loops try (2n + 1)^3 triples, about 1.8 million at n = 60, and each one inverts the metric
  // anew.
  if (n > 60)
    throw std::invalid_argument("all:" + number_text(max_two_theta) +
                                " asks for too many reflections");
  std::vector<std::pair<double, Hkl>> found;  // d, indices
  for (int h = -n; h <= n; ++h) {
    for (int k = -n; k <= n; ++k) {
      for (int l = -n; l <= n; ++l) {
        const Hkl x{h, k, l};
        // The origin's infinite d would pass the limit below.
        if (x == Hkl{}) continue;
        const double d = d_spacing(cell, x);
        // The slack keeps a reflection lying exactly at the limit despite rounding. Absence is
        // tested before merging, so a d survives if one of its indices is allowed.
        if (d >= d_min * (1 - 1e-12) && !(group && group->is_absent(x))) found.push_back({d, x});
      }
    }
  }
  // Falling d is rising 2-theta, and it brings equal spacings together for the merge.
  std::sort(found.begin(), found.end(),
            [](const auto& p, const auto& q) { return p.first > q.first; });
  std::vector<Reflection> out;
  double last_d = 0;
  for (const auto& [d, x] : found) {
    // Compared with the first d of the group, which stays fixed, so small differences cannot add
    // up along a chain.
    if (!out.empty() && std::fabs(d - last_d) <= 1e-7 * d) {
      if (stands_before(x, out.back().hkl)) out.back().hkl = x;
      continue;
    }
    last_d = d;
    out.push_back({x, bragg_two_theta(cell, x, wavelength)});
  }
  return out;
}

std::vector<Reflection> parse_peaks(const std::string& list) {
  std::vector<Reflection> out;
  for (std::string_view item : split_on_commas(list)) {
    if (trim(item).empty()) continue;
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
      throw std::invalid_argument("'" + std::string(item) + "' is not 2THETA:LABEL");
    }
    const auto tt = to_number(trim(item.substr(0, colon)));
    if (!tt || *tt <= 0 || *tt >= 180) {
      throw std::invalid_argument("'" + std::string(item) +
                                  "': the 2-theta is not a number between 0 and 180");
    }
    // The label takes both forms parse_hkl knows, so "43.51:2 0 0" works as well.
    out.push_back({parse_hkl(std::string(item.substr(colon + 1))), *tt});
  }
  if (out.empty()) throw std::invalid_argument("no peaks in --peaks '" + list + "'");
  // Gives the same rising order as reflections_up_to, whatever order the user typed; repeated
  // positions are kept.
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.two_theta < b.two_theta; });
  return out;
}

}  // namespace granul
