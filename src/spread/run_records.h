// The run state's records without its console and files: what a run holds once its files are
// attached and its parameters read, so that further runs can start from the same point.
#pragma once

#include "control/run_state.h"

namespace granul {

struct RunRecords {
  RecordIO IO;
  RecordINPT INPT;
  RecordFOUR FOUR;
  RecordEMERGC EMERGC;
  RecordEMERG EMERG;
  RecordSZDATA SZDATA;
  RecordRECRD9 RECRD9;
  RecordRECRD7 RECRD7;
  RecordRECRD2 RECRD2;
  RecordCRCRD7 CRCRD7;
  RecordCNTRD CNTRD;
  RecordSSCAL SSCAL;
  RecordRAD RAD;
  RecordFILE FILE;
  RecordFILNAM FILNAM;
  RecordCINPT CINPT;
  RecordCRCRD1 CRCRD1;
};

inline void take_records(const RunState& rs, RunRecords& r) {
  r.IO = rs.IO;
  r.INPT = rs.INPT;
  r.FOUR = rs.FOUR;
  r.EMERGC = rs.EMERGC;
  r.EMERG = rs.EMERG;
  r.SZDATA = rs.SZDATA;
  r.RECRD9 = rs.RECRD9;
  r.RECRD7 = rs.RECRD7;
  r.RECRD2 = rs.RECRD2;
  r.CRCRD7 = rs.CRCRD7;
  r.CNTRD = rs.CNTRD;
  r.SSCAL = rs.SSCAL;
  r.RAD = rs.RAD;
  r.FILE = rs.FILE;
  r.FILNAM = rs.FILNAM;
  r.CINPT = rs.CINPT;
  r.CRCRD1 = rs.CRCRD1;
}

inline void restore_records(RunState& rs, const RunRecords& r) {
  rs.IO = r.IO;
  rs.INPT = r.INPT;
  rs.FOUR = r.FOUR;
  rs.EMERGC = r.EMERGC;
  rs.EMERG = r.EMERG;
  rs.SZDATA = r.SZDATA;
  rs.RECRD9 = r.RECRD9;
  rs.RECRD7 = r.RECRD7;
  rs.RECRD2 = r.RECRD2;
  rs.CRCRD7 = r.CRCRD7;
  rs.CNTRD = r.CNTRD;
  rs.SSCAL = r.SSCAL;
  rs.RAD = r.RAD;
  rs.FILE = r.FILE;
  rs.FILNAM = r.FILNAM;
  rs.CINPT = r.CINPT;
  rs.CRCRD1 = r.CRCRD1;
}

}  // namespace granul
