// granul.run and granul.analyse: one analysis of a pair, its results record as a dict.
#pragma once

#include <pybind11/pybind11.h>

#include <filesystem>
#include <string>

#include "run/run_tool.h"

namespace granul::python {

// A name as `granul run` takes it: the file without its extension, behind an optional folder.
std::string dialogue_name(const std::filesystem::path& path, const std::string& extension);

// The checks `granul run` makes before it touches anything; throws ToolFailure with its status
// and message.
void check_run_request(const RunRequest& request);

// The request's run, its outputs written as `granul run` writes them; returns the text of
// NAME.json. Throws ToolFailure where `granul run` would end with a non-zero status. Runs
// without the GIL.
std::string run_to_json(const RunRequest& request);

// The whole of a file a tool wrote; ToolFailure (status 2) where it cannot be read back.
std::string file_text(const std::filesystem::path& path);

// The results text as Python objects, through the json module.
pybind11::object parsed_json(const std::string& text);

void add_run(pybind11::module_& m);

}  // namespace granul::python
