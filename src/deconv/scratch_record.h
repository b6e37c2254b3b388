// The coefficient record of one reflection in the scratch file: written by the unfolded-peak
// summary, read back in the same order by the integral-breadth survey.
#pragma once

#include <optional>
#include <string>

#include "platform/table.h"
#include "platform/units.h"
#include "records/unfolded_measures.h"

namespace granul {

// The unfolded measures as the summary left them; the lines hold them in their own order.
struct ScratchRecord : UnfoldedMeasures {
  std::string HKLLAB;
  float DLSTEP = 0;  // written for the reader's eye; a survey drops it
  int NPTS = 0, NFFT = 0, NHALF = 0;
  float DAMP = 0, EXPON = 0;  // the pair's final damping values, DAMPR(r) and EXPNR(r)
  float SBEG = 0, SDEL = 0, TTBEG = 0, TTEND = 0, DELTT = 0, THBEG = 0, THEND = 0, DTHETA = 0;
  int K = 0;  // coefficients that follow, 0 to 120
  Table<float, 120> FCOEF;
};

// Appends the record at the current position of `unit`: six fixed lines, then K coefficients
// six to a line (no coefficient line when K is 0).
void write_scratch_record(Units& units, int unit, const ScratchRecord& rec);

// Reads the next record from `unit`; nothing when the file ends before the record is complete.
// A field that is not a number, or a count above 120, throws InputError naming the line.
std::optional<ScratchRecord> read_scratch_record(Units& units, int unit);

}  // namespace granul
