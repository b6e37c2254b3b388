// The header line of a scan block and the checks made on it.
#include "pattern/scan_header.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/fixed_format.h"
#include "records/labels.h"

namespace granul {

namespace {

constexpr float TT_LOWEST = 0.0f;     // degrees 2-theta
constexpr float TT_HIGHEST = 180.0f;  // degrees 2-theta; sin(theta) stays within 0..1

// Writes the report line before it throws, so the reason is on record when the run ends. It never
// returns, so code after a check can rely on the checked value.
[[noreturn]] void defective(ReportSink& out, std::string_view layout,
                            const std::vector<FmtValue>& values) {
  report(out, layout, values);
  stop(" DEFECTIVE POWDER FILE ");
}

void check_positive(ReportSink& out, const ScanHeader& hdr, int unit, float value,
                    const std::string& field, std::string_view value_layout) {
  // A NaN fails the comparison; positive infinity passes it and needs the second test.
  if (value > 0.0f && std::isfinite(value)) return;
  // The caller supplies the value's edit descriptor because the step is shown with four decimals
  // and the wavelength with seven.
  const std::string layout = "'0REFLECTION ' A12 ' ON FILE ' I2 ': ' A ' = ' " +
                             std::string(value_layout) + " ' IS NOT ABOVE ZERO.'";
  defective(out, layout, {header_label(hdr), unit, field, value});
}

void check_angle(ReportSink& out, const ScanHeader& hdr, int unit, float value,
                 const std::string& field) {
  if (value >= TT_LOWEST && value <= TT_HIGHEST) return;  // a NaN fails both
  defective(out,
            "'0REFLECTION ' A12 ' ON FILE ' I2 ': ' A ' = ' F10.4 "
            "' IS OUTSIDE 0 TO 180 DEGREES.'",
            {header_label(hdr), unit, field, value});
}

}  // namespace

int nearest_int(float x) {
  // A NaN would slip past both range tests below and reach the cast, which is undefined for it.
  if (std::isnan(x)) throw std::domain_error("nearest integer of NaN");
  const float r = x >= 0.0f ? x + 0.5f : x - 0.5f;
  // INT_MAX is not exact in float; 2^31 is, and everything from it up saturates.
  if (r >= 2147483648.0f) return INT_MAX;
  if (r <= -2147483648.0f) return INT_MIN;
  // The cast drops the fraction toward zero: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and
  // gives -3.
  return static_cast<int>(r);
}

ScanHeader read_scan_header(std::string_view line, const std::string& source, int line_number) {
  // Layout "4I4 F10.2 F10.4 F10.4 F10.4 F10.7", columns 1-66: the reflection's label first.
  const Miller hkl = read_label(line, source, line_number);
  FieldReader r(line, source, line_number);
  // This reader starts at column 1 again, so it steps over the label that read_label has already
  // converted.
  r.X(LABEL_COLUMNS);
  ScanHeader hdr;
  hdr.h = hkl.h;
  hdr.k = hkl.k;
  hdr.l = hkl.l;
  hdr.n = r.I(4, "n (number of points)");
  hdr.TPEAK = r.F(10, 2, "TPEAK (counting time)");
  hdr.TTBEG = r.F(10, 4, "TTBEG (2-theta begin)");
  hdr.TTEND = r.F(10, 4, "TTEND (2-theta end)");
  hdr.DELTT = r.F(10, 4, "DELTT (2-theta step)");
  hdr.WAVLEN = r.F(10, 7, "WAVLEN (wavelength)");
  return hdr;
}

std::string header_label(const ScanHeader& hdr) { return make_label(hdr.h, hdr.k, hdr.l); }

// From 40 to 42 degrees in steps of 0.02 there are 100 steps, hence 101 points; rounding absorbs a
// quotient such as 99.99999. Call check_header_fields first: a zero step could make the quotient
// NaN, which throws.
int points_from_angles(float TTBEG, float TTEND, float DELTT) {
  const int steps = nearest_int((TTEND - TTBEG) / DELTT);
  // Adding 1 to a saturated count would overflow.
  return steps == INT_MAX ? INT_MAX : steps + 1;
}

void check_header_fields(ReportSink& out, const ScanHeader& hdr, int unit) {
  check_positive(out, hdr, unit, hdr.DELTT, "DEL(TT) (2-THETA STEP)", "F10.4");
  check_positive(out, hdr, unit, hdr.WAVLEN, "WAVELENGTH", "F10.7");
  check_angle(out, hdr, unit, hdr.TTBEG, "TT BEG (2-THETA OF THE FIRST POINT)");
  check_angle(out, hdr, unit, hdr.TTEND, "TT END (2-THETA OF THE LAST POINT)");
}

// Also catches angles in reverse order, which check_header_fields lets through: 40 down to 39 by
// 0.02 gives -49 points.
void check_point_count(ReportSink& out, const ScanHeader& hdr, int unit, int points) {
  if (points >= 2) return;
  defective(out,
            "'0REFLECTION ' A12 ' ON FILE ' I2 ': TT BEG, TT END AND DEL(TT) GIVE ' I6 "
            "' POINT(S); A SCAN NEEDS AT LEAST 2.'",
            {header_label(hdr), unit, points});
}

// Takes the same columns and implied decimals as the quick path in read_count, so 12345
// right-aligned without a point means 123.45 on either route.
float read_unusual_count(std::string_view line, const std::string& source, int line_number) {
  FieldReader r(line, source, line_number);
  return r.F(static_cast<int>(COUNT_FIELD.width), COUNT_FIELD.decimals, "count");
}

}  // namespace granul
