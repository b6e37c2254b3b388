// Fuzz target: the formats read through xylib on in-memory input. The first byte picks the
// format, the rest is the file. Any input is read or refused with InputError; anything else (a
// crash, another exception, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/readers.h"
#include "support/xylib_leaks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using granul::PatternFormat;
  constexpr PatternFormat formats[] = {PatternFormat::BrukerRaw, PatternFormat::PhilipsUdf,
                                       PatternFormat::PhilipsRd, PatternFormat::RigakuDat,
                                       PatternFormat::SietronicsCpi};
  if (size == 0) return 0;
  const PatternFormat format = formats[data[0] % std::size(formats)];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    granul::read_with_xylib(bytes, "fuzz.xylib", format);
  } catch (const granul::InputError&) {
  }
  return 0;
}
