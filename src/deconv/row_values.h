// The values of one listing line, placed into the vector one by one: copying numbers out of an
// initializer list makes GCC 12 at -O3 warn, wrongly, about the text alternative of FmtValue.
#pragma once

#include <vector>

#include "platform/fixed_format.h"

namespace granul {

template <typename... T>
std::vector<FmtValue> row_values(const T&... v) {
  std::vector<FmtValue> out;
  out.reserve(sizeof...(T));
  (out.emplace_back(v), ...);
  return out;
}

}  // namespace granul
