/*
 * Composes the message of a failed file operation once, at construction.
 */
#include "platform/errors.h"

#include <system_error>

namespace granul {

// Pass an errno value: generic_category() looks up its POSIX text.
WriteError::WriteError(const std::string& path, int error_number, const char* verb)
    : std::runtime_error(std::string("cannot ") + verb + " " + path + ": " +
                         std::generic_category().message(error_number)),
      path_(path),
      error_(error_number) {}

}  // namespace granul
