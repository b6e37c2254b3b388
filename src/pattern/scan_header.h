// The header line of one scan block, shared by the reflection directory and the scan readers:
// reading its fixed columns, the label made from its indices, and the checks that keep the
// geometry arithmetic meaningful.
#pragma once

#include <string>
#include <string_view>

#include "platform/count_field.h"
#include "records/report_sink.h"

namespace granul {

// Nearest integer, halves away from zero: add 0.5 to a value of zero or more, subtract 0.5
// from a negative one, drop the fraction. Values beyond the int range saturate at its ends;
// a NaN has no nearest integer and throws std::domain_error.
int nearest_int(float x);

struct ScanHeader {
  int h = 0, k = 0, l = 0;
  int n = 0;         // points the header claims
  float TPEAK = 0;   // s per point
  float TTBEG = 0;   // degrees 2-theta
  float TTEND = 0;   // degrees 2-theta
  float DELTT = 0;   // degrees 2-theta
  float WAVLEN = 0;  // angstrom
};

// Reads a header line, columns "4I4 F10.2 3F10.4 F10.7"; a field that is not a number of its
// kind throws InputError naming the file, the line, the columns and the field.
ScanHeader read_scan_header(std::string_view line, const std::string& source, int line_number);

// The reflection label: h, k, l as three right-aligned 4-character integers.
std::string header_label(const ScanHeader& hdr);

// Points implied by the angles: 1 plus the nearest integer to (TTEND - TTBEG) / DELTT.
int points_from_angles(float TTBEG, float TTEND, float DELTT);

// Refuses a header whose step or wavelength is not above zero or whose 2-theta angles lie
// outside 0..180 degrees: a report line naming the reflection, the file and the field, then
// the stop " DEFECTIVE POWDER FILE ".
void check_header_fields(ReportSink& out, const ScanHeader& hdr, int unit);

// Refuses a scan of fewer than two points (no span to divide by): report line and the stop
// " DEFECTIVE POWDER FILE ".
void check_point_count(ReportSink& out, const ScanHeader& hdr, int unit, int points);

// The count of a data line whose field is not of the usual form, read by a field reader: its
// value, or InputError naming the file, the line, the columns and the field.
float read_unusual_count(std::string_view line, const std::string& source, int line_number);

// The count of one data line: its count field (platform/count_field.h).
inline float read_count(std::string_view line, const std::string& source, int line_number) {
  FieldShape shape;
  if (float v = 0.0f; read_usual_count(line, v, shape)) return v;
  return read_unusual_count(line, source, line_number);
}

}  // namespace granul
