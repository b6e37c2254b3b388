// Fixed-format editing: descriptors, leading zeros, asterisks, rounding, reversion, the report
// layouts of the program, free-format lines and the fixed-column and free-format readers.
#include "platform/fixed_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace granul {
namespace {

// Twelve characters, three indices of four columns each, so under A12 the label is neither cut nor
// padded.
const std::string LABEL = "   1   1   1";

// One value, the layout that edits it and the line it must give. The literal's type is part of the
// case: 0.15f and 0.15 are different binary numbers, and an int is not taken where a float is
// expected.
struct EditCase {
  const char* layout;
  FmtValue value;
  const char* expected;
};

// Each value is passed to as_arg by reference from the caller's vector, not from a loop copy that
// would end with its iteration. The callers here keep that vector alive while the arguments are in
// use.
std::vector<FmtArg> args_of(const std::vector<FmtValue>& values) {
  std::vector<FmtArg> args;
  for (const FmtValue& v : values) args.push_back(as_arg(v));
  return args;
}

// The lines from the layout's text, and the same from the layout parsed once, returned or
// handed over one by one.
void expect_lines(const char* layout, const std::vector<FmtValue>& values,
                  const std::vector<std::string>& expected) {
  EXPECT_EQ(format_lines(layout, values), expected);
  const Layout parsed(layout);
  const std::vector<FmtArg> args = args_of(values);
  EXPECT_EQ(format_lines(parsed, args), expected);
  std::vector<std::string> handed;
  // The callback copies each line as it is handed over, so the comparison below checks the number
  // and order of the calls as well as the texts, empty lines included.
  write_lines(parsed, args, [&](const std::string& line) { handed.push_back(line); });
  EXPECT_EQ(handed, expected);
}

// Every case goes through format_line, which takes layouts of a single line and throws for one
// that makes two, so layouts with a slash belong in expect_lines. The trace names the layout,
// since all the cases fail at the same source line.
void expect_edits(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(format_line(c.layout, {c.value}), c.expected);
  }
}

// The sign uses a column, so I4 shows -999 to 9999. A number that does not fit is replaced whole
// by asterisks instead of losing digits.
TEST(FixedFormatWrite, IntegersRightAlignedOrAsterisks) {
  expect_edits({
      {"I4", 5, "   5"},
      {"I4", -12, " -12"},
      {"I4", -999, "-999"},   // exactly fills the field
      {"I4", -1000, "****"},  // the sign makes it one too wide
      {"I4", 12345, "****"},
      {"I1", 0, "0"},
  });
}

// The zero before the point is optional and is the first thing given up; the sign is not. In F5.3,
// -0.5 becomes -.500, but F4.3 has no column for the sign and prints asterisks. The width is
// judged after rounding, because a carry can add a digit.
TEST(FixedFormatWrite, FixedPointLeadingZeroAndSign) {
  // These have no decimal digits, so the field is filled with asterisks although it is wide enough
  // for a word such as nan.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  expect_edits({
      {"F5.3", 0.5f, "0.500"},
      {"F4.3", 0.5f, ".500"},  // no room for the zero
      {"F6.3", -0.5, "-0.500"},
      {"F5.3", -0.5, "-.500"},
      {"F4.3", -0.5, "****"},
      {"F4.3", 0.0, ".000"},
      {"F7.2", 1234.5f, "1234.50"},
      {"F6.2", 1234.5f, "******"},
      {"F7.2", 1.0e10, "*******"},
      {"F5.0", 3.0f, "   3."},
      {"F2.0", 0.3f, "0."},  // with no decimals the zero is the only digit
      {"F1.0", 0.3f, "*"},
      {"F5.2", 9.999, "10.00"},   // carry into a new digit
      {"F5.2", 99.996, "*****"},  // the carry makes 100.00, too wide
      {"F8.3", nan, "********"},
      {"F8.3", inf, "********"},
      {"F8.3", -inf, "********"},
  });
}

