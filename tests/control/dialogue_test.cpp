// The run parameter dialogue: what its answers leave in the run state.
#include "control/dialogue.h"
#include "control/run_state.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/errors.h"

namespace granul {
namespace {

struct DialogueRun {
  std::istringstream in;
  std::ostringstream out;
  RunState rs{in, out};
  int special_lines = 0;

  explicit DialogueRun(const std::vector<std::string>& answers) {
    std::string text;
    for (const std::string& a : answers) text += a + "\n";
    in.str(text);
    set_start_values(rs);
    rs.IO.LUREP = 6;
    rs.units.open_memory(6, "R.GPN");
    run_parameter_dialogue(rs, special_lines);
  }
};

// Questions 1-16 of one pass; `count` and `step` answer questions 5 and 6.
std::vector<std::string> questions(const std::string& count, const std::string& step) {
  return {"Y", "n", "y", "N", count, step, "N", "N", "7", "N", "N", "N", "N", "Y",
          "YyNNNNNNY", "60 120 180"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ParameterDialogue, AnswersOfOnePass) {
  DialogueRun d(questions("60", "11") +
                std::vector<std::string>{"N", "1 1 1", "2,0,0", "3 1", "-150 0 0",
                                         // one closed subset; the second is not closed
                                         "Y", "1 1 1", "2 2 2", "-999", "1 0 0", "2 0 0", "-99",
                                         // Stokes; power 2 without a point is 0.2 and ends
                                         "N", "Y", " 1 25", " 0 10", " 1  2", "G"});
  const RunState& rs = d.rs;
  EXPECT_EQ(rs.IO.LFCOEF, 1);
  EXPECT_EQ(rs.IO.LSTOKE, 0);
  EXPECT_EQ(rs.IO.LAVAL, 1);  // lower-case y is yes at the console
  EXPECT_EQ(rs.IO.LPLFCD, 1);
  EXPECT_EQ(rs.FOUR.NSTOK, 60);
  EXPECT_EQ(rs.FOUR.STEPL, 11.0f);
  EXPECT_EQ(rs.INPT.NBKPT, 7);
  const int lmeth[9] = {1, 1, 0, 0, 0, 0, 0, 0, 1};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(rs.IO.LMETH(k), lmeth[k - 1]) << "method " << k;
  // Columns 1-3, 4-6, 7-9 of "60 120 180" are "60 ", "120", " 18".
  EXPECT_EQ(rs.IO.PLOTL(1), 60.0f);
  EXPECT_EQ(rs.IO.PLOTL(2), 120.0f);
  EXPECT_EQ(rs.IO.PLOTL(3), 18.0f);
  ASSERT_EQ(rs.INPT.NREFS, 3);  // h = -150 ends the list as -99 does
  EXPECT_EQ(rs.EMERGC.LABELS(2, 1), "   2   0   0");
  EXPECT_EQ(rs.EMERGC.LABELS(3, 1), "   3   1   0");  // a missing l is 0
  EXPECT_EQ(rs.EMERG.NSUBS, 1);
  EXPECT_EQ(rs.EMERG.NSUB(1), 2);
  EXPECT_EQ(rs.EMERGC.LABELS(2, 2), "   2   2   2");
  EXPECT_EQ(rs.IO.ISTOKS, 1);
  EXPECT_EQ(d.special_lines, 2);
  EXPECT_EQ(rs.EMERG.MSIGR(1), 1);
  EXPECT_FLOAT_EQ(rs.EMERG.WPOWR(1), 2.5f);
  EXPECT_EQ(rs.EMERG.MSIGR(2), 0);
  EXPECT_FLOAT_EQ(rs.EMERG.WPOWR(2), 1.0f);
  EXPECT_EQ(rs.EMERG.MSIGR(3), 1);  // start values remain
}

TEST(ParameterDialogue, RepetitionLowersOnlyAndKeepsSubsetsAndSpecialLines) {
  const std::vector<std::string> tail_stokes = {"Y", "Y", "1 0 0", "-999", "-99",
                                                "N", "Y", " 2 30", "-1"};
  struct Case {
    const char* name;
    std::string count2, step2;
    int nstok;
    float stepl;
  };
  const Case cases[] = {
      {"same count again is not below it", "60", "10", 60, 11.0f},  // 10 and 60 are not inside
      {"a lower count is taken", "59", "199", 59, 199.0f},
      {"a count above is refused", "100", "200", 60, 11.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogueRun d(questions("60", "11") + tail_stokes + std::vector<std::string>{"R"} +
                  questions(c.count2, c.step2) + tail_stokes + std::vector<std::string>{"g"});
    EXPECT_EQ(d.rs.FOUR.NSTOK, c.nstok);
    EXPECT_EQ(d.rs.FOUR.STEPL, c.stepl);
    EXPECT_EQ(d.rs.EMERG.NSUBS, 2);  // one subset from each pass
    EXPECT_EQ(d.special_lines, 2);   // the second pass fills entry 2
    EXPECT_EQ(d.rs.EMERG.MSIGR(2), 2);
    EXPECT_FLOAT_EQ(d.rs.EMERG.WPOWR(2), 3.0f);
  }
}

TEST(ParameterDialogue, FirstPassCountOf120AndBlankMethodAnswer) {
  DialogueRun d(questions("120", "") + std::vector<std::string>{"Y", "N", "", "G"});
  EXPECT_EQ(d.rs.FOUR.NSTOK, 120);
  EXPECT_EQ(d.rs.FOUR.STEPL, 10.0f);
  EXPECT_EQ(d.rs.INPT.NREFS, 0);
  EXPECT_EQ(d.rs.IO.ISTOKS, 0);  // a blank line selects the direct method
}

}  // namespace
}  // namespace granul
