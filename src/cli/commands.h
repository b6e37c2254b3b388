// The subcommands of granul beyond the classic console program. Each tool adds its own
// subcommand to the application; cli_main parses the arguments and runs the one chosen.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace granul {

// Runs `granul TOOL ...` (argc >= 2); returns the exit status.
int cli_main(int argc, char** argv);

// One registration per tool: it adds its subcommand to `app`, and the subcommand's callback
// sets `status` to the tool's exit status when it runs. For example
//   void add_run_command(CLI::App& app, int& status);  // in src/run/
// declared here, one line per tool, and listed in tool_registrations() in the same order.
// `granul import` is registered in src/instrument/ (modelled_import.cpp), which sits above the
// import: the ordinary import's options come from src/import/, --instrument's from there.
void add_import_command(CLI::App& app, int& status);      // in src/instrument/
void add_run_command(CLI::App& app, int& status);         // in src/run/
void add_batch_command(CLI::App& app, int& status);       // in src/batch/
void add_view_command(CLI::App& app, int& status);        // in src/view/
void add_spread_command(CLI::App& app, int& status);      // in src/spread/
void add_instrument_command(CLI::App& app, int& status);  // in src/instrument/
void add_fit_command(CLI::App& app, int& status);         // in src/fit/

// The tools by their subcommand names, in the order `granul --help` lists them; `name` is the
// name the registration gives its subcommand.
struct ToolRegistration {
  std::string_view name;
  void (*add)(CLI::App& app, int& status);
};
const std::vector<ToolRegistration>& tool_registrations();

// The edit distance of two names (insertions, deletions, substitutions, swapped neighbours), and
// the tool a mistyped name most likely meant: the nearest within two edits, or empty.
std::size_t edit_distance(std::string_view a, std::string_view b);
std::string closest_tool(std::string_view typed);

}  // namespace granul
