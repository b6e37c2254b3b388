// make_example: writes the bundled example pattern files LAB6.IDL (reference) and LAB6NC.IDL
// (broadened) from the NIST SRM 660c LaB6 certification scan, and the broadened specimen as a
// whole pattern, LAB6NC.xye, over every window of the scan.
//
// Usage:   make_example [<path of nist_srm660c_lab6_cuka.cif> [<output folder>]]
//          (defaults: examples/data/nist_srm660c_lab6_cuka.cif and examples, from the project)
//
// Reference (LAB6.IDL)
//   The measured block of the CIF (the data block whose name ends in "_meas"; the calculated
//   block is a model and is not used) holds 24 windows of a step scan, one around every LaB6
//   reflection, Cu K-alpha1 + K-alpha2, NIST divergent-beam diffractometer. Six windows are taken,
//   those of the reflections 100, 110, 111, 200, 220 and 222 (orders one and two of each other in
//   three pairs), in the order of 2-theta. A window is found as the run of points with no gap
//   wider than 0.05 degrees that holds the reflection's K-alpha1 angle computed from the CIF's
//   cubic cell. Each window must have a uniform step. The CIF gives the intensity I as counts
//   per second and the least-squares weight w = tau^2 / (N + 1), so the counting time tau of a
//   point solves tau^2 - w I tau - w = 0; tau is constant within a window and is taken as the
//   median over the window's points rounded to whole seconds. The counts written are
//   N = I tau rounded to whole counts, the counting time tau goes into the header.
//
// Broadened specimen (LAB6NC.IDL), synthetic nanocrystalline LaB6 on the same instrument
//   For every window, on the same 2-theta grid and with the same counting time:
//   1. background b(2theta): the straight line through the two ends of the reference window,
//      each end being the mean count and the mean angle of its BKG_END_POINTS outermost points;
//   2. the net reference profile N - b is convolved with the pure specimen profile, a Voigt in
//      2-theta centred on zero: the convolution of
//        - a Lorentzian (crystallite size), integral breadth beta_L = lambda / (D cos theta)
//          radians 2-theta, D = 250 angstrom (a volume-weighted size), and
//        - a Gaussian (micro-strain), integral breadth beta_G = 4 e tan theta radians 2-theta,
//          e = 0.0015 (apparent strain; an rms strain of e sqrt(2/pi) = 0.0012),
//      lambda = 1.5405929 angstrom and theta the Bragg angle of the reflection's K-alpha1 line,
//      so K-alpha2 is broadened alike. Each reference step is taken as a bar one step wide: the
//      kernel weight for an offset of k steps is the Voigt's integral over (k - 1/2, k + 1/2)
//      steps, worked as the Gaussian-weighted mean of the Lorentzian's distribution function
//      (Simpson's rule over +-6 Gaussian standard deviations). The kernel spans the whole
//      window either way, so what the Voigt's tails carry beyond the window is lost, as it would
//      be in a measurement;
//   3. the convolved net intensity is scaled by INTENSITY_SCALE (the broadened specimen
//      diffracts that fraction of the reference's integrated intensity; its peaks come out at
//      roughly a tenth to a fifth of the reference peaks, since they are broader) and the
//      background line is added back: the expected count mu at each step;
//   4. the count written is a Poisson deviate of mean mu, drawn with the generator below.
//
// Random numbers: xorshift64* (Vigna), seeded with SEED, one stream for the whole file, the
//   windows in file order and the steps in order. Poisson deviates by inversion of the
//   cumulative distribution, a mean above POISSON_CHUNK being split into chunks (a sum of
//   independent Poisson deviates is Poisson with the summed mean); exp(-x) is worked here from
//   its series with additions, multiplications and divisions only, so the deviates for given
//   means are the same with any compiler and library (no std:: distributions).
//
// Whole broadened pattern (LAB6NC.xye)
//   Every one of the 24 windows of the measured block is broadened the same way, on its own
//   points: the counting time from the weights as above, the step the median interval of the
//   window (the window at 106.9 degrees has one shorter first interval), the reflection the one
//   whose K-alpha1 angle lies nearest the window's middle, the deviates drawn from a second
//   generator seeded with SEED_WHOLE (so the pattern files above stay as they are). Each line
//   holds 2-theta as the CIF gives it, the count rate N / tau and its standard uncertainty
//   sqrt(N) / tau (1 / tau for N = 0); '#' lines head the file. An importer that takes the
//   counts as (I/sigma)^2 and the time as I/sigma^2 gets N and tau back.
//
// Both files follow the pattern-file layout: a title record (title in columns 1-53, date in
// 54-72) that is also the lead-in line of the first block, then per block a lead-in line (a
// caption such as "LaB6 111"), the header line "4I4 F10.2 3F10.4 F10.7" (h, k, l, points,
// counting time, 2-theta first, last and step, wavelength) and one data line per point with the
// count in columns 1-10 written with two decimals. After writing, each file is read back and
// checked: columns, 1 + nearest integer of (TTEND - TTBEG) / DELTT worked in 32-bit float equal
// to the point count, at most 2000 points, the counts as written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double LAMBDA = 1.5405929;     // angstrom, Cu K-alpha1
constexpr double SIZE_D = 250.0;         // angstrom, crystallite size of the broadened specimen
constexpr double STRAIN_E = 0.0015;      // apparent micro-strain of the broadened specimen
constexpr double INTENSITY_SCALE = 0.8;  // broadened over reference integrated intensity
constexpr int BKG_END_POINTS = 5;        // points averaged at each window end for the background
constexpr double WINDOW_GAP = 0.05;  // degrees 2-theta; a wider gap between points ends a window
constexpr std::uint64_t SEED = 0x4C614236363063ULL;  // "LaB660c"
constexpr std::uint64_t SEED_WHOLE = 0x4C61423657484FULL;  // "LaB6WHO", the whole pattern
constexpr double POISSON_CHUNK = 50.0;               // largest mean drawn in one inversion
constexpr int MAX_POINTS = 2000;                     // points per scan a pattern file may hold
constexpr double PI = 3.14159265358979323846;
constexpr double RAD = PI / 180.0;  // radians per degree

