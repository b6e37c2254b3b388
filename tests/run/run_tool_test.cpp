// `granul run`: the files of the same run through the dialogue, and the refusals made before
// anything is touched.
#include "run/run_tool.h"

#include <gtest/gtest.h>

#include "support/tool_run.h"
#include "support/file_bytes.h"

namespace granul::test {
namespace {

void copy_example_files(const RunFolder& dir) {
  for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) dir.copy_example(name);
  // What a run named without an instruction file does: A values, strains and Warren-Averbach,
  // the nine methods and every plot ("Y" in 13-17 and 21-47), by the direct method.
  dir.write("DEFAULT.GIN", {"O       N N Y Y Y N Y Y Y Y Y Y Y Y Y Y Y Y Y Y", "E"});
}

TEST(RunTool, SameFilesAsTheDialogue) {
  struct Case {
    const char* gin;                // the instruction file answered in the dialogue
    std::vector<std::string> args;  // its counterpart on the command line
    const char* extension;          // of the pattern files' names on the command line
  };
  const Case cases[] = {
      {"LAB6", {"--instructions", "../data/LAB6"}, ""},          // Stokes, plots, methods
      {"LAB6", {"--instructions", "../data/LAB6.GIN"}, ".IDL"},  // the names as files
      {"LAB6", {"--instructions", "../data/LAB6.gin"}, ".idl"},
      {"DEFAULT", {}, ""},  // no instruction file: the size-strain analysis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gin) + c.extension);
    RunFolder dialogue;
    copy_example_files(dialogue);
    const RunResult d = dialogue.run({"LAB6", "LAB6NC", "N", "Y", c.gin});
    ASSERT_EQ(d.status, 0) << d.errors;
    ASSERT_EQ(d.console.back(), " GRANUL FINALLY STOPS ");
    ASSERT_GT(dialogue.lines("LAB6LAB6NC.GPN").size(), 100u);

    RunFolder tool;
    fs::create_directories(tool / "data");
    for (const char* name : {"LAB6.IDL", "LAB6NC.IDL", "LAB6.GIN"}) {
      fs::copy_file(dialogue / name, tool / "data" / name);
    }
    fs::create_directories(tool / "work");
    const std::string ext = c.extension;
    std::vector<std::string> args = {"run",         "--reference",          "../data/LAB6" + ext,
                                     "--broadened", "../data/LAB6NC" + ext, "--output-dir",
                                     "../out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult t = run_tool(tool / "work", args);
    ASSERT_EQ(t.status, 0) << t.errors;
    // The dialogue's console, then the summary after a blank line.
    EXPECT_NE(find_line(t.console, " GRANUL FINALLY STOPS "), -1);
    EXPECT_EQ(t.console.back(), "open next: granul view ../out/LAB6LAB6NC");

    const fs::path out = tool / "out";
    EXPECT_EQ(without_stamp(read_lines(out / "LAB6LAB6NC.GPN")),
              without_stamp(dialogue.lines("LAB6LAB6NC.GPN")));
    for (const char* name : {"LAB6LAB6NC.GPL", "LAB6LAB6NC.GEX"}) {
      EXPECT_EQ(bytes_of(out / name), bytes_of(dialogue / name)) << name;
    }
    EXPECT_FALSE(fs::exists(out / "LAB6LAB6NC.SCR"));  // deleted by a complete run, as there
    EXPECT_FALSE(fs::exists(tool / "data" / "LAB6LAB6NC.GPN"));
  }
}

// Without an instruction file the run measures sizes and strains: nine integral-breadth cases
// and a Warren-Averbach block per subset.
TEST(RunTool, WithoutInstructionsTheRunGivesSizes) {
  RunFolder dir;
  copy_example_files(dir);
  const RunResult r = run_tool(dir.path(), {"run", "--reference", "LAB6", "--broadened", "LAB6NC"});
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::vector<std::string> report = dir.lines("LAB6LAB6NC.GPN");
  std::vector<double> sizes;
  int subsets = 0;
  for (const std::string& line : report) {
    const std::string size = " PARAMETER <D(A)> =";
    if (line.rfind(size, 0) == 0) sizes.push_back(std::stod(line.substr(size.size())));
    subsets += line.find("EFFECTIVE CRYSTALLITE SIZE") != std::string::npos;
  }
  ASSERT_EQ(sizes.size(), 9u);
  // Case 1, span over sum on a Cauchy line: the example's model (examples/README.md) gives
  // 277.5 angstrom by this rule on its own Voigt breadths; the windows' cut tails move it a few
  // per cent.
  EXPECT_NEAR(sizes[0], 277.5, 0.1 * 277.5);
  EXPECT_GE(subsets, 4);                      // the three order pairs and all six reflections
  EXPECT_TRUE(dir.exists("LAB6LAB6NC.GPL"));  // the plots are on
}

TEST(RunTool, ExistingOutputRefusedUnlessForced) {
  RunFolder dir;
  copy_example_files(dir);
  dir.write("LAB6LAB6NC.GEX", {"OLD"});
  const std::vector<std::string> args = {"run",    "--reference",    "LAB6", "--broadened",
                                         "LAB6NC", "--instructions", "LAB6"};
  const RunResult refused = run_tool(dir.path(), args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.errors.find("LAB6LAB6NC.GEX exists: give --force"), std::string::npos)
      << refused.errors;
  EXPECT_EQ(dir.lines("LAB6LAB6NC.GEX"), std::vector<std::string>{"OLD"});
  for (const char* name : {"LAB6LAB6NC.GPN", "LAB6LAB6NC.GPL", "LAB6LAB6NC.SCR"}) {
    EXPECT_FALSE(dir.exists(name)) << name;
  }
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  const RunResult done = run_tool(dir.path(), forced);
  ASSERT_EQ(done.status, 0) << done.errors;
  EXPECT_NE(dir.lines("LAB6LAB6NC.GEX"), std::vector<std::string>{"OLD"});
  EXPECT_TRUE(dir.exists("LAB6LAB6NC.GPN"));
}

// Each case has one mistake and the message must name the option at fault. The first two name
// files that are not in the folder; the last has valid inputs, so only the unknown option can stop
// it.
TEST(RunTool, BadArgumentsNameTheOptionWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // part of the message on standard error
  };
  const Case cases[] = {
      {{"run", "--reference", "NONE", "--broadened", "LAB6NC"}, "--reference: NONE.IDL does not"},
      {{"run", "--reference", "LAB6", "--broadened", "LAB6NC", "--instructions", "NONE"},
       "--instructions: NONE.GIN does not exist"},
      {{"run", "--reference", "LAB6", "--broadened", "AVERYLONGNAME"}, "--broadened: the name"},
      {{"run", "--reference", "LAB6"}, "--broadened"},                 // missing option
      {{"run", "--reference", "LAB6", "--broadened"}, "--broadened"},  // missing value
      {{"run", "--reference", "LAB6", "--broadened", "LAB6NC", "--bogus"}, "--bogus"},  // unknown
  };
  // One folder serves all cases, because a refused command must leave no report behind for the
  // next one to find.
  RunFolder dir;
  copy_example_files(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = run_tool(dir.path(), c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
    EXPECT_FALSE(dir.exists("LAB6LAB6NC.GPN"));
  }
}

// Unlike the refusals above, this error is met only once the run is under way: the instruction
// file exists, but reading it fails. The status is 2 all the same.
TEST(RunTool, InputErrorOfTheRunGivesStatusTwoAndKeepsTheFiles) {
  RunFolder dir;
  copy_example_files(dir);
  dir.write("NOEND.GIN", {"Q NUMBERS    60"});  // no "E" line
  const RunResult r = run_tool(dir.path(), {"run", "--reference", "LAB6", "--broadened", "LAB6NC",
                                            "--instructions", "NOEND"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.errors.find("NOEND.GIN: the file ends before its \"E\" line"), std::string::npos)
      << r.errors;
  // A complete run deletes the .SCR file, so finding it here shows that the run had started and
  // that nothing was cleared away after the error.
  EXPECT_TRUE(dir.exists("LAB6LAB6NC.SCR"));  // the files stay as they stood
}

// The path is cut at its last slash. Without a slash the folder is empty, a name directly under
// the root keeps "/" as its folder, and a trailing slash leaves an empty name.
TEST(SplitNamedPath, FolderAndName) {
  EXPECT_EQ(split_named_path("SI").folder, "");
  EXPECT_EQ(split_named_path("SI").name, "SI");
  EXPECT_EQ(split_named_path("a/b/SI").folder, "a/b");
  EXPECT_EQ(split_named_path("a/b/SI").name, "SI");
  EXPECT_EQ(split_named_path("/SI").folder, "/");
  EXPECT_EQ(split_named_path("data/").name, "");
}

}  // namespace
}  // namespace granul::test
