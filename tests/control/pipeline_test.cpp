// PURPRO on pattern files held in memory: pairs matched by label, reduced and transformed;
// the plan entry taken from the reference scan when the broadened scan has another length;
// the theta range of each reflection; the early exit; a reference of background only.
#include "control/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "control/run_state.h"
#include "pattern/directory.h"
#include "plot/plot_support.h"
#include "profile/profile_fixture.h"

namespace granul {
namespace {

const std::string L111 = "   1   1   1";
const std::string L200 = "   2   0   0";
const std::string L220 = "   2   2   0";

using test::peak;
using Scan = test::PeakScan;

struct Run {
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<RunState> rs = std::make_unique<RunState>(in, out);
};

// Attaches the two files, the report and the scratch file in memory, builds the plan with the
// directory builder (a requested list when `wanted` is not empty) and runs the pipeline.
// `ref_read`, when given, is the reference file the pipeline finds: one cut after the plan was
// built from `ref`.
std::unique_ptr<Run> run_pipeline(const std::vector<Scan>& ref, const std::vector<Scan>& bro,
                                  const std::vector<std::string>& wanted = {},
                                  const std::function<void(RecordIO&)>& switches = {},
                                  const std::vector<Scan>* ref_read = nullptr) {
  auto run = std::make_unique<Run>();
  RunState& rs = *run->rs;
  set_start_values(rs);
  rs.IO.LUREP = 6;
  rs.IO.LUSCR = 13;
  rs.units.open_memory(6, "R.GPN");
  rs.units.open_memory(13, "R.SCR", {"a line of an older run"});
  rs.IO.LUPLT = 15;
  rs.IO.LUEXP = 16;
  rs.units.open_memory(15, "R.GPL");
  rs.units.open_memory(16, "R.GEX");
  if (switches) switches(rs.IO);
  rs.units.open_memory(10, "REF.IDL", test::peak_file("REFERENCE", ref));
  rs.units.open_memory(11, "BRO.IDL", test::peak_file("BROADENED", bro));
  rs.INPT.NREFS = static_cast<int>(wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    rs.EMERGC.LABELS(static_cast<int>(i) + 1, 1) = wanted[i];
  }
  DETDS(DirectoryContext::of(rs));
  if (ref_read) rs.units.open_memory(10, "REF.IDL", test::peak_file("REFERENCE", *ref_read));
  PURPRO(rs);
  return run;
}

// Report lines of the breadth table that begin with the label and the kind.
std::vector<std::string> table_lines(const RunState& rs, const std::string& kind) {
  std::vector<std::string> found;
  for (const std::string& line : rs.units.lines(6)) {
    const bool labelled = line.find_first_not_of(" 0123456789") == 14;  // " hhhhkkkkllll "
    if (labelled && line.substr(13, 4) == " " + kind) found.push_back(line);
  }
  return found;
}

TEST(Purpro, DiscardsPairsUntilThePlanLabelComes) {
  // Files of 111, 200, 220 and a plan of 111 and 220: 200 is read and passed over.
  const std::vector<Scan> ref{{1, 1, 1, 28.0, 101, peak(29.0, 0.05, 1000)},
                              {2, 0, 0, 32.0, 101, peak(33.0, 0.05, 1000)},
                              {2, 2, 0, 46.0, 101, peak(47.0, 0.05, 1000)}};
  const std::vector<Scan> bro{{1, 1, 1, 28.0, 101, peak(29.0, 0.1, 800)},
                              {2, 0, 0, 32.0, 101, peak(33.0, 0.1, 800)},
                              {2, 2, 0, 46.0, 101, peak(47.0, 0.1, 800)}};
  auto run = run_pipeline(ref, bro, {L111, L220});
  const RunState& rs = *run->rs;
  const std::vector<std::string> refs = table_lines(rs, "REF");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].substr(1, 12), L111);
  EXPECT_EQ(refs[1].substr(1, 12), L220);
  // Centroid two-theta (F7.2 in columns 18-24): the peak centres 29.00 and 47.00.
  EXPECT_EQ(refs[0].substr(17, 7), "  29.00");
  EXPECT_EQ(refs[1].substr(17, 7), "  47.00");
  EXPECT_EQ(table_lines(rs, "BRO").size(), 2u);
  EXPECT_EQ(rs.IO.IREF, 2);
  // The last reflection's coefficients: |FREF(1)| = 1, the broadened falls off faster.
  EXPECT_FLOAT_EQ(rs.FOUR.FREF(1).re, 1.0f);
  EXPECT_FLOAT_EQ(rs.FOUR.FBRO(1).re, 1.0f);
  EXPECT_LT(rs.FOUR.FBRO(4).re, rs.FOUR.FREF(4).re);
}

