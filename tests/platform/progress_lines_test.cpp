// Progress lines: a line per tenth of the work, at most one a second, none for work done within
// the first second, and the end once.
#include "platform/progress_lines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace granul {
namespace {

TEST(ProgressLines, ATenthAtMostEverySecondAndTheEndOfLongWork) {
  struct Step {
    double at;  // s on the clock when the count is reported
    int done;
    bool line;  // a line is written
  };
  struct Case {
    const char* name;
    int total;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"work done within a second writes nothing, its end neither",
       10,
       {{0.2, 3, false}, {0.5, 7, false}, {0.9, 10, false}}},
      {"a new tenth after a second writes; the same tenth again waits",
       50,
       {{0.5, 4, false},     // 0.8 tenths
        {1.2, 5, true},      // the first tenth, after a second
        {1.4, 10, false},    // the second tenth, but 0.2 s after the last line
        {2.3, 11, true},     // a second later, in the second tenth
        {3.5, 11, false},    // no more done
        {9.0, 50, true},     // the end of work that had lines
        {9.5, 50, false}}},  // said once
      {"slow work: each tenth", 4, {{1.0, 1, true}, {2.0, 2, true}, {3.0, 4, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double now = 0;
    std::ostringstream out;
    ProgressLines progress(out, "granul batch", "runs done", c.total, [&now] { return now; });
    for (const Step& s : c.steps) {
      const std::string before = out.str();
      now = s.at;
      progress(s.done);
      const std::string written = out.str().substr(before.size());
      if (s.line) {
        EXPECT_EQ(written, "granul batch: " + std::to_string(s.done) + " of " +
                               std::to_string(c.total) + " runs done\n")
            << "at " << s.at;
      } else {
        EXPECT_EQ(written, "") << "at " << s.at;
      }
    }
  }
}

}  // namespace
}  // namespace granul
