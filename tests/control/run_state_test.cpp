// A warning goes to the report as its lines and into the results record with its place.
#include "control/run_state.h"

#include <gtest/gtest.h>

#include "support/run_state_fixture.h"

namespace granul {
namespace {

TEST(Warn, ReportsTheLinesAndKeepsThemJoinedAtThePlaceOfThePhase) {
  const auto rs = test::state_with_report();
  warn_at(rs->out, WarningScope::REFLECTION, 3);
  // A layout of a blank line and two lines: the report takes all three, the text the words.
  warn(rs->out, "two_lines", "/ ' FIRST  LINE ' I3 / 1X 'SECOND'", {7});
  warn_at(rs->out, WarningScope::SUBSET, 2);
  warn(rs->out, "free", {std::string(" FREE FORMAT  "), std::string("   ")});
  warn_at(rs->out, WarningScope::RUN);
  warn(rs->out, "run", "' OF THE RUN'", {});

  const std::vector<std::string> expected{"",    " FIRST  LINE   7", " SECOND", " FREE FORMAT  ",
                                          "   ", " OF THE RUN"};
  EXPECT_EQ(rs->units.lines(test::REPORT_UNIT), expected);
  const std::vector<RunWarning>& w = rs->results.warnings;
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].code, "two_lines");
  EXPECT_EQ(w[0].text, "FIRST  LINE   7 SECOND");  // inner blanks stay, the ends go
  EXPECT_EQ(w[0].place.scope, WarningScope::REFLECTION);
  EXPECT_EQ(w[0].place.number, 3);
  EXPECT_EQ(w[1].text, "FREE FORMAT");
  EXPECT_EQ(w[1].place.scope, WarningScope::SUBSET);
  EXPECT_EQ(w[2].place.scope, WarningScope::RUN);

  const auto at_reflection = warnings_at(rs->results, {WarningScope::REFLECTION, 3});
  ASSERT_EQ(at_reflection.size(), 1u);
  EXPECT_EQ(at_reflection[0]->code, "two_lines");
  EXPECT_TRUE(warnings_at(rs->results, {WarningScope::REFLECTION, 2}).empty());
}

}  // namespace
}  // namespace granul
