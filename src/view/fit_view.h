// `granul view NAME` for a whole-pattern fit: NAME.fit.html from NAME.fit.json, a page of its
// own name, so that it never takes the place of a classic run's NAME.html.
#pragma once

#include <ostream>

#include "view/view_tool.h"

namespace granul {

// Checks first (an existing page, a results file that does not follow its schema), then
// writes the page and any figure files together; returns 0, or 2 with the reason on `err`.
int view_fit(const ViewRequest& request, std::ostream& out, std::ostream& err);

}  // namespace granul
