// READBK: the scratch record of one reflection back into the records.
#include "sizestrain/readback.h"

#include <optional>

#include "deconv/scratch_record.h"
#include "platform/errors.h"

namespace granul {

namespace {

void store(const ReadbackContext& cx, const ScratchRecord& rec) {
  cx.CRCRD7.HKLLAB = rec.HKLLAB;
  RecordIO& io = cx.IO;
  store_unfolded_measures(io, rec);  // the period that follows CTHL on its line is not kept
  cx.RECRD9.NPTS = rec.NPTS;
  cx.EMERG.NFFT = rec.NFFT;
  cx.EMERG.NHALF = rec.NHALF;
  io.DAMP = rec.DAMP;
  io.EXPON = rec.EXPON;
  cx.SSCAL.SBEG = rec.SBEG;
  cx.SSCAL.SDEL = rec.SDEL;
  cx.RECRD7.TTBEG = rec.TTBEG;
  cx.RECRD7.TTEND = rec.TTEND;
  cx.RECRD7.DELTT = rec.DELTT;
  cx.RAD.THBEG = rec.THBEG;
  cx.RAD.THEND = rec.THEND;
  cx.RAD.DTHETA = rec.DTHETA;
  for (int k = 1; k <= rec.K; ++k) cx.FOUR.FCOEF(k) = rec.FCOEF(k);
}

}  // namespace

void READBK(const ReadbackContext& cx) {
  const std::optional<ScratchRecord> rec = read_scratch_record(cx.units, cx.IO.LUSCR);
  if (!rec) {
    report(cx.out, "/ ' UNEXPECTED END OF FILE ON .SCR FILE '", {});
    stop();
  }
  store(cx, *rec);
}

}  // namespace granul
