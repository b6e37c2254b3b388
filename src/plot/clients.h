// The plot clients: each gathers the points of one plot from the run state, chooses its scale
// and its texts, and has the plot engine draw the page and write the data block. The callers
// test the run switches; the clients draw unconditionally.
#pragma once

#include <string>

#include "platform/units.h"
#include "records/records.h"
#include "records/report_sink.h"

namespace granul {

// What the character plots of a run read and write: the records by reference, so that a const
// context still lets the phase write them.
struct PlotContext {
  RecordIO& IO;
  RecordINPT& INPT;
  RecordFOUR& FOUR;
  RecordEMERGC& EMERGC;
  RecordEMERG& EMERG;
  RecordSZDATA& SZDATA;
  RecordRECRD9& RECRD9;
  RecordRECRD7& RECRD7;
  RecordCRCRD7& CRCRD7;
  RecordCNTRD& CNTRD;
  RecordFILNAM& FILNAM;
  RecordCINPT& CINPT;
  Units& units;
  ReportSink& out;

  // From the run state, or from a larger context that holds these records.
  template <class Run>
  static PlotContext of(Run& run) {
    return {run.IO,     run.INPT,   run.FOUR,  run.EMERGC, run.EMERG, run.SZDATA, run.RECRD9,
            run.RECRD7, run.CRCRD7, run.CNTRD, run.FILNAM, run.CINPT, run.units,  run.out};
  }
};

// One raw (background-corrected) scan against 2-theta: IUNIT 10 the reference, 11 the
// broadened scan, both in the 2-theta window about the reference centroid.
void PLTRAW(const PlotContext& cx, int IUNIT);
// The unfolded profile against 2-theta.
void PLTUFO(const PlotContext& cx);
// The unfolded coefficients and the Stokes-coefficient moduli against the harmonic number.
void PLTFCO(const PlotContext& cx);
// One integral-breadth case: its points and its fitted line. TTLREF and TTLBRD are not shown.
void PLTBMO(const PlotContext& cx, const Table<float, 100>& X, const Table<float, 100>& Y, int N,
            const Table<float, 4>& SC, const std::string& XLAB, const std::string& YLAB,
            const std::string& PTITLE, float SLOPE, float B, const std::string& TTLREF,
            const std::string& TTLBRD);
// The unfolded coefficients of all reflections against (1/d)**2 at the three column lengths
// PLOTL, each with its own least-squares line: three pages.
void PLTBMC(const PlotContext& cx);
// The root-mean-square strain of subset ISET against the column length.
void PLTEPZ(const PlotContext& cx);
// The size coefficients of subset ISET against the column length, with the initial-slope line
// of slope SLOPE and intercept B on the A axis.
void PLTDEF(const PlotContext& cx, float SLOPE, float B);

}  // namespace granul
