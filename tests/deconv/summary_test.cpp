// SAVCOF: the "UNF" row of the breadth table or the detailed paragraph, the scratch record
// (the same either way), the coefficients at the plot lengths, and values that are not finite.
#include "deconv/summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "control/run_state.h"
#include "deconv/scratch_record.h"
#include "support/run_state_fixture.h"

namespace granul {
namespace {

const std::string LABEL = "   1   1   1";

// An unfolded triangle 0.5, 1, 0.5 at elements 4..6 of an 8-entry table. Worked by hand:
// area 2, centroid 4 (ip = 5, height 1); SCEN = 4 * 0.2/8 + 0.5 = 0.6; with lambda = 1:
// sin theta = 0.3, STHL = 0.3, CTHL = sqrt(0.91) = 0.953939. Range factor g = 7 * 0.005 * 2
// = 0.07. BINTU = 2/7 * g = 0.02; FWHMU = (1 + 1)/7 * g = 0.02 (half height met exactly at
// elements 4 and 6); SPSMU = 0.5/(0.5 + 0.5 + 0.25) * g = 0.028; SMOMU = sqrt(1/2) * 2.35482
// / 7 * g = 0.0166511.
std::unique_ptr<RunState> unfolded_state() {
  auto rs = test::state_with_report();
  rs->IO.LUSCR = 13;
  rs->units.open_memory(13, "S.SCR");
  rs->IO.IREF = 1;
  rs->EMERGC.LABELS(1, 1) = LABEL;
  rs->CRCRD7.HKLLAB = LABEL;
  rs->CINPT.TTLREF = "REF123";
  rs->CINPT.TTLBRD = "BRO456";
  rs->EMERG.NFFT = 8;
  rs->EMERG.NHALF = 4;
  rs->RECRD9.NPTS = 7;
  rs->EMERG.NPTSR(1) = 7;
  rs->EMERG.DTHR(1) = 0.005f;
  rs->SZDATA.SSPAN(1) = 0.2f;
  rs->SZDATA.DLSTEP(1) = 10.0f;
  rs->SSCAL.SBEG = 0.5f;
  rs->SSCAL.SDEL = 0.2f / 6;
  rs->RECRD2.WAVLEN = 1.0f;
  rs->RECRD7.TTBEG = 30.0f;
  rs->RECRD7.TTEND = 30.12f;
  rs->RECRD7.DELTT = 0.02f;
  rs->RECRD9.REFY(4) = 0.5f;
  rs->RECRD9.REFY(5) = 1.0f;
  rs->RECRD9.REFY(6) = 0.5f;
  rs->FOUR.NSTOK = 8;
  rs->FOUR.FCOEF(1) = 1.0f;
  rs->FOUR.FCOEF(2) = 0.5f;
  rs->FOUR.FCOEF(3) = 0.25f;
  rs->EMERG.NCOEF(1) = 3;
  rs->IO.DAMP = 0.1234f;  // the current values are printed ...
  rs->IO.EXPON = 2.5f;
  rs->EMERG.DAMPR(1) = 0.5f;  // ... the per-pair copies are stored
  rs->EMERG.EXPNR(1) = 3.0f;
  return rs;
}

TEST(Savcof, BreadthTableRow) {
  auto rs = unfolded_state();
  SAVCOF(SummaryContext::of(*rs));
  // 2THETA = 30 + 7 * 4 * 0.02/8 = 30.07; degrees: area 2 D = 114.59; BINTU D = FWHMU D =
  // 1.146; SPSMU D = 1.604; times CTHL: 1.093, 1.093, 1.530; SMOMU D = 0.954.
  EXPECT_EQ(
      rs->units.lines(6),
      (std::vector<std::string>{
          "", "                  CENTROID FOR REF123/BRO456 BREADTHS ARE IN DEGREES TWO THETA",
          "    REFLECTION    2THETA REL AREA INT-BRED    FWHM SPAN/SUM INTB*COS FWHM*COS "
          "SP/SM*CS  SEC-MOM NCOEF   DAMP  POWER",
          "    1   1   1  UNF 30.07   114.59   1.146    1.146    1.604    1.093    1.093    "
          "1.530    0.954     3 0.1234 2.5000"}));
}

TEST(Savcof, DetailedParagraphAndTheSameRecord) {
  auto row = unfolded_state();
  SAVCOF(SummaryContext::of(*row));
  auto detailed = unfolded_state();
  detailed->IO.LVOLUM = 1;
  SAVCOF(SummaryContext::of(*detailed));
  EXPECT_EQ(detailed->units.lines(6),
            (std::vector<std::string>{
                "", " UNFOLDED PEAK FOR THE    1   1   1 REFERENCE-BROADENED REFLECTION PAIR.",
                " 1/D OF CENTROID IS  0.60000 RECIPROCAL ANGSTROMS.",
                " COSINE THETA OVER LAMBDA IS  0.95394 RECIPROCAL ANGSTROMS.",
                " CENTROID IS ITEM    5 IN ARRAY OF UNFOLDED DATA.",
                " AREA UNDER PEAK IS    2.00000 ARBITRARY UNITS.",
                " \"INTEGRAL BREADTH\" IS    0.02000 RECIPROCAL ANGSTROMS.",
                " FULL WIDTH AT HALF MAXIMUM IS    0.02000 RECIPROCAL ANGSTROMS.",
                " SUM OF FCOEF/(NO. OF FCOEF) IS  0.28000E-01 ARBITRARY UNITS.", "", ""}));
  EXPECT_EQ(detailed->units.lines(13), row->units.lines(13));
  // The record holds DAMPR and EXPNR, not the current DAMP and EXPON, and three coefficients.
  const std::vector<std::string>& rec = row->units.lines(13);
  ASSERT_EQ(rec.size(), 7u);
  EXPECT_EQ(rec[3], "      7     8     4  0.500000E+00  0.300000E+01 0.16651E-01");
  EXPECT_EQ(rec[6], "  0.100000E+01 0.500000E+00 0.250000E+00");
  row->units.rewind(13);
  const std::optional<ScratchRecord> back = read_scratch_record(row->units, 13);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->HKLLAB, LABEL);
  EXPECT_EQ(back->K, 3);
  EXPECT_EQ(back->DLSTEP, 10.0f);
  EXPECT_FLOAT_EQ(back->SCEN, 0.6f);
}

TEST(Savcof, CoefficientsAtThePlotLengths) {
  // DLSTEP = 10: t = L/10, i = trunc(t) + 1, f = t - trunc(t); FCOEF = 1, 0.5, 0.25.
  struct Case {
    const char* name;
    int NCOEF;
    std::vector<float> PLOTL, FCL;
  };
  const std::vector<Case> cases = {
      // t = 0: FCOEF(1); t = 1.5: 0.5 + 0.5 (0.25 - 0.5); t = 2: FCOEF(4) would be needed.
      {"within and at the end", 3, {0, 15, 20}, {1.0f, 0.375f, 0.25f}},
      {"beyond the last and a negative length", 3, {1000, 25, -5}, {0.25f, 0.25f, 1.0f}},
      {"a single coefficient", 1, {5, 0, 15}, {1.0f, 1.0f, 1.0f}},
      {"no coefficient kept", 0, {0, 15, 20}, {0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = unfolded_state();
    rs->EMERG.NCOEF(1) = c.NCOEF;
    for (int j = 1; j <= 3; ++j) rs->IO.PLOTL(j) = c.PLOTL[static_cast<std::size_t>(j - 1)];
    SAVCOF(SummaryContext::of(*rs));
    for (int j = 1; j <= 3; ++j) {
      EXPECT_FLOAT_EQ(rs->EMERG.FCL(j, 1), c.FCL[static_cast<std::size_t>(j - 1)]) << "j " << j;
    }
    const std::vector<std::string>& report = rs->units.lines(6);
    const std::string warning =
        " WARNING - NO UNFOLDED COEFFICIENT IS KEPT FOR (   1   1   1): ITS COEFFICIENTS AT THE "
        "PLOT LENGTHS ARE SET TO ZERO.";
    EXPECT_EQ(report.back() == warning, c.NCOEF == 0);
    EXPECT_EQ(rs->units.lines(13).size(), c.NCOEF == 0 ? 6u : 7u);
  }
}

TEST(Savcof, NoNumberThatIsNotFiniteLeavesThePair) {
  // A coefficient that is not a number makes the coefficient sum, and so SPSMU, not a number:
  // both are written as zero, each with a line of its own.
  auto rs = unfolded_state();
  rs->FOUR.FCOEF(3) = std::numeric_limits<float>::quiet_NaN();
  rs->FOUR.FCTAB(3, 1) = rs->FOUR.FCOEF(3);
  SAVCOF(SummaryContext::of(*rs));
  const std::vector<std::string>& report = rs->units.lines(6);
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0],
            " WARNING - SPSMU OF (   1   1   1) IS NOT A FINITE NUMBER: IT IS REPORTED AND STORED "
            "AS ZERO.");
  EXPECT_EQ(report[1],
            " WARNING - FCOEF(3) OF (   1   1   1) IS NOT A FINITE NUMBER: IT IS REPORTED AND "
            "STORED AS ZERO.");
  for (int unit : {6, 13}) {
    for (const std::string& line : rs->units.lines(unit)) {
      // No NaN or infinity as text, and no field of asterisks.
      for (const char* bad : {"nan", "NAN", "NaN", "inf", "INF", "**"}) {
        EXPECT_EQ(line.find(bad), std::string::npos) << line;
      }
    }
  }
  EXPECT_EQ(rs->FOUR.FCTAB(3, 1), 0.0f);
  rs->units.rewind(13);
  const std::optional<ScratchRecord> back = read_scratch_record(rs->units, 13);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->SPSMU, 0.0f);
  EXPECT_EQ(back->FCOEF(3), 0.0f);
}

}  // namespace
}  // namespace granul
