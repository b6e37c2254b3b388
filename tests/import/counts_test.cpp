// A window's values as counts with one counting time, and the peak test.
#include "import/counts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul {
namespace {

struct Case {
  const char* name;
  bool counts;
  double file_time;
  std::vector<double> y, sigma;
  double time;                  // expected time written
  std::vector<double> written;  // expected counts
  const char* note;             // expected in the notes, or ""
};

TEST(Counts, EachKindOfValueBecomesCountsAndATime) {
  const std::vector<Case> cases = {
      // Counts in 2 s: written as they are.
      {"counts", true, 2.0, {10, 20}, {}, 2.0, {10, 20}, ""},
      // Rates N/3 with Poisson errors sqrt(N)/3: I/sigma^2 = 3 s, (I/sigma)^2 = N.
      {"rates",
       false,
       0,
       {100.0 / 3, 400.0 / 3},
       {10.0 / 3, 20.0 / 3},
       3.0,
       {100, 400},
       "median of I/sigma^2"},
      // No uncertainties: the intensities as counts in 1 s (the file's note says so once).
      {"intensities", false, 0, {5.5, 7.25}, {}, 1.0, {5.5, 7.25}, ""},
      // 0.5 s: the counts stay as counted, 1 s is written (the analysis raises it so); the
      // file's note says so once.
      {"short", true, 0.5, {3, 4}, {}, 1.0, {3, 4}, ""},
      // Counts in a file without a time (the file's note says so once).
      {"no time", true, 0, {3, 4}, {}, 1.0, {3, 4}, ""},
      // 2e7 counts in 10 s do not fit F10.2: the time goes to floor(10 x 9999999.99/2e7, 0.01)
      // = 4.99 s and the counts with it, 2e7 x 0.499 = 9980000.
      {"wide", true, 10.0, {2e7, 1e6}, {}, 4.99, {9980000, 499000}, "too wide for their field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuredPattern p;
    p.counts = c.counts;
    p.counting_time = c.file_time;
    const CountBlock b = to_counts(p, {c.y, c.sigma, 0});
    EXPECT_NEAR(b.time, c.time, 1e-12);
    ASSERT_EQ(b.counts.size(), c.written.size());
    for (std::size_t i = 0; i < c.written.size(); ++i) EXPECT_NEAR(b.counts[i], c.written[i], 1e-6);
    std::string notes;
    for (const std::string& n : b.notes) notes += n + "\n";
    if (*c.note) {
      EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
    } else {
      EXPECT_TRUE(notes.empty()) << notes;
    }
  }
}

TEST(Counts, ValuesWithoutUncertaintiesAreNotedOncePerFile) {
  MeasuredPattern intensities, counts, timeless, with_sigma, short_time;
  counts.counts = timeless.counts = short_time.counts = true;
  counts.counting_time = 2;
  short_time.counting_time = 0.5;
  with_sigma.sigma = {1.0};
  EXPECT_EQ(counting_note(short_time),
            "counted 0.5 s per point, less than the 1 s the analysis takes: the counts are "
            "written as counted, with 1 s as their time");
  EXPECT_NE(counting_note(intensities).find("weighted as Poisson counts"), std::string::npos);
  EXPECT_EQ(counting_note(timeless), "counts without a counting time: 1 s per point assumed");
  EXPECT_EQ(counting_note(counts), "");
  EXPECT_EQ(counting_note(with_sigma), "");
  // A window whose uncertainties are all zero says what it assumed instead.
  with_sigma.sigma = {0.0, 0.0};
  const CountBlock b = to_counts(with_sigma, {{3, 4}, {0, 0}, 0});
  ASSERT_EQ(b.notes.size(), 1u);
  EXPECT_NE(b.notes[0].find("no usable uncertainty in this window"), std::string::npos);
}

TEST(Counts, PeakTestTellsALineFromAFlatBackground) {
  std::vector<double> flat, peak, slope;
  for (int i = 0; i < 101; ++i) {
    const double noise = (i % 2 ? 1 : -1) * 10.0;  // +-1 sigma of 100 counts, alternating
    flat.push_back(100 + noise);
    slope.push_back(100 + 2.0 * i + noise);  // a sloping background is no peak either
    peak.push_back(100 + noise + 200 * std::exp(-0.5 * std::pow((i - 50) / 6.0, 2)));
  }
  EXPECT_FALSE(holds_peak(flat));
  EXPECT_FALSE(holds_peak(slope));
  EXPECT_TRUE(holds_peak(peak));
}

}  // namespace
}  // namespace granul
