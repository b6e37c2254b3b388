// Fuzz target: the Rigaku RASX reader on in-memory input, through the zip layer (an input that
// is an archive) and behind it (a selector byte and the profile text or the conditions XML, put
// into a valid archive with a sound other member), so that the readers' own code is reached.
// Any input is read or refused with InputError; anything else (a crash, another exception, a
// hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/readers.h"
#include "zip_container.h"

namespace {

constexpr std::string_view PROFILE = "20.00 100 1\n20.01 110 1\n20.02 105 1\n";

constexpr std::string_view CONDITIONS =
    "<MeasurementConditions><ScanInformation><AxisName>TwoThetaTheta</AxisName>"
    "<Step>0.01</Step><Speed>1</Speed><SpeedUnit>deg/min</SpeedUnit>"
    "<IntensityUnit>cps</IntensityUnit><StartTime>2024-01-01T00:00:00</StartTime>"
    "</ScanInformation><WavelengthKalpha1>1.540593</WavelengthKalpha1>"
    "<WavelengthKalpha2>1.544414</WavelengthKalpha2></MeasurementConditions>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string bytes = granul::fuzz::container_of(
      input, "Data0/Profile0.txt", PROFILE, "Data0/MesurementConditions0.xml", CONDITIONS);
  try {
    granul::read_rasx(bytes, "fuzz.rasx");
  } catch (const granul::InputError&) {
  }
  return 0;
}
