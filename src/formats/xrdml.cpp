// PANalytical XRDML: every scan of every measurement, in file order; per scan 2-theta from the
// start and end positions or a list, counts or intensities, the common counting time,
// attenuation factors, and the wavelengths of its measurement's usedWavelength.
#include <cmath>

#include "formats/readers.h"
#include "formats/scans.h"
#include "formats/text.h"
#include "formats/xml.h"

namespace granul {

namespace {

// For elements a scan cannot do without; optional ones go through child and a test. The message
// gives the parent's path, since the missing element has none.
pugi::xml_node need(const pugi::xml_node& parent, std::string_view local, const std::string& name) {
  const pugi::xml_node c = child(parent, local);
  if (!c) bad_input(name, element_path(parent), "expected a child element " + std::string(local));
  return c;
}

// Each of the three values is optional on its own; one that is absent leaves the pattern's field
// as it was.
void read_wavelengths(const pugi::xml_node& measurement, MeasuredPattern& p) {
  const pugi::xml_node w = child(measurement, "usedWavelength");
  if (!w) return;
  if (const auto k1 = child(w, "kAlpha1"))
    p.ka1 = checked_wavelength(element_number(k1, p.source), p.source, element_path(k1));
  if (const auto k2 = child(w, "kAlpha2"))
    p.ka2 = checked_wavelength(element_number(k2, p.source), p.source, element_path(k2));
  if (const auto r = child(w, "ratioKAlpha2KAlpha1")) p.ka2_ratio = element_number(r, p.source);
}

// n is the number of intensities already read, at least 1, since read_intensities refuses an empty
// list. The first positions element of axis 2Theta decides; those of other axes are passed over.
std::vector<double> positions(const pugi::xml_node& points, std::size_t n,
                              const std::string& name) {
  for (const pugi::xml_node& pos : children(points, "positions")) {
    if (std::string_view(pos.attribute("axis").value()) != "2Theta") continue;
    if (const auto list = child(pos, "listPositions")) {
      auto tt = element_numbers(list, name);
      if (tt.size() != n)
        bad_input(
            name, element_path(list),
            std::to_string(tt.size()) + " positions for " + std::to_string(n) + " intensities");
      return tt;
    }
    const double start = element_number(need(pos, "startPosition", name), name);
    const double end = element_number(need(pos, "endPosition", name), name);
    // A single point has no step, so its end position may equal the start and is not checked.
    if (n > 1 && end <= start) {
      bad_input(name, element_path(pos),
                "the end position " + number_text(end) + " is not above the start " +
                    number_text(start) + " (a step of zero or below)");
    }
    std::vector<double> tt(n);
    // Both ends are included, so n points span n - 1 steps: 10 to 20 with n = 5 gives 10, 12.5,
    // 15, 17.5, 20. Each position comes from its index, so rounding does not add up along the
    // scan. One point takes the start, which avoids dividing by zero.
    for (std::size_t i = 0; i < n; ++i)
      tt[i] = n > 1 ? start + (end - start) * double(i) / double(n - 1) : start;
    return tt;
  }
  bad_input(name, element_path(points), "no positions element of axis 2Theta");
}

void read_intensities(const pugi::xml_node& points, MeasuredPattern& p) {
  // When both elements are present, counts wins.
  pugi::xml_node values = child(points, "counts");
  if (!values) values = child(points, "intensities");
  if (!values)
    bad_input(p.source, element_path(points), "expected an intensities or counts element");
  p.y = element_numbers(values, p.source);
  if (p.y.empty()) bad_input(p.source, element_path(values), "no intensities");
  const std::string unit = values.attribute("unit").value();
  // Read before the unit is judged, because turning rates into counts needs the time.
  if (const auto t = child(points, "commonCountingTime"))
    p.counting_time = element_number(t, p.source);
  // A missing unit attribute reads as an empty string and is taken as counts.
  p.counts = unit.empty() || unit == "counts";
  if (unit == "cps" || unit == "counts per second") {  // rates: counts are rate times time
    // 50 cps over 2 s becomes 100 counts. Without a positive time the values stay rates and
    // p.counts stays false.
    if (p.counting_time > 0) {
      for (double& v : p.y) v *= p.counting_time;
      p.counts = true;
    }
  } else if (!p.counts) {
    p.notes.push_back("intensities in the unit " + quoted(unit) + " are taken as given");
  }
  // Comes last, so the factors meet intensities already converted from rates.
  if (const auto f = child(points, "beamAttenuationFactors"))
    apply_attenuation(p, element_numbers(f, p.source));
}

MeasuredPattern read_scan(const pugi::xml_node& measurement, const pugi::xml_node& scan,
                          const std::string& title, const std::string& name) {
  MeasuredPattern p;
  // Set before the helpers run, as they take the file name for their messages from p.source.
  p.source = name;
  p.format = "XRDML";
  const pugi::xml_node points = need(scan, "dataPoints", name);
  read_intensities(points, p);
  // Must follow read_intensities, whose number of values fixes the number of positions.
  p.two_theta = positions(points, p.y.size(), name);
  read_wavelengths(measurement, p);
  p.title = title;
  // Keeps the first ten characters, the year-month-day part of an ISO time stamp. Without a stamp
  // the date is empty.
  p.date = std::string(trim(descendant(scan, "startTimeStamp").child_value())).substr(0, 10);
  return p;
}

}  // namespace

std::vector<MeasuredPattern> read_xrdml_scans(std::string_view bytes, const std::string& name) {
  pugi::xml_document doc;
  parse_xml(doc, bytes, name);
  const pugi::xml_node root = doc.document_element();
  if (local_name(root) != "xrdMeasurements")
    bad_input(name, element_path(root),
              "not an XRDML file (the root element is not xrdMeasurements)");
  const auto measurements = children(root, "xrdMeasurement");
  if (measurements.empty()) bad_input(name, element_path(root), "no xrdMeasurement element");
  const pugi::xml_node sample = child(root, "sample");
  // The sample stands beside the measurements under the root, so all scans share one title: its
  // name, or its id when the name is missing or blank.
  std::string title(trim(child(sample, "name").child_value()));
  if (title.empty()) title = trim(child(sample, "id").child_value());
  std::vector<MeasuredPattern> scans;
  for (const pugi::xml_node& m : measurements) {
    for (const pugi::xml_node& scan : children(m, "scan"))
      scans.push_back(read_scan(m, scan, title, name));
  }
  // A measurement without scans is accepted as long as another has one, so the returned list is
  // never empty.
  if (scans.empty()) bad_input(name, element_path(measurements.front()), "no scan element");
  return scans;
}

MeasuredPattern read_xrdml(std::string_view bytes, const std::string& name) {
  return combined_scans(read_xrdml_scans(bytes, name), 0, name);
}

}  // namespace granul
