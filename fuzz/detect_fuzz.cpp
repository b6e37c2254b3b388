// Fuzz target: the format detection and the reader it picks, with the common checks reader on
// in-memory input. Any input is read or refused with InputError; anything else (a crash, another
// exception, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/readers.h"
#include "support/xylib_leaks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    granul::read_measured(bytes, "fuzz.dat");
  } catch (const granul::InputError&) {
  }
  return 0;
}
