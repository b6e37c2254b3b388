// granul.spread through run_spread, the spread tool's entry point, with the run's files attached
// as `granul run` attaches them: no questions, folders of their own.
#include "python/python_spread.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "python/python_errors.h"
#include "python/python_run.h"
#include "results/results_json.h"
#include "spread/spread_tool.h"

namespace py = pybind11;

namespace granul::python {

namespace {

namespace fs = std::filesystem;
using OptionalPath = std::optional<fs::path>;

// The last line the tool wrote on its error stream: what ended it, after its progress.
std::string last_message(const std::string& err_text) {
  std::istringstream in(err_text);
  std::string last;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) last = line;
  }
  return tool_message(last);
}

// The spread of the request's run; returns the text of NAME.json, with the spread in it.
// Throws ToolFailure where `granul spread` would end with a non-zero status. Runs without the GIL.
std::string spread_to_json(const RunRequest& request, SpreadCommand spread) {
  check_run_request(request);
  std::istringstream no_answers;
  std::ostringstream console, table, err;
  RunState rs(no_answers, console);
  spread.request = request;  // named: its folders readied, its inputs known by their paths
  if (const int status = run_spread(spread, rs, request_attach(request), table, err); status != 0)
    throw ToolFailure{status, last_message(err.str())};
  const fs::path json = fs::path(rs.units.folder()) / (run_name(rs) + ".json");
  return file_text(json);
}

}  // namespace

void add_spread(py::module_& m) {
  m.def(
      "spread",
      [](const fs::path& reference, const fs::path& broadened, const OptionalPath& instructions,
         int runs, std::uint64_t seed, std::optional<int> threads, const OptionalPath& folder,
         bool force, const OptionalPath& csv) {
        if (runs < FEWEST_REPLICAS || runs > MOST_REPLICAS)
          throw py::value_error("runs: " + std::to_string(runs) + " is not in [" +
                                std::to_string(FEWEST_REPLICAS) + ", " +
                                std::to_string(MOST_REPLICAS) + "]");
        if (threads && *threads < 1) throw py::value_error("threads: at least 1");
        const RunRequest request{dialogue_name(reference, ".IDL"), dialogue_name(broadened, ".IDL"),
                                 instructions ? dialogue_name(*instructions, ".GIN") : "",
                                 folder ? folder->string() : "", force};
        const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        const SpreadCommand spread{
            {runs, seed, threads.value_or(cores)}, csv ? csv->string() : "", force, {}};
        std::string json;
        {
          py::gil_scoped_release free;
          json = spread_to_json(request, spread);
        }
        return parsed_json(json);
      },
      py::arg("reference"), py::arg("broadened"), py::arg("instructions") = py::none(),
      py::kw_only(), py::arg("runs") = 200, py::arg("seed") = 1, py::arg("threads") = py::none(),
      py::arg("folder") = py::none(), py::arg("force") = false, py::arg("csv") = py::none(),
      "Gives every size and strain figure of a run its Monte-Carlo uncertainty, as `granul\n"
      "spread` does: the run on the pattern files (named as run takes them), then runs replicas\n"
      "whose counts are drawn afresh from Poisson distributions (seed= makes them; the same seed\n"
      "gives the same figures for any threads=, default the machine's cores). Writes the run's\n"
      "files, NAME.spread.csv (or csv=) and NAME.json and NAME.csv into folder= (default: the\n"
      "working directory) and returns NAME.json as a dict, its 'spread' the table. Raises\n"
      "InputError, Refusal (an existing output without force=True) or WriteError.");
}

}  // namespace granul::python
