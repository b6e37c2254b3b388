// The anode table and the wavelengths stated in comment lines.
#include "formats/wavelengths.h"

#include <cmath>
#include <cstdio>
#include <regex>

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

std::optional<double> stated_wavelength(std::string_view comment) {
  // Words before the keyword, the keyword, a unit in brackets, '=' or ':', the number, a unit.
  static const std::regex form(
      R"(^\s*(?:[a-z-]+\s+)*(?:wavelength|lambda)\s*(?:[\(\[](?:a|angstroms?|\xC3\x85)[\)\]])?)"
      R"(\s*[:=]?\s*([0-9]*\.?[0-9]+(?:e[-+]?[0-9]+)?)\s*(?:a|angstroms?|\xC3\x85)?\s*$)",
      std::regex::icase | std::regex::optimize);
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(comment.begin(), comment.end(), m, form)) return std::nullopt;
  const auto v = to_number(m[1].str());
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
