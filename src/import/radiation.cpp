// Settling the wavelengths and the K-alpha2 ratio from the files and the options.
#include "import/radiation.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "formats/text.h"

namespace granul {

namespace {

// Settles one pair of wavelengths and one K-alpha2 ratio for a measurement and records in words
// where each came from. The options are checked before anything reads them; then the wavelengths
// are chosen, and the ratio after them, since its default depends on whether a Ka2 is known. A
// missing Ka2 is held as 0 throughout. The flag for a ratio given by option travels with the
// result, so the later test for stripping can tell a 0 the user asked for from a 0 left by
// default.
constexpr double SAME_WAVELENGTH = 1e-6;  // angstrom
constexpr double DEFAULT_RATIO = 0.5;     // K-alpha2 / K-alpha1 where nothing says otherwise

void check_options(const std::vector<double>& wavelength, const std::optional<double>& ratio) {
  for (double w : wavelength) {
    // Written as a negation so that NaN is refused too; the tests below do the same.
    if (!(w > 0))
      throw std::invalid_argument("--wavelength " + number_text(w) +
                                  ": a wavelength must be positive");
  }
  if (wavelength.size() > 1 && !(wavelength[1] > wavelength[0]))
    throw std::invalid_argument("--wavelength " + number_text(wavelength[0]) + " " +
                                number_text(wavelength[1]) + ": Ka2 must be above Ka1");
  // 0 is allowed because it switches the K-alpha2 line off.
  if (ratio && !(*ratio >= 0 && *ratio < 1))
    throw std::invalid_argument("--ka2-ratio " + number_text(*ratio) + " must lie in [0, 1)");
}

std::string option_text(const std::vector<double>& wavelength) {
  std::string s = "--wavelength";
  for (double w : wavelength) s.append(1, ' ').append(number_text(w));
  return s;
}

// "--wavelength 1.5406 used instead of Ka1 1.540598 and Ka2 1.544426 of FILE", or empty when the
// file gives no wavelength or the same ones. Where only the K-alpha2 line differs, only it is
// named.
std::string replaced(const std::vector<double>& wavelength, const MeasuredPattern& p) {
  // Without a Ka1 the file had nothing to replace. The caller passes at least one wavelength, as
  // the first is read unchecked below.
  if (!(p.ka1 > 0)) return "";
  const double ka2 = wavelength.size() > 1 ? wavelength[1] : 0;
  // 1.5406 against 1.540598 differs by 2e-6, above the tolerance, so it earns a note.
  const bool same_ka1 = std::fabs(wavelength[0] - p.ka1) <= SAME_WAVELENGTH;
  if (same_ka1 && std::fabs(ka2 - p.ka2) <= SAME_WAVELENGTH) return "";
  const std::string file = std::filesystem::path(p.source).filename().string();
  // Ka1 agrees but the pair does not, so a Ka2 of 0 here means the option drops the file's line.
  if (same_ka1 && ka2 == 0)
    return option_text(wavelength) + " gives Ka1 alone: no K-alpha2 line, the Ka2 " +
           number_text(p.ka2) + " of " + file + " is not used";
  if (same_ka1)
    return option_text(wavelength) + ": Ka2 " + number_text(ka2) + " used instead of " +
           (p.ka2 > 0 ? "Ka2 " + number_text(p.ka2) : "no Ka2") + " of " + file;
  return option_text(wavelength) + " used instead of Ka1 " + number_text(p.ka1) +
         (p.ka2 > 0 ? " and Ka2 " + number_text(p.ka2) : " (no Ka2)") + " of " + file;
}

const MeasuredPattern* first_with_ka1(const std::vector<const MeasuredPattern*>& files) {
  for (const MeasuredPattern* p : files) {
    if (p->ka1 > 0) return p;
  }
  return nullptr;
}

std::string no_wavelength(const std::vector<const MeasuredPattern*>& files) {
  std::string names;
  // Three files read "A, B or C", two read "A or B".
  for (std::size_t i = 0; i < files.size(); ++i)
    names += (i == 0 ? "" : i + 1 == files.size() ? " or " : ", ") + files[i]->source;
  return "no wavelength in " + names +
         ": give --wavelength KA1 KA2 (angstrom), or KA1 alone for a scan without K-alpha2";
}

}  // namespace

Wavelengths settle_wavelengths(const std::vector<const MeasuredPattern*>& files,
                               const std::vector<double>& wavelength,
                               const std::optional<double>& ka2_ratio) {
  check_options(wavelength, ka2_ratio);
  Wavelengths w;
  // Looked up even when --wavelength is given, because this file may still supply the ratio below.
  const MeasuredPattern* file = first_with_ka1(files);
  if (!wavelength.empty()) {
    w.ka1 = wavelength[0];
    // KA1 alone means no K-alpha2 line; the file's Ka2 is not mixed in.
    w.ka2 = wavelength.size() > 1 ? wavelength[1] : 0;
    for (const MeasuredPattern* p : files) {
      const std::string note = replaced(wavelength, *p);
      if (!note.empty()) w.notes.push_back(note);
    }
  } else if (file) {
    w.ka1 = file->ka1;
    w.ka2 = file->ka2;
    // File values have not passed check_options, so their order is tested here; a Ka2 of 0 is
    // allowed.
    if (w.ka2 > 0 && !(w.ka2 > w.ka1))
      throw std::invalid_argument(file->source + " gives Ka2 " + number_text(w.ka2) +
                                  ", not above Ka1 " + number_text(w.ka1) +
                                  ": give --wavelength KA1 KA2");
  } else {
    throw std::invalid_argument(no_wavelength(files));
  }
  w.from = std::string(w.ka2 > 0 ? "wavelengths" : "wavelength") + " from " +
           (wavelength.empty() ? "the file" : "--wavelength");
  w.ratio_given = ka2_ratio.has_value();
  if (ka2_ratio) {
    w.ratio = *ka2_ratio;
    w.from += ", ratio from --ka2-ratio";
  } else if (!(w.ka2 > 0)) {
    w.from += ", K-alpha1 alone";
  } else if (file && file->ka2_ratio > 0) {
    w.ratio = file->ka2_ratio;
    w.from += ", ratio from the file";
  } else {
    w.ratio = DEFAULT_RATIO;
    w.from += ", ratio 0.5 by default";
  }
  if (w.ratio == 0 && w.ratio_given) w.from += ": no K-alpha2 line";
  return w;
}

std::string nothing_to_strip(const Wavelengths& w) {
  // Tested before the wavelengths, so that a ratio of 0 with Ka1 alone gives this message and does
  // not throw.
  if (w.ratio_given && w.ratio == 0)
    return "--strip-ka2: --ka2-ratio 0 says there is no K-alpha2 line, so nothing is stripped";
  if (!(w.ka2 > w.ka1)) {
    throw std::invalid_argument(
        "--strip-ka2 needs a Ka2 wavelength above Ka1, and neither the files nor --wavelength "
        "give one: give --wavelength KA1 KA2");
  }
  return "";
}

}  // namespace granul
