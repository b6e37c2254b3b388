// Real fields read by the fixed-column reader round exactly as strtof rounds the same decimal
// value: many fields of every form, against strtof on the digits and a power of ten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/fixed_format.h"
#include "platform/plain_real.h"

namespace granul {
namespace {

struct Field {
  std::string text;      // as typed in its columns
  std::string expected;  // "[-]digits" "e" power, for strtof
};

// A field of up to ten columns: sign, digits with or without a point, perhaps an exponent.
Field random_field(std::mt19937& g, int d) {
  const int digits = 1 + static_cast<int>(g() % 8);
  std::string mantissa;
  for (int k = 0; k < digits; ++k) mantissa += static_cast<char>('0' + g() % 10);
  const int point = static_cast<int>(g() % (digits + 2)) - 1;  // -1: no point typed
  const char* const signs[] = {"", "-", "+"};
  const std::string sign = signs[g() % 3];
  std::string text = sign;
  for (int k = 0; k < digits; ++k) {
    if (k == point) text += '.';
    text += mantissa[static_cast<std::size_t>(k)];
  }
  if (point == digits) text += '.';
  int power = point < 0 ? -d : -(digits - std::min(point, digits));
  if (g() % 4 == 0) {
    const int e = static_cast<int>(g() % 21) - 10;
    const char* const marks[] = {"E", "e", "D", ""};
    const std::string mark = marks[g() % 4];
    // An exponent with a mark may carry a plus sign; one of a sign alone always has its sign.
    text +=
        mark + (e < 0 ? "-" : (mark.empty() || g() % 2 ? "+" : "")) + std::to_string(std::abs(e));
    power += e;  // without a point the implied decimals still count
  }
  const std::string minus = sign == "-" ? "-" : "";
  return {std::string(10 - std::min<std::size_t>(10, text.size()), ' ') + text,
          minus + mantissa + "e" + std::to_string(power)};
}

TEST(FixedReading, RealFieldsRoundAsStrtofRoundsTheirValue) {
  std::mt19937 g(20240101);
  int compared = 0;
  for (int n = 0; n < 200000; ++n) {
    const int d = static_cast<int>(g() % 8);
    const Field f = random_field(g, d);
    if (f.text.size() > 10) continue;
    SCOPED_TRACE("'" + f.text + "' with " + std::to_string(d) + " implied decimals");
    FieldReader r(f.text, "T", 1);
    const float got = r.F(10, d, "x");
    const float want = std::strtof(f.expected.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
    ++compared;
  }
  EXPECT_GT(compared, 100000);
}

// Around the largest mantissa a float holds exactly (2^24) and the largest exact power of ten
// (10^10): on either side of both, as strtof rounds them.
TEST(FixedReading, FieldsAtTheEdgesOfExactMantissasAndPowersRoundAsStrtof) {
  const char* const fields[] = {"16777216",   "16777217",  "16777219",   "-16777217",
                                "1677721.7",  "1677721.9", "167772.17",  "0.16777217",
                                "9999999.5",  "8388609.5", "1.E10",      "16777216E10",
                                "1.E11",      "3.E-10",    "3.E-11",     "16777217E-10",
                                "0.00000001", "-0.00",     "12345678E+2"};
  for (const char* const text : fields) {
    SCOPED_TRACE(text);
    FieldReader r(text, "T", 1);
    const float got = r.F(12, 0, "x");
    const float want = std::strtof(text, nullptr);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
  }
}

// The usual field read without a field reader: short fields are read all at once, longer ones
// or those of more than eight digits and point character by character; every form it takes
// rounds as strtof, and every other form is left to the field reader.
TEST(FixedReading, PlainFieldsOfEveryWidthRoundAsStrtofAndOtherFormsAreLeft) {
  struct Case {
    const char* text;
    int d;
    const char* expected;  // for strtof; nullptr: not a plain field
  };
  const Case cases[] = {
      {"    101.60", 2, "101.60"},
      {"     10160", 2, "101.60"},
      {"-.5", 0, "-0.5"},
      {"5.", 3, "5"},
      {"   -0.00  ", 2, "-0"},
      {"16777216", 0, "16777216"},
      {"167772.16", 2, "167772.16"},       // nine characters: read one by one
      {"  000000000101.60", 2, "101.60"},  // seventeen columns: read one by one
      {"0000000012.5", 1, "12.5"},         // leading zeros beyond eight digits
      {"0.0000000001", 0, "1e-10"},        // ten decimals
      {"                    7", 1, "0.7"},
      {"16777217", 0, nullptr},       // beyond an exact mantissa
      {"0.00000000001", 0, nullptr},  // eleven decimals
      {"", 2, nullptr},
      {"          ", 2, nullptr},
      {"-", 2, nullptr},
      {".", 2, nullptr},
      {"+5", 2, nullptr},
      {"1 2", 2, nullptr},
      {"1.2.3", 2, nullptr},
      {"--1", 2, nullptr},
      {"5-", 2, nullptr},
      {"1E5", 2, nullptr},
      {"\t5", 2, nullptr},
      {"   12x", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    float got = 42.0f;
    const bool plain = plain_real(c.text, c.d, got);
    ASSERT_EQ(plain, c.expected != nullptr);
    if (!plain) continue;
    const float want = std::strtof(c.expected, nullptr);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
  }
}

// Short texts of any make-up: the field read all at once decides as the byte-by-byte reading
// does, and to the same bits.
TEST(FixedReading, ShortFieldsReadAtOnceAgreeWithTheByteByByteReading) {
  std::mt19937 g(5);
  int plain = 0;
  for (int n = 0; n < 300000; ++n) {
    std::string text(g() % 17, ' ');
    const char* const alphabet = n % 2 == 0 ? "   0123456789.-" : "  0123456789.-+x\t";
    const std::size_t letters = std::strlen(alphabet);
    for (char& c : text) c = alphabet[g() % letters];
    if (n % 3 == 0) text.replace(0, std::min<std::size_t>(text.size(), g() % 8), g() % 8, ' ');
    const int d = static_cast<int>(g() % 4);
    float fast = 1.0f;
    float bytewise = 1.0f;
    const bool fast_plain = plain_real(text, d, fast);
    const bool bytewise_plain = plain_detail::bytewise_plain_real(text, d, bytewise);
    ASSERT_EQ(fast_plain, bytewise_plain) << "'" << text << "'";
    ASSERT_EQ(std::memcmp(&fast, &bytewise, sizeof fast), 0) << "'" << text << "'";
    plain += fast_plain ? 1 : 0;
  }
  EXPECT_GT(plain, 30000);
}

// A reader that keeps the shape of the field before: runs of fields of one make-up with other
// digits (a letter or a blank now and then where a digit was), other implied decimals, and new
// make-ups, all read as the byte-by-byte reading reads them.
TEST(FixedReading, FieldsReadWithTheShapeOfTheOneBeforeAgreeWithTheByteByByteReading) {
  std::mt19937 g(9);
  FieldShape shape;
  int plain = 0;
  std::string pattern;
  for (int n = 0; n < 300000; ++n) {
    if (n % 50 == 0) {  // a new make-up: blanks, perhaps a minus, digits with perhaps a point
      const int digits = 1 + static_cast<int>(g() % 9);
      const int point = static_cast<int>(g() % (digits + 2)) - 1;
      pattern = std::string(g() % 6, ' ') + (g() % 4 == 0 ? "-" : "");
      for (int k = 0; k < digits; ++k) pattern += k == point ? ".9" : "9";
      pattern.resize(std::min<std::size_t>(pattern.size(), 16));
    }
    std::string text = pattern;
    for (char& c : text) {
      if (c >= '0' && c <= '9') c = static_cast<char>('0' + g() % 10);
    }
    if (g() % 40 == 0 && !text.empty()) text[g() % text.size()] = "x 5-."[g() % 5];
    const int d = g() % 20 == 0 ? static_cast<int>(g() % 12) - 1 : 2;
    float kept = 1.0f;
    float bytewise = 1.0f;
    const bool kept_plain = plain_real(text, d, kept, shape);
    ASSERT_EQ(kept_plain, plain_detail::bytewise_plain_real(text, d, bytewise))
        << "'" << text << "'";
    ASSERT_EQ(std::memcmp(&kept, &bytewise, sizeof kept), 0) << "'" << text << "' d " << d;
    plain += kept_plain ? 1 : 0;
  }
  EXPECT_GT(plain, 150000);
}

}  // namespace
}  // namespace granul
