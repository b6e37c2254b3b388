// Shared by the fuzz targets: the input as lines, and a run state on memory units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/run_state.h"

namespace granul::fuzz {

// Lines split at "\n" as a file would give them ("\r" before an end dropped).
inline std::vector<std::string> lines_of(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A run state with start values, the console on strings and every output in memory.
struct MemoryRun {
  std::istringstream in;
  std::ostringstream out;
  std::unique_ptr<RunState> rs = std::make_unique<RunState>(in, out);
  MemoryRun() {
    set_start_values(*rs);
    rs->IO.LUREP = 6;
    rs->IO.LUSCR = 13;
    rs->IO.LUPLT = 15;
    rs->IO.LUEXP = 16;
    rs->IO.LUINS = 4;
    for (const int unit : {6, 13, 15, 16})
      rs->units.open_memory(unit, "OUT" + std::to_string(unit));
  }
};

}  // namespace granul::fuzz