TEST(Purpro, BroadenedScansOfAnotherLengthMeasureAsTheEqualPair) {
  // Reference 101 points from 40.00; broadened scans 2 or 4 points longer or shorter, centred
  // on the same range, with flat wings: after the reader's alignment the pair is the one of
  // the equal-length scans, so every measure and coefficient must agree with it.
  const std::vector<Scan> ref{{1, 1, 1, 40.0, 101, peak(41.0, 0.05, 1000)}};
  auto broadened = [](int extra) {
    return std::vector<Scan>{{1, 1, 1, 40.0 - 0.01 * extra, 101 + extra, peak(41.0, 0.1, 800)}};
  };
  auto equal = run_pipeline(ref, broadened(0));
  const RunState& e = *equal->rs;
  for (int extra : {-4, -2, 2, 4}) {
    SCOPED_TRACE("broadened points " + std::to_string(101 + extra));
    auto other = run_pipeline(ref, broadened(extra));
    const RunState& o = *other->rs;
    EXPECT_EQ(table_lines(o, "REF"), table_lines(e, "REF"));
    EXPECT_EQ(table_lines(o, "BRO"), table_lines(e, "BRO"));
    EXPECT_EQ(o.RECRD9.NPTS, 101);
    EXPECT_EQ(o.EMERG.NFFT, 128);
    EXPECT_EQ(o.EMERG.NPTSR(1), 101);
    EXPECT_FLOAT_EQ(o.EMERG.SBEGR(1), e.EMERG.SBEGR(1));
    EXPECT_FLOAT_EQ(o.SZDATA.SSPAN(1), e.SZDATA.SSPAN(1));
    EXPECT_FLOAT_EQ(o.SZDATA.DLSTEP(1), e.SZDATA.DLSTEP(1));
    EXPECT_FLOAT_EQ(o.SSCAL.SDEL, e.SSCAL.SDEL);
    const float mine[] = {o.IO.CENR,        o.IO.CENB,        o.IO.FWHMR,      o.IO.FWHMB,
                          o.IO.SMOMR,       o.IO.SMOMB,       o.IO.BINTR,      o.IO.BINTB,
                          o.EMERG.SCENR(1), o.EMERG.SCENB(1), o.EMERG.RFWHM(1)};
    const float theirs[] = {e.IO.CENR,        e.IO.CENB,        e.IO.FWHMR,      e.IO.FWHMB,
                            e.IO.SMOMR,       e.IO.SMOMB,       e.IO.BINTR,      e.IO.BINTB,
                            e.EMERG.SCENR(1), e.EMERG.SCENB(1), e.EMERG.RFWHM(1)};
    for (std::size_t i = 0; i < std::size(mine); ++i) EXPECT_FLOAT_EQ(mine[i], theirs[i]) << i;
    for (int k = 1; k <= 128; ++k) {
      EXPECT_NEAR(o.FOUR.FREF(k).re, e.FOUR.FREF(k).re, 1e-6) << "FREF " << k;
      EXPECT_NEAR(o.FOUR.FBRO(k).re, e.FOUR.FBRO(k).re, 1e-6) << "FBRO " << k;
    }
  }
}

TEST(Purpro, EarlyExitKeepsTheAnglesOfTheLastReflectionAndClosesOffTheScratchFile) {
  // The reference file ends inside the data of 200 when the pipeline reads it (the directory
  // builder, which stops at such a cut, saw it whole): 111 is processed, then the pair 200
  // raises the end flag and the loop ends. The directory builder entered 200 (from the
  // broadened file) last; the theta range left must still be that of the 111 reference scan.
  const std::vector<Scan> ref{{1, 1, 1, 28.0, 101, peak(29.0, 0.05, 1000)},
                              {2, 0, 0, 32.0, 101, peak(33.0, 0.05, 1000)}};
  std::vector<Scan> ref_cut = ref;
  ref_cut[1].cut = 30;
  const std::vector<Scan> bro{{1, 1, 1, 28.0, 101, peak(29.0, 0.1, 800)},
                              {2, 0, 0, 32.0, 101, peak(33.0, 0.1, 800)}};
  auto run = run_pipeline(ref, bro, {L111, L200}, {}, &ref_cut);
  const RunState& rs = *run->rs;
  EXPECT_EQ(rs.FILE.IEOF, 1);
  EXPECT_EQ(table_lines(rs, "REF").size(), 1u);
  EXPECT_FLOAT_EQ(rs.RAD.THBEG, 0.017453292f * 28.0f * 0.5f);
  EXPECT_FLOAT_EQ(rs.RAD.THEND, 30.0f * 0.017453292f * 0.5f);
  // The scratch file ends after the one record of 111.
  const std::vector<std::string>& scratch = rs.units.lines(13);
  ASSERT_FALSE(scratch.empty());
  EXPECT_EQ(scratch[0], " REFLECTION    1   1   1");
  EXPECT_EQ(std::count_if(scratch.begin(), scratch.end(),
                          [](const std::string& l) { return l.rfind(" REFLECTION ", 0) == 0; }),
            1);
}