struct Reflection {
  int h, k, l;
  int window;  // number of the window in the NIST table, 1-24, checked against the data
  int tau;     // s, counting time of that window as NIST gives it, checked against the weights
};

// Orders one and two of each other: 100/200, 110/220, 111/222; listed in order of 2-theta.
const std::vector<Reflection> REFLECTIONS = {
    {1, 0, 0, 1, 2}, {1, 1, 0, 2, 1},  {1, 1, 1, 3, 3},
    {2, 0, 0, 4, 5}, {2, 2, 0, 7, 11}, {2, 2, 2, 11, 47},
};

const std::string REF_TITLE = "LAB6  NIST SRM 660c, Cu Ka, measured";
const std::string BRD_TITLE = "LAB6NC synthetic nano-LaB6 D=250 A e=0.0015, Cu Ka";
const std::string BRD_DATE = "simulated";

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

// Reading the NIST file.

struct Point {
  double tt;  // degrees 2-theta
  double I;   // counts per second
  double w;   // least-squares weight, tau^2 / (N + 1)
};

struct NistScan {
  double cell_a = 0;          // angstrom
  std::string date;           // yyyy-mm-dd of the measured block's identifier
  std::vector<Point> points;  // the measured block
};

std::vector<std::string> split_words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

double to_number(const std::string& text, const std::string& what) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) {
    fail(what + ": '" + text + "' is not a number");
  }
  return v;
}

