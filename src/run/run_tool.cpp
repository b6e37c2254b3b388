// `granul run`: the checks made before a run touches anything, and the run itself through the
// dialogue's own steps with the answers given in advance.
#include "run/run_tool.h"

#include <filesystem>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "control/attach.h"
#include "results/results_json.h"
#include "results/run_identity.h"

namespace granul {

namespace fs = std::filesystem;

namespace {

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

std::string input_fault(const std::string& option, const std::string& path,
                        const std::string& extension) {
  const NamedPath p = split_named_path(path);
  if (std::string fault = name_fault(option, p); !fault.empty()) return fault;
  const fs::path file = in_folder(p.folder, p.name + extension);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return option + ": " + file.string() + " does not exist";
  return "";
}

// The files the run read, and their digest, for the results files to name their run by.
void identify_inputs(RunState& rs, const NamedPath& ref, const NamedPath& brd,
                     const NamedPath& ins) {
  std::vector<std::string> paths = {in_folder(ref.folder, ref.name + ".IDL"),
                                    in_folder(brd.folder, brd.name + ".IDL")};
  if (!ins.name.empty()) paths.push_back(in_folder(ins.folder, ins.name + ".GIN"));
  RunIdentity& id = rs.results.identity;
  id.input_files = recorded_paths(paths);
  id.input_digest = files_digest(paths).value_or("");
}

}  // namespace

NamedPath split_named_path(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string check_request(const RunRequest& r) {
  for (const std::string& fault :
       {input_fault("--reference", r.reference, ".IDL"),
        input_fault("--broadened", r.broadened, ".IDL"),
        r.instructions.empty() ? std::string()
                               : input_fault("--instructions", r.instructions, ".GIN")}) {
    if (!fault.empty()) return fault;
  }
  if (r.force) return "";
  std::vector<std::string> outputs =
      output_files(split_named_path(r.reference).name, split_named_path(r.broadened).name);
  const std::string name = split_named_path(r.reference).name + split_named_path(r.broadened).name;
  outputs.push_back(name + ".json");
  outputs.push_back(name + ".csv");
  for (const std::string& out : outputs) {
    const fs::path file = in_folder(r.output_dir, out);
    std::error_code ec;
    if (fs::exists(file, ec)) {
      return "output file " + file.string() + " exists; --force allows overwriting it";
    }
  }
  return "";
}

RunOutcome run_request(const RunRequest& r, RunState& rs) {
  const NamedPath ref = split_named_path(r.reference);
  const NamedPath brd = split_named_path(r.broadened);
  const NamedPath ins = split_named_path(r.instructions);
  if (!r.output_dir.empty()) {
    std::error_code ec;
    fs::create_directories(r.output_dir, ec);
    if (ec) {
      return {RunOutcome::INPUT_ERROR,
              "--output-dir: cannot make the folder " + r.output_dir + ": " + ec.message(), 2, ""};
    }
  }
  rs.units.set_folder(r.output_dir);
  rs.units.set_unit_folder(LUREF, ref.folder);
  rs.units.set_unit_folder(LUBRD, brd.folder);
  rs.units.set_unit_folder(LUINS, ins.folder);
  const NamedRun named{ref.name, brd.name, ins.name, r.force};
  RunOutcome outcome = run_analysis(rs, [&](RunState& state) { attach_named(state, named); });
  // A completed run leaves its headline figures for other software beside its report.
  if (outcome.kind == RunOutcome::COMPLETED) {
    try {
      identify_inputs(rs, ref, brd, ins);
      write_run_results(rs, r.output_dir);
    } catch (const std::exception& e) {
      outcome.file_error += (outcome.file_error.empty() ? "" : "; ") + std::string(e.what());
    }
  }
  return outcome;
}

void add_run_command(CLI::App& app, int& status) {
  auto request = std::make_shared<RunRequest>();
  CLI::App* run = app.add_subcommand(
      "run",
      "Runs one analysis without questions: the pattern files and the instruction file named\n"
      "as the dialogue takes them (without extension, here behind an optional folder). The\n"
      "files and the report are those of the same run through the dialogue.");
  run->add_option("--reference", request->reference, "reference pattern file, without .IDL")
      ->required();
  run->add_option("--broadened", request->broadened, "broadened pattern file, without .IDL")
      ->required();
  run->add_option("--instructions", request->instructions,
                  "instruction file, without .GIN (default: the defaults of a file holding only "
                  "its \"E\" line)");
  run->add_flag("--force", request->force, "overwrite existing output files");
  run->add_option("--output-dir", request->output_dir,
                  "folder of the output files (default: the working directory)");
  run->callback([request, &status] {
    if (const std::string fault = check_request(*request); !fault.empty()) {
      std::cerr << "granul run: " << fault << "\n";
      status = 2;
      return;
    }
    std::istringstream no_answers;
    auto rs = std::make_unique<RunState>(no_answers, std::cout);
    const RunOutcome outcome = run_request(*request, *rs);
    report_outcome(outcome, std::cerr, "granul run");
    status = outcome.status;
  });
}

}  // namespace granul
