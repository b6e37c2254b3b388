// The start values of a run.
#include "control/run_state.h"

#include <cmath>

namespace granul {

void set_start_values(RunState& rs) {
  rs.FILE.IEOF = 0;
  rs.RAD.DEGRAD = 0.017453292f;
  rs.IO.GFWHM = std::sqrt(8.0f * std::log(2.0f));
  rs.FOUR.NSTOK = MAXCOF;
  rs.FOUR.STEPL = 10.0f;
  rs.SZDATA.AL.fill(0.0f);
  rs.SZDATA.DSIZE = 1000.0f;
  rs.EMERG.MSIGR.fill(1);
  rs.EMERG.WPOWR.fill(1.0f);
}

}  // namespace granul
