// What the two Rigaku formats share: the three data columns and the scan conditions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/measured_pattern.h"

namespace granul {

struct RigakuColumns {
  std::vector<double> two_theta, y, attenuation;
};

// The conditions as the file writes them (texts; empty when missing).
struct RigakuScan {
  std::string axis, step, speed, speed_unit, intensity_unit, ka1, ka2;
};

// Adds one "2-theta intensity [attenuator]" line (blank lines are passed over).
void add_rigaku_line(std::string_view line, const std::string& where, const std::string& name,
                     RigakuColumns& data);

// The pattern: counts times the attenuator, counting time per step from step and speed.
MeasuredPattern rigaku_pattern(RigakuColumns& data, const RigakuScan& scan,
                               const std::string& name);

}  // namespace granul
