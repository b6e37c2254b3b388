// The instruction file reader on small instruction files held in memory.
#include "control/instructions.h"
#include "control/run_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/errors.h"

namespace granul {
namespace {

// A line of blanks with texts placed at one-based columns.
std::string line_with(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line(80, ' ');
  for (const auto& [column, text] : parts) line.replace(column - 1, text.size(), text);
  return line;
}

std::unique_ptr<RunState> read_instructions(const std::vector<std::string>& lines) {
  auto rs = std::make_unique<RunState>();
  set_start_values(*rs);
  rs->IO.LUINS = 4;
  rs->units.open_memory(4, "RUN.GIN", lines);
  INBATC(*rs);
  return rs;
}

TEST(InstructionFile, OnlyAnEndLineGivesTheDefaults) {
  auto rs = read_instructions({"E"});
  EXPECT_EQ(rs->IO.LFCOEF + rs->IO.LSTRN + rs->IO.LPLFCD + rs->IO.LMETH(1), 0);
  EXPECT_EQ(rs->FOUR.NSTOK, 120);
  EXPECT_EQ(rs->INPT.NBKPT, 20);
  EXPECT_EQ(rs->FOUR.STEPL, 10.0f);
  EXPECT_EQ(rs->INPT.NREFS, 0);
  EXPECT_EQ(rs->EMERG.NSUBS, 0);
  EXPECT_EQ(rs->IO.ISTOKS, 0);
  EXPECT_EQ(rs->IO.PLOTL(1), 0.0f);  // the defaults 60, 120, 180 come after reading
}

TEST(InstructionFile, SwitchesAreOnlyACapitalYInTheirOddColumn) {
  auto rs = read_instructions(
      {line_with({{1, "O"}, {9, "y"}, {11, "Y"}, {15, "Y"}, {16, "Y"}, {25, "Y"}, {47, "Y"}}),
       "E"});
  EXPECT_EQ(rs->IO.LFCOEF, 0);  // lower-case y
  EXPECT_EQ(rs->IO.LSTOKE, 1);
  EXPECT_EQ(rs->IO.LSTRN, 1);
  EXPECT_EQ(rs->IO.LPLRAW, 0);  // column 16 is not read; 17 is blank
  EXPECT_EQ(rs->IO.LMETH(1), 1);
  EXPECT_EQ(rs->IO.LMETH(2), 0);
  EXPECT_EQ(rs->IO.LPLFCD, 1);
}

TEST(InstructionFile, QuantityLines) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int nstok, nbkpt;
    float plotl1, plotl2, plotl3, stepl;
  };
  const std::vector<Case> cases = {
      // 1000 is read as its last three characters, 000, so NBKPT keeps 20.
      {"last three characters", {line_with({{1, "Q"}, {12, "60 1000"}}), "E"}, 60, 20, 0, 0, 0, 10},
      {"all eight", {line_with({{1, "Q"}, {2, "free text"}, {12, "30 5 50 100 150 20 7 8"}}), "E"},
       30, 5, 50, 100, 150, 20},
      {"capped at 120", {line_with({{1, "Q"}, {12, "500"}}), "E"}, 120, 20, 0, 0, 0, 10},
      // A number that ends in column 80 has no blank after it and is lost.
      {"ends in column 80", {line_with({{1, "Q"}, {12, "40"}, {78, "777"}}), "E"}, 40, 20, 0, 0, 0, 10},
      // The later line always wins for the lengths, only with positive numbers for the rest.
      {"two lines",
       {line_with({{1, "Q"}, {12, "60 4 10 20 30 15"}}),
        line_with({{1, "Q"}, {12, "0 -3 -1 0 90 0"}}), "E"},
       60, 4, -1, 0, 90, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rs = read_instructions(c.lines);
    EXPECT_EQ(rs->FOUR.NSTOK, c.nstok);
    EXPECT_EQ(rs->INPT.NBKPT, c.nbkpt);
    EXPECT_EQ(rs->IO.PLOTL(1), c.plotl1);
    EXPECT_EQ(rs->IO.PLOTL(2), c.plotl2);
    EXPECT_EQ(rs->IO.PLOTL(3), c.plotl3);
    EXPECT_EQ(rs->FOUR.STEPL, c.stepl);
  }
}

TEST(InstructionFile, ReflectionLabels) {
  auto rs = read_instructions({line_with({{1, "R"}, {2, "111st"}, {8, "1 1 1"}}),
                               line_with({{1, "R"}, {10, "+1 01 1"}}),
                               line_with({{1, "R"}, {20, "2  0"}}),
                               line_with({{1, "R"}, {8, "9 9 1 -2 0"}}), "E"});
  ASSERT_EQ(rs->INPT.NREFS, 4);
  EXPECT_EQ(rs->EMERGC.LABELS(1, 1), "   1   1   1");
  EXPECT_EQ(rs->EMERGC.LABELS(2, 1), "  +1  01   1");
  EXPECT_EQ(rs->EMERGC.LABELS(3, 1), "       2   0");  // filled from the right
  EXPECT_EQ(rs->EMERGC.LABELS(4, 1), "   1  -2   0");  // the last three items
}

TEST(InstructionFile, WarrenAverbachSubsets) {
  auto w = [](const std::string& hkl) { return line_with({{1, "W"}, {8, hkl}}); };
  auto rs = read_instructions({w("1 1 1"), w("2 2 2"), w("-99 0 0"), w("2 0 0"), "E"});
  EXPECT_EQ(rs->EMERG.NSUBS, 1);  // the second subset has no closing line and is dropped
  EXPECT_EQ(rs->EMERG.NSUB(1), 2);
  EXPECT_EQ(rs->EMERGC.LABELS(1, 2), "   1   1   1");
  EXPECT_EQ(rs->EMERGC.LABELS(2, 2), "   2   2   2");

  std::vector<std::string> nine;
  for (int s = 0; s < 9; ++s) nine.insert(nine.end(), {w("1 0 0"), w("0 0 -99")});
  EXPECT_EQ(read_instructions([&] { auto l = nine; l.push_back("E"); return l; }())->EMERG.NSUBS, 9);
  auto ten = nine;
  ten.insert(ten.end(), {w("1 0 0"), w("-99 0 0"), "E"});
  try {
    read_instructions(ten);
    FAIL() << "a tenth subset must stop the run";
  } catch (const Stop& s) {
    EXPECT_EQ(s.text, " TOO MANY WARREN SUBSETS. MAKE MORE RUNS.");
  }
}

TEST(InstructionFile, SpecialControlLines) {
  auto rs = read_instructions({line_with({{1, "S"}, {8, "2"}, {9, " 25"}}),
                               line_with({{1, "S"}, {8, "0"}, {9, "1.5"}}),
                               line_with({{1, "S"}, {8, "1"}, {9, "  5"}}),  // power 0.5: dropped
                               line_with({{1, "S"}, {8, "3"}, {9, " 10"}}), "E"});
  EXPECT_EQ(rs->IO.ISTOKS, 1);
  EXPECT_EQ(rs->EMERG.MSIGR(1), 2);
  EXPECT_FLOAT_EQ(rs->EMERG.WPOWR(1), 2.5f);
  EXPECT_EQ(rs->EMERG.MSIGR(2), 0);
  EXPECT_FLOAT_EQ(rs->EMERG.WPOWR(2), 1.5f);
  EXPECT_EQ(rs->EMERG.MSIGR(3), 3);
  EXPECT_FLOAT_EQ(rs->EMERG.WPOWR(3), 1.0f);
  EXPECT_EQ(rs->EMERG.MSIGR(4), 1);  // start values remain
}

TEST(InstructionFile, LinesAfterTheEndAndCommentsAreNotRead) {
  auto rs = read_instructions({"r lower-case code is a comment", " Q 99", "E",
                               line_with({{1, "R"}, {8, "1 1 1"}})});
  EXPECT_EQ(rs->INPT.NREFS, 0);
  EXPECT_EQ(rs->FOUR.NSTOK, 120);
}

TEST(InstructionFile, RefusedInput) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* message_part;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 51; ++i) many.push_back(line_with({{1, "R"}, {8, "1 1 1"}}));
  many.push_back("E");
  const std::vector<Case> cases = {
      {"no end line", {line_with({{1, "Q"}, {12, "60"}})}, "RUN.GIN"},
      // The columns are those of the line: x stands in column 10, 6o in columns 12-13.
      {"index not an integer", {line_with({{1, "R"}, {8, "1 x 1"}}), "E"},
       "RUN.GIN line 1, columns 10-10 (k): 'x'"},
      {"quantity not an integer", {line_with({{1, "Q"}, {12, "6o "}}), "E"},
       "RUN.GIN line 1, columns 12-13 (\"Q\" number 1): '6o'"},
      // Only the last three characters count: 1x2 of 51x2 stands in columns 16-18.
      {"quantity tail not an integer", {line_with({{1, "Q"}, {12, "60 51x2"}}), "E"},
       "RUN.GIN line 1, columns 16-18 (\"Q\" number 2): '1x2'"},
      {"a 51st reflection", many, "RUN.GIN line 51"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read_instructions(c.lines);
      FAIL() << "expected an input error";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace granul
