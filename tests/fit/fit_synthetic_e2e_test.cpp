// granul fit against known truth: specimen patterns made here on the instrument fitted to the
// NIST LaB6 standard, with Lorentzian size broadening (columns of length D) and Gaussian strain
// broadening (apparent strain e) at three sizes, every line overlapped by a neighbour. The fitted
// per-line breadths, D_V, D_A and the rms strain must come back.
//
// The truth, from the double-Voigt relations (Balzar & Ledbetter 1993): in reciprocal units
// the size part is a pure Cauchy of breadth beta_SC = 1/D and the strain part a pure Gauss of
// breadth beta_DG s with beta_DG = 2 e, so per line beta_C = 1/D and beta_G = 2 e s; D_V is
// 1/beta_S = D and D_A = 1 / (2 beta_SC) = D/2; the rms strain is beta_DG / sqrt(2 pi) =
// e sqrt(2/pi) at every column length.
//
// The lines are made apart from the fit's model of them: the instrument's split pseudo-Voigt
// (K-alpha1 and K-alpha2 each) is sampled on a fine grid, Fourier transformed, multiplied by the
// specimen Voigt's transform exp(-2 beta_C |nu| - pi beta_G^2 nu^2) and transformed back (GSL's
// FFT), where the fit adds Voigt breadths analytically and convolves the odd remainder.
#include <gsl/gsl_fft_complex.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>

#include "fit/pattern_fit.h"
#include "import/reflections.h"
#include "instrument/instrument_model.h"
#include "support/file_bytes.h"
#include "support/synthetic_standard.h"
#include "support/tool_run.h"

namespace granul::test {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double DEG = PI / 180;
const fs::path SOURCE(GRANUL_SOURCE_DIR);
const std::string NIST = (SOURCE / "examples" / "data" / "nist_srm660c_lab6_cuka.cif").string();

constexpr double STEP = 0.01;    // degrees 2-theta, the scans' step
constexpr double FINE = 0.0025;  // degrees 2-theta, the synthesis grid: a quarter step
// 164 degrees of fine grid: what a Cauchy tail carries around the periodic grid comes back as
// a flat level far below the counts' noise.
constexpr std::size_t FINE_POINTS = std::size_t{1} << 16;
constexpr double MARGIN = 50;  // degrees of the fine grid below a scan's start

// A specimen: its columns and strain, and an I-centred tetragonal cell near cubic whose small
// distortion splits 110/101, 200/002, 211/112 and 220/202 into pairs less than a line's FWHM
// apart; the distortion is set for each size so that the pairs overlap as the lines broaden.
// The strain falls as the size rises (as it tends to in real specimens), so that the Gauss part
// of each line is neither lost beside the Cauchy part nor the whole of it.
struct Specimen {
  const char* name;
  double size, strain;  // angstrom, apparent strain e
  double a, c;          // angstrom
  double lo, hi;        // degrees 2-theta, the scan
  double height;        // counts, roughly, at the top of a line
};

const Specimen SPECIMENS[] = {
    {"D100", 100, 0.004, 3.62, 3.62 * 1.0153, 28, 82, 3000},
    {"D300", 300, 0.0015, 3.62, 3.62 * 1.0057, 30, 80, 30000},
    {"D1000", 1000, 0.0008, 3.62, 3.62 * 1.00278, 31, 78, 300000},
};

void PrintTo(const Specimen& s, std::ostream* os) { *os << s.name; }

struct TrueLine {
  Hkl hkl;
  double s = 0, two_theta = 0;   // 1/angstrom; degrees 2-theta of K-alpha1
  double cauchy = 0, gauss = 0;  // specimen integral breadths, 1/angstrom
  double area = 0;               // K-alpha1 area, counts times degrees
  double fwhm = 0;               // of its K-alpha1 line as made, degrees 2-theta
};

// Every reflection of the body-centred cell (h + k + l even) in the scan, one per distinct d,
// with its truth; the areas alternate so that the two lines of a pair differ.
std::vector<TrueLine> true_lines(const Specimen& sp, double wavelength) {
  std::vector<TrueLine> lines;
  for (int h = 0; h <= 6; ++h) {
    for (int k = 0; k <= h; ++k) {
      for (int l = 0; l <= 6; ++l) {
        if ((h + k + l) % 2 != 0 || h + k + l == 0) continue;
        const double s = std::sqrt((h * h + k * k) / (sp.a * sp.a) + l * l / (sp.c * sp.c));
        if (s * wavelength / 2 >= 1) continue;
        const double tt = 2 * std::asin(s * wavelength / 2) / DEG;
        if (tt < sp.lo || tt > sp.hi) continue;
        if (std::any_of(lines.begin(), lines.end(),
                        [&](const TrueLine& o) { return std::abs(o.s - s) < 1e-9; }))
          continue;
        lines.push_back({{h, k, l}, s, tt, 1 / sp.size, 2 * sp.strain * s});
      }
    }
  }
  std::sort(lines.begin(), lines.end(),
            [](const TrueLine& x, const TrueLine& y) { return x.two_theta < y.two_theta; });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // About the specimen's height at the top of each line: area = height times its breadth.
    const double to_degrees = wavelength / std::cos(lines[i].two_theta * DEG / 2) / DEG;
    lines[i].area = sp.height * (i % 2 == 0 ? 1.0 : 0.6) *
                    ((lines[i].cauchy + lines[i].gauss) * to_degrees + 0.1);
  }
  return lines;
}

