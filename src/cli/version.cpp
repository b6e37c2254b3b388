// The version line of `granul --version`.
#include "cli/version.h"

#include <string_view>

#include "cli/version_numbers.h"

namespace granul {

std::string granul_version_text() {
  std::string text = std::string("granul ") + GRANUL_VERSION;
  if (std::string_view(GRANUL_GIT_DESCRIBE).empty()) return text;
  return text + " (git " + GRANUL_GIT_DESCRIBE + ")";
}

}  // namespace granul
