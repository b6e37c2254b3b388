// Argument parsing for the tools: one CLI11 application, one subcommand per tool.
#include <algorithm>
#include <iostream>
#include <string_view>

#include "cli/commands.h"
#include "platform/errors.h"
#include "platform/interrupt.h"

namespace granul {

const std::vector<ToolRegistration>& tool_registrations() {
  static const std::vector<ToolRegistration> tools = {
      {"import", add_import_command}, {"run", add_run_command},
      {"batch", add_batch_command},   {"view", add_view_command},
      {"spread", add_spread_command}, {"instrument", add_instrument_command},
      {"fit", add_fit_command},
  };
  return tools;
}

int cli_main(int argc, char** argv) {
  CLI::App app{
      "GRANUL: X-ray powder-diffraction line-profile analysis.\n"
      "Without arguments granul is the classic console program: it asks its questions on the\n"
      "console (answers may come from a file on standard input). The tools below go beyond it."};
  app.require_subcommand(1);
  int status = 0;
  // Setting up every tool's options costs more than the start of the process itself, so a call
  // whose first argument names a tool sets up that tool alone. Any other call (--help, a wrong
  // name) sets up all of them, for the list of tools and the message.
  const std::string_view first = argv[1];
  const auto& tools = tool_registrations();
  const bool named = std::any_of(tools.begin(), tools.end(),
                                 [&](const ToolRegistration& t) { return t.name == first; });
  for (const ToolRegistration& tool : tools) {
    if (!named || tool.name == first) tool.add(app, status);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help exits 0; a wrong option, a missing value or an unknown tool exits 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  } catch (const Interrupted& i) {
    // A tool polls the flag in its loops and writes its outputs only after the last poll.
    std::cerr << "granul " << first << ": interrupted by " << signal_name(i.signal)
              << "; no output was written\n";
    return interrupted_status(i.signal);
  }
  return status;
}

}  // namespace granul
