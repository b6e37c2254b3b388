// Rigaku RAS (text): each scan is *KEY "value" header lines between *RAS_HEADER_START and
// *RAS_HEADER_END, then "2-theta intensity attenuator" lines between *RAS_INT_START and
// *RAS_INT_END. A file may hold several scans one after another (repeats of a range, or
// other ranges), each with a header of its own.
#include <cmath>
#include <map>

#include "formats/readers.h"
#include "formats/rigaku.h"
#include "formats/scans.h"
#include "formats/text.h"

namespace granul {

namespace {

using Keys = std::map<std::string, std::string>;
using Lines = std::vector<std::string_view>;

// *KEY "value" -> KEY, value
void header_item(std::string_view line, Keys& keys) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return;
  std::string_view value = trim(line.substr(blank + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  keys[std::string(line.substr(1, blank - 1))] = std::string(value);
}

// The index of the first line from `n` on that is `mark`, or the number of lines.
std::size_t find_mark(const Lines& lines, std::size_t n, std::string_view mark) {
  while (n < lines.size() && trim(lines[n]) != mark) ++n;
  return n;
}

MeasuredPattern ras_pattern(RigakuColumns& data, const Keys& keys, const std::string& name) {
  const auto key = [&](const char* k) {
    const auto it = keys.find(k);
    return it == keys.end() ? std::string() : it->second;
  };
  RigakuScan scan;
  scan.axis = key("MEAS_SCAN_AXIS_X");
  scan.step = key("MEAS_SCAN_STEP");
  scan.speed = key("MEAS_SCAN_SPEED");
  scan.speed_unit = key("MEAS_SCAN_SPEED_UNIT");
  scan.intensity_unit = key("MEAS_SCAN_UNIT_Y");
  scan.ka1 = key("HW_XG_WAVE_LENGTH_ALPHA1");
  scan.ka2 = key("HW_XG_WAVE_LENGTH_ALPHA2");
  MeasuredPattern p = rigaku_pattern(data, scan, name);
  p.format = "Rigaku RAS";
  p.title = key("FILE_SAMPLE");
  if (p.title.empty()) p.title = key("FILE_COMMENT");
  p.date = key("MEAS_SCAN_START_TIME").substr(0, 10);
  return p;
}

// The scan whose header starts at line `n` (*RAS_HEADER_START); `n` ends on its *RAS_INT_END.
MeasuredPattern read_scan(const Lines& lines, std::size_t& n, const std::string& name) {
  Keys keys;
  for (++n; n < lines.size() && trim(lines[n]) != "*RAS_HEADER_END"; ++n) {
    if (!lines[n].empty() && lines[n][0] == '*') header_item(trim(lines[n]), keys);
  }
  n = find_mark(lines, n, "*RAS_INT_START");
  if (n == lines.size()) bad_input(name, "", "no *RAS_INT_START line: the file holds no data");
  RigakuColumns data;
  for (++n; n < lines.size() && trim(lines[n]) != "*RAS_INT_END"; ++n) {
    add_rigaku_line(lines[n], "line " + std::to_string(n + 1), name, data);
  }
  if (n == lines.size()) bad_input(name, "", "no *RAS_INT_END line: the data end early");
  return ras_pattern(data, keys, name);
}

}  // namespace

std::vector<MeasuredPattern> read_ras_scans(std::string_view bytes, const std::string& name) {
  const Lines lines = text_lines(bytes);
  std::size_t n = find_mark(lines, 0, "*RAS_HEADER_START");
  if (n == lines.size()) bad_input(name, "", "no *RAS_HEADER_START line: not a Rigaku RAS file");
  std::vector<MeasuredPattern> scans;
  for (; n < lines.size(); n = find_mark(lines, n, "*RAS_HEADER_START")) {
    scans.push_back(read_scan(lines, n, name));
  }
  return scans;
}

MeasuredPattern read_ras(std::string_view bytes, const std::string& name) {
  return combined_scans(read_ras_scans(bytes, name), 0, name);
}

}  // namespace granul
