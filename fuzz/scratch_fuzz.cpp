// The scratch-record reader on any lines, record after record to the end.
#include "deconv/scratch_record.h"
#include "fuzz_input.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace granul;
  Units units;
  units.open_memory(13, "RUN.SCR", fuzz::lines_of(data, size));
  try {
    while (read_scratch_record(units, 13)) {
    }
  } catch (const InputError&) {
  }
  return 0;
}
