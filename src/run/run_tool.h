// `granul run`: one analysis without questions, its files and instructions named on the command
// line. The same run as through the dialogue, with the files in folders of their own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/driver.h"
#include "control/run_state.h"

namespace granul {

// Names as the dialogue takes them (without extension), each optionally behind a folder:
// "data/SI" is the file SI.IDL in the folder data.
struct RunRequest {
  std::string reference;
  std::string broadened;
  std::string instructions;  // empty: the defaults of an instruction file of its "E" line alone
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

// Readies `rs` for a checked request's run: makes its output folder, takes away links where its
// outputs go and points the units at its folders. Returns the outcome of a folder that cannot be
// made, else nothing.
std::optional<RunOutcome> place_request(const RunRequest& request, RunState& rs);

// Attaches the request's files by the dialogue's steps with its names and no questions.
std::function<void(RunState&)> request_attach(const RunRequest& request);

// Runs a checked request in `rs`, a fresh run state made with the run's console; the state
// stays with the caller for the results of the run.
RunOutcome run_request(const RunRequest& request, RunState& rs);

}  // namespace granul
