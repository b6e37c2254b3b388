// Setting up and fitting a standard: the radiation settled from the file and the options
// (--wavelength first, a single wavelength or a ratio of 0 meaning no K-alpha2 line), and a
// standard measured with K-alpha1 alone modelled from a known law.
#include "instrument/instrument_run.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "import/line_measures.h"
#include "instrument/json_schema.h"

namespace granul {
namespace {

constexpr double KA1 = 1.5405929, KA2 = 1.5444274;  // angstrom, Cu
const WidthLaw LAW{0.004, -0.003, 0.0030, 0.045, 0.005, {0.02, 0.25, -0.2}};
const Cell CUBIC = make_cell({4.0});
// 100 110 111 200 210 211 220 300 310 311 in 20 to 90 degrees at a = 4 angstrom.
const std::vector<std::pair<Hkl, double>> LINES = {
    {{1, 0, 0}, 60}, {{1, 1, 0}, 100}, {{1, 1, 1}, 40}, {{2, 0, 0}, 30}, {{2, 1, 0}, 50},
    {{2, 1, 1}, 45}, {{2, 2, 0}, 35},  {{3, 0, 0}, 20}, {{3, 1, 0}, 30}, {{3, 1, 1}, 25}};

// A scan from 20 to 90 degrees of single K-alpha1 lines of the law on 50 counts, noise-free,
// as a monochromated instrument measures it: the file gives K-alpha1 alone.
MeasuredPattern ka1_standard() {
  MeasuredPattern p;
  p.source = "ka1.xy";
  p.format = "made";
  p.counts = true;
  p.ka1 = KA1;
  for (double tt = 20; tt <= 90 + 1e-9; tt += 0.01) {
    double y = 50;
    for (const auto& [hkl, area] : LINES) {
      const double t1 = bragg_two_theta(CUBIC, hkl, KA1);
      y += area * SplitPseudoVoigt(widths_at(LAW, t1))(tt - t1);
    }
    p.two_theta.push_back(tt);
    p.y.push_back(y);
  }
  return p;
}

InstrumentOptions cubic_options() {
  InstrumentOptions o;
  o.cell = {4.0};
  return o;
}

TEST(InstrumentRun, Ka1OnlyStandardIsModelledAndItsLeftOutWidthsHold) {
  MeasuredPattern p = ka1_standard();
  const StandardSetup setup = set_up_standard(p, cubic_options());
  EXPECT_EQ(setup.radiation.ratio, 0);
  EXPECT_EQ(setup.radiation.ka2, 0);
  UsedWindows used;
  const InstrumentModel m = fit_standard(p, setup, &used);
  ASSERT_EQ(used.windows.size(), LINES.size());
  EXPECT_TRUE(m.without_ka2());
  // The inner reflections, each made by the law fitted without it: against the law's own FWHM
  // at its angle, and against the integral breadth of the true line measured on its window.
  const auto rows = leave_one_out(
      used, setup.radiation, {{1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}});
  ASSERT_EQ(rows.size(), 6u);
  for (const LeaveOneOut& r : rows) {
    SCOPED_TRACE(hkl_text(r.hkl));
    ASSERT_EQ(r.failed, "");
    const double t1 = bragg_two_theta(CUBIC, r.hkl, KA1);
    EXPECT_NEAR(r.model_fwhm / SplitPseudoVoigt(widths_at(LAW, t1)).fwhm(), 1.0, 0.03);
    EXPECT_NEAR(r.model_ib / r.measured_ib, 1.0, 0.03);
  }
  // The model file says it has no K-alpha2 line, follows the schema and reads back so.
  const nlohmann::json j = nlohmann::json::parse(model_json(m));
  EXPECT_FALSE(j["radiation"].contains("ka2"));
  EXPECT_EQ(j["radiation"]["ratio"], 0);
  for (const std::string& e : validate_json(nlohmann::json::parse(model_schema_text()), j))
    ADD_FAILURE() << e;
  EXPECT_TRUE(model_from_json(model_json(m), "m.json").without_ka2());
}

TEST(InstrumentRun, RadiationFromTheOptionsBeforeTheFile) {
  struct Case {
    const char* name;
    std::vector<double> wavelength;
    std::optional<double> ratio;
    double file_ka2;  // 0: the file gives K-alpha1 alone
    Radiation expected;
    const char* note;  // empty: none
  };
  const std::vector<Case> cases = {
      {"the file's doublet", {}, {}, KA2, {KA1, KA2, 0.5}, ""},
      {"the file's K-alpha1 alone", {}, {}, 0, {KA1, 0, 0}, ""},
      {"--ka2-ratio 0", {}, 0.0, KA2, {KA1, 0, 0}, ""},
      {"--ka2-ratio 0.45", {}, 0.45, KA2, {KA1, KA2, 0.45}, ""},
      {"--wavelength alone",
       {1.5406},
       {},
       KA2,
       {1.5406, 0, 0},
       "--wavelength 1.5406 used instead of Ka1 1.54059 and Ka2 1.54443 of ka1.xy"},
      {"--wavelength doublet",
       {1.5406, 1.5444},
       {},
       0,
       {1.5406, 1.5444, 0.5},
       "--wavelength 1.5406 1.5444 used instead of Ka1 1.54059 (no Ka2) of ka1.xy"},
      {"--wavelength as the file's", {KA1, KA2}, {}, KA2, {KA1, KA2, 0.5}, ""},
      // The same K-alpha1: only the K-alpha2 line is named.
      {"--wavelength the file's Ka1 alone",
       {KA1},
       {},
       KA2,
       {KA1, 0, 0},
       "--wavelength 1.54059 gives Ka1 alone: no K-alpha2 line, the Ka2 1.54443 of ka1.xy is not "
       "used"},
      {"--wavelength the file's Ka1, another Ka2",
       {KA1, 1.5444},
       {},
       KA2,
       {KA1, 1.5444, 0.5},
       "--wavelength 1.54059 1.5444: Ka2 1.5444 used instead of Ka2 1.54443 of ka1.xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasuredPattern p = ka1_standard();
    p.ka2 = c.file_ka2;
    InstrumentOptions o = cubic_options();
    o.wavelength = c.wavelength;
    o.ka2_ratio = c.ratio;
    const StandardSetup s = set_up_standard(p, o);
    EXPECT_EQ(s.radiation.ka1, c.expected.ka1);
    EXPECT_EQ(s.radiation.ka2, c.expected.ka2);
    EXPECT_EQ(s.radiation.ratio, c.expected.ratio);
    EXPECT_EQ(s.notes, std::string(c.note).empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.note});
  }
}

TEST(InstrumentRun, StrippingAndRatiosWithoutAK2LineAreSettledOrRefused) {
  // --strip-ka2 with --ka2-ratio 0: nothing to strip, and it says so.
  MeasuredPattern p = ka1_standard();
  p.ka2 = KA2;
  const std::vector<double> before = p.y;
  InstrumentOptions o = cubic_options();
  o.strip_ka2 = true;
  o.ka2_ratio = 0.0;
  const StandardSetup s = set_up_standard(p, o);
  EXPECT_FALSE(s.ka2_stripped);
  EXPECT_EQ(p.y, before);
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_NE(s.notes[0].find("nothing is stripped"), std::string::npos) << s.notes[0];

  struct Refused {
    const char* name;
    std::vector<double> wavelength;
    std::optional<double> ratio;
    bool strip;
    const char* message;
  };
  const std::vector<Refused> refused = {
      {"stripping K-alpha1 alone", {}, {}, true, "--strip-ka2 needs a Ka2 wavelength"},
      {"a ratio without Ka2", {1.5406}, 0.5, false, "--ka2-ratio 0.5 needs a K-alpha2 wavelength"},
      {"a ratio of 1", {}, 1.0, false, "--ka2-ratio 1 must lie in [0, 1)"},
      {"Ka2 below Ka1", {1.5444, 1.5406}, {}, false, "Ka2 must be above Ka1"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    MeasuredPattern q = ka1_standard();
    InstrumentOptions r = cubic_options();
    r.wavelength = c.wavelength;
    r.ka2_ratio = c.ratio;
    r.strip_ka2 = c.strip;
    try {
      set_up_standard(q, r);
      ADD_FAILURE() << "not refused";
    } catch (const InstrumentRefusal& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace granul
