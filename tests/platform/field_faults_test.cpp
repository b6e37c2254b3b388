// What a field that cannot be read is called: a number too large for a 32-bit integer or
// float is "out of range"; any other text, NaN and infinity in every spelling included, is
// "not a number"; bytes that are not printable ASCII are shown as \xNN.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/fixed_format.h"

namespace granul {
namespace {

std::string fault_of(const std::string& record, bool integer) {
  try {
    FieldReader r(record, "P.IDL", 3);
    if (integer) {
      r.I(static_cast<int>(record.size()), "n");
    } else {
      r.F(static_cast<int>(record.size()), 2, "count");
    }
  } catch (const InputError& e) {
    return e.what();
  }
  return "read";
}

TEST(FieldFaults, OutOfRangeIsToldApartFromNotANumber) {
  struct Case {
    std::string record;
    bool integer;
    std::string tail;  // the message after "P.IDL line 3, columns 1-w (field): "
  };
  const Case cases[] = {
      {"    1.E+40", false, "'    1.E+40' is out of range"},
      {"  -3.5E+39", false, "'  -3.5E+39' is out of range"},
      {" 9E99999999", false, "' 9E99999999' is out of range"},
      {"999999999999", true, "'999999999999' is out of range"},
      {" -2147483649", true, "' -2147483649' is out of range"},
      {"       1.5", true, "'       1.5' is not a number"},
      {"       nan", false, "'       nan' is not a number"},
      {"       NaN", false, "'       NaN' is not a number"},
      {"  NAN(0x1)", false, "'  NAN(0x1)' is not a number"},
      {"       inf", false, "'       inf' is not a number"},
      {"       INF", false, "'       INF' is not a number"},
      {"  infinity", false, "'  infinity' is not a number"},
      {" +Infinity", false, "' +Infinity' is not a number"},
      {"      -inf", false, "'      -inf' is not a number"},
      {"     1.2.3", false, "'     1.2.3' is not a number"},
      {std::string("\t38.00    "), false, "'\\x0938.00    ' is not a number"},
      {std::string("  38\0.00  ", 10), false, "'  38\\x00.00  ' is not a number"},
      {"  38.00\xc3\xa9", false, "'  38.00\\xc3\\xa9' is not a number"},
  };
  for (const Case& c : cases) {
    const std::string field = c.integer ? "n" : "count";
    const std::string head =
        "P.IDL line 3, columns 1-" + std::to_string(c.record.size()) + " (" + field + "): ";
    EXPECT_EQ(fault_of(c.record, c.integer), head + c.tail);
  }
  // Small numbers and the largest float still read.
  EXPECT_EQ(fault_of("3.4028234E38", false), "read");
  EXPECT_EQ(fault_of("     1E-60", false), "read");
}

TEST(FieldFaults, FreeItemsAreCalledTheSameWay) {
  try {
    item_to_float("1e39", "answer 4");
    FAIL() << "read";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "answer 4: '1e39' is out of range");
  }
  try {
    item_to_int("abc", "answer 5");
    FAIL() << "read";
  } catch (const InputError& e) {
    EXPECT_STREQ(e.what(), "answer 5: 'abc' is not a number");
  }
}

}  // namespace
}  // namespace granul