TEST(FixedFormatWrite, FixedPointRoundsExactBinaryValueHalvesAway) {
  expect_edits({
      {"F5.2", 0.125, " 0.13"},  // 0.125 is exact: a true half goes away from zero
      {"F5.2", -0.125, "-0.13"},
      {"F5.2", 0.375f, " 0.38"},
      {"F3.0", 2.5, " 3."},
      {"F4.1", 0.15f, " 0.2"},      // float 0.15 is 0.15000000596...
      {"F4.1", 0.15, " 0.1"},       // double 0.15 is 0.14999999999999999444...
      {"F5.2", 2.675, " 2.67"},     // double 2.675 is 2.67499999999999982236...
      {"F6.3", -0.0005, "-0.001"},  // double -0.0005 is -0.00050000000000000001...
      {"F6.3", -0.0004, " 0.000"},  // all digits zero: no minus sign
      {"F5.2", -0.0, " 0.00"},
      {"F7.2", 28.44f, "  28.44"},         // float 28.44 is 28.4400005...
      {"F14.10", 0.1f, "  0.1000000015"},  // float 0.1 is 0.100000001490116...
  });
}

// The mantissa lies between 0.1 and 1, so 1.5 is 0.15 times 10 to the 1. Five decimals need twelve
// columns with a sign and the leading zero; E11.5 drops the zero, and E10.5 has room for a
// positive number only. The exponent is counted for this form and after rounding: 1E-100 is
// 0.1E-99 and keeps its E, while 1E-101 needs the exponent -100 and loses it, so the field keeps
// its width.
TEST(FixedFormatWrite, ExponentForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  expect_edits({
      {"E12.5", 1.5f, " 0.15000E+01"},
      {"E12.5", -1.5f, "-0.15000E+01"},
      {"E11.5", -1.5f, "-.15000E+01"},
      {"E10.5", 1.5f, ".15000E+01"},
      {"E10.5", -1.5f, "**********"},
      {"E14.6", -123.4, " -0.123400E+03"},
      {"E8.2", 100.0f, "0.10E+03"},
      {"E12.5", 0.0f, " 0.00000E+00"},
      {"E12.5", -0.0f, " 0.00000E+00"},
      {"E12.5", 0.015625, " 0.15625E-01"},  // 2^-6, exact
      {"E10.2", 0.125, "  0.13E+00"},       // an exact half goes away from zero
      {"E10.2", -0.125, " -0.13E+00"},
      {"E12.5", 9.999996, " 0.10000E+02"},  // mantissa rounds to 1.0: 0.1, exponent raised
      {"E12.5", 1.0e-5f, " 0.10000E-04"},   // float 1E-5 is 0.99999997E-5
      {"E12.5", 1.2345e-98, " 0.12345E-97"},
      {"E12.5", 1.0e100, " 0.10000+101"},  // three-digit exponent drops the E
      {"E12.5", -1.0e100, "-0.10000+101"},
      {"E12.5", 1.0e-100, " 0.10000E-99"},
      {"E12.5", 1.0e-101, " 0.10000-100"},
      {"E12.5", nan, "************"},
  });
}

// The E editing of `x` from its exact decimal expansion (every place of a double, which
// to_chars writes exactly), the first `d` digits rounded with halves away from zero.
std::string exponent_form_of(double x, int w, int d) {
  // The smallest step of a double is 2^-1074, which ends at the 1074th decimal, so 1100 decimals
  // write any finite value exactly. With at most 309 digits before the point the text stays well
  // within 2000 characters. The sign is left out here and put back at the end.
  std::vector<char> text(2000);
  char* end = std::to_chars(text.data(), text.data() + text.size(), std::fabs(x),
                            std::chars_format::fixed, 1100)
                  .ptr;
  std::string all(text.data(), end);
  const std::size_t dot = all.find('.');
  std::string digits = all.substr(0, dot) + all.substr(dot + 1);
  // With the point taken out, this counts the digits that stood before it, so the value is
  // 0.digits times 10 to the power point.
  int point = static_cast<int>(dot);
  // Each leading zero removed lowers the exponent by one. For 0.015625 the digits are 0015625...
  // with point 1; two zeros go and point becomes -1, giving 0.15625E-01. The value must not be
  // zero, as there would be no first digit to find.
  const std::size_t first = digits.find_first_not_of('0');
  digits.erase(0, first);
  point -= static_cast<int>(first);
  // The first dropped digit is enough to decide: the expansion is exact, so 5 or more means at
  // least half a unit, and an exact half goes up in magnitude.
  const bool up = digits[static_cast<std::size_t>(d)] >= '5';
  std::string kept = digits.substr(0, static_cast<std::size_t>(d));
  // Carries the added unit leftwards: a 9 turns to 0 and passes it on, any other digit takes it
  // and ends the loop. Reaching -1 means all kept digits were nines. For 9.999996 with d = 5,
  // 99999 becomes 00000, then 10000 after the insertion and the cut, and point rises from 1 to 2:
  // 0.10000E+02.
  for (int i = d - 1; up && i >= -1; --i) {
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++point;
      break;
    }
    char& c = kept[static_cast<std::size_t>(i)];
    if (c != '9') {
      ++c;
      break;
    }
    c = '0';
  }
  char exponent[16];
  // The E is written whatever the size, so this function agrees with E editing for exponents of up
  // to two digits only; beyond that the editing drops the E.
  std::snprintf(exponent, sizeof exponent, "E%c%02d", point < 0 ? '-' : '+', std::abs(point));
  const std::string number = (x < 0 ? "-0." : "0.") + kept + exponent;
  // The subtraction is unsigned, so w must be at least the length of the number. The widths used
  // below leave room: 13 characters at most in E14.6 and 23 in E24.16.
  return std::string(static_cast<std::size_t>(w) - number.size(), ' ') + number;
}

