// The tools' table: a call naming a tool sets up that tool alone, any other call sets up all,
// so the table's names must be the names the registrations give their subcommands.
#include <gtest/gtest.h>

#include "cli/commands.h"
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
  EXPECT_EQ(wrong.errors, "A subcommand is required\nRun with --help for more information.\n");
  const test::RunResult run = test::run_tool(dir.path(), {"run", "--broadened", "b"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.errors, "--reference is required\nRun with --help for more information.\n");
}

}  // namespace
}  // namespace granul
