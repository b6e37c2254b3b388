// The reflection-pair pipeline: for each plan entry the pair of scans is read in step from both
// pattern files, matched by label, reduced to normalised Fourier coefficients and handed on to
// the deconvolution and the summary; the scratch file is closed off and rewound at the end.
#include "control/pipeline.h"

#include "deconv/stokes.h"
#include "deconv/summary.h"
#include "fourier/transform.h"
#include "pattern/directory.h"
#include "pattern/scan_readers.h"
#include "platform/fixed_format.h"
#include "plot/clients.h"
#include "profile/background.h"
#include "profile/measures.h"
#include "profile/pair_measures.h"
#include "profile/resampling.h"

namespace granul {

namespace {

constexpr int LABEL_WIDTH = 12;

// Reads pairs until the reference label is the one of plan entry s; false when a reader met
// the end of its file (or a scan too long for the tables).
bool read_matching_pair(RunState& rs, int s) {
  const std::string wanted = pad(rs.EMERGC.LABELS(s, 1), LABEL_WIDTH);
  for (;;) {
    QUANRD(ScanContext::of(rs));
    QUANRE(ScanContext::of(rs));
    if (rs.FILE.IEOF == 1) return false;
    if (pad(rs.CRCRD7.HKLLAB, LABEL_WIDTH) == wanted) return true;
  }
}

// The geometry of the current reflection, from its plan entry and the reference header.
void take_geometry(RunState& rs) {
  const int r = rs.IO.IREF;
  // A broadened scan of another length has planned the entry; the reference decides.
  if (rs.RECRD9.NPTS != rs.EMERG.NPTSR(r)) plan_entry_from_reference(rs, r);
  rs.RECRD9.NPTS = rs.EMERG.NPTSR(r);
  rs.EMERG.NFFT = rs.EMERG.NFFTR(r);
  rs.EMERG.NHALF = rs.EMERG.NFFT / 2;
  rs.SSCAL.SDEL = rs.SZDATA.SSPAN(r) / static_cast<float>(rs.RECRD9.NPTS - 1);
  rs.SSCAL.SBEG = rs.EMERG.SBEGR(r);
  rs.RAD.DTHETA = rs.EMERG.DTHR(r);
  // The scratch record carries the theta range of this reflection's reference scan.
  rs.RAD.THBEG = rs.RAD.DEGRAD * rs.RECRD7.TTBEG * 0.5f;
  rs.RAD.THEND = rs.RECRD7.TTEND * rs.RAD.DEGRAD * 0.5f;
}

void transform_checked(RunState& rs, Table<Complex, 2048>& c, const char* which) {
  RecordFOUR& f = rs.FOUR;
  if (FTRANS(f.WORK, c, rs.EMERG.NFFT, rs.EMERG.NHALF)) return;
  warn(rs.out, "zero_fourier_coefficient",
       "1X 'WARNING - THE ' A ' PROFILE OF (' A12 ') HAS A ZERO FOURIER COEFFICIENT OF ' "
       "'ORDER 0: ITS COEFFICIENTS ARE LEFT UNNORMALISED.'",
       {std::string(which), rs.EMERGC.LABELS(rs.IO.IREF, 1)});
}

// Background, measures, resampling and transform of the pair just read.
void reduce_pair(RunState& rs) {
  BKGRD(BackgroundContext::of(rs));
  CENTRD(MeasureContext::of(rs));
  keep_pair_measures(rs.IO, rs.RECRD9, rs.results.pair);
  if (rs.IO.LPLRAW == 1) {
    PLTRAW(PlotContext::of(rs), 10);  // the reference scan
    PLTRAW(PlotContext::of(rs), 11);  // the broadened scan
  }
  RecordRECRD9& r9 = rs.RECRD9;
  RecordFOUR& f = rs.FOUR;
  SSCALE(ResamplingContext::of(rs), r9.REFS, r9.REFY, rs.CNTRD.ICENR, r9.NPTS);
  SHIFT(r9.REFS, f.FREF, rs.EMERG.NFFT);
  transform_checked(rs, f.FREF, "REFERENCE");
  SSCALE(ResamplingContext::of(rs), r9.BROS, r9.BROY, rs.CNTRD.ICENB, r9.NPTS);
  SHIFT(r9.BROS, f.FBRO, rs.EMERG.NFFT);
  transform_checked(rs, f.FBRO, "BROADENED");
}

}  // namespace

void plan_entry_from_reference(RunState& rs, int r) {
  const RecordRECRD7& g = rs.RECRD7;
  const ScanPlan plan =
      plan_of_scan(rs.RAD.DEGRAD, g.TTBEG, g.TTEND, g.DELTT, rs.RECRD2.WAVLEN, rs.RECRD9.NPTS);
  rs.EMERG.DTHR(r) = plan.dtheta;
  rs.EMERG.SBEGR(r) = plan.sbeg;
  rs.SZDATA.SSPAN(r) = plan.span;
  rs.EMERG.NPTSR(r) = rs.RECRD9.NPTS;
  rs.EMERG.NFFTR(r) = plan.nfft;
  rs.SZDATA.DLSTEP(r) = plan.period;
}

void PURPRO(RunState& rs) {
  rs.IO.IREF = 0;
  for (int s = 1; s <= rs.INPT.NREFS; ++s) {
    rs.IO.IREF = rs.IO.IREF + 1;
    warn_at(rs.out, WarningScope::REFLECTION, rs.IO.IREF);
    if (!read_matching_pair(rs, s)) break;  // the remaining entries are skipped
    take_geometry(rs);
    reduce_pair(rs);
    STOKDO(DeconvContext::of(rs));
    SAVCOF(SummaryContext::of(rs));
    if (rs.IO.LPLUFO == 1) PLTUFO(PlotContext::of(rs));
    rs.units.flush_all();  // every reflection's lines stand on disk before the next begins
  }
  warn_at(rs.out, WarningScope::RUN);
  rs.units.endfile(rs.IO.LUSCR);
  rs.units.rewind(rs.IO.LUSCR);
}

}  // namespace granul