// Floats and doubles of every size the program writes, with their exact last digits.
TEST(FixedFormatWrite, ExponentFormOfManyValuesAsTheirExactDecimalsRound) {
  // The seed is fixed and the output of this generator is laid down by the C++ standard, so a
  // failing value comes back on every run. Plain remainders are used below because the library's
  // distributions may differ between implementations.
  std::mt19937_64 g(42);
  for (int n = 0; n < 20000; ++n) {
    // Gives -60 to 59. The cast comes before the subtraction, which in unsigned arithmetic would
    // wrap round.
    const int scale = static_cast<int>(g() % 120) - 60;
    // The factor runs from 1 to about 2.07, so magnitudes lie between about 8.7E-19 and 1.2E+18.
    // That keeps x within the float range, away from zero and at exponents of two digits, as
    // exponent_form_of requires.
    const double magnitude = std::ldexp(1.0 + static_cast<double>(g() % (1u << 30)) / 1e9, scale);
    const double x = g() % 2 ? magnitude : -magnitude;
    const float f = static_cast<float>(x);
    SCOPED_TRACE(x);
    // Widening a float to double is exact, so the expected text is built from the digits of f
    // itself, not from those of x before it was narrowed.
    EXPECT_EQ(format_line("E14.6", {f}), exponent_form_of(f, 14, 6));
    EXPECT_EQ(format_line("E24.16", {x}), exponent_form_of(x, 24, 16));
  }
}

// Between quotes a slash, a comma or a bracket is plain text, and a doubled quote stands for one.
// A without a width takes the length of its text, while a width too small keeps the first
// characters.
TEST(FixedFormatWrite, TextsLiteralsAndBlanks) {
  expect_edits({
      {"A3", std::string("REF"), "REF"},
      {"A5", std::string("REF"), "  REF"},  // a shorter text is right-aligned
      {"A3", std::string("REFERENCE"), "REF"},
      {"A", std::string(" ab  "), " ab  "},  // trailing blanks stay
      {"'IT''S' A1", std::string("x"), "IT'Sx"},
      {"'say \"hi\"' A1", std::string("!"), "say \"hi\"!"},
      {"'A/B',A1,'(C)'", std::string("-"), "A/B-(C)"},
      {"3X A1 'y  '", std::string("x"), "   xy  "},  // blanks of a text stay
      {"3X A1 2X", std::string("x"), "   x"},        // X moves on; it writes nothing by itself
      {"'ok' a3", std::string("x"), "ok  x"},        // lower-case descriptors
  });
}

