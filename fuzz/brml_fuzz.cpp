// Fuzz target: the Bruker BRML reader on in-memory input, through the zip layer (an input that
// is an archive) and behind it (a selector byte and one XML member, put into a valid archive
// with a sound other member), so that the XML readers' own code is reached. Any input is read or
// refused with InputError; anything else (a crash, another exception, a hang) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/readers.h"
#include "zip_container.h"

namespace {

constexpr std::string_view CONTAINER =
    "<DataContainer><RawDataReferenceList><string>Experiment0/RawData0.xml</string>"
    "</RawDataReferenceList></DataContainer>";

constexpr std::string_view RAW_DATA =
    "<RawData><DataRoutes><DataRoute RouteFlag=\"Measured\"><DataViews>"
    "<RawDataView Start=\"0\" LogicName=\"Other\"><Varying>"
    "<FieldDefinitions FieldName=\"TwoTheta\"/></Varying></RawDataView>"
    "<RawDataView Start=\"1\" LogicName=\"Counter\"><Recording/></RawDataView></DataViews>"
    "<Datum>20.0,10</Datum><Datum>20.1,12</Datum></DataRoute></DataRoutes>"
    "<TimeStampStarted>2024-01-01T00:00:00</TimeStampStarted></RawData>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string bytes = granul::fuzz::container_of(input, "Experiment0/RawData0.xml", RAW_DATA,
                                                       "Experiment0/DataContainer.xml", CONTAINER);
  try {
    granul::read_brml(bytes, "fuzz.brml");
  } catch (const granul::InputError&) {
  }
  return 0;
}
