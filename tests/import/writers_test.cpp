// The instruction file an import writes, read back as the run reads it.
#include "import/writers.h"

#include <gtest/gtest.h>

#include <memory>

#include "control/instructions.h"
#include "control/run_state.h"

namespace granul {
namespace {

TEST(InstructionFile, AnImportsRunAnalysesSizeAndStrainWithEveryPlot) {
  InstructionPlan plan;
  plan.reference = "NIST";
  plan.broadened = "LAB6NC";
  plan.reflections = {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  plan.background_points = 12;
  plan.coefficients = 60;
  auto rs = std::make_unique<RunState>();
  set_start_values(*rs);
  rs->IO.LUINS = 4;
  rs->units.open_memory(4, "NIST.GIN", instruction_file_lines(plan));
  INBATC(*rs);
  const RecordIO& io = rs->IO;
  // The coefficient listings off; the A values, the strains (and Warren-Averbach) and every
  // plot on: the input scans, the unfolded coefficients and profiles, epsilon, fcoef against L
  // and against 1/d**2.
  EXPECT_EQ((std::vector<int>{io.LFCOEF, io.LSTOKE, io.LVOLUM}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ((std::vector<int>{io.LAVAL, io.LSTRN, io.LPLRAW, io.LPLFCO, io.LPLUFO, io.LPLEPS,
                              io.LPLFCL, io.LPLFCD}),
            (std::vector<int>(8, 1)));
  for (int m = 1; m <= 9; ++m) EXPECT_EQ(io.LMETH(m), 1) << "method " << m;
  EXPECT_EQ(rs->FOUR.NSTOK, 60);
  EXPECT_EQ(rs->INPT.NBKPT, 12);
  EXPECT_EQ(rs->INPT.NREFS, 3);
  EXPECT_EQ(io.ISTOKS, 1);  // one S line per reflection: the Stokes method
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(rs->EMERG.MSIGR(k), 1) << k;
}

}  // namespace
}  // namespace granul