// Each slash ends a line, so a layout run once gives one line more than it has slashes: a slash at
// either end adds an empty line, and even an empty layout gives one. When the values run out,
// texts and slashes are still carried out up to the next data descriptor, which is why Y= appears
// without its number.
TEST(FixedFormatWrite, LineEndsAndEditingEnds) {
  struct Case {
    const char* layout;
    std::vector<FmtValue> values;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"/ ' CAUTION'", {}, {"", " CAUTION"}},
      {"'A' // 'B'", {}, {"A", "", "B"}},
      {"'A' /", {}, {"A", ""}},
      {"", {}, {""}},
      // editing ends at the first data descriptor without a value
      {"'A' I3 'B' I3 'C'", {1}, {"A  1B"}},
      {"'X=' I3 / 'Y=' I3", {1}, {"X=  1", "Y="}},
      {"' N=' I3", {}, {" N="}},
      {"'A' 3X / 2X 'B'", {}, {"A", "  B"}},
      {"' SET TO ' F6.1 ' SECONDS.'", {30.0f}, {" SET TO   30.0 SECONDS."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    expect_lines(c.layout, c.values, c.expected);
  }
}

// When values remain at the end of the layout, a new line starts and editing resumes at the last
// top-level group, or at the beginning if there is none. In (I1) 'M' (I2) 'T' the third value
// therefore returns to (I2) and gives 3T without the M. Values that end exactly with the layout
// start no further line: 'A' I3 with two values gives two lines, not three.
TEST(FixedFormatWrite, RepeatsAndReversion) {
  struct Case {
    const char* layout;
    std::vector<FmtValue> values;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"3I2", {1, 2, 3}, {" 1 2 3"}},
      {"2(I1, 2(1X I1))", {1, 2, 3, 4, 5, 6}, {"1 2 34 5 6"}},
      // no group: the layout starts again from its beginning on a new line
      {"'A' I3", {1, 2}, {"A  1", "A  2"}},
      // resumes at the last top-level group with its count, then runs on to the end; the 1X
      // before the descriptor that finds no value leaves no blank
      {"'H' I2 2(1X I1)", {1, 2, 3, 4, 5, 6}, {"H 1 2 3", " 4 5", " 6"}},
      {"( 10( 3X A12 ) )", {LABEL, LABEL}, {"   " + LABEL + "   " + LABEL}},
      {"'H' (I2) 'T'", {1, 2, 3}, {"H 1T", " 2T", " 3T"}},
      {"(I1) 'M' (I2) 'T'", {1, 2, 3}, {"1M 2T", " 3T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    expect_lines(c.layout, c.values, c.expected);
  }
}

TEST(FixedFormatWrite, TenValuesToALineForAnyCount) {
  std::vector<FmtValue> values;
  for (int i = 1; i <= 12; ++i) values.emplace_back(static_cast<float>(i));
  // The outer brackets are the group that is resumed, so the 1X is applied again on each line and
  // twelve values split into ten and two without the layout knowing their number.
  const std::vector<std::string> lines = format_lines("( 1X 10E12.5 )", values);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 121u);  // 1 + 10 * 12
  EXPECT_EQ(lines[0].substr(0, 25), "  0.10000E+01 0.20000E+01");
  EXPECT_EQ(lines[1], "  0.11000E+02 0.12000E+02");
}

// Kinds are not converted into each other: an int under F6.2 is refused just as a float under I3
// is. A repeated part with no data descriptor must be refused too, since going round it again
// would never use up the value left over.
TEST(FixedFormatWrite, FaultsAreRejected) {
  struct Case {
    const char* layout;
    std::vector<FmtValue> values;
  };
  const std::vector<Case> cases = {
      {"I3", {1.0f}},  // wrong kinds
      {"F6.2", {1}},        {"E12.5", {std::string("x")}},
      {"A3", {2}},          {"'ABC'", {1}},  // values but no data descriptor
      {"I2 ('x')", {1, 2}},                  // the repeated part has no data descriptor
      {"F6", {1.0f}},                        // malformed layouts
      {"I", {1}},           {"E10.0", {1.0f}},
      {"'abc", {}},         {"(I3", {1}},
      {"I3)", {1}},         {"Q3", {1}},
      {"0I3", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_THROW(format_lines(c.layout, c.values), std::invalid_argument);
    const std::vector<FmtArg> args = args_of(c.values);
    // The Layout is built inside the check, so the exception may come from parsing the text or
    // from editing the values; both must be invalid_argument, as in the call that takes the text
    // directly.
    EXPECT_THROW(format_lines(Layout(c.layout), args), std::invalid_argument);
  }
  // A layout of two lines is well formed but cannot be returned as one string. invalid_argument
  // derives from logic_error, so this check would accept that type as well.
  EXPECT_THROW(format_line("I2 / I2", {1, 2}), std::logic_error);
  EXPECT_THROW(format_line(Layout("I2 / I2"), {1, 2}), std::logic_error);
  // The exception is caught by hand because its text matters: values are counted from 1, and the
  // int in front of the faulty float is accepted.
  try {
    format_line(Layout("I2 I2"), {1, 2.0f});
    ADD_FAILURE() << "a float under I was edited";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "value 2 is of the wrong kind for I editing");
  }
}

// Layouts of the program's report, written whole

TEST(FixedFormatLayouts, BreadthTableRows) {
  // 39X covers four columns of breadths, 3X F6.3 each, and the 3X of the next one: 4 * 9 + 3. The
  // last number therefore ends at column 95, just where the sixth F6.3 of the UNF row ends.
  const std::string ref =
      format_line("1X A12 1X A3 F7.2 F9.2 2X F6.3 3X F6.3 39X F6.3",
                  {LABEL, std::string("REF"), 28.44f, 1234.5f, 0.123f, 0.25f, 1.5f});
  EXPECT_EQ(
      ref, " " + LABEL + " REF  28.44  1234.50   0.123    0.250" + std::string(39, ' ') + " 1.500");
  EXPECT_EQ(ref.size(), 95u);  // 1+12+1+3+7+9+2+6+3+6+39+6

  // The text ' UNF' with F6.2 takes ten columns, as A3 with F7.2 does in the row above, so the
  // numbers after them line up. At the end, -0.2500 fills its seven columns and touches the number
  // before it.
  const std::string unf = format_line(
      "1X A12 1X ' UNF' F6.2 F9.2 2X F6.3 6( 3X F6.3 ) I6 2F7.4",
      {LABEL, 28.5f, 100.0f, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 37, 1.0f, -0.25f});
  EXPECT_EQ(unf, " " + LABEL + "  UNF 28.50   100.00   0.500    0.100    0.200    0.300" +
                     "    0.400    0.600    0.700    37 1.0000-0.2500");
}

TEST(FixedFormatLayouts, MultiLineHeadings) {
  // The slash at the start gives the empty first line. Neighbouring quoted texts are joined with
  // nothing between them, so any blank must stand inside the quotes. CUBRD has five letters and
  // gets one blank on its left from A6.
  EXPECT_EQ(
      format_lines("/ 18X 'CENTROID FOR ' A6 '/' A6 ' BREADTHS ARE IN DEGREES TWO THETA' / 4X "
                   "'REFLECTION    2THETA ' 'REL AREA INT-BRED    FWHM SPAN/SUM ' 'INTB*COS "
                   "FWHM*COS SP/SM*CS  SEC-MOM NCOEF   DAMP  POWER'",
                   {std::string("SILREF"), std::string("CUBRD")}),
      (std::vector<std::string>{
          "", std::string(18, ' ') + "CENTROID FOR SILREF/ CUBRD BREADTHS ARE IN DEGREES TWO THETA",
          "    REFLECTION    2THETA REL AREA INT-BRED    FWHM SPAN/SUM INTB*COS FWHM*COS "
          "SP/SM*CS  SEC-MOM NCOEF   DAMP  POWER"}));

  EXPECT_EQ(format_lines("/ ' THE NUMBER OF STOKES COEFFICIENTS HAS BEEN SET' / ' TO' I4 ' TO BE "
                         "CONSISTANT WITH THE FOURIER TABLE LENGTH.'",
                         {64}),
            (std::vector<std::string>{"", " THE NUMBER OF STOKES COEFFICIENTS HAS BEEN SET",
                                      " TO  64 TO BE CONSISTANT WITH THE FOURIER TABLE LENGTH."}));

  EXPECT_EQ(format_lines("/ ' CAUTION - THE SLOPE AND INTERCEPT OF A ' 'LEAST-SQUARES LINE ARE "
                         "HIGHLY CORRELATED.'",
                         {}),
            (std::vector<std::string>{"",
                                      " CAUTION - THE SLOPE AND INTERCEPT OF A LEAST-SQUARES "
                                      "LINE ARE HIGHLY CORRELATED."}));

  EXPECT_EQ(
      format_line("' THE INITIAL SLOPE OF THE STOKES ' ' COEFFICIENTS = ' 2F7.3", {-1.25f, 0.5f}),
      " THE INITIAL SLOPE OF THE STOKES  COEFFICIENTS =  -1.250  0.500");
}

TEST(FixedFormatLayouts, HeadingThenDataLines) {
  // six points: twelve values, rate and variance, five pairs to a line
  std::vector<FmtValue> values = {6, LABEL};
  for (int i = 1; i <= 12; ++i) values.emplace_back(0.5f * static_cast<float>(i));
  // The count goes to I5 and the label to A12; the twelve numbers then share the bracketed group.
  // Resuming at that group and not at the start of the layout is what keeps the heading from being
  // printed again above the second data line.
  const std::vector<std::string> lines = format_lines(
      "/ / ' PAIRED RAW DATA AND VARIANCES FOR ' I5 ' INPUT POWDER PATTERN DATA POINTS FOR "
      "REFLECTION (' A12 ')' / ( 1X 10E12.5 )",
      values);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2],
            " PAIRED RAW DATA AND VARIANCES FOR     6 INPUT POWDER PATTERN DATA POINTS FOR "
            "REFLECTION (   1   1   1)");
  EXPECT_EQ(lines[3].size(), 121u);
  // The tenth field starts after the 1X and nine fields of twelve: 1 + 9 * 12 = 109.
  EXPECT_EQ(lines[3].substr(109), " 0.50000E+01");  // the tenth value, 10 * 0.5
  EXPECT_EQ(lines[4], "  0.55000E+01 0.60000E+01");
}

