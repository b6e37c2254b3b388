// READBK: the scratch record of one reflection back into the run state.
#include "sizestrain/readback.h"

#include <optional>

#include "deconv/scratch_record.h"
#include "platform/errors.h"

namespace granul {

namespace {

void store(RunState& rs, const ScratchRecord& rec) {
  rs.CRCRD7.HKLLAB = rec.HKLLAB;
  RecordIO& io = rs.IO;
  store_unfolded_measures(io, rec);  // the period that follows CTHL on its line is not kept
  rs.RECRD9.NPTS = rec.NPTS;
  rs.EMERG.NFFT = rec.NFFT;
  rs.EMERG.NHALF = rec.NHALF;
  io.DAMP = rec.DAMP;
  io.EXPON = rec.EXPON;
  rs.SSCAL.SBEG = rec.SBEG;
  rs.SSCAL.SDEL = rec.SDEL;
  rs.RECRD7.TTBEG = rec.TTBEG;
  rs.RECRD7.TTEND = rec.TTEND;
  rs.RECRD7.DELTT = rec.DELTT;
  rs.RAD.THBEG = rec.THBEG;
  rs.RAD.THEND = rec.THEND;
  rs.RAD.DTHETA = rec.DTHETA;
  for (int k = 1; k <= rec.K; ++k) rs.FOUR.FCOEF(k) = rec.FCOEF(k);
}

}  // namespace

void READBK(RunState& rs) {
  const std::optional<ScratchRecord> rec = read_scratch_record(rs.units, rs.IO.LUSCR);
  if (!rec) {
    report(rs, "/ ' UNEXPECTED END OF FILE ON .SCR FILE '", {});
    stop();
  }
  store(rs, *rec);
}

}  // namespace granul
