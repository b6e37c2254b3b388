// Argument parsing for the tools: one CLI11 application, one subcommand per tool.
#include <algorithm>
#include <iostream>
#include <string_view>

#include "cli/commands.h"
#include "cli/version.h"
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

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Optimal string alignment: insertions, deletions, substitutions and swaps of neighbours.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string closest_tool(std::string_view typed) {
  constexpr std::size_t FARTHEST = 2;  // edits; beyond them a name is no typing slip
  std::string_view best;
  std::size_t best_distance = FARTHEST + 1;
  for (const ToolRegistration& tool : tool_registrations()) {
    const std::size_t distance = edit_distance(typed, tool.name);
    if (distance < best_distance) {
      best = tool.name;
      best_distance = distance;
    }
  }
  return std::string(best);
}

namespace {

// A first argument that is neither an option nor a tool: the tool it was likely meant to be.
int unknown_tool(std::string_view typed) {
  std::cerr << "granul: '" << typed << "' is not a tool";
  if (const std::string meant = closest_tool(typed); !meant.empty())
    std::cerr << "; did you mean '" << meant << "'?";
  std::cerr << "\nRun with --help for the list of tools.\n";
  return 2;
}

}  // namespace

int cli_main(int argc, char** argv) {
  CLI::App app{
      "GRANUL: X-ray powder-diffraction line-profile analysis.\n"
      "Without arguments granul is the classic console program: it asks its questions on the\n"
      "console (answers may come from a file on standard input). The tools below go beyond it."};
  app.require_subcommand(1);
  app.set_version_flag("--version", granul_version_text());
  int status = 0;
  // Setting up every tool's options costs more than the start of the process itself, so a call
  // whose first argument names a tool sets up that tool alone. Any other call (--help, a wrong
  // name) sets up all of them, for the list of tools and the message.
  const std::string_view first = argv[1];
  const auto& tools = tool_registrations();
  const bool named = std::any_of(tools.begin(), tools.end(),
                                 [&](const ToolRegistration& t) { return t.name == first; });
  if (!named && !first.empty() && first[0] != '-') return unknown_tool(first);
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