TEST(FixedFormatLayouts, ScratchRecordLines) {
  EXPECT_EQ(format_line("1X F8.5 6E12.5", {0.36125f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}),
            "  0.36125 0.10000E+01 0.20000E+01 0.30000E+01 0.40000E+01 0.50000E+01 "
            "0.60000E+01");
  // A negative number in E12.5 fills its field, so no blank parts it from the number before. Such
  // a line has to be read back by columns, not split at blanks.
  EXPECT_EQ(format_line("1X 3I6 2E14.6 E12.5", {401, 512, 256, 0.5f, 2.0f, -0.001f}),
            "    401   512   256  0.500000E+00  0.200000E+01-0.10000E-02");
  EXPECT_EQ(format_line("41X I4", {17}), std::string(41, ' ') + "  17");
}

// Line 5 of the scratch record is written "8E14.6" from column 1 and read back "1X 8E14.6":
// each field read holds the number written (less its leading blank) and one blank after it.
TEST(FixedFormatLayouts, ScratchLineReadsBackShiftedByOneColumn) {
  const std::vector<float> written = {1.5f,    -123.4f, 0.0f,         1.0e-7f,
                                      3.0e20f, 0.1f,    -9.87654e-3f, 2048.0f};
  std::vector<FmtValue> values(written.begin(), written.end());
  const std::string line = format_line("8E14.6", values);
  ASSERT_EQ(line.size(), 112u);
  EXPECT_EQ(line.substr(0, 28), "  0.150000E+01 -0.123400E+03");

  // A number under E14.6 with a two-digit exponent has at most 13 characters, so the first column
  // of each field is blank and the shift loses nothing. The first field read covers columns 2 to
  // 15, the last one 100 to 113, one past the end of the line, where a blank is supplied.
  const std::vector<FmtValue> back = read_record("1X 8E14.6", line, "GRANUL.SCR", 5);
  ASSERT_EQ(back.size(), 8u);
  // Each value has six significant digits or fewer, so the nearest float comes back.
  for (std::size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<float>(back[i]), written[i]);
  }
  // Writing the values read gives the same line again, so repeated passes through the file do not
  // drift.
  EXPECT_EQ(format_line("8E14.6", back), line);
}

