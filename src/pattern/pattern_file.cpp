// Pattern files: the title record of each file, read and echoed at the start of the run.
#include "pattern/pattern_file.h"

#include "platform/errors.h"

namespace granul {

namespace {

constexpr int TITLE_LEN = 53;  // columns 1-53 of the title record
constexpr int DATE_LEN = 19;   // columns 54-72
constexpr int SHORT_LEN = 6;   // the file's short name in report headings

[[noreturn]] void no_title(const PatternFileContext& cx) {
  report(cx.out,
         "/ / ' UNEXPECTED END OF FILE ENCOUNTERED ON UNIT ' I4 "
         "'.  CHECK DATA FILES AND DATA FILE ATTACHED TO RUN.'",
         {cx.FILE.LUPAT});
  stop(" FAILURE TO READ PATTERN FILE");
}

}  // namespace

void AUTOLU(const PatternFileContext& cx) {
  cx.FILE.IEOF = 0;
  const std::optional<std::string> line = cx.units.read(cx.FILE.LUPAT);
  if (!line) no_title(cx);
  const std::string record = pad(*line, TITLE_LEN + DATE_LEN);
  cx.CRCRD1.TITLE = record.substr(0, TITLE_LEN);
  cx.CRCRD1.DATE = record.substr(TITLE_LEN, DATE_LEN);
  if (cx.FILE.LUPAT == LUREF) cx.CINPT.TTLREF = cx.CRCRD1.TITLE.substr(0, SHORT_LEN);
  if (cx.FILE.LUPAT == LUBRD) cx.CINPT.TTLBRD = cx.CRCRD1.TITLE.substr(0, SHORT_LEN);
  report(cx.out, "/ ' INPUT FILE ON FORTRAN LOGICAL UNIT' I4 / ' TITLED...' A53 / ' DATED ' A19",
         {cx.FILE.LUPAT, cx.CRCRD1.TITLE, cx.CRCRD1.DATE});
}

}  // namespace granul
