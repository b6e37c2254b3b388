// File attachment: names as typed, and the column lengths completed after an instruction file.
#include "control/attach.h"

#include <gtest/gtest.h>

#include <sstream>

#include "control/run_state.h"
#include "support/e2e.h"

namespace granul {
namespace {

TEST(TypedName, FirstElevenCharactersAndTheCountOfNonBlanks) {
  struct Case {
    const char* answer;
    const char* name;
  };
  const Case cases[] = {
      {"SI", "SI"},
      {"REF   ", "REF"},
      {"REFERENCE12345", "REFERENCE12"},  // cut to 11
      {"AB C", "AB "},                    // three non-blanks: A, B and the blank
      {"A B C D E F G", "A B C "},        // 11 characters hold A..F, six non-blanks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(typed_name(c.answer), c.name);
  }
}

// INPVT on real files in a folder of its own, answers from a string.
class InpvtRun : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = test::fs::current_path();
    test::fs::current_path(dir_.path());
  }
  void TearDown() override { test::fs::current_path(old_); }

  test::RunFolder dir_;
  test::fs::path old_;
};

TEST_F(InpvtRun, NameWithABlankAndColumnLengthsCompletedAfterTheInstructionFile) {
  dir_.write("AB .IDL", {"REF"});
  dir_.write("Z.IDL", {"BRD"});
  // Lengths 0, 100, -5: the first and third become 60 x 1 and 60 x 3.
  dir_.write("RUN.GIN", {"Q          0 0 0 100 -5 ", "E"});
  std::istringstream in("AB C\nZ\nN\nY\nRUN\n");
  std::ostringstream out;
  RunState rs(in, out);
  set_start_values(rs);
  INPVT(rs);
  EXPECT_EQ(rs.FILNAM.FNREF, "AB .IDL                   ");
  EXPECT_TRUE(dir_.exists("AB Z.GPN"));  // base name: reference then broadened name
  EXPECT_FALSE(rs.units.is_open(rs.IO.LUINS));
  EXPECT_EQ(rs.IO.PLOTL(1), 60.0f);
  EXPECT_EQ(rs.IO.PLOTL(2), 100.0f);
  EXPECT_EQ(rs.IO.PLOTL(3), 180.0f);
}

}  // namespace
}  // namespace granul
