// `granul view NAME`: the page NAME.html of a finished run from NAME.GPN and NAME.GEX, with the
// headline figures of NAME.json, written from the report first when the run left none.
#pragma once

#include <ostream>
#include <string>

namespace granul {

struct ViewRequest {
  std::string name;     // the run's output name, optionally behind a folder
  bool force = false;   // NAME.html and the figure files may be overwritten
  std::string svg_dir;  // also one .svg file per figure here, when given
  bool fit = false;     // the page of NAME.fit.json even when a classic run's files are there
};

// Makes the page; returns the exit status (0, or 2 with the reason on `err`).
int run_view(const ViewRequest& request, std::ostream& out, std::ostream& err);

}  // namespace granul
