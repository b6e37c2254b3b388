// `granul run`: one analysis without questions, its files and instructions named on the command
// line. The same run as through the dialogue, with the files in folders of their own.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/attach.h"
#include "control/driver.h"
#include "control/run_state.h"

namespace granul {

// Names as the dialogue takes them (without extension, see drop_extensions), each optionally
// behind a folder: "data/SI" is the file SI.IDL in the folder data.
struct RunRequest {
  std::string reference;
  std::string broadened;
  std::string instructions;  // empty: the size-strain analysis with every plot
  std::string output_dir;    // empty: the working directory; made when missing
  bool force = false;        // existing outputs may be overwritten
};

// What the request leaves unsaid for the run: a name without its folder, and the folder.
struct NamedPath {
  std::string folder;  // empty for the working directory
  std::string name;
};
NamedPath split_named_path(const std::string& path);

// Checks a request before anything is touched: names the dialogue would take unchanged,
// pattern and instruction files that exist (check_inputs), and no output that is one of them,
// nor an existing one unless forced (check_outputs). Each returns the message naming what is
// wrong, or an empty text; check_request makes both checks.
std::string check_inputs(const RunRequest& request);
std::string check_outputs(const RunRequest& request);
std::string check_request(const RunRequest& request);

// The files a request reads: its pattern files and its instruction file, where one is named.
std::vector<std::filesystem::path> request_inputs(const RunRequest& request);

// The names of a request as typed, with or without their extensions (.IDL, .GIN): each
// without it, as the dialogue takes them.
void drop_extensions(RunRequest& request);

// The options that name a request's files, --reference, --broadened and --instructions, on a
// command (run, spread); none is required here.
void add_named_run_options(CLI::App& command, RunRequest& request);

// Readies `rs`, a fresh run state, for a checked request: its output folder made, links in the
// places of its outputs taken away, the folders of its files set. An error text, or empty.
std::string ready_request(const RunRequest& request, RunState& rs);

// The request as the dialogue's answers for attach_named.
NamedRun named_run(const RunRequest& request);

// The same as an outcome: that of a folder that cannot be made, else nothing.
std::optional<RunOutcome> place_request(const RunRequest& request, RunState& rs);

// Attaches the request's files by the dialogue's steps with its names and no questions.
std::function<void(RunState&)> request_attach(const RunRequest& request);

// Runs a checked request in `rs`, a fresh run state made with the run's console; the state
// stays with the caller for the results of the run.
RunOutcome run_request(const RunRequest& request, RunState& rs);

}  // namespace granul
