// The exact decimal digits of a double, as F and E editing round them: shortcuts in 64- and
// 128-bit integers where they reach, the full expansion where they do not.
#pragma once

#include <array>
#include <cstdint>

namespace granul::edit_detail {

// The leading digits of the exact decimal value of a finite |x| = 0.digits * 10^point, without
// leading zeros (none for zero); as many as the edit needs. Once rounded, the places from
// `size` on are zeros.
struct Decimal {
  // The most significant digits a double has (767, a subnormal's), and a carry.
  static constexpr int ROOM = 800;
  std::array<char, ROOM> digits;  // left unset: only the first `size` are ever read
  int size = 0;
  int point = 0;
  const char* data() const { return digits.data(); }
};

inline constexpr auto POWERS_OF_TEN = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// Which leading digits an edit needs: down to the place `count` after the point (F editing), or
// the first `count` (E editing); and one more, which decides the rounding.
struct Needed {
  bool fixed;
  int count;
  int digits(int point) const { return (fixed ? point + count : count) + 1; }
};

// The number of decimal digits of u (none for zero).
int digit_count(std::uint64_t u);
// Writes the `len` last digits of u at `out`, leading zeros and all.
void write_digits(std::uint64_t u, int len, char* out);
// The exact decimal value of a finite x: at least the leading digits the edit needs (all of
// them when the value is too large or too small for 128-bit integers).
void exact_decimal(double x, Needed needed, Decimal& r);
// Keeps `keep` leading digits (none when keep <= 0), rounding halves away from zero.
void round_to(Decimal& v, int keep);
// Writes the places [from, to) of v at p: its digits where it has them, zeros elsewhere.
// Returns the end.
char* put_places(char* p, const Decimal& v, int from, int to);
// |x| times 10^d rounded to a whole number, halves away from zero; false where the shortcut
// does not reach (the digits then come from exact_decimal).
bool rounded_fixed_value(double x, int d, std::uint64_t& value);
// The first d digits of a normal, positive x rounded, and its point; false where the shortcut
// does not reach.
bool rounded_leading_digits(double x, int d, std::uint64_t& digits, int& point);

}  // namespace granul::edit_detail
