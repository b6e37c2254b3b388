// Reflection labels: h, k, l as three right-aligned integers of four characters each.
#pragma once

#include <string>
#include <string_view>

namespace granul {

struct Miller {
  int h = 0, k = 0, l = 0;
};

inline constexpr int LABEL_COLUMNS = 12;

std::string make_label(int h, int k, int l);
// Reads a label back as three integers (I4 each); InputError naming file and line otherwise.
Miller read_label(std::string_view label, const std::string& file, int line);

std::string trim_right(std::string_view text);

}  // namespace granul
