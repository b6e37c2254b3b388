// granul.fit and granul.instrument: the tools of the same names, their JSON as a dict.
#pragma once

#include <pybind11/pybind11.h>

namespace granul::python {

void add_fit(pybind11::module_& m);
void add_instrument(pybind11::module_& m);

}  // namespace granul::python
