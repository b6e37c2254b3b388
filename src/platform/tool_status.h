// How a tool's failures become its exit status and its one line on standard error,
// "granul TOOL: what": shared by every tool, which keeps only its own refusals.
#pragma once

#include <exception>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace granul {

inline constexpr int STATUS_REFUSED = 1;  // an output or a request refused: nothing written
inline constexpr int STATUS_INPUT_ERROR = 2;
inline constexpr int STATUS_WRITE_ERROR = 4;

// Writes "granul TOOL: text" and returns `status`.
int tool_failure(std::ostream& err, std::string_view tool, std::string_view text, int status);

// "granul TOOL: interrupted by SIGINT; no output was written", and 128 plus the signal.
int tool_interrupted(std::ostream& err, std::string_view tool, int signal);

// A refusal (status 1), unless a signal came first: a fit cut short by one is refused as not
// converging, and the signal is then the reason.
int tool_refusal(std::ostream& err, std::string_view tool, std::string_view text);

// One kind of failure of a tool's own: the words before its text, and its status. A refusal
// (status 1) gives way to a signal that came first where `signal_first` is set.
template <class Failure>
struct OwnFailure {
  std::string_view prefix = "";
  int status = STATUS_REFUSED;
  bool signal_first = false;
};

namespace tool_detail {

// The failure mapped by the first kind it is of; rethrown where it is of none.
[[noreturn]] inline int own_failure(std::ostream&, std::string_view, std::exception_ptr failure) {
  std::rethrow_exception(failure);
}

template <class First, class... Rest>
int own_failure(std::ostream& err, std::string_view tool, std::exception_ptr failure,
                const OwnFailure<First>& first, const OwnFailure<Rest>&... rest) {
  try {
    std::rethrow_exception(failure);
  } catch (const First& e) {
    const std::string text = std::string(first.prefix) + e.what();
    if (first.signal_first) return tool_refusal(err, tool, text);
    return tool_failure(err, tool, text, first.status);
  } catch (...) {
    return own_failure(err, tool, std::current_exception(), rest...);
  }
}

}  // namespace tool_detail

// Runs `command` (returning the exit status) and maps what it throws: an interruption, an
// InputError (2) and a WriteError (4) alike for every tool, then the tool's own `failures`,
// the first kind that fits taken; anything else goes on to the caller.
template <class Command, class... Failures>
int run_tool_command(std::ostream& err, std::string_view tool, Command&& command,
                     const OwnFailure<Failures>&... failures) {
  try {
    return command();
  } catch (const Interrupted& i) {
    return tool_interrupted(err, tool, i.signal);
  } catch (const InputError& e) {
    return tool_failure(err, tool, e.what(), STATUS_INPUT_ERROR);
  } catch (const WriteError& e) {
    return tool_failure(err, tool, e.what(), STATUS_WRITE_ERROR);
  } catch (...) {
    return tool_detail::own_failure(err, tool, std::current_exception(), failures...);
  }
}

}  // namespace granul
