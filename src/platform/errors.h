// The two ways a run ends early: a stop (status 0) and an input record that cannot be read.
#pragma once

#include <stdexcept>
#include <string>

namespace granul {

// A stop: its text goes to the console, files stay as they stand, the program ends with 0.
struct Stop {
  std::string text;
};

constexpr const char* DEFAULT_STOP_TEXT = "Stop - Program terminated.";

[[noreturn]] inline void stop(std::string text = DEFAULT_STOP_TEXT) { throw Stop{std::move(text)}; }

// An input record that cannot be converted (or input that ended too early). The message names
// the file (or the console question), the line, the columns or field, and what was found.
class InputError : public std::runtime_error {
 public:
  explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace granul
