// The tools' table: a call naming a tool sets up that tool alone, any other call sets up all,
// so the table's names must be the names the registrations give their subcommands.
#include <gtest/gtest.h>

#include "cli/commands.h"
#include "cli/version.h"
#include "cli/version_numbers.h"
#include "support/tool_run.h"

namespace granul {
namespace {

TEST(Tools, EachRegistrationAddsTheSubcommandOfItsName) {
  for (const ToolRegistration& tool : tool_registrations()) {
    CLI::App app;
    int status = 0;
    tool.add(app, status);
    const std::vector<CLI::App*> added = app.get_subcommands({});
    ASSERT_EQ(added.size(), 1u) << tool.name;
    EXPECT_EQ(added[0]->get_name(), tool.name);
  }
}

TEST(Tools, HelpAndWrongNamesSeeEveryToolANamedToolItsOwnOptions) {
  test::RunFolder dir;
  const test::RunResult top = test::run_tool(dir.path(), {"--help"});
  EXPECT_EQ(top.status, 0);
  std::string listing;
  for (const std::string& line : top.console) listing += line + "\n";
  for (const ToolRegistration& tool : tool_registrations()) {
    EXPECT_NE(listing.find("\n  " + std::string(tool.name) + " "), std::string::npos) << tool.name;
  }
  const test::RunResult wrong = test::run_tool(dir.path(), {"runn"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.errors,
            "granul: 'runn' is not a tool; did you mean 'run'?\n"
            "Run with --help for the list of tools.\n");
  const test::RunResult nothing_near = test::run_tool(dir.path(), {"plot"});
  EXPECT_EQ(nothing_near.status, 2);
  EXPECT_EQ(nothing_near.errors,
            "granul: 'plot' is not a tool\nRun with --help for the list of tools.\n");
  const test::RunResult run = test::run_tool(dir.path(), {"run", "--broadened", "b"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "--reference is required\nRun with --help for more information.\n");
}

TEST(Tools, AMistypedNameMeansTheNearestToolWithinTwoEdits) {
  struct Case {
    const char* typed;
    const char* meant;  // empty: no tool is near enough
  };
  const Case cases[] = {
      {"imprt", "import"},           // a letter left out
      {"runs", "run"},               // one added
      {"batsh", "batch"},            // one changed
      {"instrumnet", "instrument"},  // two neighbours swapped: one edit
      {"sprad", "spread"},
      {"Fit", "fit"},  // capitals are other letters
      {"vw", "view"},  // two edits
      {"ab", ""},      // three edits from "run" and "fit", more from the rest
      {"plot", ""},    // three from "fit", more from the rest
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(closest_tool(c.typed), c.meant);
  }
  // The distance itself, worked by hand: kitten -> sitten -> sittin -> sitting.
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  EXPECT_EQ(edit_distance("ab", "ba"), 1u);
  EXPECT_EQ(edit_distance("", "fit"), 3u);
}

TEST(Tools, VersionNamesTheProjectVersion) {
  test::RunFolder dir;
  const test::RunResult r = test::run_tool(dir.path(), {"--version"});
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.console.size(), 1u);
  // "granul X.Y.Z", and the sources' git description in parentheses where known.
  EXPECT_EQ(r.console[0].rfind("granul " + std::string(GRANUL_VERSION), 0), 0u) << r.console[0];
  EXPECT_EQ(r.console[0], granul_version_text());
}

}  // namespace
}  // namespace granul