TEST(Purpro, ReferenceOfBackgroundOnlyIsWarnedAndStaysFinite) {
  // A flat reference: zero after background correction, so it has no area, no intensity at
  // its centroid (point 1, which the resampling addresses as point 1) and no coefficient of
  // order 0 to normalise by.
  const std::vector<Scan> ref{{1, 1, 1, 40.0, 101, peak(41.0, 0.05, 0)}};
  const std::vector<Scan> bro{{1, 1, 1, 40.0, 101, peak(41.0, 0.1, 800)}};
  auto run = run_pipeline(ref, bro);
  const RunState& rs = *run->rs;
  const std::vector<std::string>& lines = rs.units.lines(6);
  auto has = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };
  EXPECT_TRUE(
      has(" WARNING - THE REFERENCE PROFILE OF (   1   1   1) HAS NO POSITIVE AREA: ITS "
          "CENTROID AND BREADTHS ARE NOT MEANINGFUL."));
  EXPECT_TRUE(
      has(" WARNING - THE RESAMPLING OF (   1   1   1) WOULD BE CENTRED ON POINT     0, "
          "OUTSIDE POINTS 1 TO   101: IT IS CENTRED ON POINT     1 INSTEAD."));
  EXPECT_TRUE(
      has(" WARNING - THE REFERENCE PROFILE OF (   1   1   1) HAS A ZERO FOURIER "
          "COEFFICIENT OF ORDER 0: ITS COEFFICIENTS ARE LEFT UNNORMALISED."));
  for (int k = 1; k <= rs.EMERG.NFFT; ++k) {
    EXPECT_EQ(rs.FOUR.FREF(k), (Complex{0.0f, 0.0f})) << k;
    EXPECT_TRUE(std::isfinite(rs.FOUR.FBRO(k).re)) << k;
  }
  // Its FWHM counts one whole step right of point 1 (0 = 0 there, nothing to interpolate
  // between), so the relative excess width is a finite number.
  EXPECT_TRUE(
      has(" WARNING - THE HALF WIDTH OF THE REFERENCE PROFILE OF (   1   1   1) COULD NOT BE "
          "INTERPOLATED: ITS FULL WIDTH AT HALF MAXIMUM COUNTS WHOLE STEPS."));
  EXPECT_TRUE(std::isfinite(rs.EMERG.RFWHM(1)));
}

// The title of every page of the plot file, cut to its first 12 characters.
std::vector<std::string> page_titles(const RunState& rs) {
  std::vector<std::string> titles;
  for (const auto& page : test::pages_of(rs.units.lines(15))) {
    titles.push_back(page.at(1).substr(10, 12));
  }
  return titles;
}

