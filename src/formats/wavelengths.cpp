// The anode table and the wavelengths stated in comment lines.
#include "formats/wavelengths.h"

#include <cmath>
#include <cstdio>
#include <cctype>

#include "formats/text.h"

namespace granul {

namespace {

// Hoelzer et al. 1997 (Phys. Rev. A 56, 4554) for Cu, Co, Cr and Fe; the International Tables
// for Crystallography, Vol. C, for Mo and Ag.
constexpr Anode ANODES[] = {
    {"Cu", 1.5405929, 1.5444140}, {"Co", 1.7889960, 1.7928350}, {"Cr", 2.2897260, 2.2936510},
    {"Fe", 1.9360410, 1.9399730}, {"Mo", 0.70930, 0.71359},     {"Ag", 0.55941, 0.56380},
};

// X-ray and neutron wavelengths lie well inside this range (angstrom); a number outside it in
// a comment is something else.
constexpr double SHORTEST = 0.01, LONGEST = 20.0;

}  // namespace

const Anode* find_anode(std::string_view symbol) {
  for (const Anode& a : ANODES) {
    if (upper(symbol) == upper(a.symbol)) return &a;
  }
  return nullptr;
}

std::string wavelength_text(double angstrom) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.8g", angstrom);
  return buf;
}

void take_anode_lines(MeasuredPattern& p, const Anode& anode, bool ka1_only,
                      const std::string& from) {
  p.ka1 = anode.ka1;
  p.ka2 = ka1_only ? 0 : anode.ka2;
  p.ka2_ratio = ka1_only ? 0 : STANDARD_KA2_RATIO;
  std::string lines = "Ka1 " + wavelength_text(anode.ka1);
  if (!ka1_only) {
    lines += ", Ka2 " + wavelength_text(anode.ka2) + " angstrom, ratio " +
             number_text(STANDARD_KA2_RATIO);
  } else {
    lines += " angstrom alone";
  }
  p.notes.push_back("standard " + std::string(anode.symbol) + " K-alpha wavelengths taken, as " +
                    from + " names no numbers: " + lines);
}

namespace {

// A walk along one comment line, in lower case. Hand-written rather than a regular expression:
// std::regex recurses once per character and a long comment line overflows the stack.
struct Cursor {
  std::string text;
  std::size_t at = 0;

  bool done() const { return at >= text.size(); }
  void skip_blanks() {
    while (!done() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  bool take(std::string_view s) {
    if (text.compare(at, s.size(), s) != 0) return false;
    at += s.size();
    return true;
  }
  // A run of letters and hyphens.
  std::string_view word() {
    const std::size_t from = at;
    while (!done() && (std::isalpha(static_cast<unsigned char>(text[at])) || text[at] == '-'))
      ++at;
    return std::string_view(text).substr(from, at - from);
  }
  // "a", "angstrom", "angstroms", the letter A-ring or the angstrom sign.
  bool take_unit() {
    const std::size_t from = at;
    if (take("\xC3\x85") || take("\xE2\x84\xAB")) return true;
    const std::string_view w = word();
    if (w == "a" || w == "angstrom" || w == "angstroms") return true;
    at = from;
    return false;
  }
  // Digits with one decimal point and an exponent, as the form allows.
  std::string_view number() {
    const std::size_t from = at;
    const auto digits = [this] {
      const std::size_t start = at;
      while (!done() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
      return at > start;
    };
    const bool whole = digits();
    const bool fraction = take(".") && digits();
    if (!whole && !fraction) {
      at = from;
      return {};
    }
    const std::size_t before_exponent = at;
    if (take("e")) {
      if (!take("-")) take("+");
      if (!digits()) at = before_exponent;
    }
    return std::string_view(text).substr(from, at - from);
  }
};

// Words before the keyword, each followed by blanks, and the keyword itself.
bool take_keyword(Cursor& c) {
  for (;;) {
    const std::string_view w = c.word();
    if (w == "wavelength" || w == "lambda") return true;
    if (w.empty() || c.done() || !std::isspace(static_cast<unsigned char>(c.text[c.at])))
      return false;
    c.skip_blanks();
  }
}

// A unit in brackets after the keyword: "(A)", "[angstrom]".
bool take_bracketed_unit(Cursor& c) {
  const std::size_t from = c.at;
  const bool round = c.take("(");
  if (!round && !c.take("[")) return true;
  if (c.take_unit() && c.take(round ? ")" : "]")) return true;
  c.at = from;
  return false;
}

}  // namespace

std::optional<double> stated_wavelength(std::string_view comment) {
  // Words before the keyword, the keyword, a unit in brackets, '=' or ':', the number, a unit.
  Cursor c{lower(comment)};
  c.skip_blanks();
  if (!take_keyword(c)) return std::nullopt;
  c.skip_blanks();
  if (!take_bracketed_unit(c)) return std::nullopt;
  c.skip_blanks();
  if (!c.take(":")) c.take("=");
  c.skip_blanks();
  const std::string_view number = c.number();
  if (number.empty()) return std::nullopt;
  c.skip_blanks();
  c.take_unit();
  c.skip_blanks();
  if (!c.done()) return std::nullopt;
  const auto v = to_number(number);
  if (!v || *v < SHORTEST || *v > LONGEST) return std::nullopt;
  return v;
}

void CommentWavelength::look_at(std::string_view comment, std::size_t line) {
  const auto v = stated_wavelength(comment);
  if (!v) return;
  if (value_ == 0) {
    value_ = *v;
    line_ = line;
  } else if (std::fabs(*v - value_) > 1e-9 * value_ && !conflicting_) {
    conflicting_ = true;
    other_ = *v;
  }
}

void CommentWavelength::apply_to(MeasuredPattern& p) const {
  if (value_ == 0 || p.ka1 > 0) return;
  if (conflicting_) {
    p.notes.push_back("the comments state two wavelengths, " + wavelength_text(value_) + " and " +
                      wavelength_text(other_) + " angstrom: neither is taken");
    return;
  }
  p.ka1 = value_;
  p.notes.push_back("wavelength " + wavelength_text(value_) +
                    " angstrom taken from the comment on line " + std::to_string(line_) +
                    " (one wavelength, no Ka2)");
}

}  // namespace granul
