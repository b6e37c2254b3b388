// Console lines: each written line is flushed at once, so prompts and output keep their order
// when the answers come from a pipe.
#include "platform/console.h"

#include <istream>
#include <ostream>
#include <string>

#include "platform/errors.h"
#include "platform/interrupt.h"

namespace granul {

void Console::write(std::string_view line) {
  out_ << line << '\n';
  out_.flush();
}

std::string Console::read(std::string_view question) {
  std::string line;
  if (!std::getline(in_, line)) {
    check_interrupt();  // a signal ends the wait for an answer
    throw InputError("console input ended while waiting for the answer to: " +
                     std::string(question));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Console::flush() { out_.flush(); }

}  // namespace granul
