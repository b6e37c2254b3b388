// granul.analyse: a pair of patterns held as arrays, cut into windows as `granul import` cuts
// files, and run as `granul run` runs the files it makes.
#pragma once

#include <pybind11/pybind11.h>

namespace granul::python {

void add_analyse(pybind11::module_& m);

}  // namespace granul::python
