// Rigaku RASX: a zip holding Data0/Profile0.txt (2-theta, intensity, attenuator per line) and
// Data0/MesurementConditions0.xml (the vendor's spelling) with the scan conditions and the
// wavelengths.
#include "formats/readers.h"
#include "formats/rigaku.h"
#include "formats/text.h"
#include "formats/xml.h"
#include "formats/zip_archive.h"

namespace granul {

namespace {

// Reads the first profile of the archive through the same line parser and pattern builder as the
// text format, and adds the conditions from the XML member. The profile must be present; the
// conditions are optional, and without them the scan texts stay empty. read_rasx collects both
// before it calls rigaku_pattern, then fills in format, title and date.
std::string text_of(const pugi::xml_node& parent, std::string_view local) {
  return std::string(trim(descendant(parent, local).child_value()));
}

}  // namespace

MeasuredPattern read_rasx(std::string_view bytes, const std::string& name) {
  const ZipArchive zip(bytes, name);
  const std::string profile_name = "Data0/Profile0.txt";
  if (!zip.has(profile_name))
    bad_input(name, "", "no member " + profile_name + ": not a Rigaku RASX archive");
  std::string conditions_name = "Data0/MesurementConditions0.xml";
  // Falls back to the usual spelling of the name; if that is absent too, the tests below find no
  // conditions.
  if (!zip.has(conditions_name)) conditions_name = "Data0/MeasurementConditions0.xml";
  // Kept in a named string because text_lines returns views into it, which must stay valid through
  // the loop.
  const std::string profile = zip.read(profile_name);
  RigakuColumns data;
  const auto lines = text_lines(profile);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    add_rigaku_line(lines[n], profile_name + " line " + std::to_string(n + 1), name, data);
  }
  RigakuScan scan;
  pugi::xml_document doc;
  std::string title, date;
  // When skipped, the empty texts give counts as the unit, a counting time of 0 and no
  // wavelengths.
  if (zip.has(conditions_name)) {
    parse_xml(doc, zip.read(conditions_name), name + " (" + conditions_name + ")");
    // Axis, step, speed, unit and start time are looked up under this element, the wavelengths and
    // sample texts in the whole document.
    const pugi::xml_node info = descendant(doc, "ScanInformation");
    scan.axis = text_of(info, "AxisName");
    scan.step = text_of(info, "Step");
    scan.speed = text_of(info, "Speed");
    scan.speed_unit = text_of(info, "SpeedUnit");
    scan.intensity_unit = text_of(info, "IntensityUnit");
    scan.ka1 = text_of(doc, "WavelengthKalpha1");
    scan.ka2 = text_of(doc, "WavelengthKalpha2");
    title = text_of(doc, "SampleName");
    if (title.empty()) title = text_of(doc, "Comment");
    date = text_of(info, "StartTime").substr(0, 10);
  }
  MeasuredPattern p = rigaku_pattern(data, scan, name);
  p.format = "Rigaku RASX";
  p.title = title;
  p.date = date;
  if (!zip.has(conditions_name)) p.notes.push_back("no measurement conditions in the archive");
  return p;
}

}  // namespace granul
