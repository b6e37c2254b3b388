// Data columns and scan conditions shared by Rigaku RAS and RASX.
#include "formats/rigaku.h"

#include "formats/text.h"

namespace granul {

// Collects text lines into three parallel columns, then turns them and the scan conditions into a
// pattern. A reader calls add_rigaku_line for each line and rigaku_pattern once at the end, which
// scales rates to counts and applies the attenuators. A line enters all three columns or none,
// because its items are checked before the first push_back.
void add_rigaku_line(std::string_view line, const std::string& where, const std::string& name,
                     RigakuColumns& data) {
  const auto items = split_words(line);
  if (items.empty()) return;
  if (items.size() < 2 || items.size() > 3) {
    bad_input(name, where, "expected 2-theta, intensity and an optional attenuator factor");
  }
  // The third value starts at 1, so a line without an attenuator is not scaled.
  double v[3] = {0, 0, 1};
  for (std::size_t c = 0; c < items.size(); ++c) {
    const auto x = to_number(items[c]);
    if (!x)
      bad_input(name, where + ", item " + std::to_string(c + 1),
                quoted(items[c]) + " is not a number");
    v[c] = *x;
  }
  check_room_for_point(data.two_theta.size(), name, where);
  data.two_theta.push_back(v[0]);
  data.y.push_back(v[1]);
  data.attenuation.push_back(v[2]);
}

namespace {

double condition(const std::string& text, const char* what, const std::string& name) {
  const auto v = to_number(trim(text));
  if (!v) bad_input(name, what, quoted(text) + " is not a number");
  return *v;
}

// Seconds per step from the step and the scan speed (deg/min), or the speed given as a time.
double step_time(const RigakuScan& scan, const std::string& name) {
  // Zero stands for an unknown time; rigaku_pattern then leaves a rate as a rate.
  if (scan.speed.empty()) return 0.0;
  const double speed = condition(scan.speed, "scan speed", name);
  if (speed <= 0)
    bad_input(name, "scan speed", "the speed " + number_text(speed) + " is not positive");
  const std::string unit = upper(scan.speed_unit);
  if (unit == "DEG/MIN" || unit.empty()) {
    const double step = condition(scan.step, "scan step", name);
    if (step <= 0)
      bad_input(name, "scan step", "the step " + number_text(step) + " is not positive");
    // A step of 0.02 degrees at 4 deg/min takes 0.02 / 4 * 60 = 0.3 seconds.
    return step / speed * 60.0;
  }
  // The speed is already the time per step, so the step text is neither needed nor checked.
  if (unit == "SEC" || unit == "S") return speed;
  bad_input(name, "scan speed unit", quoted(scan.speed_unit) + " is not deg/min or sec");
}

}  // namespace

MeasuredPattern rigaku_pattern(RigakuColumns& data, const RigakuScan& scan,
                               const std::string& name) {
  MeasuredPattern p;
  p.source = name;
  if (!scan.axis.empty() && scan.axis != "TwoThetaTheta" && scan.axis != "TwoTheta" &&
      scan.axis != "2-Theta/Omega" && scan.axis != "2Theta/Omega" && scan.axis != "TwoThetaOmega") {
    p.notes.push_back("scan axis " + quoted(scan.axis) + " is read as 2-theta");
  }
  p.two_theta = std::move(data.two_theta);
  p.y = std::move(data.y);
  p.counting_time = step_time(scan, name);
  const std::string unit = upper(scan.intensity_unit);
  p.counts = unit.empty() || unit == "COUNTS";
  // A rate times the step time gives counts: 200 per second over 0.3 seconds is 60. Without a time
  // the values stay rates and p.counts stays false, so check_addable refuses to sum them with
  // other scans.
  if (unit == "CPS" && p.counting_time > 0) {
    for (double& v : p.y) v *= p.counting_time;
    p.counts = true;
  }
  apply_attenuation(p, data.attenuation);
  if (!scan.ka1.empty())
    p.ka1 = checked_wavelength(condition(scan.ka1, "Ka1 wavelength", name), name, "Ka1 wavelength");
  if (!scan.ka2.empty())
    p.ka2 = checked_wavelength(condition(scan.ka2, "Ka2 wavelength", name), name, "Ka2 wavelength");
  return p;
}

}  // namespace granul