// Free-format lines

TEST(FreeFormat, ItemsInTurn) {
  // A number gets one blank in front of it, while a text is written as it stands and must bring
  // its own.
  EXPECT_EQ(
      free_format({std::string(" NPTS & NPTSB DIFFER- NPTS="), 401, std::string(" NPTSB ="), -402}),
      " NPTS & NPTSB DIFFER- NPTS= 401 NPTSB = -402");
  // Floats keep seven significant digits and doubles fifteen: 1234567 still prints in full, but
  // 12345678 has eight digits and is rounded into the exponent form.
  EXPECT_EQ(free_format({0.1f, 1.5e-7f, 1234567.0f, 12345678.0f}),
            " 0.1 1.5E-07 1234567 1.234568E+07");                      // %.7G
  EXPECT_EQ(free_format({0.1, 1.0 / 3.0}), " 0.1 0.333333333333333");  // %.15G
  EXPECT_EQ(free_format({}), "");
}

// Fixed-column reader

TEST(FieldReaderTest, IntegerFields) {
  struct Case {
    const char* record;
    int w;
    int expected;
  };
  // Blanks inside a field are skipped, not read as zeros or as separators, so '1 2' is 12 and ' -
  // 5' is -5. A field that is blank or lies beyond the end of the record reads as 0.
  const std::vector<Case> cases = {
      {"  12", 4, 12}, {"1 2", 3, 12},  {"    ", 4, 0}, {"", 4, 0},
      {"-5", 2, -5},   {" - 5", 4, -5}, {"+7 ", 3, 7},  {"2147483647", 10, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.record + "'");
    FieldReader r(c.record, "T", 1);
    EXPECT_EQ(r.I(c.w, "n"), c.expected);
  }
}

