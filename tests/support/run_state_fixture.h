// A run state for routine tests: start values set, the report a memory unit (file 6).
#pragma once

#include <memory>

#include "control/run_state.h"

namespace granul::test {

constexpr int REPORT_UNIT = 6;

inline std::unique_ptr<RunState> state_with_report() {
  auto rs = std::make_unique<RunState>();
  set_start_values(*rs);
  rs->IO.LUREP = REPORT_UNIT;
  rs->units.open_memory(REPORT_UNIT, "R.GPN");
  return rs;
}

}  // namespace granul::test
