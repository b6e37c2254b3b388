// The scan header line: fixed columns with implied decimals, the nearest-integer rule, and the
// refusal of headers whose geometry would make the arithmetic meaningless.
#include "pattern/scan_header.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "pattern/pattern_fixture.h"
#include "platform/errors.h"

namespace granul {
namespace {

TEST(NearestInt, HalvesGoAwayFromZero) {
  struct Case {
    float x;
    int expected;
  };
  const Case cases[] = {
      {0.0f, 0},   {0.49f, 0},  {0.5f, 1},      {2.5f, 3},        {99.5f, 100},      {-0.49f, 0},
      {-0.5f, -1}, {-2.5f, -3}, {-99.49f, -99}, {1e30f, INT_MAX}, {-1e30f, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(nearest_int(c.x), c.expected);
  }
  EXPECT_THROW(nearest_int(std::nanf("")), std::domain_error);
}

TEST(PointsFromAngles, OnePlusTheNearestStepCount) {
  struct Case {
    float beg, end, step;
    int expected;
  };
  const Case cases[] = {
      {20.0f, 30.0f, 0.02f, 501},  // 10 degrees in steps of 0.02: 500 steps, 501 points
      {0.0f, 99.5f, 1.0f, 101},    // 99.5 steps round up
      {0.0f, 99.49f, 1.0f, 100},   // 99.49 steps round down
      {10.0f, 10.0f, 0.02f, 1},
      {0.0f, 100.0f, 1e-30f, INT_MAX},  // a step too small to count saturates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(points_from_angles(c.beg, c.end, c.step), c.expected);
  }
}

TEST(ScanHeader, FieldsWithTypedPointsAndImpliedDecimals) {
  // Typed with points: values as they stand.
  const ScanHeader a = read_scan_header(
      "   1   1   1 111     10.00   27.4000   29.6000    0.0200 1.5405981", "REF.IDL", 2);
  EXPECT_EQ(a.h, 1);
  EXPECT_EQ(a.k, 1);
  EXPECT_EQ(a.l, 1);
  EXPECT_EQ(a.n, 111);
  EXPECT_FLOAT_EQ(a.TPEAK, 10.0f);
  EXPECT_FLOAT_EQ(a.TTBEG, 27.4f);
  EXPECT_FLOAT_EQ(a.TTEND, 29.6f);
  EXPECT_FLOAT_EQ(a.DELTT, 0.02f);
  EXPECT_FLOAT_EQ(a.WAVLEN, 1.5405981f);
  EXPECT_EQ(header_label(a), "   1   1   1");

  // Without points: 2, 4, 4, 4 and 7 implied decimals. "1 1 1" typed in columns 1-5 reads
  // as h = 11 (blanks inside the field ignored), k = 1, l = 0 (a blank field).
  const std::string typed = std::string("1 1 1") + "       " + "  61" + "      1000" +
                            "    274000" + "    296000" + "       200" + "  15405981";
  const ScanHeader b = read_scan_header(typed, "REF.IDL", 9);
  EXPECT_EQ(b.h, 11);
  EXPECT_EQ(b.k, 1);
  EXPECT_EQ(b.l, 0);
  EXPECT_EQ(b.n, 61);
  EXPECT_FLOAT_EQ(b.TPEAK, 10.0f);
  EXPECT_FLOAT_EQ(b.TTBEG, 27.4f);
  EXPECT_FLOAT_EQ(b.TTEND, 29.6f);
  EXPECT_FLOAT_EQ(b.DELTT, 0.02f);
  EXPECT_FLOAT_EQ(b.WAVLEN, 1.5405981f);
  EXPECT_EQ(header_label(b), "  11   1   0");
}

TEST(ScanHeader, AFieldThatIsNotANumberNamesFileLineColumnsAndField) {
  try {
    read_scan_header("   1   1   1 111     10.00   27.4x00   29.6000    0.0200 1.5405981",
                     "BROAD.IDL", 212);
    FAIL() << "no input error";
  } catch (const InputError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("BROAD.IDL"), std::string::npos) << m;
    EXPECT_NE(m.find("212"), std::string::npos) << m;
    EXPECT_NE(m.find("27-36"), std::string::npos) << m;
    EXPECT_NE(m.find("TTBEG"), std::string::npos) << m;
    EXPECT_NE(m.find("27.4x00"), std::string::npos) << m;
  }
  EXPECT_THROW(read_count("    1O0.00", "REF.IDL", 5), InputError);
  EXPECT_FLOAT_EQ(read_count("     12345 rest ignored", "REF.IDL", 5), 123.45f);
}

// The usual count is read without a field reader, any other form by one: the same values as
// strtof gives the decimal, and the same message for a field that is no number.
TEST(ScanHeader, CountsOfTheUsualAndOfOtherFormsReadAlike) {
  const std::pair<const char*, const char*> counts[] = {
      {"    101.60", "101.60"},
      {"     10160\r", "101.60"},
      {"   -3.5", "-3.5"},
      {"  1.5E+02", "150"},
      {"  16777217", "167772.17"},
      {"       1 2", "0.12"},
      {"", "0"},
      {"   ", "0"},
  };
  for (const auto& [line, value] : counts) {
    SCOPED_TRACE(std::string("'") + line + "'");
    const float got = read_count(line, "REF.IDL", 5);
    const float want = std::strtof(value, nullptr);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
  }
  try {
    read_count("    1O0.00", "REF.IDL", 5);
    FAIL() << "no input error";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "REF.IDL line 5, columns 1-10 (count): '    1O0.00' is not a number");
  }
}

TEST(ScanHeader, GeometryThatCannotBeComputedStopsAsADefectiveFile) {
  struct Case {
    const char* name;
    float beg, end, step, wavlen;
    const char* line;  // the report line before the stop
  };
  const Case cases[] = {
      {"zero step", 27.4f, 29.6f, 0.0f, 1.5405981f,
       "0REFLECTION    1   1   1 ON FILE 10: DEL(TT) (2-THETA STEP) =     0.0000 IS NOT ABOVE "
       "ZERO."},
      {"negative step", 27.4f, 29.6f, -0.02f, 1.5405981f,
       "0REFLECTION    1   1   1 ON FILE 10: DEL(TT) (2-THETA STEP) =    -0.0200 IS NOT ABOVE "
       "ZERO."},
      {"zero wavelength", 27.4f, 29.6f, 0.02f, 0.0f,
       "0REFLECTION    1   1   1 ON FILE 10: WAVELENGTH =  0.0000000 IS NOT ABOVE ZERO."},
      {"first angle above 180", 200.0f, 210.0f, 0.02f, 1.5405981f,
       "0REFLECTION    1   1   1 ON FILE 10: TT BEG (2-THETA OF THE FIRST POINT) =   200.0000 "
       "IS OUTSIDE 0 TO 180 DEGREES."},
      {"last angle below 0", 2.0f, -1.0f, 0.02f, 1.5405981f,
       "0REFLECTION    1   1   1 ON FILE 10: TT END (2-THETA OF THE LAST POINT) =    -1.0000 "
       "IS OUTSIDE 0 TO 180 DEGREES."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::PatternRun run({}, {});
    ScanHeader hdr{1, 1, 1, 111, 10.0f, c.beg, c.end, c.step, c.wavlen};
    try {
      check_header_fields(*run, hdr, 10);
      FAIL() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(s.text, " DEFECTIVE POWDER FILE ");
    }
    ASSERT_EQ(run.report().size(), 1u);
    EXPECT_EQ(run.report()[0], c.line);
  }

  // The ends of the range are valid 2-theta angles.
  test::PatternRun run({}, {});
  EXPECT_NO_THROW(check_header_fields(*run, {2, 0, 0, 2, 1.0f, 0.0f, 180.0f, 180.0f, 1.0f}, 11));
  EXPECT_NO_THROW(check_point_count(*run, {2, 0, 0, 2, 1.0f, 0.0f, 180.0f, 180.0f, 1.0f}, 11, 2));
  EXPECT_TRUE(run.report().empty());
}

TEST(ScanHeader, AOnePointScanHasNoSpanAndStops) {
  // 27.40 to 27.41 in steps of 0.05: 0.2 steps, nearest 0, so a single point.
  test::PatternRun run({}, {});
  const ScanHeader hdr{2, 2, 0, 1, 10.0f, 27.40f, 27.41f, 0.05f, 1.5405981f};
  EXPECT_THROW(check_point_count(*run, hdr, 11, 1), Stop);
  ASSERT_EQ(run.report().size(), 1u);
  EXPECT_EQ(run.report()[0],
            "0REFLECTION    2   2   0 ON FILE 11: TT BEG, TT END AND DEL(TT) GIVE      1 POINT(S); "
            "A SCAN NEEDS AT LEAST 2.");
}

}  // namespace
}  // namespace granul
