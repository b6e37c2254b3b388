// Argument parsing for the tools: one CLI11 application, one subcommand per tool.
#include <iostream>

#include "cli/commands.h"

namespace granul {

int cli_main(int argc, char** argv) {
  CLI::App app{
      "GRANUL: X-ray powder-diffraction line-profile analysis.\n"
      "Without arguments granul is the classic console program: it asks its questions on the\n"
      "console (answers may come from a file on standard input). The tools below go beyond it."};
  app.require_subcommand(1);
  int status = 0;
  // Each tool's registration, one line each:
  add_import_command(app, status);
  add_run_command(app, status);
  add_batch_command(app, status);
  add_view_command(app, status);
  add_spread_command(app, status);
  add_instrument_command(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help exits 0; a wrong option, a missing value or an unknown tool exits 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return status;
}

}  // namespace granul