// The Voigt integral breadth (Langford 1978) from the error function.
double voigt_breadth(double cauchy, double gauss) {
  const double k = cauchy / (std::sqrt(PI) * gauss);
  return gauss * std::exp(-k * k) / std::erfc(k);
}

using Spectrum = std::vector<double>;  // FINE_POINTS complex numbers, interleaved

// The transform of one instrument line at `centre` (the fine grid starting at `origin`), times
// the specimen Voigt's transform for breadths given in degrees 2-theta.
Spectrum broadened(const SplitPseudoVoigt& shape, double centre, double origin, double cauchy,
                   double gauss) {
  Spectrum z(2 * FINE_POINTS, 0);
  for (std::size_t j = 0; j < FINE_POINTS; ++j) z[2 * j] = shape(origin + j * FINE - centre);
  gsl_fft_complex_radix2_forward(z.data(), 1, FINE_POINTS);
  for (std::size_t m = 0; m < FINE_POINTS; ++m) {
    const double index = m < FINE_POINTS / 2 ? double(m) : double(m) - double(FINE_POINTS);
    const double nu = index / (FINE_POINTS * FINE);  // cycles per degree
    const double h = std::exp(-2 * cauchy * std::abs(nu) - PI * gauss * gauss * nu * nu);
    z[2 * m] *= h;
    z[2 * m + 1] *= h;
  }
  return z;
}

std::vector<double> back(Spectrum z) {
  gsl_fft_complex_radix2_inverse(z.data(), 1, FINE_POINTS);
  std::vector<double> v(FINE_POINTS);
  for (std::size_t j = 0; j < FINE_POINTS; ++j) v[j] = z[2 * j];
  return v;
}

// The full width at half maximum of a profile on the fine grid, between the half-height
// crossings interpolated linearly.
double fine_fwhm(const std::vector<double>& v) {
  const std::size_t top = std::max_element(v.begin(), v.end()) - v.begin();
  const double half = v[top] / 2;
  std::size_t a = top, b = top;
  while (a > 0 && v[a] > half) --a;
  while (b + 1 < v.size() && v[b] > half) ++b;
  const double left = a + (half - v[a]) / (v[a + 1] - v[a]);
  const double right = b - (half - v[b]) / (v[b - 1] - v[b]);
  return (right - left) * FINE;
}

// The line's doublet on the fine grid, counts; its K-alpha1 FWHM goes into `line`. Breadths
// in 2-theta: beta[rad] = lambda beta_s / cos(theta) at each line's own wavelength and angle.
std::vector<double> line_on_grid(const InstrumentModel& m, TrueLine& line, double origin) {
  const Radiation& r = m.radiation;
  const SplitPseudoVoigt shape(widths_at(m.law, line.two_theta));
  auto specimen_at = [&](double lambda, double tt) {
    const double to_degrees = lambda / std::cos(tt * DEG / 2) / DEG;
    return std::pair{line.cauchy * to_degrees, line.gauss * to_degrees};
  };
  const auto [c1, g1] = specimen_at(r.ka1, line.two_theta);
  Spectrum z = broadened(shape, line.two_theta, origin, c1, g1);
  line.fwhm = fine_fwhm(back(z));
  if (r.ratio > 0) {
    const double tt2 = 2 * std::asin(r.ka2 / r.ka1 * std::sin(line.two_theta * DEG / 2)) / DEG;
    const auto [c2, g2] = specimen_at(r.ka2, tt2);
    const Spectrum z2 = broadened(shape, tt2, origin, c2, g2);
    for (std::size_t j = 0; j < z.size(); ++j) z[j] += r.ratio * z2[j];
  }
  std::vector<double> v = back(std::move(z));
  for (double& y : v) y *= line.area;
  return v;
}

