// The fixed-column field reader: the first bytes choose widths and implied decimals, the rest
// is the record; then the record under the layouts the program reads with.
#include <string>

#include "platform/errors.h"
#include "platform/fixed_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace granul;
  if (size < 3) return 0;
  const int w1 = data[0] % 40 + 1, w2 = data[1] % 40 + 1, d = data[2] % 10;
  const std::string record(reinterpret_cast<const char*>(data + 3), size - 3);
  try {
    FieldReader r(record, "FUZZ", 1);
    r.I(w1, "I");
    r.F(w2, d, "F");
    r.X(1);
    r.A(w1);
    r.F(w1, d, "E");
  } catch (const InputError&) {
  }
  for (const char* layout :
       {"4I4 F10.2 3F10.4 F10.7", "F10.2", "1X A12 6E12.5", "I5 2X A3 F8.3", "6(E12.5)"}) {
    try {
      read_record(layout, record, "FUZZ", 1);
    } catch (const InputError&) {
    }
  }
  return 0;
}
