// The instruction-file reader on any lines.
#include "control/instructions.h"
#include "fuzz_input.h"
#include "platform/errors.h"

// Feeds the input lines to INBATC as in-memory unit 4; Stop and InputError are accepted endings,
// any other exception reaches the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace granul;
  fuzz::MemoryRun run;
  run.rs->units.open_memory(4, "RUN.GIN", fuzz::lines_of(data, size));
  try {
    INBATC(*run.rs);
  } catch (const Stop&) {
  } catch (const InputError&) {
  }
  return 0;
}