// The expected counts at each step of [lo, hi]: the lines on a sloping background.
MeasuredPattern expected_pattern(const InstrumentModel& m, double lo, double hi, double height,
                                 std::vector<TrueLine>& lines) {
  const double origin = lo - MARGIN;
  const auto steps = static_cast<std::size_t>(std::lround((hi - lo) / STEP));
  const auto per_step = static_cast<std::size_t>(std::lround(STEP / FINE));
  const auto first = static_cast<std::size_t>(std::lround(MARGIN / FINE));
  MeasuredPattern p;
  p.counts = true;
  for (std::size_t i = 0; i <= steps; ++i) {
    p.two_theta.push_back(lo + double(i) * STEP);
    p.y.push_back(height / 8 * (1 - 0.005 * (p.two_theta.back() - lo)));
  }
  for (TrueLine& l : lines) {
    const std::vector<double> v = line_on_grid(m, l, origin);
    for (std::size_t i = 0; i <= steps; ++i) p.y[i] += v[first + i * per_step];
  }
  return p;
}

struct Fitted {
  RunResult run;
  nlohmann::json results;
};

Fitted fit_file(const fs::path& dir, const std::string& name, const Specimen& sp) {
  auto text = [](double v) { return std::to_string(v); };
  Fitted f;
  f.run = run_tool(
      dir, {"fit", "--instrument", "lab6.json", "--specimen", name + ".xy", "--cell", text(sp.a),
            text(sp.a), text(sp.c), "90", "90", "90", "--space-group", "I4/mmm", "--as", name});
  if (f.run.status == 0) f.results = nlohmann::json::parse(bytes_of(dir / (name + ".fit.json")));
  return f;
}

// The instrument fitted once to the standard, as `granul instrument` fits it.
class NistInstrument : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new RunFolder;
    const RunResult r =
        run_tool(dir_->path(), {"instrument", "--standard", NIST, "--cell", "4.15678",
                                "--space-group", "Pm-3m", "-o", "lab6.json"});
    if (r.status == 0)
      model_ = read_model_file((dir_->path() / "lab6.json").string());
    else
      errors_ = r.errors;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(errors_.empty()) << errors_; }
  static RunFolder* dir_;
  static InstrumentModel model_;
  static std::string errors_;
};
RunFolder* NistInstrument::dir_ = nullptr;
InstrumentModel NistInstrument::model_;
std::string NistInstrument::errors_;

class SyntheticSpecimen : public NistInstrument, public testing::WithParamInterface<Specimen> {
 protected:
  void SetUp() override {
    NistInstrument::SetUp();
    const Specimen& sp = GetParam();
    lines_ = true_lines(sp, model_.radiation.ka1);
    pattern_ = expected_pattern(model_, sp.lo, sp.hi, sp.height, lines_);
  }
  std::vector<TrueLine> lines_;
  MeasuredPattern pattern_;
};

// D_V and D_A within 5 % of the truth, the rms strain within 15 %, and each within three of
// its uncertainties of it.
void expect_headlines(const nlohmann::json& results, const Specimen& sp) {
  const auto& all = results["double_voigt"]["all"];
  const std::pair<const char*, double> truths[] = {
      {"D_V", sp.size}, {"D_A", sp.size / 2}, {"rms_strain", sp.strain * std::sqrt(2 / PI)}};
  for (const auto& [field, truth] : truths) {
    SCOPED_TRACE(field);
    ASSERT_TRUE(all[field].is_object()) << all.dump();
    const double value = all[field]["value"], su = all[field]["su"];
    EXPECT_NEAR(value / truth, 1, field[0] == 'r' ? 0.15 : 0.05) << value << " +- " << su;
    EXPECT_NEAR(value, truth, 3 * su);
  }
}

