#include "platform/errors.h"

#include <cstring>

namespace granul {

WriteError::WriteError(const std::string& path, int error_number, const char* verb)
    : std::runtime_error(std::string("cannot ") + verb + " " + path + ": " +
                         std::strerror(error_number)),
      path_(path),
      error_(error_number) {}

}  // namespace granul
