// Python exceptions for the library's errors. The types are looked up in the module each time
// one is raised, so nothing is kept between calls.
#include "python/python_errors.h"

#include <filesystem>
#include <optional>
#include <regex>

#include "platform/errors.h"

namespace py = pybind11;

namespace granul::python {

namespace {

// Each field starts as None, so a part the message doesn't name reaches Python as None without
// further tests.
struct Place {
  py::object file = py::none(), line = py::none(), columns = py::none();
};

// "FILE line N, columns A-B (...)", "FILE, line N: ..." or "FILE: ..." with FILE an existing
// file; anything else names no place.
Place place_of(const std::string& message) {
  static const std::regex at_line(R"(^(.+?),? line (\d+)(?:, columns? (\d+)(?:-(\d+))?)?)");
  Place p;
  std::smatch m;
  if (std::regex_search(message, m, at_line)) {
    p.file = py::str(m[1].str());
    p.line = py::int_(std::stoi(m[2].str()));
    if (m[3].matched) {
      const int first = std::stoi(m[3].str());
      p.columns = py::make_tuple(first, m[4].matched ? std::stoi(m[4].str()) : first);
    }
    return p;
  }
  const std::size_t colon = message.find(": ");
  std::error_code ec;
  // The overload taking an error code reports a failed lookup as false instead of throwing, which
  // matters while another exception is being translated.
  if (colon != std::string::npos && std::filesystem::exists(message.substr(0, colon), ec))
    p.file = py::str(message.substr(0, colon));
  return p;
}

// Sets the Python error indicator and returns; no C++ exception leaves here. The place is stored
// on the instance and hides the None defaults that add_exceptions puts on the class.
void raise_input_error(const std::string& message) {
  const py::object type = py::module_::import("granul").attr("InputError");
  const Place p = place_of(message);
  py::object error = type(message);
  error.attr("file") = p.file;
  error.attr("line") = p.line;
  error.attr("columns") = p.columns;
  PyErr_SetObject(type.ptr(), error.ptr());
}

void raise_named(const char* name, const std::string& message) {
  const py::object type = py::module_::import("granul").attr(name);
  PyErr_SetObject(type.ptr(), type(message).ptr());
}

// Chooses the exception by exit status: 130 becomes Interrupted, while 3, like other statuses not
// listed, falls through to RuntimeError.
void raise_failure(const ToolFailure& f) {
  constexpr int REFUSED = 1, INPUT = 2, WRITE = 4, SIGNALLED = 128;
  if (f.status == INPUT) return raise_input_error(f.message);
  if (f.status == REFUSED) return raise_named("Refusal", f.message);
  if (f.status == WRITE) return raise_named("WriteError", f.message);
  if (f.status > SIGNALLED) return raise_named("Interrupted", f.message);
  PyErr_SetString(PyExc_RuntimeError, f.message.c_str());
}

py::object new_type(py::module_& m, const char* name, PyObject* base, const char* doc) {
  const std::string qualified = std::string("granul.") + name;
  // The call returns a new reference, which steal takes over without raising the count; the module
  // attribute then holds its own.
  py::object type = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr));
  m.attr(name) = type;
  return type;
}

}  // namespace

void add_exceptions(py::module_& m) {
  const py::object input = new_type(
      m, "InputError", PyExc_ValueError,
      "An input that cannot be read. The message names the file, the line and the columns or "
      "field, and quotes what was found; .file, .line and .columns (first, last) hold them, or "
      "None.");
  // Defaults on the class let a handler read the three attributes even on an InputError raised by
  // Python code.
  input.attr("file") = py::none();
  input.attr("line") = py::none();
  input.attr("columns") = py::none();
  new_type(m, "Refusal", PyExc_ValueError,
           "A request the tool refuses (options that do not go together, an output that exists); "
           "nothing was written.");
  new_type(m, "WriteError", PyExc_OSError, "A file that cannot be written; none was left cut.");
  // A KeyboardInterrupt is no subclass of Exception, so a plain "except Exception" lets this one
  // pass.
  new_type(m, "Interrupted", PyExc_KeyboardInterrupt, "The run was ended by a signal.");
  // An exception that matches no handler here leaves the lambda, and pybind11 offers it to the
  // next translator.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const ToolFailure& f) {
      raise_failure(f);
    } catch (const InputError& e) {
      raise_input_error(e.what());
    } catch (const WriteError& e) {
      raise_named("WriteError", e.what());
    }
  });
}

// Works on C++ strings alone because import_and_run calls it with the GIL released. "granul
// import: no peaks\n" becomes "no peaks".
std::string tool_message(const std::string& err_text) {
  std::string text = err_text;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  static const std::regex tool_name(R"(^granul [a-z]+: )");
  return std::regex_replace(text, tool_name, "", std::regex_constants::format_first_only);
}

}  // namespace granul::python
