// The ways a run ends early: a stop (status 0), an input record that cannot be read, a file
// that cannot be written, and an interruption by a signal.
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

// A file that cannot be written (no space left, a read-only folder, a file that vanished), or
// an output file that cannot be read back or deleted. The message names the file and the
// system's reason.
class WriteError : public std::runtime_error {
 public:
  WriteError(const std::string& path, int error_number, const char* verb = "write");
  const std::string& path() const { return path_; }
  int error_number() const { return error_; }

 private:
  std::string path_;
  int error_;
};

// A signal asked the run to end; thrown at the next safe point.
struct Interrupted {
  int signal;
};

}  // namespace granul