TEST(FieldReaderTest, IndicesStayInTheirColumns) {
  // "1 1 1" typed in columns 1-5 of three I4 fields: h = "1 1 " = 11, k = "1" = 1, l blank = 0
  FieldReader r("1 1 1", "REF.IDL", 2);
  EXPECT_EQ(r.I(4, "h"), 11);
  EXPECT_EQ(r.I(4, "k"), 1);
  EXPECT_EQ(r.I(4, "l"), 0);
  // The position moves on by the full width of each field even past the end of the five-character
  // record: 3 * 4 columns read, so the next is 13.
  EXPECT_EQ(r.column(), 13);
}

// Without a point in the field the last d digits are decimals, so 12345 under F10.2 is 123.45; a
// typed point overrides d. The implied point is placed before the exponent is applied: 15E2 with d
// = 1 is 1.5 times 100. The exponent may start with E, D or just its sign.
TEST(FieldReaderTest, RealFieldsWithImpliedDecimals) {
  struct Case {
    const char* record;
    int w, d;
    float expected;
  };
  const std::vector<Case> cases = {
      {"12345", 10, 2, 123.45f}, {"25", 3, 1, 2.5f},         {"  2", 3, 1, 0.2f},
      {"1.5", 10, 4, 1.5f},      {"1.5E+02", 10, 4, 150.0f}, {"1.5+02", 10, 4, 150.0f},
      {"1.5D2", 10, 4, 150.0f},  {"0.15E3", 10, 4, 150.0f},  {"15E2", 5, 1, 150.0f},
      {"1.5-2", 6, 0, 0.015f},   {"-.5", 4, 2, -0.5f},       {"1 . 5", 5, 1, 1.5f},
      {"0.1", 5, 0, 0.1f},       {"3.", 2, 0, 3.0f},         {"1.5e-1", 6, 0, 0.15f},
      {"", 10, 4, 0.0f},         {"1000000", 7, 6, 1.0f},    {"  5", 3, 0, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.record + "'");
    FieldReader r(c.record, "T", 1);
    EXPECT_EQ(r.F(c.w, c.d, "x"), c.expected);
  }
}

TEST(FieldReaderTest, NotANumberNamesFileLineColumnsAndText) {
  FieldReader r(std::string(26, ' ') + "    12.3x5", "BROAD.IDL", 212);
  // Skipped columns count in the message: the field starts at 26 + 1 = 27 and ends at 36.
  r.X(26);
  try {
    r.F(10, 4, "2-theta begin");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(),
                 "BROAD.IDL line 212, columns 27-36 (2-theta begin): '    12.3x5' is not a number");
  }

  // A field needs at least one digit in its mantissa and, once an exponent has begun, one there
  // too. 1E99 is well formed but beyond the float range, which raises the same exception type.
  const char* bad_reals[] = {"1.2.3", "--1", "1-", "E5", "1.5E", "-", ".", "1,5", "1E99", "0x10"};
  for (const char* text : bad_reals) {
    SCOPED_TRACE(text);
    FieldReader f(text, "T", 1);
    EXPECT_THROW(f.F(6, 2, "x"), InputError);
  }
  // The width of 11 below is needed for the last text: all its eleven digits must be read for it
  // to exceed a 32-bit integer.
  const char* bad_ints[] = {"1.5", "12a", "-", "+-1", "1e2", "99999999999"};
  for (const char* text : bad_ints) {
    SCOPED_TRACE(text);
    FieldReader f(text, "T", 1);
    EXPECT_THROW(f.I(11, "n"), InputError);
  }
}