TEST(Purpro, PlotsDrawnUnderTheirSwitchesInTheOrderOfEachReflection) {
  const std::vector<Scan> ref{{1, 1, 1, 28.0, 101, peak(29.0, 0.05, 1000)},
                              {2, 0, 0, 32.0, 101, peak(33.0, 0.05, 1000)}};
  const std::vector<Scan> bro{{1, 1, 1, 28.0, 101, peak(29.0, 0.1, 800)},
                              {2, 0, 0, 32.0, 101, peak(33.0, 0.1, 800)}};
  const std::string RAWR = "  REFERENCE ", RAWB = "  BROADENED ", FCO = " FROM PLTFCO",
                    UFO = " UNFOLDED   ";
  struct Case {
    int raw, fco, ufo;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {0, 0, 0, {}},
      {1, 0, 0, {RAWR, RAWB, RAWR, RAWB}},
      {0, 1, 0, {FCO, FCO}},
      {0, 0, 1, {UFO, UFO}},
      {1, 1, 1, {RAWR, RAWB, FCO, UFO, RAWR, RAWB, FCO, UFO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw << c.fco << c.ufo);
    auto run = run_pipeline(ref, bro, {}, [&](RecordIO& io) {
      io.LPLRAW = c.raw;
      io.LPLFCO = c.fco;
      io.LPLUFO = c.ufo;
    });
    const RunState& rs = *run->rs;
    EXPECT_EQ(page_titles(rs), c.titles);
    EXPECT_EQ(test::blocks_of(rs.units.lines(16)).size(), c.titles.size());
  }
}

TEST(Purpro, PlotsShowTheProfilesAndCoefficientsAsTheyStandAtTheirCalls) {
  const std::vector<Scan> ref{{1, 1, 1, 28.0, 101, peak(29.0, 0.05, 1000)}};
  const std::vector<Scan> bro{{1, 1, 1, 28.0, 101, peak(29.0, 0.1, 800)}};
  auto run =
      run_pipeline(ref, bro, {}, [](RecordIO& io) { io.LPLRAW = io.LPLFCO = io.LPLUFO = 1; });
  const RunState& rs = *run->rs;
  const auto blocks = test::blocks_of(rs.units.lines(16));
  ASSERT_EQ(blocks.size(), 4u);
  // The raw plots stand about the centroids, both at 29.00: the middle of the 100 plotted
  // points is the centroid.
  for (int b : {0, 1}) {
    const auto p = test::block_points(blocks[static_cast<std::size_t>(b)], 1);
    ASSERT_EQ(p.size(), 100u);
    EXPECT_NEAR((p[49].x + p[50].x) / 2, 29.0, 0.005) << "block " << b;
  }
  // The coefficient plot holds the kept coefficients, the unfolded plot the unfolded profile
  // left in REFY (5 significant digits).
  const auto fco = test::block_points(blocks[2], 1);
  ASSERT_EQ(fco.size(), static_cast<std::size_t>(rs.EMERG.NCOEF(1)));
  for (std::size_t k = 0; k < fco.size(); ++k) {
    EXPECT_NEAR(fco[k].y, rs.FOUR.FCOEF(static_cast<int>(k) + 1), 5e-6) << k;
  }
  const auto ufo = test::block_points(blocks[3], 1);
  ASSERT_EQ(ufo.size(), static_cast<std::size_t>(rs.EMERG.NFFT));
  for (std::size_t i = 0; i < ufo.size(); ++i) {
    const double v = rs.RECRD9.REFY(static_cast<int>(i) + 1);
    EXPECT_NEAR(ufo[i].y, v, 5e-5 * std::fabs(v)) << i;
  }
}

TEST(PlanEntry, FromTheReferenceHeader) {
  // 20.00 to 30.00 degrees in steps of 0.02 (501 points), wavelength 1.5406: theta from 10 to
  // 15 degrees; 1/d start 2 sin(10)/lambda, span 2 (sin 15 - sin 10)/lambda, a table of 512.
  struct Case {
    int points;
    int table;
  };
  for (const Case c : {Case{501, 512}, Case{1023, 1024}, Case{1024, 2048}, Case{2000, 2048}}) {
    SCOPED_TRACE(std::to_string(c.points) + " points");
    auto rs = std::make_unique<RunState>();
    set_start_values(*rs);
    rs->RECRD7.TTBEG = 20.0f;
    rs->RECRD7.TTEND = 30.0f;
    rs->RECRD7.DELTT = 0.02f;
    rs->RECRD2.WAVLEN = 1.5406f;
    rs->RECRD9.NPTS = c.points;
    plan_entry_from_reference(*rs, 3);
    const double rad = M_PI / 180;
    const double span = 2 * (std::sin(15 * rad) - std::sin(10 * rad)) / 1.5406;
    EXPECT_NEAR(rs->EMERG.SBEGR(3), 2 * std::sin(10 * rad) / 1.5406, 1e-6);
    EXPECT_NEAR(rs->SZDATA.SSPAN(3), span, 1e-6);
    EXPECT_NEAR(rs->SZDATA.DLSTEP(3), 1 / span, 1e-3);
    EXPECT_NEAR(rs->EMERG.DTHR(3), 0.01 * rad, 1e-9);
    EXPECT_EQ(rs->EMERG.NPTSR(3), c.points);
    EXPECT_EQ(rs->EMERG.NFFTR(3), c.table);
  }
}

}  // namespace
}  // namespace granul
