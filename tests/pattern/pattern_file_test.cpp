// The title record of each pattern file: read, kept and echoed in the report.
#include "pattern/pattern_file.h"

#include <gtest/gtest.h>

#include "pattern/pattern_fixture.h"
#include "platform/errors.h"

namespace granul {
namespace {

TEST(AUTOLU, EchoesTitleAndDateOfBothFilesAndKeepsTheirShortNames) {
  // 53 columns of title, then 19 of date; columns beyond 72 are not part of the record.
  const std::string title = "SILICON NIST 640C STANDARD, CU K-ALPHA, STEP SCANS   ";
  const std::string date = " 12-MAR-96 14:05   ";
  ASSERT_EQ(title.size(), 53u);
  ASSERT_EQ(date.size(), 19u);
  test::PatternRun run({title + date + "EXTRA", "   1   1   1"}, {"ZNO1 BALL-MILLED"});
  run->FILE.IEOF = 1;  // cleared by the reader
  run->FILE.LUPAT = 10;
  AUTOLU(PatternFileContext::of(*run));
  EXPECT_EQ(run->FILE.IEOF, 0);
  EXPECT_EQ(run->CRCRD1.TITLE, title);
  EXPECT_EQ(run->CRCRD1.DATE, date);
  EXPECT_EQ(run->CINPT.TTLREF, "SILICO");
  // The broadened title is shorter than 72 columns: the rest reads as blanks.
  run->FILE.LUPAT = 11;
  AUTOLU(PatternFileContext::of(*run));
  EXPECT_EQ(run->CINPT.TTLBRD, "ZNO1 B");
  EXPECT_EQ(run->CINPT.TTLREF, "SILICO");
  EXPECT_EQ(run->CRCRD1.TITLE, "ZNO1 BALL-MILLED" + std::string(37, ' '));
  EXPECT_EQ(run->CRCRD1.DATE, std::string(19, ' '));
  const std::vector<std::string> expected = {
      "",
      " INPUT FILE ON FORTRAN LOGICAL UNIT  10",
      " TITLED..." + title,
      " DATED " + date,
      "",
      " INPUT FILE ON FORTRAN LOGICAL UNIT  11",
      " TITLED...ZNO1 BALL-MILLED" + std::string(37, ' '),
      " DATED " + std::string(19, ' '),
  };
  EXPECT_EQ(run.report(), expected);
  // Only the title record was read: the first header is the file's next line.
  EXPECT_EQ(run->units.read(10), "   1   1   1");
}

TEST(AUTOLU, AnEmptyFileStopsTheRun) {
  test::PatternRun run({"REFERENCE"}, {});
  run->FILE.LUPAT = 11;
  try {
    AUTOLU(PatternFileContext::of(*run));
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.text, " FAILURE TO READ PATTERN FILE");
  }
  const std::vector<std::string> expected = {
      "", "",
      " UNEXPECTED END OF FILE ENCOUNTERED ON UNIT   11.  CHECK DATA FILES AND DATA FILE "
      "ATTACHED TO RUN."};
  EXPECT_EQ(run.report(), expected);
}

}  // namespace
}  // namespace granul
