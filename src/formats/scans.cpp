// Several scans of one file: summed when they repeat one 2-theta grid, else one chosen.
#include "formats/scans.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"

namespace granul {

namespace {

// Degrees: below the last digit any of the formats writes, above the rounding of a double.
constexpr double SAME_POSITION = 1e-9;

std::string range_text(const MeasuredPattern& p) {
  return number_text(p.two_theta.front()) + "-" + number_text(p.two_theta.back()) + " degrees";
}

std::string scan_line(const MeasuredPattern& p, std::size_t number) {
  const std::size_t n = p.two_theta.size();
  std::string line = "scan " + std::to_string(number) + ": " + range_text(p);
  if (n > 1) line += ", step " + number_text((p.two_theta.back() - p.two_theta.front()) / (n - 1));
  return line + ", " + std::to_string(n) + (n == 1 ? " point" : " points");
}

// What every pattern must hold, with the scan named in the message.
void check_scan(MeasuredPattern& p, std::size_t number, const std::string& name) {
  p.source = name + ", scan " + std::to_string(number);
  check_pattern(p);
  p.source = name;
}

bool same_grid(const MeasuredPattern& a, const MeasuredPattern& b) {
  if (a.two_theta.size() != b.two_theta.size()) return false;
  for (std::size_t i = 0; i < a.two_theta.size(); ++i) {
    if (std::fabs(a.two_theta[i] - b.two_theta[i]) > SAME_POSITION) return false;
  }
  return true;
}

[[noreturn]] void refuse_ranges(const std::vector<MeasuredPattern>& scans,
                                const std::string& name) {
  std::string what = "its " + std::to_string(scans.size()) +
                     " scans are not all of one 2-theta range; choose one with --scan N:";
  for (std::size_t k = 0; k < scans.size(); ++k) what += "\n  " + scan_line(scans[k], k + 1);
  bad_input(name, "", what);
}

// Only repeats measured alike can be added: counts (a rate has lost the time it was counted
// in) at the same wavelengths.
void check_addable(const std::vector<MeasuredPattern>& scans, const std::string& name) {
  const MeasuredPattern& first = scans.front();
  for (std::size_t k = 0; k < scans.size(); ++k) {
    const MeasuredPattern& s = scans[k];
    const std::string where = "scan " + std::to_string(k + 1);
    if (!s.counts) {
      bad_input(name, where,
                "holds intensities, not counts, which cannot be added to the other scans; "
                "choose one with --scan N");
    }
    if (s.ka1 != first.ka1 || s.ka2 != first.ka2 || s.ka2_ratio != first.ka2_ratio) {
      bad_input(name, where,
                "its wavelengths (Ka1 " + number_text(s.ka1) + ", Ka2 " + number_text(s.ka2) +
                    " angstrom) are not those of scan 1; choose one with --scan N");
    }
  }
}

void merge_notes(const MeasuredPattern& from, MeasuredPattern& into) {
  for (const std::string& n : from.notes) {
    if (std::find(into.notes.begin(), into.notes.end(), n) == into.notes.end())
      into.notes.push_back(n);
  }
}

// Counts add, and so do their variances: the Poisson variance where a scan gives no
// uncertainty, the square of the one given (attenuated counts) where it does.
MeasuredPattern summed(const std::vector<MeasuredPattern>& scans) {
  MeasuredPattern total = scans.front();
  const std::size_t n = total.y.size();
  std::vector<double> variance(n, 0.0);
  std::fill(total.y.begin(), total.y.end(), 0.0);
  bool with_sigma = false, every_time = true;
  total.counting_time = 0;
  for (const MeasuredPattern& s : scans) {
    with_sigma = with_sigma || !s.sigma.empty();
    for (std::size_t i = 0; i < n; ++i) {
      total.y[i] += s.y[i];
      variance[i] += s.sigma.empty() ? std::max(s.y[i], 0.0) : s.sigma[i] * s.sigma[i];
    }
    every_time = every_time && s.counting_time > 0;
    total.counting_time += s.counting_time;
    merge_notes(s, total);
  }
  total.sigma.clear();
  if (with_sigma) {
    for (double v : variance) total.sigma.push_back(std::sqrt(v));
  }
  if (!every_time) total.counting_time = 0;  // a time missing from one scan leaves the sum unknown
  total.notes.push_back(std::to_string(scans.size()) + " scans of " + range_text(total) +
                        " summed: counts" + (every_time ? " and counting times added"
                                                        : " added (not every scan gives its time)"));
  return total;
}

MeasuredPattern chosen_scan(std::vector<MeasuredPattern>& scans, int scan,
                            const std::string& name) {
  const std::size_t count = scans.size();
  if (static_cast<std::size_t>(scan) > count) {
    bad_input(name, "",
              "--scan " + std::to_string(scan) + " asks for a scan the file does not hold: it holds " +
                  std::to_string(count) + (count == 1 ? " scan" : " scans"));
  }
  MeasuredPattern p = std::move(scans[static_cast<std::size_t>(scan) - 1]);
  if (count == 1) return p;
  check_scan(p, static_cast<std::size_t>(scan), name);
  p.notes.push_back("scan " + std::to_string(scan) + " of " + std::to_string(count) + " read (" +
                    range_text(p) + ")");
  return p;
}

}  // namespace

MeasuredPattern combined_scans(std::vector<MeasuredPattern> scans, int scan,
                               const std::string& name) {
  if (scan < 0) bad_input(name, "", "--scan " + std::to_string(scan) + " is not a scan number");
  if (scans.empty()) bad_input(name, "", "the file holds no scan");
  if (scan > 0) return chosen_scan(scans, scan, name);
  if (scans.size() == 1) return std::move(scans.front());
  for (std::size_t k = 0; k < scans.size(); ++k) check_scan(scans[k], k + 1, name);
  for (const MeasuredPattern& s : scans) {
    if (!same_grid(s, scans.front())) refuse_ranges(scans, name);
  }
  check_addable(scans, name);
  return summed(scans);
}

}  // namespace granul
