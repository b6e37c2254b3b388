// The refusals of an output before a command writes it: an existing one without --force, an
// input always, whichever path or link leads to it.
#include "platform/output_guard.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/e2e.h"

namespace granul {
namespace {

using test::RunFolder;
namespace fs = std::filesystem;

TEST(OutputRefusal, ExistingOutputsNeedForceAndInputsAreNeverWritten) {
  RunFolder dir;
  std::ofstream(dir / "in.xy") << "1 2\n";
  std::ofstream(dir / "old.csv") << "old\n";
  fs::create_hard_link(dir / "in.xy", dir / "hard.csv");
  fs::create_symlink(dir / "in.xy", dir / "soft.csv");
  fs::create_symlink(dir / "nowhere", dir / "dangling.csv");
  fs::create_directories(dir / "sub");
  const std::vector<fs::path> inputs{dir / "in.xy"};
  const std::string exists = " exists: give --force to overwrite it";
  const std::string input = ": an input is never written over, not even with --force";
  const struct {
    const char* output;
    bool force;
    std::string expected;  // after the output's path; empty: no refusal
  } cases[] = {
      {"new.csv", false, ""},
      {"old.csv", false, exists},
      {"old.csv", true, ""},
      {"dangling.csv", false, exists},  // a link is something in the output's place
      {"dangling.csv", true, ""},
      {"in.xy", true, " is the input " + (dir / "in.xy").string() + input},
      {"hard.csv", true, " is the input " + (dir / "in.xy").string() + input},
      {"soft.csv", true, " is the input " + (dir / "in.xy").string() + input},
      {"sub/../in.xy", false, " is the input " + (dir / "in.xy").string() + input},
  };
  for (const auto& c : cases) {
    const fs::path out = dir / c.output;
    EXPECT_EQ(output_refusal({out}, inputs, c.force),
              c.expected.empty() ? "" : out.string() + c.expected)
        << c.output << (c.force ? " forced" : "");
  }
  // The first output that may not be written is named; inputs that do not exist are no fault.
  EXPECT_EQ(output_refusal({dir / "new.csv", dir / "old.csv"}, {dir / "none.xy", ""}, false),
            (dir / "old.csv").string() + exists);
}

}  // namespace
}  // namespace granul
