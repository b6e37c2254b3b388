// Console line input and output for the dialogue, stop texts and progress lines.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace granul {

class Console {
 public:
  Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  void write(std::string_view line);  // one line, shown as it stands
  // The next answer line (without its line end). When the input has ended, throws InputError
  // naming `question`, so a scripted run whose answers run out ends instead of looping.
  std::string read(std::string_view question);
  void flush();

 private:
  std::istream& in_;
  std::ostream& out_;
};

}  // namespace granul
