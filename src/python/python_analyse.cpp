// granul.analyse through import_patterns and the run's steps: the import's windows and files from
// patterns in memory, then the run on those files, in a folder of the call's own unless one is
// given.
#include "python/python_analyse.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "import/import_command.h"
#include "python/python_errors.h"
#include "python/python_run.h"

namespace py = pybind11;

namespace granul::python {

namespace {

namespace fs = std::filesystem;
using OptionalPath = std::optional<fs::path>;

std::vector<double> values_of(const py::handle& array) {
  const auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
  if (!a || a.ndim() != 1)
    throw py::type_error("a pattern's columns must be one-dimensional arrays");
  return {a.data(), a.data() + a.size()};
}

// A keyword of a pattern dict, or `fallback` where it is missing or None.
template <class T>
T entry(const py::dict& d, const char* key, T fallback) {
  if (!d.contains(key) || d[key].is_none()) return fallback;
  return d[key].cast<T>();
}

// A pattern as read_pattern returns it, or a dict holding at least two_theta and intensity, or a
// tuple (two_theta, intensity[, sigma]); the metadata it lacks is the import's "none given".
MeasuredPattern pattern_of(const py::handle& given, const std::string& role) {
  py::dict d;
  if (py::isinstance<py::dict>(given)) {
    d = py::reinterpret_borrow<py::dict>(given);
  } else if (py::isinstance<py::tuple>(given) || py::isinstance<py::list>(given)) {
    const py::sequence columns = py::reinterpret_borrow<py::sequence>(given);
    if (columns.size() < 2 || columns.size() > 3)
      throw py::type_error(role + ": expected (two_theta, intensity[, sigma])");
    d["two_theta"] = columns[0];
    d["intensity"] = columns[1];
    if (columns.size() == 3) d["sigma"] = columns[2];
  } else {
    throw py::type_error(role + ": expected a dict as read_pattern returns or a tuple of arrays");
  }
  if (!d.contains("two_theta") || !d.contains("intensity"))
    throw py::type_error(role + ": the pattern needs two_theta and intensity");
  MeasuredPattern p;
  p.source = entry<std::string>(d, "source", role + " arrays");
  p.format = entry<std::string>(d, "format", "arrays");
  p.title = entry<std::string>(d, "title", "");
  p.date = entry<std::string>(d, "date", "");
  p.two_theta = values_of(d["two_theta"]);
  p.y = values_of(d["intensity"]);
  if (d.contains("sigma") && !d["sigma"].is_none()) p.sigma = values_of(d["sigma"]);
  p.counting_time = entry<double>(d, "counting_time", 0);
  p.counts = entry<bool>(d, "counted", p.counting_time > 0);
  p.ka1 = entry<double>(d, "ka1", 0);
  p.ka2 = entry<double>(d, "ka2", 0);
  p.ka2_ratio = entry<double>(d, "ka2_ratio", 0);
  p.notes = entry<std::vector<std::string>>(d, "notes", {});
  return p;
}

// The pattern-file name of a pattern read from a file: the import's name of that file.
std::string default_name(const MeasuredPattern& p, const std::string& role, const char* fallback) {
  return p.source == role + " arrays" ? fallback : pattern_name(p.source);
}

// A folder of the call's own, taken away with all it holds when the call is done.
class OwnFolder {
 public:
  OwnFolder() {
    std::string pattern = (fs::temp_directory_path() / "granul-analyse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw ToolFailure{4, "cannot make a temporary folder"};
    path_ = pattern;
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  ~OwnFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The import's report but its closing lines, which name the files it wrote and the run to make
// on them: the call makes that run.
std::vector<std::string> report_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("wrote ") && !line.starts_with("run it: ")) lines.push_back(line);
  }
  return lines;
}

// A window's line, " LABEL    FROM -    TO ...": its label, else nothing.
std::optional<std::string> window_label(const std::string& line) {
  constexpr std::size_t LABEL = 8;
  if (!line.starts_with(' ') || line.size() < 1 + LABEL || line.find(" - ") == std::string::npos)
    return std::nullopt;
  if (line.find(" points, peak counts") == std::string::npos && !line.ends_with(" skipped"))
    return std::nullopt;
  const std::string label = line.substr(1, LABEL);
  return label.substr(label.find_first_not_of(' '));
}

// The report's warnings: one under a window behind that window's label, one of several lines
// (continued by lines indented two blanks) joined into one.
std::vector<std::string> warnings_of(const std::vector<std::string>& report) {
  constexpr std::size_t UNDER_WINDOW = 10;
  std::vector<std::string> warnings;
  std::string window;
  bool continued = false;  // the last line was a warning of the whole import
  for (const std::string& line : report) {
    const std::size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    if (const std::optional<std::string> label = window_label(line)) window = *label;
    if (continued && text == 2 && !window_label(line)) {
      warnings.back() += " " + line.substr(text);
      continue;
    }
    continued = line.starts_with("warning: ");
    if (line.compare(text, 9, "warning: ") != 0) continue;
    warnings.push_back(text >= UNDER_WINDOW ? window + ": " + line.substr(text) : line);
  }
  return warnings;
}

struct Analysis {
  std::string json;
  std::vector<std::string> report;
};

// The import into `folder`, then the run on its files there; throws ToolFailure as either
// tool would end. Runs without the GIL.
Analysis import_and_run(const ImportOptions& o, MeasuredPattern ref, MeasuredPattern bro,
                        const OptionalPath& instructions) {
  std::error_code ec;
  fs::create_directories(o.folder, ec);
  if (ec) throw ToolFailure{4, "cannot make the folder " + o.folder + ": " + ec.message()};
  std::ostringstream out, err;
  if (const int status = import_patterns(o, std::move(ref), std::move(bro), out, err); status != 0)
    throw ToolFailure{status, tool_message(err.str())};
  const fs::path folder(o.folder);
  const RunRequest request{
      (folder / o.names[0]).string(), (folder / o.names[1]).string(),
      instructions ? dialogue_name(*instructions, ".GIN") : (folder / o.names[0]).string(),
      o.folder, o.force};
  return {run_to_json(request), report_lines(out.str())};
}

}  // namespace

void add_analyse(py::module_& m) {
  m.def(
      "analyse",
      [](const py::object& reference, const py::object& broadened, const std::vector<double>& cell,
         const std::string& hkl, const std::string& space_group, const std::string& peaks,
         double window, double window_fwhm, bool strip_ka2, std::optional<double> ka2_ratio,
         const std::vector<double>& wavelength, std::optional<std::vector<std::string>> names,
         bool keep_overlaps, const OptionalPath& instructions, const OptionalPath& folder,
         bool force) {
        MeasuredPattern ref = pattern_of(reference, "reference");
        MeasuredPattern bro = pattern_of(broadened, "broadened");
        if (names && names->size() != 2) throw py::value_error("names: give two, [REF, BRO]");
        ImportOptions o;
        o.reference = ref.source;
        o.broadened = bro.source;
        o.cell = cell;
        o.hkl = hkl;
        o.space_group = space_group;
        o.peaks = peaks;
        o.window = window;
        o.window_fwhm = window_fwhm;
        o.strip_ka2 = strip_ka2;
        o.ka2_ratio = ka2_ratio;
        o.wavelength = wavelength;
        o.names = names ? *names
                        : std::vector{default_name(ref, "reference", "REFERENCE"),
                                      default_name(bro, "broadened", "BROADENED")};
        o.keep = keep_overlaps;
        o.force = force;
        Analysis done;
        {
          py::gil_scoped_release free;
          check_pattern(ref);
          check_pattern(bro);
          std::optional<OwnFolder> own;
          if (!folder) own.emplace();
          o.folder = folder ? folder->string() : own->path().string();
          done = import_and_run(o, std::move(ref), std::move(bro), instructions);
        }
        py::dict results = parsed_json(done.json);
        py::dict imported;
        imported["report"] = done.report;
        imported["warnings"] = warnings_of(done.report);
        results["import"] = imported;
        return results;
      },
      py::kw_only(), py::arg("reference"), py::arg("broadened"),
      py::arg("cell") = std::vector<double>{}, py::arg("hkl") = "", py::arg("space_group") = "",
      py::arg("peaks") = "", py::arg("window") = 2.0, py::arg("window_fwhm") = 0.0,
      py::arg("strip_ka2") = false, py::arg("ka2_ratio") = py::none(),
      py::arg("wavelength") = std::vector<double>{}, py::arg("names") = py::none(),
      py::arg("keep_overlaps") = false, py::arg("instructions") = py::none(),
      py::arg("folder") = py::none(), py::arg("force") = false,
      "Analyses a pair of patterns held in memory as `granul import` and `granul run` analyse\n"
      "files. reference and broadened: dicts as read_pattern returns them, or any dict with\n"
      "two_theta and intensity arrays (and optionally sigma, counted, counting_time, ka1, ka2,\n"
      "ka2_ratio, title, date, source, format, notes), or tuples (two_theta, intensity[, sigma]);\n"
      "values are counts when counted is true (default: when a counting_time is given). The\n"
      "reflections and windows as the import takes them: cell= with hkl= (and space_group=), or\n"
      "peaks=; window=, window_fwhm=, strip_ka2=, ka2_ratio=, wavelength=[KA1, KA2],\n"
      "keep_overlaps= (--keep-overlaps), names=[REF, BRO] (--as; default: the import's names of\n"
      "the patterns' source files, else REFERENCE and BROADENED). The import's pattern files and\n"
      "instruction file, and the run's outputs, go into folder= (made when missing; force=True\n"
      "overwrites) or into a temporary folder removed afterwards; instructions= runs another\n"
      "instruction file (INS or INS.GIN) in place of the import's. Returns the results record as\n"
      "run does, with 'import': {'report': the import's lines but the two on the files it\n"
      "wrote, 'warnings': its warnings, each behind its window's label}. Raises InputError,\n"
      "Refusal or WriteError as the tools end, TypeError for a pattern of another shape.");
}

}  // namespace granul::python