// Without noise every line's Cauchy, Gauss and Voigt integral breadths come back within 2 %.
// (Counting noise is left out here: the su of a breadth of a line half a FWHM from its
// neighbour is several per cent at these counts, so a 2 % check on it would test the noise.)
TEST_P(SyntheticSpecimen, NoiseFreeLinesComeBackWithinTwoPerCent) {
  const Specimen& sp = GetParam();
  // Each line overlapped by a neighbour: their half-maximum spans meet.
  ASSERT_GE(lines_.size(), 8u);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    bool overlapped = false;
    for (std::size_t j : {i - 1, i + 1}) {
      if (j >= lines_.size()) continue;
      const double reach = (lines_[i].fwhm + lines_[j].fwhm) / 2;
      overlapped |= std::abs(lines_[i].two_theta - lines_[j].two_theta) < reach;
    }
    EXPECT_TRUE(overlapped) << hkl_text(lines_[i].hkl) << " at " << lines_[i].two_theta;
  }
  write_two_columns(dir_->path() / (std::string(sp.name) + "_exact.xy"), pattern_);
  const Fitted f = fit_file(dir_->path(), std::string(sp.name) + "_exact", sp);
  ASSERT_EQ(f.run.status, 0) << f.run.errors;
  const auto& got = f.results["reflections"];
  ASSERT_EQ(got.size(), lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const TrueLine& t = lines_[i];
    SCOPED_TRACE(hkl_text(t.hkl));
    const auto& r = got[i]["specimen_reciprocal"];
    EXPECT_NEAR(got[i]["position"]["value"].get<double>(), t.two_theta, 1e-3);
    EXPECT_NEAR(r["cauchy"]["value"].get<double>() / t.cauchy, 1, 0.02);
    EXPECT_NEAR(r["gauss"]["value"].get<double>() / t.gauss, 1, 0.02);
    EXPECT_NEAR(r["integral_breadth"]["value"].get<double>() / voigt_breadth(t.cauchy, t.gauss), 1,
                0.02);
    EXPECT_TRUE(got[i]["used"].get<bool>()) << got[i]["unresolved"];
  }
}

// With Poisson counts (a fixed seed). The counts rise with the size: the larger the columns,
// the narrower the lines and the less the size part stands out from the instrument's line, so
// the more counts the same 5 % takes (at 3000 counts a line the su of D_V at 1000 angstrom is
// about 25 %).
TEST_P(SyntheticSpecimen, CountedPatternGivesSizesAndStrainInTheirBands) {
  const Specimen& sp = GetParam();
  std::mt19937 rng(20270102);
  for (double& y : pattern_.y) y = std::poisson_distribution<int>(y)(rng);
  write_two_columns(dir_->path() / (std::string(sp.name) + "_counted.xy"), pattern_);
  const Fitted f = fit_file(dir_->path(), std::string(sp.name) + "_counted", sp);
  ASSERT_EQ(f.run.status, 0) << f.run.errors;
  ASSERT_EQ(f.results["reflections"].size(), lines_.size());
  expect_headlines(f.results, sp);
}

// The lowest line of the standard, 100 of LaB6 at 21.4 degrees, where the instrument's line is
// most asymmetric, broadened as the bundled example's model broadens it (D = 250 angstrom,
// e = 0.0015) and fitted alone without noise: its breadths within 1 %. (On the example itself
// they come out higher: there the lines were made from the standard's measured lines, which
// at 100 are broader than the instrument's fitted law gives, not from that law.)
TEST_F(NistInstrument, TheLowestLineOfTheStandardComesBackWithinOnePerCent) {
  const double lambda = model_.radiation.ka1, s = 1 / 4.15678;
  std::vector<TrueLine> one{
      {{1, 0, 0}, s, 2 * std::asin(s * lambda / 2) / DEG, 1 / 250.0, 2 * 0.0015 * s, 300}};
  const MeasuredPattern p = expected_pattern(model_, 18.5, 24.5, 3000, one);
  PatternFitSetup setup;
  setup.lo = 18.5;
  setup.hi = 24.5;
  setup.positions = {one[0].two_theta + 0.01};
  setup.background_terms = 2;
  const PatternFit fit = fit_pattern(p, {model_.law, model_.radiation}, setup);
  ASSERT_TRUE(fit.converged) << fit.reason;
  const double to_degrees = lambda / std::cos(one[0].two_theta * DEG / 2) / DEG;
  EXPECT_NEAR(fit.lines[0].line.cauchy / (one[0].cauchy * to_degrees), 1, 0.01);
  EXPECT_NEAR(fit.lines[0].line.gauss / (one[0].gauss * to_degrees), 1, 0.01);
}

INSTANTIATE_TEST_SUITE_P(ThreeSizes, SyntheticSpecimen, testing::ValuesIn(SPECIMENS),
                         [](const testing::TestParamInfo<Specimen>& i) { return i.param.name; });

}  // namespace
}  // namespace granul::test
