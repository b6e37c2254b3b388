// The FWHM of a measured line on patterns of known lines: alone, wide, as a K-alpha doublet,
// beside a neighbour, under counting noise; the refusals; and the summary's span lines.
#include "import/line_width.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace granul {
namespace {

struct Line {
  double at, fwhm, height;
};

double gaussian(double x, const Line& l) {
  const double sigma = l.fwhm / (2 * std::sqrt(2 * std::log(2.0)));
  return l.height * std::exp(-0.5 * std::pow((x - l.at) / sigma, 2));
}

double profile(double x, const std::vector<Line>& lines) {
  double y = 50;  // a flat background
  for (const Line& l : lines) y += gaussian(x, l);
  return y;
}

// The lines on 0.002-degree steps from 34 to 46 degrees.
MeasuredPattern pattern(const std::vector<Line>& lines) {
  MeasuredPattern p;
  for (int i = 0; i <= 6000; ++i) {
    p.two_theta.push_back(34.0 + 0.002 * i);
    p.y.push_back(profile(p.two_theta.back(), lines));
  }
  return p;
}

// The FWHM of the analytic profile over its background, found by bisection: the truth the
// measure is held to where lines overlap.
double true_fwhm(const std::vector<Line>& lines, double lo, double hi) {
  double top = lo;
  for (double x = lo; x <= hi; x += 1e-5) top = profile(x, lines) > profile(top, lines) ? x : top;
  const double half = 50 + 0.5 * (profile(top, lines) - 50);
  const auto cross = [&](double inside, double outside) {
    for (int i = 0; i < 60; ++i) {
      const double mid = 0.5 * (inside + outside);
      (profile(mid, lines) > half ? inside : outside) = mid;
    }
    return inside;
  };
  return cross(top, hi) - cross(top, lo);
}

TEST(LineWidth, KnownLinesAreMeasuredToTheirFwhm) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    double centre, fwhm;
  };
  const std::vector<Line> merged = {{40, 0.3, 1000}, {40.15, 0.3, 500}};
  const std::vector<Case> cases = {
      {"alone", {{40, 0.1, 1000}}, 40.01, 0.1},
      // At 1.5 degrees the first reach ends one FWHM out, where the line still holds 1/16 of
      // its height: the reach must grow before the background is right.
      {"wide", {{40, 1.5, 1000}}, 40.0, 1.5},
      // K-alpha2 at half the height 0.6 degrees up: resolved, the K-alpha1 line alone.
      {"resolved doublet", {{40, 0.2, 1000}, {40.6, 0.2, 500}}, 40.0, 0.2},
      // K-alpha2 0.15 degrees up merges with K-alpha1: the FWHM of the doublet's profile.
      {"merged doublet", merged, 40.0, true_fwhm(merged, 39, 41)},
      // A neighbour twice as high 0.8 degrees up: the background runs through the valley
      // between them, where both have fallen below 1e-4 of their height.
      {"neighbour", {{40, 0.2, 500}, {40.8, 0.2, 1000}}, 40.0, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineWidth w = line_width(pattern(c.lines), c.centre);
    EXPECT_EQ(w.refusal, "");
    // The parabola through the top 20 % of a Gaussian puts its vertex a little low: the
    // crossings move out by a part in a thousand.
    EXPECT_NEAR(w.fwhm, c.fwhm, 2e-3 * c.fwhm);
  }
}

TEST(LineWidth, CountingNoiseNeitherRefusesNorMisleadsTheMeasure) {
  // 100 background counts and 2000 at the top, FWHM 0.3 on 0.01-degree steps, drawn as
  // Poisson counts: the crossings move by the noise, a few per cent at most.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    MeasuredPattern p;
    for (int i = 0; i <= 1000; ++i) {
      const double tt = 35.0 + 0.01 * i;
      p.two_theta.push_back(tt);
      p.y.push_back(std::poisson_distribution<int>(100 + gaussian(tt, {40, 0.3, 2000}))(random));
    }
    const LineWidth w = line_width(p, 40.0);
    EXPECT_EQ(w.refusal, "");
    EXPECT_NEAR(w.fwhm, 0.3, 0.03 * 0.3);
  }
}

