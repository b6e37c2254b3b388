// granul.read_pattern through the readers `granul import` uses.
#include "python/python_pattern.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include "formats/readers.h"

namespace py = pybind11;

namespace granul::python {

namespace {

// Given no base object, pybind11 copies the values into memory the array owns, so the array may
// outlive the pattern. Needs the GIL.
py::array_t<double> array_of(const std::vector<double>& v) {
  return py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
}

// Zero is how a reader says "the file gives none".
py::object given(double v) { return v > 0 ? py::object(py::float_(v)) : py::object(py::none()); }

}  // namespace

// Builds Python objects throughout, so the caller must hold the GIL. The scan is the number the
// caller asked for, not one found in the file; 0, the sum of every scan, is returned as None.
py::dict pattern_dict(const MeasuredPattern& p, int scan) {
  py::dict d;
  d["two_theta"] = array_of(p.two_theta);
  d["intensity"] = array_of(p.y);
  // Both branches are wrapped as py::object because the conditional operator needs one common
  // type. An empty vector means no uncertainties and gives None, not an empty array.
  d["sigma"] = p.sigma.empty() ? py::object(py::none()) : py::object(array_of(p.sigma));
  d["counted"] = p.counts;
  d["counting_time"] = given(p.counting_time);
  d["ka1"] = given(p.ka1);
  d["ka2"] = given(p.ka2);
  d["ka2_ratio"] = given(p.ka2_ratio);
  d["scan"] = scan > 0 ? py::object(py::int_(scan)) : py::object(py::none());
  d["format"] = p.format;
  d["title"] = p.title;
  d["date"] = p.date;
  d["source"] = p.source;
  d["notes"] = p.notes;
  return d;
}

void add_read_pattern(py::module_& m) {
  m.def(
      "read_pattern",
      [](const std::filesystem::path& path, const std::string& block,
         const std::string& instrument_file, int scan) {
        // Declared outside the inner block so that the pattern is still there once the GIL is held
        // again and the dict can be built.
        MeasuredPattern p;
        {
          // The arguments are already C++ values, so the reader touches no Python object here. If
          // it throws, unwinding takes the GIL back before the exception is translated.
          py::gil_scoped_release free;
          p = read_measured_file(path.string(), {block, instrument_file, scan});
        }
        return pattern_dict(p, scan);
      },
      py::arg("path"), py::kw_only(), py::arg("block") = "", py::arg("instrument_file") = "",
      py::arg("scan") = 0,
      "Reads a measured pattern in any format `granul import` reads. block: the data block of a\n"
      "powder CIF (default: the measured one); instrument_file: the GSAS instrument parameters\n"
      "(default: the file of the same name beside it); scan: one-based scan of a file of\n"
      "several (0: every scan, summed). Returns a dict of float64 arrays two_theta (degrees),\n"
      "intensity (counts when 'counted' is true) and sigma (None when the file gives no\n"
      "uncertainties), and the metadata: counted, counting_time (s per step), ka1, ka2\n"
      "(angstrom), ka2_ratio (None where the file gives none), scan, format, title, date,\n"
      "source, notes. Raises InputError for a file that cannot be read.");
}

}  // namespace granul::python
