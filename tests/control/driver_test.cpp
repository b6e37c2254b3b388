// The date-and-time stamp and the end of a run.
#include "control/driver.h"

#include <gtest/gtest.h>

#include "support/e2e.h"

namespace granul {
namespace {

TEST(Stamp, LayoutOfTheTwentyCharacters) {
  struct Case {
    LocalTime t;
    const char* stamp;
  };
  // Each stamp is 1 + 8 + 1 + 9 + 1 = 20 characters, counting the blanks at both ends. Single
  // digits are padded with zeros and the year keeps its last two digits, so 2000 gives 00.
  const Case cases[] = {
      {{2026, 12, 22, 4, 5, 9}, " 04:05:09 22/DEC/26 "},
      {{1996, 1, 1, 23, 59, 0}, " 23:59:00 01/JAN/96 "},
      {{2000, 7, 31, 0, 0, 0}, " 00:00:00 31/JUL/00 "},
  };
  for (const Case& c : cases) EXPECT_EQ(stamp_of(c.t), c.stamp);
  std::string now;
  // No time is passed in here, so only the length can be checked.
  SUBTD(now);
  EXPECT_EQ(now.size(), 20u);
}

TEST(EndOfRun, OldPlotLinesDoNotSurviveAnOverwritingRun) {
  test::RunFolder dir;
  dir.write("REF.IDL", {"REF"});
  dir.write("BRD.IDL", {"BRD"});
  // With only an end line no reflections are requested, so anything left in the plot files would
  // be old text.
  dir.write("RUN.GIN", {"E"});
  dir.write("REFBRD.GPL", {"1OLD PLOT PAGE", " OLD LINE"});
  dir.write("REFBRD.GEX", {" OLD EXPORT"});
  const test::RunResult r = dir.run({"REF", "BRD", "Y", "Y", "RUN"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(dir.lines("REFBRD.GPL").empty());
  EXPECT_TRUE(dir.lines("REFBRD.GEX").empty());
  const auto rep = dir.lines("REFBRD.GPN");
  EXPECT_EQ(test::find_line(rep, "1OLD PLOT PAGE"), -1);
  // Must stop the test here: with fewer than two lines the unsigned size() - 2 below would wrap
  // around.
  ASSERT_GE(rep.size(), 2u);
  EXPECT_EQ(rep[rep.size() - 2], "");
  EXPECT_EQ(rep.back(), " RUN COMPLETED");
}

}  // namespace
}  // namespace granul
