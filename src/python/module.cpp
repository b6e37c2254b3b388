// The Python module granul: the program's readers and tools on the same library, numpy arrays
// and plain dicts in and out, the GIL released while they work.
#include <pybind11/pybind11.h>

#include "python/python_analyse.h"
#include "python/python_errors.h"
#include "python/python_pattern.h"
#include "python/python_run.h"
#include "python/python_spread.h"
#include "python/python_tools.h"

PYBIND11_MODULE(granul, m) {
  m.doc() =
      "X-ray powder-diffraction line-profile analysis: the readers and tools of the granul "
      "program on the same library, returning plain dicts (the keys and values of its JSON "
      "files) and numpy arrays.";
  granul::python::add_exceptions(m);
  granul::python::add_read_pattern(m);
  granul::python::add_run(m);
  granul::python::add_analyse(m);
  granul::python::add_fit(m);
  granul::python::add_instrument(m);
  granul::python::add_spread(m);
}
