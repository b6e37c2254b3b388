// granul.run and granul.analyse: one analysis of a pair, its results record as a dict.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "run/run_tool.h"

namespace granul::python {

// The request's run, its outputs written as `granul run` writes them; returns the text of
// NAME.json. Throws ToolFailure where `granul run` would end with a non-zero status. Runs
// without the GIL.
std::string run_to_json(const RunRequest& request);

// The results text as Python objects, through the json module.
pybind11::object parsed_json(const std::string& text);

void add_run(pybind11::module_& m);

}  // namespace granul::python
