// Bruker BRML: a zip of XML. Experiment0/DataContainer.xml lists the raw-data members in scan
// order; each is one scan. Its DataViews say which field of each <Datum> line holds the
// counting time, the absorption factor, the 2-theta axis and the recorded intensity.
#include <algorithm>
#include <cmath>

#include "formats/readers.h"
#include "formats/scans.h"
#include "formats/text.h"
#include "formats/xml.h"
#include "formats/zip_archive.h"

namespace granul {

namespace {

// Reads each scan that the container lists into its own pattern. For a scan, the data views are
// first resolved to column numbers, and these then pick the angle, intensity, absorption factor
// and time out of each comma-separated Datum. The factors are gathered beside the intensities,
// because whether they are already applied can be judged only from the scan as a whole. That
// verdict decides whether sigmas are set here or the factors are passed on to apply_attenuation.
struct Columns {
  int time = -1, absorption = -1, two_theta = -1, intensity = -1;
};

// Start is the column of a view's first field, and fields under Varying follow it one by one: with
// Start 2, a TwoTheta that is second in the list lies in column 3. Time and absorption may stay at
// -1, but a missing angle or intensity is an error.
Columns data_views(const pugi::xml_node& route, const std::string& name) {
  Columns c;
  const pugi::xml_node views = child(route, "DataViews");
  for (const pugi::xml_node& v : children(views, "RawDataView")) {
    const int start = static_cast<int>(attribute_number(v, "Start", name));
    const std::string logic = v.attribute("LogicName").value();
    if (logic == "MeasuredTime") c.time = start;
    if (logic == "AbsorptionFactor") c.absorption = start;
    // The first view with a Recording supplies the intensity; later ones are passed over.
    if (child(v, "Recording") && c.intensity < 0) c.intensity = start;
    const pugi::xml_node varying = child(v, "Varying");
    int k = 0;
    for (const pugi::xml_node& f : children(varying, "FieldDefinitions")) {
      if (std::string_view(f.attribute("FieldName").value()) == "TwoTheta") c.two_theta = start + k;
      ++k;
    }
  }
  if (c.two_theta < 0 || c.intensity < 0) {
    bad_input(name, element_path(views),
              "the data views name no TwoTheta field or no recorded intensity");
  }
  return c;
}

// Columns count from 0 in the code and from 1 in the messages.
double field(const std::vector<std::string_view>& f, int at, const pugi::xml_node& datum,
             const std::string& name) {
  if (at < 0 || static_cast<std::size_t>(at) >= f.size()) {
    bad_input(
        name, element_path(datum),
        "a Datum of " + std::to_string(f.size()) + " fields lacks field " + std::to_string(at + 1));
  }
  const auto v = to_number(trim(f[static_cast<std::size_t>(at)]));
  if (!v)
    bad_input(name, element_path(datum) + ", field " + std::to_string(at + 1),
              quoted(f[static_cast<std::size_t>(at)]) + " is not a number");
  return *v;
}

// The stored intensity may already hold the absorption factor: then it divides into whole
// counts wherever the factor is not 1.
bool factors_applied(const std::vector<double>& y, const std::vector<double>& factors) {
  // Stays false when every factor is 1, as there is then nothing to tell the two cases apart.
  bool any = false;
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (factors[i] == 1.0) continue;
    any = true;
    const double raw = y[i] / factors[i];
    // One value that is not whole settles it. With a factor of 2.5, a stored 1000 gives 400 and
    // passes, while 1001 gives 400.4 and shows the factor is not yet applied. The tolerance is
    // relative above one count and absolute below.
    if (std::fabs(raw - std::round(raw)) > 1e-6 * std::max(1.0, raw)) return false;
  }
  return any;
}

// The plain WaveLength is consulted only when there is no WaveLengthAlpha1. Elements that are
// absent leave the pattern's defaults untouched.
void read_wavelengths(const pugi::xml_node& raw, MeasuredPattern& p) {
  if (const auto k1 = descendant(raw, "WaveLengthAlpha1"))
    p.ka1 = checked_wavelength(attribute_number(k1, "Value", p.source), p.source, element_path(k1));
  else if (const auto k = descendant(raw, "WaveLength"))
    p.ka1 = checked_wavelength(attribute_number(k, "Value", p.source), p.source, element_path(k));
  if (const auto k2 = descendant(raw, "WaveLengthAlpha2"))
    p.ka2 = checked_wavelength(attribute_number(k2, "Value", p.source), p.source, element_path(k2));
  if (const auto r = descendant(raw, "WaveLengthRatio"))
    p.ka2_ratio = attribute_number(r, "Value", p.source);
}

std::vector<std::string> raw_data_members(const ZipArchive& zip, const std::string& name) {
  const std::string container = "Experiment0/DataContainer.xml";
  if (!zip.has(container))
    bad_input(name, "", "no member " + container + ": not a Bruker BRML archive");
  // The document is parsed within this buffer, so the buffer must outlive it; the member names are
  // copied into strings before both go.
  std::string text = zip.read(container);
  pugi::xml_document doc;
  parse_xml_in_place(doc, text, name + " (" + container + ")");
  const pugi::xml_node list = descendant(doc, "RawDataReferenceList");
  std::vector<std::string> members;
  for (const pugi::xml_node& s : children(list, "string"))
    members.emplace_back(trim(s.child_value()));
  if (members.empty()) bad_input(name, container, "the RawDataReferenceList names no raw data");
  return members;
}

MeasuredPattern read_raw_data(const ZipArchive& zip, const std::string& member,
                              const std::string& name) {
  const std::string where = name + " (" + member + ")";
  std::string text = zip.read(member);
  pugi::xml_document doc;
  parse_xml_in_place(doc, text, where);
  const pugi::xml_node raw = doc.document_element();
  pugi::xml_node route;
  for (const pugi::xml_node& r : children(child(raw, "DataRoutes"), "DataRoute")) {
    // The first route is a fallback; a route flagged Measured replaces it, and the last such route
    // wins.
    if (!route || std::string_view(r.attribute("RouteFlag").value()) == "Measured") route = r;
  }
  if (!route) bad_input(where, element_path(raw), "no DataRoute");
  const Columns c = data_views(route, where);
  MeasuredPattern p;
  p.source = name;
  p.format = "Bruker BRML";
  p.counts = true;
  std::vector<double> factors;
  for (const pugi::xml_node& d : children(route, "Datum")) {
    const auto f = split_on_commas(d.child_value());
    p.two_theta.push_back(field(f, c.two_theta, d, where));
    p.y.push_back(field(f, c.intensity, d, where));
    // A scan without an absorption column gets a factor of 1 for each point, which keeps factors
    // as long as y; factors_applied indexes both together.
    factors.push_back(c.absorption >= 0 ? field(f, c.absorption, d, where) : 1.0);
    // The size is 1 only just after the first point is added, so the first Datum's time stands for
    // the whole scan.
    if (c.time >= 0 && p.two_theta.size() == 1) p.counting_time = field(f, c.time, d, where);
  }
  if (factors_applied(p.y, factors)) {
    // The count registered is y / f; its uncertainty scaled by f is sqrt(y f).
    p.sigma.resize(p.y.size());
    // A stored 1000 with factor 2.5 was 400 counts, with uncertainty 20; scaled by 2.5 that is 50,
    // the root of 1000 times 2.5. Negative intensities are taken as zero to keep the root real.
    for (std::size_t i = 0; i < p.y.size(); ++i)
      p.sigma[i] = std::sqrt(std::max(p.y[i], 0.0) * factors[i]);
    p.notes.push_back("the stored intensities already hold their absorption factors (up to " +
                      number_text(*std::max_element(factors.begin(), factors.end())) + ")");
  } else {
    apply_attenuation(p, factors);
  }
  read_wavelengths(raw, p);
  // Ten characters hold the yyyy-mm-dd part of an ISO timestamp; a shorter or empty text is kept
  // as it is.
  p.date = std::string(trim(child(raw, "TimeStampStarted").child_value())).substr(0, 10);
  return p;
}

}  // namespace

std::vector<MeasuredPattern> read_brml_scans(std::string_view bytes, const std::string& name) {
  const ZipArchive zip(bytes, name);
  std::vector<MeasuredPattern> scans;
  for (const std::string& member : raw_data_members(zip, name))
    scans.push_back(read_raw_data(zip, member, name));
  return scans;
}

// Always passes 0 as the scan choice, whereas read_measured passes the caller's option.
MeasuredPattern read_brml(std::string_view bytes, const std::string& name) {
  return combined_scans(read_brml_scans(bytes, name), 0, name);
}

}  // namespace granul
