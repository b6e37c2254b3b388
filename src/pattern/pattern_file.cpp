// Pattern files: the title record of each file, read and echoed at the start of the run.
#include "pattern/pattern_file.h"

#include "platform/errors.h"

namespace granul {

namespace {

constexpr int TITLE_LEN = 53;  // columns 1-53 of the title record
constexpr int DATE_LEN = 19;   // columns 54-72
constexpr int SHORT_LEN = 6;   // the file's short name in report headings

[[noreturn]] void no_title(RunState& rs) {
  report(rs,
         "/ / ' UNEXPECTED END OF FILE ENCOUNTERED ON UNIT ' I4 "
         "'.  CHECK DATA FILES AND DATA FILE ATTACHED TO RUN.'",
         {rs.FILE.LUPAT});
  stop(" FAILURE TO READ PATTERN FILE");
}

}  // namespace

void AUTOLU(RunState& rs) {
  rs.FILE.IEOF = 0;
  const std::optional<std::string> line = rs.units.read(rs.FILE.LUPAT);
  if (!line) no_title(rs);
  const std::string record = pad(*line, TITLE_LEN + DATE_LEN);
  rs.CRCRD1.TITLE = record.substr(0, TITLE_LEN);
  rs.CRCRD1.DATE = record.substr(TITLE_LEN, DATE_LEN);
  if (rs.FILE.LUPAT == LUREF) rs.CINPT.TTLREF = rs.CRCRD1.TITLE.substr(0, SHORT_LEN);
  if (rs.FILE.LUPAT == LUBRD) rs.CINPT.TTLBRD = rs.CRCRD1.TITLE.substr(0, SHORT_LEN);
  report(rs, "/ ' INPUT FILE ON FORTRAN LOGICAL UNIT' I4 / ' TITLED...' A53 / ' DATED ' A19",
         {rs.FILE.LUPAT, rs.CRCRD1.TITLE, rs.CRCRD1.DATE});
}

}  // namespace granul
