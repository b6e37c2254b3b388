// Where a phase's report lines and warnings go: the run's report unit, and its results, which
// keep each warning with the place of the run it belongs to.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_format.h"
#include "platform/units.h"
#include "records/run_results.h"

namespace granul {

struct ReportSink {
  Units& units;
  const int& LUREP;  // the report's unit, as the dialogue sets it
  RunResults& results;
};

// Writes one report line, and the lines of a layout, to the report unit LUREP.
void report(ReportSink& out, const std::string& line);
void report(ReportSink& out, std::string_view layout, const std::vector<FmtValue>& values);
void report(ReportSink& out, std::string_view layout, std::initializer_list<FmtArg> values);
// The same for a layout parsed once (a hot call site's `static const Layout`).
void report(ReportSink& out, const Layout& layout, std::span<const FmtArg> values);
void report(ReportSink& out, const Layout& layout, std::initializer_list<FmtArg> values);

// A warning: its lines go to the report as above, and it is kept under `code` at the run's
// current place (results.place) with those lines as its text.
void warn(ReportSink& out, std::string_view code, const std::vector<std::string>& lines);
void warn(ReportSink& out, std::string_view code, std::string_view layout,
          std::initializer_list<FmtArg> values);
// The place of the warnings that follow, for the duration of a phase's step.
void warn_at(ReportSink& out, WarningScope scope, int number = 0);

}  // namespace granul
