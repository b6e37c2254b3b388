// The spread table in the results JSON of the run, for the viewer and notebooks.
#pragma once

#include <nlohmann/json.hpp>

#include "spread/spread_table.h"

namespace granul {

// {"replicas", "seed", "failures": [{"ending", "count"}], "figures": [one per row]}
nlohmann::ordered_json spread_json(const SpreadTable& table);

}  // namespace granul
