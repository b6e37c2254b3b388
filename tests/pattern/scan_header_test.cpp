// The scan header line: fixed columns with implied decimals, the nearest-integer rule, and the
// refusal of headers whose geometry would make the arithmetic meaningless.
#include "pattern/scan_header.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "pattern/pattern_fixture.h"
#include "platform/errors.h"
#include "platform/simd/count_lines.h"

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
      check_header_fields(run->out, hdr, 10);
      FAIL() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(s.text, " DEFECTIVE POWDER FILE ");
    }
    ASSERT_EQ(run.report().size(), 1u);
    EXPECT_EQ(run.report()[0], c.line);
  }

  // The ends of the range are valid 2-theta angles.
  test::PatternRun run({}, {});
  EXPECT_NO_THROW(
      check_header_fields(run->out, {2, 0, 0, 2, 1.0f, 0.0f, 180.0f, 180.0f, 1.0f}, 11));
  EXPECT_NO_THROW(
      check_point_count(run->out, {2, 0, 0, 2, 1.0f, 0.0f, 180.0f, 180.0f, 1.0f}, 11, 2));
  EXPECT_TRUE(run.report().empty());
}

TEST(ScanHeader, AOnePointScanHasNoSpanAndStops) {
  // 27.40 to 27.41 in steps of 0.05: 0.2 steps, nearest 0, so a single point.
  test::PatternRun run({}, {});
  const ScanHeader hdr{2, 2, 0, 1, 10.0f, 27.40f, 27.41f, 0.05f, 1.5405981f};
  EXPECT_THROW(check_point_count(run->out, hdr, 11, 1), Stop);
  ASSERT_EQ(run.report().size(), 1u);
  EXPECT_EQ(run.report()[0],
            "0REFLECTION    2   2   0 ON FILE 11: TT BEG, TT END AND DEL(TT) GIVE      1 POINT(S); "
            "A SCAN NEEDS AT LEAST 2.");
}

#if GRANUL_SIMD
using CountLineReader = bool (*)(PaddedBytes, float&, std::size_t&, LineShape&, FieldShape&);

// A count line read as the scan reader reads it: at known columns where it is laid out like
// the line learnt last, else learnt (or left to the field reader).
template <bool (*Known)(const LineShape&, PaddedBytes, float&)>
bool read_count_line(PaddedBytes p, float& count, std::size_t& bytes, LineShape& line,
                     FieldShape& shape) {
  if (Known(line, p, count)) {
    bytes = line.length;
    return true;
  }
  bytes = learn_count_line(p, count, line, shape);
  return bytes != 0;
}

// With the SSE2 reading at known columns always, and the SSSE3 one where the processor has it.
std::vector<std::pair<std::string, CountLineReader>> count_line_readers() {
  std::vector<std::pair<std::string, CountLineReader>> readers{
      {"SSE2", &read_count_line<&plain_detail::line_value>}};
  if (simd::level() == simd::Level::SSSE3) {
    readers.emplace_back("SSSE3", &read_count_line<&plain_detail::line_value_ssse3>);
  }
  return readers;
}

// The lines as a file held in memory: followed by sixteen zero bytes.
std::string held(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text + std::string(16, '\0');
}

TEST(ScanHeader, CountLinesOfOneLayoutAreReadAtKnownColumnsAndAnyOtherAsBefore) {
  struct Case {
    const char* line;   // with its end
    std::size_t taken;  // bytes, or 0 where the line is left to the field reader
    const char* value;
  };
  const Case cases[] = {
      {"    100.64\n", 11, "100.64"},
      {"    100.65\n", 11, "100.65"},    // the layout of the one before
      {"     99.99\n", 11, "99.99"},     // a blank where a digit was
      {"    -12.50\r\n", 12, "-12.50"},  // a minus and a carriage return
      {"    -12.51\r\n", 12, "-12.51"},
      {"    -12.5x\r\n", 0, ""},  // no digit where one was
      {"  12345678\n", 11, "123456.78"},
      {"  16777217\n", 0, ""},  // beyond an exact mantissa
      {"  16777216\n", 11, "167772.16"},
      {"  1.5E+02\n", 0, ""},
      {"    100.64 AB\n", 14, "100.64"},  // text after the field is part of the layout
      {"    100.65 AC\n", 14, "100.65"},
      {"    100.64    more text\n", 0, ""},  // no line end within sixteen bytes
      {"7\n", 2, "0.07"},
      {"8\n", 2, "0.08"},
      {"\n", 0, ""},
      {"    100.64", 0, ""},  // the last line, without a line end
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.emplace_back(c.line);
  const std::string text = held(lines);
  for (const auto& [name, reader] : count_line_readers()) {
    SCOPED_TRACE(name);
    LineShape layout;
    FieldShape shape;
    std::size_t at = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("'") + c.line + "'");
      float got = -1.0f;
      std::size_t bytes = 0;
      ASSERT_EQ(reader(PaddedBytes(text.data() + at), got, bytes, layout, shape), c.taken != 0);
      if (c.taken != 0) {
        EXPECT_EQ(bytes, c.taken);
        const float want = std::strtof(c.value, nullptr);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
      }
      at += std::strlen(c.line);
    }
  }
}

TEST(ScanHeader, CountLinesReadAtKnownColumnsMatchTheReadingOfTheirField) {
  std::mt19937 g(17);
  std::vector<std::string> lines;
  std::string pattern;
  for (int n = 0; n < 60000; ++n) {
    if (n % 40 == 0) {  // a new layout: blanks, perhaps a minus, digits with perhaps a point
      const int digits = 1 + static_cast<int>(g() % 9);
      const int point = static_cast<int>(g() % (digits + 2)) - 1;
      pattern = std::string(g() % 5, ' ') + (g() % 4 == 0 ? "-" : "");
      for (int k = 0; k < digits; ++k) pattern += k == point ? ".9" : "9";
      if (g() % 5 == 0) pattern += std::string(g() % 4, ' ') + "ab";
      pattern += g() % 6 == 0 ? "\r\n" : "\n";
    }
    std::string line = pattern;
    for (char& c : line) {
      if (c >= '0' && c <= '9') c = static_cast<char>('0' + g() % 10);
    }
    if (g() % 30 == 0) line[g() % (line.size() - 1)] = "x 5-.b"[g() % 6];
    lines.push_back(line);
  }
  const std::string text = held(lines);
  for (const auto& [name, reader] : count_line_readers()) {
    LineShape layout;
    FieldShape shape;
    std::size_t at = 0;
    int taken = 0;
    for (const std::string& line : lines) {
      float got = -1.0f;
      std::size_t bytes = 0;
      if (reader(PaddedBytes(text.data() + at), got, bytes, layout, shape)) {
        ASSERT_EQ(bytes, line.size()) << name << " '" << line << "'";
        std::string_view view(line);
        view.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
        FieldShape fresh;
        float want = -1.0f;
        ASSERT_TRUE(read_usual_count(view, want, fresh)) << name << " '" << line << "'";
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << name << " '" << line << "'";
        ++taken;
      }
      at += line.size();
    }
    EXPECT_GT(taken, 30000) << name;
  }
}
#endif

}  // namespace
}  // namespace granul
