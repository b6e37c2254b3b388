// The tools' failure lines and statuses.
#include "platform/tool_status.h"

#include "platform/interrupt.h"

namespace granul {

// The status comes back unchanged, so a handler can print and return in one statement, as
// run_tool_command does.
int tool_failure(std::ostream& err, std::string_view tool, std::string_view text, int status) {
  err << "granul " << tool << ": " << text << "\n";
  return status;
}

int tool_interrupted(std::ostream& err, std::string_view tool, int signal) {
  err << "granul " << tool << ": interrupted by " << signal_name(signal)
      << "; no output was written\n";
  // SIGINT is signal 2, so it gives 130.
  return interrupted_status(signal);
}

int tool_refusal(std::ostream& err, std::string_view tool, std::string_view text) {
  // Zero means no signal came; otherwise `text` is dropped and the signal's status replaces
  // STATUS_REFUSED.
  if (const int signal = interrupt_signal(); signal != 0)
    return tool_interrupted(err, tool, signal);
  return tool_failure(err, tool, text, STATUS_REFUSED);
}

}  // namespace granul
