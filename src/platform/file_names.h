// Names of the program's own files as a user may type them: with or without their extension.
#pragma once

#include <string>
#include <string_view>

namespace granul {

// `name` without a trailing `extension` (".IDL", ".GIN"), in any mix of capitals: "data/SI.IDL"
// and "data/SI.idl" are both "data/SI"; a name without it is returned as it is.
std::string without_extension(std::string_view name, std::string_view extension);

}  // namespace granul
