// Conversion of a window's values into counts with one counting time, and the peak test.
#include "import/counts.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"
#include "import/segments.h"

namespace granul {

namespace {

// Turns one window's intensities into a column of counts and a single time per point.
// rates_and_time first reduces the input to rates and picks the time that goes with them.
// to_counts then multiplies the two, after adjusting the time when it is under a second or when
// the largest count would overflow its field. holds_peak stands apart: it takes a bare count
// vector, so it can be asked about a finished block.
constexpr double MAX_COUNT = 9999999.99;  // the widest count the 10-column field holds
constexpr double SMALLEST_TIME = 1.0;     // s; the analysis raises shorter times to it
constexpr double PEAK_SIGMAS = 5.0;

double rounded_time(double t) { return std::floor(t * 100.0 + 0.5) / 100.0; }

// What is assumed of values that come without uncertainties.
std::string without_sigma(const MeasuredPattern& p) {
  if (!p.counts)
    return "intensities without uncertainties: weighted as Poisson counts on the given scale, "
           "1 s per point";
  if (p.counting_time > 0) return "";
  return "counts without a counting time: 1 s per point assumed";
}

std::string short_time_note(double t) {
  return "counted " + number_text(t) +
         " s per point, less than the 1 s the analysis takes: the counts are written as "
         "counted, with 1 s as their time";
}

// The time of every window when it is the file's own, so that its notes are said once per file.
bool files_own_time(const MeasuredPattern& p) {
  return p.sigma.empty() && p.counts && p.counting_time > 0;
}

// Rates and the time that goes with them.
double rates_and_time(const MeasuredPattern& p, const WindowValues& v, std::vector<double>& rate,
                      std::vector<std::string>& notes) {
  rate = v.y;
  if (!v.sigma.empty()) {
    std::vector<double> times;
    for (std::size_t i = 0; i < v.y.size(); ++i) {
      if (v.y[i] > 0 && v.sigma[i] > 0) times.push_back(v.y[i] / (v.sigma[i] * v.sigma[i]));
    }
    if (!times.empty()) {
      const auto [lo, hi] = std::minmax_element(times.begin(), times.end());
      notes.push_back("equivalent counts (I/sigma)^2: time " + number_text(median(times)) +
                      " s per point, the median of I/sigma^2 (" + number_text(*lo) + " to " +
                      number_text(*hi) + ")");
      return median(times);
    }
  }
  // Without uncertainties the file's note (counting_note) says so once, not per window.
  if (const std::string assumed = without_sigma(p); !p.sigma.empty() && !assumed.empty())
    notes.push_back("no usable uncertainty in this window: " + assumed);
  if (p.counts && p.counting_time > 0) {
    for (double& r : rate) r /= p.counting_time;
    return p.counting_time;
  }
  return 1.0;
}

}  // namespace

CountBlock to_counts(const MeasuredPattern& p, const WindowValues& v) {
  CountBlock b;
  std::vector<double> rate;
  const double t = rates_and_time(p, v, rate, b.notes);
  // The counts carry the statistics: below 1 s they stay as counted and the time written is
  // the 1 s the analysis would take anyway.
  double counted = t >= SMALLEST_TIME ? rounded_time(t) : t;
  b.time = std::max(counted, SMALLEST_TIME);
  if (t < SMALLEST_TIME && !files_own_time(p)) b.notes.push_back(short_time_note(t));
  double top = 0;
  for (double r : rate) top = std::max(top, std::fabs(r) * counted);
  if (top > MAX_COUNT) {
    const double f = MAX_COUNT / top;
    const double scaled = std::max(std::floor(b.time * f * 100.0) / 100.0, 0.01);
    b.notes.push_back("counts too wide for their field: scaled by " + number_text(scaled / b.time) +
                      " with the time, " + number_text(b.time) + " s to " + number_text(scaled) +
                      " s");
    if (scaled < SMALLEST_TIME) {
      b.notes.push_back("warning: the analysis reads a time below 1 s as 1 s");
    }
    counted *= scaled / b.time;
    b.time = scaled;
  }
  for (double r : rate) b.counts.push_back(std::clamp(r * counted, -999999.99, MAX_COUNT));
  return b;
}

std::string counting_note(const MeasuredPattern& p) {
  if (files_own_time(p) && p.counting_time < SMALLEST_TIME) return short_time_note(p.counting_time);
  return p.sigma.empty() ? without_sigma(p) : "";
}

bool holds_peak(const std::vector<double>& c) {
  const std::size_t n = c.size();
  if (n < 8) return false;
  const std::size_t ends = std::max<std::size_t>(2, n / 10);
  double lo = 0, hi = 0;
  for (std::size_t i = 0; i < ends; ++i) {
    lo += c[i] / double(ends);
    hi += c[n - 1 - i] / double(ends);
  }
  // Centres of the two end groups, in point numbers: for n = 40, four points each, centred at 1.5
  // and 37.5. The background line runs through the group means there.
  const double x_lo = 0.5 * double(ends - 1), x_hi = double(n - 1) - x_lo;
  double net = 0, variance = 0;
  for (std::size_t i = n / 4; i < n - n / 4; ++i) {
    const double bkg = lo + (hi - lo) * (double(i) - x_lo) / (x_hi - x_lo);
    net += c[i] - bkg;
    // The Poisson variance of a count is the count itself; at least 1 per point keeps empty or
    // negative points from making the error zero.
    variance += std::max(c[i], 1.0);
  }
  return net > PEAK_SIGMAS * std::sqrt(variance);
}

}  // namespace granul
