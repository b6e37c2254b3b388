// Runs `granul` with arguments (a tool) in a folder, standard input empty.
#pragma once

#include <string>
#include <vector>

#include "support/e2e.h"

namespace granul::test {

inline std::string quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  q += '\'';
  return q;
}

inline RunResult run_tool(const fs::path& folder, const std::vector<std::string>& args) {
  std::string command = "cd ";
  command += quoted(folder.string());
  command += " && ";
  command += quoted(GRANUL_EXE);
  for (const std::string& a : args) {
    command += ' ';
    command += quoted(a);
  }
  command += " < /dev/null > tool.out 2> tool.err";
  const int raw = std::system(command.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.console = read_lines(folder / "tool.out");
  std::ifstream e(folder / "tool.err");
  std::stringstream ss;
  ss << e.rdbuf();
  r.errors = ss.str();
  return r;
}

// The lines of a report with the 20-character date stamp of the banner and heading blanked.
inline std::vector<std::string> without_stamp(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    for (const std::string prefix : {"Execution on:  ", " Run.... "}) {
      if (line.rfind(prefix, 0) == 0 && line.size() >= prefix.size() + 20) {
        line.replace(prefix.size(), 20, std::string(20, '#'));
      }
    }
  }
  return lines;
}

}  // namespace granul::test
