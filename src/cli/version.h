// What `granul --version` says.
#pragma once

#include <string>

namespace granul {

// "granul 1.0.0", with the git description of the sources where it is known:
// "granul 1.0.0 (git ef8d62e-dirty)".
std::string granul_version_text();

}  // namespace granul