TEST(LineWidth, RefusesToMeasureWhatIsNoLineAndSaysWhy) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    double centre;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"outside", {{40, 0.1, 1000}}, 30.0, "no measured run holds 30 degrees"},
      {"flat", {}, 40.0, "no line stands out of the background (net height 0"},
      // A line 0.7 degrees above the centre: its flank rises past the 0.5 degrees searched.
      {"flank", {{40.7, 0.2, 1000}}, 40.0, "the intensity still rises above 40.5 degrees"},
      // A second line 0.25 degrees up at 0.8 of the height: the valley between them stays
      // far above half the top, then the intensity rises again.
      {"unresolved", {{40, 0.2, 1000}, {40.25, 0.2, 800}}, 40.0, "a second line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineWidth w = line_width(pattern(c.lines), c.centre);
    EXPECT_EQ(w.fwhm, 0.0);
    EXPECT_NE(w.refusal.find(c.refusal), std::string::npos) << w.refusal;
  }
}

TEST(LineWidth, SpanLinesCountTheFwhmsAndWarnBelowFive) {
  EXPECT_EQ(span_line(2.4, {0.3, 40, ""}), "spans 8 broadened FWHMs (FWHM 0.3 degrees)");
  EXPECT_FALSE(spans_too_few(2.4, {0.3, 40, ""}));
  // 1 / 0.3 = 3.33: a short warning on the window's own line.
  EXPECT_EQ(span_line(1.0, {0.3, 40, ""}),
            "warning: spans only 3.3 broadened FWHMs (FWHM 0.3 degrees), fewer than 5");
  EXPECT_TRUE(spans_too_few(1.0, {0.3, 40, ""}));
  const LineWidth unmeasured{0, 0, "no measured run holds 30 degrees"};
  EXPECT_EQ(span_line(1.0, unmeasured),
            "broadened FWHM not measured: no measured run holds 30 degrees");
  EXPECT_FALSE(spans_too_few(1.0, unmeasured));
}

TEST(LineWidth, NarrowWindowsAreExplainedOnceWithWhatTheyDoToTheSizeAndTheWindowThatKeepsTails) {
  const LineWidth narrow_line{0.3, 40, ""}, wide_line{0.52, 80, ""};
  const LineWidth unmeasured{0, 0, "no line"};
  WindowSpans none;
  EXPECT_FALSE(none.add(2.4, narrow_line));  // 8 FWHMs
  EXPECT_TRUE(narrow_windows_warning(none).empty());

  WindowSpans some;
  for (const auto& [width, line] : {std::pair{2.4, narrow_line}, std::pair{1.0, narrow_line},
                                    std::pair{1.0, wide_line}, std::pair{1.0, unmeasured}}) {
    some.add(width, line);
  }
  EXPECT_EQ(some.written, 4);
  EXPECT_EQ(some.narrow, 2);  // 3.3 and 1.9 FWHMs; the unmeasured one is not counted
  // 5 x 0.52 = 2.6 exactly, not rounded up past it.
  EXPECT_DOUBLE_EQ(some.tail_keeping_window(), 2.6);
  std::string text;
  for (const std::string& l : narrow_windows_warning(some)) text += l + "\n";
  EXPECT_EQ(text.rfind("warning: 2 of the 4 windows span fewer than 5 broadened FWHMs", 0), 0u);
  EXPECT_NE(text.find("the breadths come out too small and the sizes too large"), std::string::npos)
      << text;
  EXPECT_NE(text.find("--window 2.6 (5 times the widest broadened FWHM, 0.52 degrees)"),
            std::string::npos)
      << text;

  EXPECT_EQ(text.find("measured ranges"), std::string::npos) << text;  // room not limited

  // A narrow window in a measured range of 1.5 degrees, narrower than the 2.8 of 5 FWHMs of its
  // line: no --window widens it.
  WindowSpans all;
  all.add(1.1, {0.5602, 80, ""}, 1.5);  // 5 x 0.5602 = 2.801: 2.9
  EXPECT_DOUBLE_EQ(all.tail_keeping_window(), 2.9);
  text.clear();
  for (const std::string& l : narrow_windows_warning(all)) text += l + "\n";
  EXPECT_EQ(text.rfind("warning: the window spans", 0), 0u);
  EXPECT_NE(text.find("these windows lie in measured ranges\n  narrower than 5 FWHMs"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace granul
