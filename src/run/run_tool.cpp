// `granul run`: the checks made before a run touches anything, and the run itself through the
// dialogue's own steps with the answers given in advance.
#include "run/run_tool.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/commands.h"
#include "control/attach.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/output_guard.h"
#include "results/resolution.h"
#include "platform/tool_status.h"
#include "results/results_json.h"
#include "results/run_identity.h"
#include "results/run_summary.h"

namespace granul {

namespace fs = std::filesystem;

namespace {

// Takes one request from the command line to finished files. The command's callback checks the
// inputs, then the outputs, and only then makes a RunState and hands both to run_request. That
// sets up the folders, runs the analysis with the file names given in advance and, when the run
// completes, adds the input files' identity to the record and writes the results files. The checks
// answer with a text, where empty means that nothing stands in the way.
constexpr int LUINS = 4;                // instruction file
constexpr std::size_t TYPED_NAME = 11;  // characters of a name the dialogue takes

fs::path in_folder(const std::string& folder, const std::string& file) {
  return folder.empty() ? fs::path(file) : fs::path(folder) / file;
}

// A name the dialogue would take as it stands: 1 to 11 characters, no blank.
std::string name_fault(const std::string& option, const NamedPath& p) {
  if (p.name.empty()) return option + ": no file name given";
  if (p.name.size() > TYPED_NAME || p.name.find(' ') != std::string::npos) {
    return option + ": the name '" + p.name +
           "' is not one the dialogue takes (1 to 11 characters, no blanks)";
  }
  return "";
}

// Tests the name before the disk, so a name the dialogue would not take is reported as such
// whether or not the file exists. The path comes without its extension, which is added here.
std::string input_fault(const std::string& option, const std::string& path,
                        const std::string& extension) {
  const NamedPath p = split_named_path(path);
  if (std::string fault = name_fault(option, p); !fault.empty()) return fault;
  const fs::path file = in_folder(p.folder, p.name + extension);
  std::error_code ec;
  // With the error code a lookup that fails does not throw but counts as no file.
  if (!fs::is_regular_file(file, ec)) return option + ": " + file.string() + " does not exist";
  return "";
}

// The files the run read, and their digest, for the results files to name their run by.
void identify_inputs(RunState& rs, const NamedPath& ref, const NamedPath& brd,
                     const NamedPath& ins) {
  // The digest runs through the files in this order, so changing the order changes the digest of
  // the same inputs.
  std::vector<std::string> paths = {in_folder(ref.folder, ref.name + ".IDL"),
                                    in_folder(brd.folder, brd.name + ".IDL")};
  if (!ins.name.empty()) paths.push_back(in_folder(ins.folder, ins.name + ".GIN"));
  RunIdentity& id = rs.results.identity;
  id.input_files = recorded_paths(paths);
  // A file that cannot be read leaves the digest empty instead of stopping the results from being
  // written.
  id.input_digest = files_digest(paths).value_or("");
}

}  // namespace

// "data/A1" gives folder "data" and name "A1", "/A1" gives "/" and "A1", and "A1" gives an empty
// folder. "data/" gives an empty name, which name_fault turns down.
NamedPath split_named_path(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// All three faults are worked out while the list is built; the first one in the order reference,
// broadened, instructions is returned. Instructions may be left out, and then have no fault.
std::string check_inputs(const RunRequest& r) {
  for (const std::string& fault :
       {input_fault("--reference", r.reference, ".IDL"),
        input_fault("--broadened", r.broadened, ".IDL"),
        r.instructions.empty() ? std::string()
                               : input_fault("--instructions", r.instructions, ".GIN")}) {
    if (!fault.empty()) return fault;
  }
  return "";
}

namespace {

// Every file a request writes in its output folder.
std::vector<fs::path> request_outputs(const RunRequest& r) {
  // Output names are built from the bare names, without the input folders: "A1" and "B2" give
  // "A1B2.json" and "A1B2.csv" in the output folder.
  const std::string ref = split_named_path(r.reference).name;
  const std::string brd = split_named_path(r.broadened).name;
  std::vector<fs::path> paths;
  for (const std::string& out : output_files(ref, brd))
    paths.push_back(in_folder(r.output_dir, out));
  paths.push_back(in_folder(r.output_dir, ref + brd + ".json"));
  paths.push_back(in_folder(r.output_dir, ref + brd + ".csv"));
  return paths;
}

}  // namespace

// Gives the input paths with folder and extension, as input_fault looks for them; an option left
// empty adds no path.
std::vector<fs::path> request_inputs(const RunRequest& r) {
  std::vector<fs::path> paths;
  for (const auto& [path, extension] :
       {std::pair{&r.reference, ".IDL"}, std::pair{&r.broadened, ".IDL"},
        std::pair{&r.instructions, ".GIN"}}) {
    if (path->empty()) continue;
    const NamedPath p = split_named_path(*path);
    paths.push_back(in_folder(p.folder, p.name + extension));
  }
  return paths;
}

std::string check_outputs(const RunRequest& r) {
  return output_refusal(request_outputs(r), request_inputs(r), r.force);
}

// The outputs are looked at only once the inputs have passed, so an input fault is the one
// reported when both are wrong.
std::string check_request(const RunRequest& r) {
  const std::string fault = check_inputs(r);
  return fault.empty() ? check_outputs(r) : fault;
}

// Makes the folder, clears links out of the way and tells the units where to look, in that order.
// An empty result means that the run may start.
std::string ready_request(const RunRequest& r, RunState& rs) {
  if (!r.output_dir.empty()) {
    std::error_code ec;
    // Missing parent folders are made too, and a folder already there is no error.
    fs::create_directories(r.output_dir, ec);
    if (ec) return "--output-dir: cannot make the folder " + r.output_dir + ": " + ec.message();
  }
  // The report and its companions are written in place: a link standing where one of them goes
  // is taken away first, so that its target is never written. (A forced run alone gets here
  // with something in their place.)
  for (const fs::path& p : request_outputs(r)) {
    std::error_code ec;
    // symlink_status looks at the link itself and not at its target, so a link whose target is
    // gone is found as well; remove then deletes the link alone.
    if (fs::is_symlink(fs::symlink_status(p, ec))) fs::remove(p, ec);
  }
  rs.units.set_folder(r.output_dir);
  // The three input units get the folders of their own paths, so inputs can be read from elsewhere
  // than the output folder. A path without a folder passes an empty one.
  rs.units.set_unit_folder(LUREF, split_named_path(r.reference).folder);
  rs.units.set_unit_folder(LUBRD, split_named_path(r.broadened).folder);
  rs.units.set_unit_folder(LUINS, split_named_path(r.instructions).folder);
  return "";
}

// Only bare names go into the run; their folders reach it through the units set in ready_request,
// so the request has to be placed before these names are attached.
NamedRun named_run(const RunRequest& r) {
  return {split_named_path(r.reference).name, split_named_path(r.broadened).name,
          split_named_path(r.instructions).name, r.force};
}

// No value means that the request is in place and the run can go on; otherwise the outcome is an
// input error with status 2.
std::optional<RunOutcome> place_request(const RunRequest& r, RunState& rs) {
  if (const std::string error = ready_request(r, rs); !error.empty())
    return RunOutcome{RunOutcome::INPUT_ERROR, error, 2, ""};
  return std::nullopt;
}

// The names are taken from the request now and held in the returned function, which does not refer
// to the request afterwards.
std::function<void(RunState&)> request_attach(const RunRequest& r) {
  return [named = named_run(r)](RunState& state) { attach_named(state, named); };
}

RunOutcome run_request(const RunRequest& r, RunState& rs) {
  if (std::optional<RunOutcome> unplaced = place_request(r, rs)) return *unplaced;
  RunOutcome outcome = run_analysis(rs, request_attach(r));
  // A completed run leaves its headline figures for other software beside its report.
  if (outcome.kind == RunOutcome::COMPLETED) {
    check_resolution(rs.results);
    // The identity has to be in the record before the results files are written from it. Only a
    // WriteError is caught here: it replaces the completed outcome but keeps its file_error.
    try {
      identify_inputs(rs, split_named_path(r.reference), split_named_path(r.broadened),
                      split_named_path(r.instructions));
      write_run_results(rs, r.output_dir);
    } catch (const WriteError& e) {
      // The report is complete, but the run's results are not all where they were promised.
      outcome = {RunOutcome::WRITE_ERROR, e.what(), STATUS_WRITE_ERROR, outcome.file_error};
    }
  }
  return outcome;
}

// Must come before the checks and the run, since these add ".IDL" and ".GIN" themselves.
void drop_extensions(RunRequest& r) {
  r.reference = without_extension(r.reference, ".IDL");
  r.broadened = without_extension(r.broadened, ".IDL");
  r.instructions = without_extension(r.instructions, ".GIN");
}

void add_named_run_options(CLI::App& command, RunRequest& r) {
  command.add_option("--reference", r.reference, "reference pattern file, NAME or NAME.IDL");
  command.add_option("--broadened", r.broadened, "broadened pattern file, NAME or NAME.IDL");
  command.add_option("--instructions", r.instructions,
                     "instruction file, NAME or NAME.GIN (default: the size-strain analysis, "
                     "every plot on)");
}

void add_run_command(CLI::App& app, int& status) {
  // The options write into this request and the callback reads it during parsing, after this
  // function has returned; the callback's shared copy keeps it alive. status is held by reference,
  // so the caller's variable must last as long.
  auto request = std::make_shared<RunRequest>();
  CLI::App* run = app.add_subcommand(
      "run",
      "Runs one analysis without questions: the pattern files and the instruction file named\n"
      "as the dialogue takes them (here with or without their extension, behind an optional\n"
      "folder). The files and the report are those of the same run through the dialogue.");
  add_named_run_options(*run, *request);
  // add_named_run_options leaves every option optional; this command cannot do without its two
  // patterns.
  run->get_option("--reference")->required();
  run->get_option("--broadened")->required();
  run->add_flag("--force", request->force, "overwrite existing output files");
  run->add_option("--output-dir", request->output_dir,
                  "folder of the output files (default: the working directory)");
  run->callback([request, &status] {
    drop_extensions(*request);
    // Both checks return before a RunState exists, with different statuses: STATUS_INPUT_ERROR for
    // a faulty input, STATUS_REFUSED for outputs that may not be written.
    if (const std::string fault = check_inputs(*request); !fault.empty()) {
      status = tool_failure(std::cerr, "run", fault, STATUS_INPUT_ERROR);
      return;
    }
    if (const std::string refused = check_outputs(*request); !refused.empty()) {
      std::cerr << "granul run: " << refused << "; nothing was run\n";
      status = STATUS_REFUSED;
      return;
    }
    // An empty stream stands in for the keyboard, so a question that still tried to read an answer
    // would meet the end of input instead of waiting.
    std::istringstream no_answers;
    auto rs = std::make_unique<RunState>(no_answers, std::cout);
    const RunOutcome outcome = run_request(*request, *rs);
    // A run whose results files could not be written no longer counts as completed here, so it
    // gets no summary, only the report of its outcome below.
    if (outcome.kind == RunOutcome::COMPLETED) {
      std::cout << "\n";
      for (const std::string& line : run_summary(*rs, request->output_dir)) {
        std::cout << line << "\n";
      }
    }
    report_outcome(outcome, std::cerr, "granul run");
    status = outcome.status;
  });
}

}  // namespace granul
