// The library's errors as Python exceptions: the same message, with the file, the line and the
// columns where the message names them.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace granul::python {

// A tool that ended with a non-zero status: 1 refused, 2 an input that cannot be read,
// 3 a fault, 4 a failed write, 128 + N a signal. The message is the tool's own, without the
// "granul TOOL: " in front of it.
struct ToolFailure {
  int status;
  std::string message;
};

// Adds InputError, Refusal, WriteError and Interrupted to the module and translates the
// library's exceptions and ToolFailure into them.
void add_exceptions(pybind11::module_& m);

// The message of a tool's error stream: without the tool's name in front.
std::string tool_message(const std::string& err_text);

}  // namespace granul::python