// Reads the loop starting at line `at` (just after "loop_"): its tags, then rows of as many
// words, up to the next tag, loop or data block.
void read_measured_loop(const std::vector<std::string>& lines, std::size_t at, NistScan& scan) {
  std::vector<std::string> tags;
  for (; at < lines.size(); ++at) {
    const auto words = split_words(lines[at]);
    if (words.empty()) continue;
    if (words[0][0] == '_' && scan.points.empty()) {
      tags.push_back(words[0]);
      continue;
    }
    if (words[0][0] == '_' || words[0].rfind("data_", 0) == 0 || words[0] == "loop_") return;
    const std::string where = "CIF line " + std::to_string(at + 1);
    const auto col = [&](const std::string& tag) {
      const auto it = std::find(tags.begin(), tags.end(), tag);
      if (it == tags.end()) fail("measured block: no column " + tag);
      return words[static_cast<std::size_t>(it - tags.begin())];
    };
    if (words.size() != tags.size())
      fail(where + ": a row of " + std::to_string(words.size()) + " items");
    scan.points.push_back({to_number(col("_pd_proc_2theta_corrected"), where),
                           to_number(col("_pd_proc_intensity_total"), where),
                           to_number(col("_pd_proc_ls_weight"), where)});
  }
}

NistScan read_nist(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  NistScan scan;
  bool measured = false;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    const auto words = split_words(lines[at]);
    if (words.empty()) continue;
    const std::string& w = words[0];
    if (w.rfind("data_", 0) == 0) {
      measured = w.size() > 5 && w.substr(w.size() - 5) == "_meas";
    } else if (w == "_cell_length_a" && words.size() > 1) {
      scan.cell_a = to_number(words[1], "_cell_length_a");
    } else if (measured && w == "_pd_block_id") {
      // The identifier, on this line or the next, begins with the date: yyyy-mm-ddThh:mm:ss.
      const auto next = at + 1 < lines.size() ? split_words(lines[at + 1]) : words;
      const std::string id = words.size() > 1 ? words[1] : next.empty() ? "" : next[0];
      scan.date = id.substr(0, std::min<std::size_t>(10, id.find('T')));
    } else if (measured && w == "loop_" && scan.points.empty()) {
      read_measured_loop(lines, at + 1, scan);
    }
  }
  if (scan.cell_a <= 0) fail(path + ": no cubic cell length");
  if (scan.points.empty()) fail(path + ": no measured block");
  return scan;
}

// Runs of points with no gap wider than WINDOW_GAP.
std::vector<std::vector<Point>> split_windows(const std::vector<Point>& points) {
  std::vector<std::vector<Point>> windows(1);
  for (const Point& p : points) {
    if (!windows.back().empty() && p.tt - windows.back().back().tt > WINDOW_GAP) {
      windows.emplace_back();
    }
    windows.back().push_back(p);
  }
  return windows;
}

// The reference scans.

struct Scan {
  int h = 0, k = 0, l = 0;
  double ttbeg = 0;  // degrees, first point
  double step = 0;   // degrees
  int n = 0;         // points
  int tau = 0;       // s per point
  double theta = 0;  // radians, Bragg angle of K-alpha1
  std::vector<double> counts;
  double ttend() const { return ttbeg + (n - 1) * step; }
};

double bragg_theta(double a, const Reflection& r) {
  const double d = a / std::sqrt(double(r.h * r.h + r.k * r.k + r.l * r.l));
  return std::asin(LAMBDA / (2.0 * d));
}

// The window's step, refused unless every point lies on the grid (angles have 3 decimals).
double uniform_step(const std::vector<Point>& w, const std::string& name) {
  const double step = std::round((w.back().tt - w.front().tt) / double(w.size() - 1) * 1e4) / 1e4;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (std::fabs(w[i].tt - (w.front().tt + double(i) * step)) > 2e-4) {
      fail(name + ": the step is not uniform at " + std::to_string(w[i].tt) + " degrees");
    }
  }
  return step;
}

// Counting time of a window: tau^2 - w I tau - w = 0 at every point; median, whole seconds.
int counting_time(const std::vector<Point>& w) {
  std::vector<double> taus;
  for (const Point& p : w)
    taus.push_back(0.5 * (p.w * p.I + std::sqrt(p.w * p.w * p.I * p.I + 4.0 * p.w)));
  std::sort(taus.begin(), taus.end());
  return static_cast<int>(std::lround(taus[taus.size() / 2]));
}

