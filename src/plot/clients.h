// The plot clients: each gathers the points of one plot from the records, chooses its scale
// and its texts, and has the plot engine draw the page and write the data block. The callers
// test the run switches; the clients draw unconditionally.
#pragma once

#include <string>

#include "records/context.h"

namespace granul {

// What the character plots of a run read and write.
GRANUL_CONTEXT(PlotContext, IO, INPT, FOUR, EMERGC, EMERG, SZDATA, RECRD9, RECRD7, CRCRD7, CNTRD,
               FILNAM, CINPT, units, out);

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
