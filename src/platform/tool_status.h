// How a tool's failures become its exit status and its one line on standard error,
// "granul TOOL: what": shared by every tool, which keeps only its own refusals.
#pragma once

#include <exception>
#include <ostream>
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

// Runs `command` (returning the exit status) and maps what it throws: an interruption, an
// InputError (2) and a WriteError (4) alike for every tool; anything else is handed to
// `others(std::current_exception())`, which rethrows it to map the tool's own failures (and
// rethrows those it does not know).
template <class Command, class Others>
int run_tool_command(std::ostream& err, std::string_view tool, Command&& command, Others&& others) {
  try {
    return command();
  } catch (const Interrupted& i) {
    return tool_interrupted(err, tool, i.signal);
  } catch (const InputError& e) {
    return tool_failure(err, tool, e.what(), STATUS_INPUT_ERROR);
  } catch (const WriteError& e) {
    return tool_failure(err, tool, e.what(), STATUS_WRITE_ERROR);
  } catch (...) {
    return others(std::current_exception());
  }
}

// The same for a tool with no failures of its own.
template <class Command>
int run_tool_command(std::ostream& err, std::string_view tool, Command&& command) {
  return run_tool_command(err, tool, command,
                          [](std::exception_ptr e) -> int { std::rethrow_exception(e); });
}

}  // namespace granul