Scan reference_scan(const NistScan& nist, const std::vector<std::vector<Point>>& windows,
                    const Reflection& r) {
  const std::string name =
      "reflection " + std::to_string(r.h) + std::to_string(r.k) + std::to_string(r.l);
  Scan s;
  s.h = r.h;
  s.k = r.k;
  s.l = r.l;
  s.theta = bragg_theta(nist.cell_a, r);
  const double tt = 2.0 * s.theta / RAD;
  std::size_t found = windows.size();
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].front().tt < tt && tt < windows[i].back().tt) found = i;
  }
  if (found == windows.size()) fail(name + ": no window holds " + std::to_string(tt) + " degrees");
  if (int(found) + 1 != r.window) fail(name + ": found in window " + std::to_string(found + 1));
  const auto& w = windows[found];
  s.ttbeg = w.front().tt;
  s.step = uniform_step(w, name);
  s.n = static_cast<int>(w.size());
  s.tau = counting_time(w);
  if (s.tau != r.tau)
    fail(name + ": counting time " + std::to_string(s.tau) + " s from the weights");
  for (const Point& p : w) s.counts.push_back(std::round(p.I * s.tau));
  return s;
}

// The pure specimen profile.

struct Breadths {
  double lorentz, gauss;  // integral breadths, degrees 2-theta
};

Breadths specimen_breadths(double theta) {
  return {LAMBDA / (SIZE_D * std::cos(theta)) / RAD, 4.0 * STRAIN_E * std::tan(theta) / RAD};
}

// Integral breadth of the Voigt from its two parts.
double voigt_breadth(const Breadths& b) {
  const double k = b.lorentz / (std::sqrt(PI) * b.gauss);
  return b.gauss * std::exp(-k * k) / std::erfc(k);
}

// Kernel weights for offsets -(n-1)..(n-1) steps: the Voigt's integral over each step.
std::vector<double> voigt_weights(const Breadths& b, double step, int n) {
  const double gamma = b.lorentz / PI;                 // Lorentzian half width at half maximum
  const double sigma = b.gauss / std::sqrt(2.0 * PI);  // Gaussian standard deviation
  const auto cdf = [gamma](double x) { return 0.5 + std::atan(x / gamma) / PI; };
  constexpr int INTERVALS = 600;  // Simpson's rule over -6..6 sigma
  const double dt = 12.0 * sigma / INTERVALS;
  std::vector<double> weights(2 * n - 1);
  for (int k = -(n - 1); k <= n - 1; ++k) {
    const double lo = (k - 0.5) * step, hi = (k + 0.5) * step;
    double sum = 0;
    for (int j = 0; j <= INTERVALS; ++j) {
      const double t = -6.0 * sigma + j * dt;
      const double f = std::exp(-0.5 * (t / sigma) * (t / sigma)) * (cdf(hi - t) - cdf(lo - t));
      sum += f * ((j == 0 || j == INTERVALS) ? 1.0 : (j % 2 ? 4.0 : 2.0));
    }
    weights[k + n - 1] = sum * dt / 3.0 / (sigma * std::sqrt(2.0 * PI));
  }
  return weights;
}

// Random numbers and Poisson deviates.

class Xorshift64Star {
 public:
  explicit Xorshift64Star(std::uint64_t seed) : state_(seed ? seed : 1) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  double uniform() { return double(next() >> 11) * 0x1.0p-53; }  // [0, 1)

 private:
  std::uint64_t state_;
};

// exp(-x) for 0 <= x <= POISSON_CHUNK: series at x/64, then squared six times.
double exp_minus(double x) {
  const double y = x / 64.0;
  double term = 1.0, sum = 1.0;
  for (int i = 1; i <= 30; ++i) {
    term = term * (-y) / i;
    sum += term;
  }
  for (int i = 0; i < 6; ++i) sum *= sum;
  return sum;
}

