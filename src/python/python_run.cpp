// granul.run through the steps of `granul run`: the same checks, the same run, the same files.
#include "python/python_run.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "python/python_errors.h"
#include "results/results_text.h"

namespace py = pybind11;

namespace granul::python {

namespace {

using OptionalPath = std::optional<std::filesystem::path>;

// A stopped run gets status 3, which raise_failure turns into RuntimeError; other outcomes keep
// the status they carry.
ToolFailure failure_of(const RunOutcome& outcome) {
  if (outcome.kind == RunOutcome::STOPPED) return {3, "the run stopped: " + outcome.text};
  return {outcome.status, outcome.text};
}

}  // namespace

// Removes the extension only on an exact match of case: "A.IDL" gives "A", "A.idl" stays. A name
// made of the extension alone is kept, since removing it would leave nothing.
std::string dialogue_name(const std::filesystem::path& path, const std::string& extension) {
  std::string name = path.string();
  if (name.size() > extension.size() && name.ends_with(extension))
    name.resize(name.size() - extension.size());
  return name;
}

// Inputs are checked before outputs, so when both are at fault the caller gets InputError, not
// Refusal.
void check_run_request(const RunRequest& request) {
  constexpr int INPUT = 2, REFUSED = 1;
  if (const std::string fault = check_inputs(request); !fault.empty())
    throw ToolFailure{INPUT, fault};
  if (const std::string refused = check_outputs(request); !refused.empty())
    throw ToolFailure{REFUSED, refused + "; nothing was run"};
}

// Shared by run and analyse, which both call it with the GIL released: nothing in it may touch a
// Python object. Failures leave as ToolFailure.
std::string run_to_json(const RunRequest& request) {
  check_run_request(request);
  // An empty stream meets any question with end of input instead of waiting on the caller's
  // terminal. Both streams are declared before rs and so outlive it.
  std::istringstream no_answers;
  std::ostringstream console;
  RunState rs(no_answers, console);
  const RunOutcome outcome = run_request(request, rs);
  if (outcome.kind != RunOutcome::COMPLETED) throw failure_of(outcome);
  // Copies the viewed text into a string of its own, as rs and the results are gone after the
  // return.
  return std::string(run_results_text(rs).json.view());
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // A file that didn't open leaves its failure on `in`. An empty file marks only `text` as failed,
  // so it passes and gives an empty string.
  if (!in) throw ToolFailure{2, path.string() + ": cannot be read back"};
  return text.str();
}

// Needs the GIL, so callers parse after the block that released it has ended.
py::object parsed_json(const std::string& text) {
  return py::module_::import("json").attr("loads")(text);
}

void add_run(py::module_& m) {
  m.def(
      "run",
      [](const std::filesystem::path& reference, const std::filesystem::path& broadened,
         const OptionalPath& instructions, const OptionalPath& folder, bool force) {
        // None becomes an empty string for the instructions and the folder, the request's way of
        // saying that none was given.
        const RunRequest request{dialogue_name(reference, ".IDL"), dialogue_name(broadened, ".IDL"),
                                 instructions ? dialogue_name(*instructions, ".GIN") : "",
                                 folder ? folder->string() : "", force};
        std::string json;
        {
          py::gil_scoped_release free;
          json = run_to_json(request);
        }
        return parsed_json(json);
      },
      py::arg("reference"), py::arg("broadened"), py::arg("instructions") = py::none(),
      py::arg("folder") = py::none(), py::kw_only(), py::arg("force") = false,
      "Runs one analysis as `granul run` does: reference and broadened are pattern files\n"
      "(REF or REF.IDL, behind an optional folder), instructions an instruction file (INS or\n"
      "INS.GIN; None: the defaults of a file of its \"E\" line alone), folder the folder of the\n"
      "output files (None: the working directory; made when missing). Writes the same files as\n"
      "`granul run` and returns the results record, the keys and values of NAME.json. Raises\n"
      "InputError (a file that cannot be read), Refusal (an existing output without force=True,\n"
      "or an output that is an input) or WriteError.");
}

}  // namespace granul::python
