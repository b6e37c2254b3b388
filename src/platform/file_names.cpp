// Pattern and instruction file names typed with their extension.
#include "platform/file_names.h"

#include <algorithm>
#include <cctype>

namespace granul {

std::string without_extension(std::string_view name, std::string_view extension) {
  const auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  // A name that is its extension alone (".IDL") keeps it: nothing would be left to open.
  if (name.size() <= extension.size()) return std::string(name);
  const std::string_view tail = name.substr(name.size() - extension.size());
  if (!std::equal(tail.begin(), tail.end(), extension.begin(), extension.end(), same))
    return std::string(name);
  return std::string(name.substr(0, name.size() - extension.size()));
}

}  // namespace granul
