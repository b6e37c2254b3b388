// Rigaku RASX: a zip holding DataK/ProfileJ.txt (2-theta, intensity, attenuator per line) and
// DataK/MesurementConditionsJ.xml (the vendor's spelling) with the scan conditions and the
// wavelengths. root.xml lists one DataK folder per measured profile; the profiles are read in
// the order of their numbers, Data0/Profile0.txt first.
#include <algorithm>
#include <regex>
#include <tuple>

#include "formats/readers.h"
#include "formats/rigaku.h"
#include "formats/scans.h"
#include "formats/text.h"
#include "formats/xml.h"
#include "formats/zip_archive.h"

namespace granul {

namespace {

// Turns the bytes of one archive into patterns. The member names are matched and sorted by number,
// each profile is parsed line by line into columns, its conditions XML fills a RigakuScan, and
// rigaku_pattern joins the two. Callers get the scans either as a list or, through combined_scans,
// as one pattern.
struct ProfileMember {
  unsigned long data, profile;  // K and J of DataK/ProfileJ.txt
  std::string folder;           // DataK/
};

std::vector<ProfileMember> profile_members(const ZipArchive& zip) {
  // The whole name must match, so deeper paths are passed over. The limit of six digits keeps
  // std::stoul in range even where unsigned long has 32 bits.
  static const std::regex profile_name(R"((Data([0-9]{1,6})/)Profile([0-9]{1,6})\.txt)");
  std::vector<ProfileMember> members;
  for (const std::string& n : zip.names()) {
    std::smatch m;
    if (std::regex_match(n, m, profile_name))
      members.push_back({std::stoul(m[2].str()), std::stoul(m[3].str()), m[1].str()});
  }
  // Compares numbers, not names: as text, Data10 would come before Data2.
  std::sort(members.begin(), members.end(), [](const ProfileMember& a, const ProfileMember& b) {
    return std::tie(a.data, a.profile) < std::tie(b.data, b.profile);
  });
  return members;
}

// An element without text gives an empty string, since pugixml's child_value never returns null.
// The result is a copy, independent of the tree and its buffer.
std::string text_of(const pugi::xml_node& parent, std::string_view local) {
  return std::string(trim(descendant(parent, local).child_value()));
}

MeasuredPattern read_profile(const ZipArchive& zip, const ProfileMember& member,
                             const std::string& name) {
  const std::string number = std::to_string(member.profile);
  const std::string profile_name = member.folder + "Profile" + number + ".txt";
  std::string conditions_name = member.folder + "MesurementConditions" + number + ".xml";
  if (!zip.has(conditions_name))
    conditions_name = member.folder + "MeasurementConditions" + number + ".xml";
  // Must outlive the loop below: TextLines and each line are views into this string.
  const std::string profile = zip.read(profile_name);
  RigakuColumns data;
  TextLines lines(profile);
  for (std::string_view line; lines.next(line);) {
    add_rigaku_line(line, profile_name + " line " + std::to_string(lines.number()), name, data);
  }
  RigakuScan scan;
  std::string conditions;  // the text the tree points into
  pugi::xml_document doc;
  std::string title, date;
  if (zip.has(conditions_name)) {
    conditions = zip.read(conditions_name);
    parse_xml_in_place(doc, conditions, name + " (" + conditions_name + ")");
    const pugi::xml_node info = descendant(doc, "ScanInformation");
    scan.axis = text_of(info, "AxisName");
    scan.step = text_of(info, "Step");
    scan.speed = text_of(info, "Speed");
    scan.speed_unit = text_of(info, "SpeedUnit");
    scan.intensity_unit = text_of(info, "IntensityUnit");
    // The wavelengths are searched from the document root, unlike the scan values above, which are
    // looked for under ScanInformation.
    scan.ka1 = text_of(doc, "WavelengthKalpha1");
    scan.ka2 = text_of(doc, "WavelengthKalpha2");
    title = text_of(doc, "SampleName");
    if (title.empty()) title = text_of(doc, "Comment");
    // Ten characters are the length of a YYYY-MM-DD day; a shorter or empty text passes through
    // whole.
    date = text_of(info, "StartTime").substr(0, 10);
  }
  // Without a conditions member the scan is still all empty texts: the intensities then count as
  // counts and the step time is 0. The call moves two columns out of data, so don't use it
  // afterwards.
  MeasuredPattern p = rigaku_pattern(data, scan, name);
  p.format = "Rigaku RASX";
  p.title = title;
  p.date = date;
  if (!zip.has(conditions_name)) p.notes.push_back("no measurement conditions in the archive");
  return p;
}

}  // namespace

std::vector<MeasuredPattern> read_rasx_scans(std::string_view bytes, const std::string& name) {
  const ZipArchive zip(bytes, name);
  if (!zip.has("Data0/Profile0.txt"))
    bad_input(name, "", "no member Data0/Profile0.txt: not a Rigaku RASX archive");
  std::vector<MeasuredPattern> scans;
  for (const ProfileMember& m : profile_members(zip)) scans.push_back(read_profile(zip, m, name));
  return scans;
}

MeasuredPattern read_rasx(std::string_view bytes, const std::string& name) {
  return combined_scans(read_rasx_scans(bytes, name), 0, name);
}

}  // namespace granul