int poisson_inversion(Xorshift64Star& rng, double mu) {
  const double u = rng.uniform();
  double p = exp_minus(mu), cumulative = p;
  int k = 0;
  while (u > cumulative && k < 1000) {  // the bound only guards against rounding near u = 1
    ++k;
    p = p * mu / k;
    cumulative += p;
  }
  return k;
}

long poisson(Xorshift64Star& rng, double mu) {
  long total = 0;
  while (mu > 0) {
    const double chunk = std::min(mu, POISSON_CHUNK);
    total += poisson_inversion(rng, chunk);
    mu -= chunk;
  }
  return total;
}

// The broadened scans.

struct Line {
  double at_first, slope;  // counts at the first point, counts per step
  double operator()(int i) const { return at_first + slope * i; }
};

Line end_point_line(const std::vector<double>& c) {
  const int n = static_cast<int>(c.size()), m = BKG_END_POINTS;
  double lo = 0, hi = 0;
  for (int i = 0; i < m; ++i) {
    lo += c[i];
    hi += c[n - 1 - i];
  }
  lo /= m;
  hi /= m;
  const double x_lo = 0.5 * (m - 1), x_hi = (n - 1) - 0.5 * (m - 1);  // mean positions, steps
  const double slope = (hi - lo) / (x_hi - x_lo);
  return {lo - slope * x_lo, slope};
}

struct Broadened {
  Scan scan;
  double peak_fraction;  // net broadened peak over net reference peak, expected counts
};

Broadened broadened_scan(const Scan& ref, Xorshift64Star& rng) {
  const Line bkg = end_point_line(ref.counts);
  const auto weights = voigt_weights(specimen_breadths(ref.theta), ref.step, ref.n);
  Broadened out{ref, 0};
  double ref_peak = 0, brd_peak = 0;
  for (int j = 0; j < ref.n; ++j) {
    double net = 0;
    for (int i = 0; i < ref.n; ++i) net += (ref.counts[i] - bkg(i)) * weights[j - i + ref.n - 1];
    net *= INTENSITY_SCALE;
    ref_peak = std::max(ref_peak, ref.counts[j] - bkg(j));
    brd_peak = std::max(brd_peak, net);
    out.scan.counts[j] = double(poisson(rng, std::max(0.0, net + bkg(j))));
  }
  out.peak_fraction = brd_peak / ref_peak;
  return out;
}

// Writing the pattern files and reading them back.

std::string fixed(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  if (int(std::string(buf).size()) != width)
    fail("value " + std::string(buf) + " overflows its field");
  return buf;
}

