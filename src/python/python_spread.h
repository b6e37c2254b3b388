// granul.spread: the run on a pair of pattern files and its Monte-Carlo replicas, as
// `granul spread` makes them, the results with their spread as a dict.
#pragma once

#include <pybind11/pybind11.h>

namespace granul::python {

void add_spread(pybind11::module_& m);

}  // namespace granul::python