TEST(FieldReaderTest, TextAndSkippedColumns) {
  FieldReader r("ABCDEFG", "T", 1);
  r.X(2);
  EXPECT_EQ(r.A(3), "CDE");
  EXPECT_EQ(r.A(4), "FG  ");  // past the end of the record: blanks
  EXPECT_EQ(r.column(), 10);
}

TEST(ReadRecord, OneValuePerDataDescriptor) {
  // Repeats are expanded and 1X yields no value: two integers, a real, a text and three single
  // digits make seven. Digits 7 and 8 stand in columns 17 and 18, the last of the record.
  const std::vector<FmtValue> v =
      read_record("1X 2I3 F5.2 A4 3(I1)", "  12  3  1.5abcd78", "T.GIN", 3);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(std::get<int>(v[0]), 12);
  EXPECT_EQ(std::get<int>(v[1]), 3);
  EXPECT_EQ(std::get<float>(v[2]), 1.5f);
  EXPECT_EQ(std::get<std::string>(v[3]), "abcd");
  EXPECT_EQ(std::get<int>(v[4]), 7);
  EXPECT_EQ(std::get<int>(v[5]), 8);
  EXPECT_EQ(std::get<int>(v[6]), 0);  // beyond the record: blank
}

TEST(ReadRecord, ErrorsNameTheField) {
  try {
    read_record("I2 F5.2", "1 xx.50", "T.GIN", 4);
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "T.GIN line 4, columns 3-7 (field 2 (F5.2)): 'xx.50' is not a number");
  }
  // One record is read at a time, so a slash or a quoted text has no place in a reading layout,
  // and A must state its width. These are faults of the layout and raise invalid_argument; faults
  // in the data raise InputError.
  for (const char* layout : {"I2 / I2", "'x' I2", "A"}) {
    SCOPED_TRACE(layout);
    EXPECT_THROW(read_record(layout, "12", "T", 1), std::invalid_argument);
  }
}

// Free-format items

TEST(FreeItems, SeparatedByBlanksOrCommas) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"1 2 3", {"1", "2", "3"}},
      {"1,2", {"1", "2"}},
      {"1 , 2", {"1", "2"}},
      {"  a   b  ", {"a", "b"}},
      {"", {}},
      {" 1.5E2,-3 ", {"1.5E2", "-3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(free_items(c.line), c.expected);
  }
}

TEST(FreeItems, Conversions) {
  EXPECT_EQ(item_to_int("12", "w"), 12);
  EXPECT_EQ(item_to_int("-3", "w"), -3);
  EXPECT_EQ(item_to_float("2.5", "w"), 2.5f);
  EXPECT_EQ(item_to_float("3", "w"), 3.0f);  // no implied decimals
  EXPECT_EQ(item_to_float("1E2", "w"), 100.0f);
  try {
    item_to_int("1.5", "console answer 3");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "console answer 3: '1.5' is not a number");
  }
  // Free items are stricter than fixed columns, where a blank field reads as 0 and '1 2' as 12;
  // here both an empty item and one with a blank inside are refused.
  for (const char* text : {"", "x", "1 2"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(item_to_int(text, "w"), InputError);
    EXPECT_THROW(item_to_float(text, "w"), InputError);
  }
}

// The result is exactly the width asked for, with the blanks on the right. A editing on output
// puts them on the left.
TEST(Pad, CutOrBlankPadded) {
  EXPECT_EQ(pad("abc", 5), "abc  ");
  EXPECT_EQ(pad("abcdef", 3), "abc");
  EXPECT_EQ(pad("", 2), "  ");
}

}  // namespace
}  // namespace granul