std::string integer(int v, int width) {
  const std::string s = std::to_string(v);
  if (int(s.size()) > width) fail("value " + s + " overflows its field");
  return std::string(width - s.size(), ' ') + s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string title_record(const std::string& title, const std::string& date) {
  if (title.size() > 53 || date.size() > 19) fail("title or date too long: " + title);
  return rtrim(title + std::string(53 - title.size(), ' ') + date);
}

// Layout "4I4 F10.2 3F10.4 F10.7"; the wavelength is written with its point, right-aligned.
std::string header_line(const Scan& s) {
  return integer(s.h, 4) + integer(s.k, 4) + integer(s.l, 4) + integer(s.n, 4) +
         fixed(s.tau, 10, 2) + fixed(s.ttbeg, 10, 4) + fixed(s.ttend(), 10, 4) +
         fixed(s.step, 10, 4) + fixed(LAMBDA, 10, 7);
}

std::string hkl_text(const Scan& s) {
  return std::to_string(s.h) + std::to_string(s.k) + std::to_string(s.l);
}

void write_pattern(const std::filesystem::path& path, const std::string& title_line,
                   const std::string& caption, const std::vector<Scan>& scans) {
  std::ofstream out(path, std::ios::binary);
  if (!out) fail("cannot write " + path.string());
  out << title_line << '\n';
  for (std::size_t b = 0; b < scans.size(); ++b) {
    if (b > 0) out << caption << ' ' << hkl_text(scans[b]) << '\n';
    out << header_line(scans[b]) << '\n';
    for (double c : scans[b].counts) out << fixed(c, 10, 2) << '\n';
  }
  if (!out.flush()) fail("cannot write " + path.string());
}

// A fixed-column real field: blanks ignored, a blank field is zero, no point means implied
// decimals.
double read_field(const std::string& line, int first, int width, int decimals) {
  std::string text;
  for (int c = first - 1; c < first - 1 + width && c < int(line.size()); ++c) {
    if (line[c] != ' ') text += line[c];
  }
  if (text.empty()) return 0.0;
  const double v = to_number(text, "field at column " + std::to_string(first));
  return text.find('.') == std::string::npos ? v / std::pow(10.0, decimals) : v;
}

int nearest_int(float x) { return static_cast<int>(x >= 0.0f ? x + 0.5f : x - 0.5f); }

void check_header(const std::string& line, const Scan& s, const std::string& where) {
  if (line.size() > 66) fail(where + ": header longer than 66 columns");
  const double h = read_field(line, 1, 4, 0), k = read_field(line, 5, 4, 0);
  const double l = read_field(line, 9, 4, 0), n = read_field(line, 13, 4, 0);
  const double tpeak = read_field(line, 17, 10, 2), wavlen = read_field(line, 57, 10, 7);
  const auto beg = float(read_field(line, 27, 10, 4)), end = float(read_field(line, 37, 10, 4));
  const auto del = float(read_field(line, 47, 10, 4));
  if (h != s.h || k != s.k || l != s.l || n != s.n || tpeak != s.tau || wavlen != LAMBDA) {
    fail(where + ": header does not read back");
  }
  if (std::fabs(beg - s.ttbeg) > 1e-4 || std::fabs(del - s.step) > 1e-6) fail(where + ": angles");
  // The point count implied by the angles, in 32-bit float as the analysis works it.
  if (nearest_int((end - beg) / del) + 1 != s.n)
    fail(where + ": point count disagrees with the angles");
  if (s.n > MAX_POINTS) fail(where + ": more than 2000 points");
}

void check_pattern(const std::filesystem::path& path, const std::string& title_line,
                   const std::vector<Scan>& scans) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::size_t at = 0;
  const auto where = [&] { return path.string() + " line " + std::to_string(at + 1); };
  if (lines.empty() || lines[0] != title_line || lines[0].size() > 72) fail(where() + ": title");
  for (std::size_t b = 0; b < scans.size(); ++b) {
    if (b > 0) ++at;  // lead-in line
    if (++at >= lines.size()) fail(where() + ": file ends before the header");
    check_header(lines[at], scans[b], where());
    for (int i = 0; i < scans[b].n; ++i) {
      if (++at >= lines.size()) fail(where() + ": file ends inside the data");
      if (lines[at].size() != 10 || read_field(lines[at], 1, 10, 2) != scans[b].counts[i]) {
        fail(where() + ": count does not read back");
      }
    }
  }
  if (at + 1 != lines.size()) fail(path.string() + ": lines after the last block");
}

// The whole broadened pattern.

// The window's points as a scan of the reflection nearest its middle (step: median interval).
Scan window_scan(const NistScan& nist, const std::vector<Point>& w) {
  Scan s;
  const double middle = 0.5 * (w.front().tt + w.back().tt);
  double best = 1e9;
  for (int h = 0; h <= 6; ++h) {
    for (int k = 0; k <= h; ++k) {
      for (int l = 0; l <= k; ++l) {
        if (h == 0) continue;
        const double theta = bragg_theta(nist.cell_a, {h, k, l, 0, 0});
        if (std::isnan(theta) || std::fabs(2.0 * theta / RAD - middle) >= best) continue;
        best = std::fabs(2.0 * theta / RAD - middle);
        s.h = h;
        s.k = k;
        s.l = l;
        s.theta = theta;
      }
    }
  }
  std::vector<double> steps;
  for (std::size_t i = 1; i < w.size(); ++i) steps.push_back(w[i].tt - w[i - 1].tt);
  std::sort(steps.begin(), steps.end());
  s.step = steps[steps.size() / 2];
  s.ttbeg = w.front().tt;
  s.n = static_cast<int>(w.size());
  s.tau = counting_time(w);
  for (const Point& p : w) s.counts.push_back(std::round(p.I * s.tau));
  return s;
}

