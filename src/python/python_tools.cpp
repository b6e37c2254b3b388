// granul.fit and granul.instrument through run_fit and run_instrument, the entry points of the
// subcommands: the same checks, files and messages; the JSON they wrote comes back as a dict.
#include "python/python_tools.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "fit/fit_run.h"
#include "instrument/instrument_run.h"
#include "python/python_errors.h"
#include "python/python_run.h"

namespace py = pybind11;

namespace granul::python {

namespace {

namespace fs = std::filesystem;
using OptionalPath = std::optional<fs::path>;

// None from Python arrives as an empty optional and goes on as an empty string, so an omitted path
// and an empty one look the same to the tool.
std::string text_of(const OptionalPath& p) { return p ? p->string() : ""; }

// Runs a tool without the GIL; its error stream becomes the exception of a non-zero status,
// the JSON file it wrote the result.
template <class Tool>
py::object tool_json(const Tool& tool, const fs::path& json) {
  // Declared outside the block because it has to outlive the released GIL: the tool's work fills
  // it without the GIL, and the Python objects are built from it afterwards.
  std::string text;
  {
    // The guard takes the GIL back when the block ends, also when a ToolFailure leaves it, so the
    // exception reaches pybind11 with the GIL held. Nothing inside the block may touch a Python
    // object.
    py::gil_scoped_release free;
    std::ostringstream out, err;
    // What the tool writes on `out` is dropped, and `err` is looked at only when the status is not
    // zero.
    if (const int status = tool(out, err); status != 0)
      throw ToolFailure{status, tool_message(err.str())};
    // Read only after status 0, so a file left by an earlier run is never returned as the result
    // of a failed one.
    text = file_text(json);
  }
  return parsed_json(text);
}

// NAME of NAME.fit.*, in `folder` where one is given: the results' name, else the specimen's.
std::string fit_name(const FitOptions& o, const OptionalPath& folder) {
  // stem() drops the folder and the last extension only: "data/a.b.xy" gives "a.b".
  const std::string name = o.name.empty() ? fs::path(o.specimen).stem().string() : o.name;
  // An empty name is returned without the folder, since joining the two would give a bare folder
  // path ending in a separator.
  if (!folder || name.empty()) return name;
  std::error_code ec;
  // The error_code overload does not throw, and a folder that already exists is no error. The name
  // is returned whatever ec holds.
  fs::create_directories(*folder, ec);
  // Folder "out" and name "a" give "out/a"; an absolute name replaces the folder, as path's
  // operator/ does.
  return (*folder / name).string();
}

}  // namespace

void add_fit(py::module_& m) {
  // pybind11 pairs the py::arg entries with the lambda's parameters by position, so a new option
  // goes at the same place in both lists.
  m.def(
      "fit",
      [](const fs::path& specimen, const OptionalPath& standard, const OptionalPath& instrument,
         const std::vector<double>& standard_cell, const std::string& standard_space_group,
         const std::vector<double>& cell, const std::string& space_group, const std::string& hkl,
         const std::string& peaks, const std::vector<double>& range, int background_order,
         const std::vector<double>& wavelength, std::optional<double> ka2_ratio,
         const std::string& block, const OptionalPath& instrument_file, int scan,
         const std::string& name, const OptionalPath& folder, bool force, bool variations) {
        // The fields are filled by position, in the order FitOptions declares them; two
        // neighbouring strings swapped here would still compile. The last one is the negated
        // keyword: variations=True passes false.
        FitOptions o{text_of(standard), text_of(instrument), standard_cell, standard_space_group,
                     specimen.string(), cell, space_group, hkl, peaks, range, background_order,
                     wavelength, ka2_ratio, block, text_of(instrument_file), scan, name, force,
                     !variations};
        // Has to come before the run, because the tool and the path read back below both use this
        // name. Folder "out", no name and specimen "a.xy" lead to "out/a.fit.json".
        o.name = fit_name(o, folder);
        return tool_json([&](std::ostream& out, std::ostream& err) { return run_fit(o, out, err); },
                         o.name + ".fit.json");
      },
      py::arg("specimen"), py::kw_only(), py::arg("standard") = py::none(),
      py::arg("instrument") = py::none(), py::arg("standard_cell") = std::vector<double>{},
      py::arg("standard_space_group") = "", py::arg("cell") = std::vector<double>{},
      py::arg("space_group") = "", py::arg("hkl") = "", py::arg("peaks") = "",
      py::arg("range") = std::vector<double>{}, py::arg("background_order") = 3,
      py::arg("wavelength") = std::vector<double>{}, py::arg("ka2_ratio") = py::none(),
      py::arg("block") = "", py::arg("instrument_file") = py::none(), py::arg("scan") = 0,
      py::arg("name") = "", py::arg("folder") = py::none(), py::arg("force") = false,
      py::arg("variations") = true,
      "Fits every line of a measured specimen jointly, as `granul fit` does, with the instrument\n"
      "from standard= (a measured standard, with standard_cell=) or instrument= (a model file).\n"
      "The keywords are the command's options (hkl='111,200', peaks='2THETA:LABEL,...',\n"
      "range=[MIN, MAX], wavelength=[KA1, KA2], variations=False for --no-variations). Writes\n"
      "NAME.fit.json, .csv and .txt (in folder= where given) and returns NAME.fit.json as a dict.");
}

void add_instrument(py::module_& m) {
  // `cell` and `output` have no default, so a call without either ends in a TypeError before the
  // lambda runs.
  m.def(
      "instrument",
      [](const fs::path& standard, const std::vector<double>& cell, const fs::path& output,
         const std::string& hkl, const std::string& space_group, double window, bool strip_ka2,
         const std::vector<double>& wavelength, const std::string& block,
         const OptionalPath& instrument_file, int scan, bool force, bool leave_one_out,
         std::optional<double> ka2_ratio) {
        // Filled by position as in add_fit, but in the order of InstrumentOptions. The tool gets
        // `output` as text and tool_json the same path, so the file read back is the one the tool
        // was told to write.
        const InstrumentOptions o{standard.string(), cell,      hkl,       space_group,
                                  window,            strip_ka2, wavelength, block,
                                  text_of(instrument_file), scan, output.string(), force,
                                  leave_one_out,     ka2_ratio};
        return tool_json(
            [&](std::ostream& out, std::ostream& err) { return run_instrument(o, out, err); },
            output);
      },
      py::arg("standard"), py::kw_only(), py::arg("cell"), py::arg("output"), py::arg("hkl") = "",
      py::arg("space_group") = "", py::arg("window") = 2.0, py::arg("strip_ka2") = false,
      py::arg("wavelength") = std::vector<double>{}, py::arg("block") = "",
      py::arg("instrument_file") = py::none(), py::arg("scan") = 0, py::arg("force") = false,
      py::arg("leave_one_out") = false, py::arg("ka2_ratio") = py::none(),
      "Fits the instrument model to a line-profile standard, as `granul instrument` does:\n"
      "cell= (a, or a b c alpha beta gamma) and output= (the model file, MODEL.json) are\n"
      "required, the other keywords are the command's options. Writes the model file and returns\n"
      "it as a dict.");
}

}  // namespace granul::python
