// Pattern files: the input is the reference file; the broadened file is the same input with
// its first block dropped when it has a line "==" of its own (then the part after it), so both
// the paired and the unpaired roads are taken. Title, directory and scan blocks are read and
// every pair is carried through the pipeline with the Stokes method.
#include <algorithm>

#include "control/pipeline.h"
#include "control/run_state.h"
#include "fuzz_input.h"
#include "pattern/directory.h"
#include "pattern/pattern_file.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace granul;
  std::vector<std::string> ref = fuzz::lines_of(data, size);
  std::vector<std::string> brd = ref;
  const auto split = std::find(ref.begin(), ref.end(), "==");
  if (split != ref.end()) {
    brd.assign(split + 1, ref.end());
    ref.erase(split, ref.end());
  }
  fuzz::MemoryRun run;
  RunState& rs = *run.rs;
  rs.IO.ISTOKS = 1;
  rs.FOUR.NSTOK = 60;
  rs.units.open_memory(10, "REF.IDL", ref);
  rs.units.open_memory(11, "BRD.IDL", brd);
  try {
    for (const int unit : {10, 11}) {
      rs.FILE.LUPAT = unit;
      rs.units.rewind(unit);
      AUTOLU(PatternFileContext::of(rs));
    }
    DETDS(DirectoryContext::of(rs));
    PURPRO(rs);
  } catch (const Stop&) {
  } catch (const InputError&) {
  }
  return 0;
}