void write_whole_pattern(const std::filesystem::path& path, const NistScan& nist,
                         const std::vector<std::vector<Point>>& windows) {
  std::ofstream out(path, std::ios::binary);
  if (!out) fail("cannot write " + path.string());
  out << "# " << BRD_TITLE << "\n"
      << "# The broadened specimen of the bundled example over every window of the NIST SRM 660c\n"
      << "# scan: 2-theta (degrees), count rate N/tau (counts per second), its standard\n"
      << "# uncertainty sqrt(N)/tau. Made by examples/make_example.cpp; no wavelength in the file:\n"
      << "# Cu K-alpha1 1.5405929 angstrom.\n";
  Xorshift64Star rng(SEED_WHOLE);
  for (const auto& w : windows) {
    const Broadened b = broadened_scan(window_scan(nist, w), rng);
    const double tau = b.scan.tau;
    for (int i = 0; i < b.scan.n; ++i) {
      const double n = b.scan.counts[static_cast<std::size_t>(i)];
      char line[96];
      std::snprintf(line, sizeof line, "%.3f %.6f %.6f\n", w[static_cast<std::size_t>(i)].tt, n / tau,
                    std::sqrt(std::max(n, 1.0)) / tau);
      out << line;
    }
  }
  if (!out.flush()) fail("cannot write " + path.string());
}

// The run.

void print_summary(const Scan& r, const Broadened& b) {
  const Breadths br = specimen_breadths(r.theta);
  std::printf(
      "%-4s %9.4f %9.4f %7.4f %4d %3d s  beta_L %.4f  beta_G %.4f  Voigt %.4f deg"
      "  peak ratio %.3f\n",
      hkl_text(r).c_str(), r.ttbeg, r.ttend(), r.step, r.n, r.tau, br.lorentz, br.gauss,
      voigt_breadth(br), b.peak_fraction);
}

int run(const std::string& cif, const std::filesystem::path& folder) {
  const NistScan nist = read_nist(cif);
  const auto windows = split_windows(nist.points);
  std::vector<Scan> refs, brds;
  Xorshift64Star rng(SEED);
  for (const Reflection& r : REFLECTIONS) {
    refs.push_back(reference_scan(nist, windows, r));
    const Broadened b = broadened_scan(refs.back(), rng);
    brds.push_back(b.scan);
    print_summary(refs.back(), b);
  }
  const std::string ref_title = title_record(REF_TITLE, nist.date);
  const std::string brd_title = title_record(BRD_TITLE, BRD_DATE);
  write_pattern(folder / "LAB6.IDL", ref_title, "LaB6", refs);
  write_pattern(folder / "LAB6NC.IDL", brd_title, "nano-LaB6", brds);
  check_pattern(folder / "LAB6.IDL", ref_title, refs);
  check_pattern(folder / "LAB6NC.IDL", brd_title, brds);
  write_whole_pattern(folder / "LAB6NC.xye", nist, windows);
  std::printf("wrote %s, %s and %s\n", (folder / "LAB6.IDL").c_str(), (folder / "LAB6NC.IDL").c_str(),
              (folder / "LAB6NC.xye").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3) {
    std::cerr << "usage: make_example [<nist_srm660c_lab6_cuka.cif> [<output folder>]]\n";
    return 2;
  }
  try {
    return run(argc > 1 ? argv[1] : "examples/data/nist_srm660c_lab6_cuka.cif",
               argc > 2 ? argv[2] : "examples");
  } catch (const std::exception& e) {
    std::cerr << "make_example: " << e.what() << '\n';
    return 1;
  }
}
