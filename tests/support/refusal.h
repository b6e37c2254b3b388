// The message with which the format readers refuse a file, for tables of refusals.
#pragma once

#include <string>

#include "formats/readers.h"

namespace granul::test {

// The text of the InputError that reading the bytes as the file `name` throws; "accepted" when
// they are read.
inline std::string refusal(const std::string& bytes, const std::string& name) {
  try {
    read_measured(bytes, name);
  } catch (const InputError& e) {
    return e.what();
  }
  return "accepted";
}

}  // namespace granul::test
