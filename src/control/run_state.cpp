// Start values of the run state and the report-writing helpers.
#include "control/run_state.h"

#include <cmath>

#include "platform/interrupt.h"

namespace granul {

void set_start_values(RunState& rs) {
  rs.FILE.IEOF = 0;
  rs.RAD.DEGRAD = 0.017453292f;
  rs.IO.GFWHM = std::sqrt(8.0f * std::log(2.0f));
  rs.FOUR.NSTOK = MAXCOF;
  rs.FOUR.STEPL = 10.0f;
  rs.SZDATA.AL.fill(0.0f);
  rs.SZDATA.DSIZE = 1000.0f;
  rs.EMERG.MSIGR.fill(1);
  rs.EMERG.WPOWR.fill(1.0f);
}

// Between two report lines is a safe point to end an interrupted run.
void report(RunState& rs, const std::string& line) {
  check_interrupt();
  rs.units.write(rs.IO.LUREP, line);
}

void report(RunState& rs, std::string_view layout, const std::vector<FmtValue>& values) {
  std::vector<FmtArg> args;
  args.reserve(values.size());
  for (const FmtValue& v : values) args.push_back(as_arg(v));
  report(rs, Layout(layout), args);
}

void report(RunState& rs, std::string_view layout, std::initializer_list<FmtArg> values) {
  report(rs, Layout(layout), values);
}

void report(RunState& rs, const Layout& layout, std::span<const FmtArg> values) {
  write_lines(layout, values, [&rs](const std::string& line) { report(rs, line); });
}

void report(RunState& rs, const Layout& layout, std::initializer_list<FmtArg> values) {
  report(rs, layout, std::span<const FmtArg>(values.begin(), values.size()));
}

namespace {

std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

void warn(RunState& rs, std::string_view code, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    report(rs, line);
    const std::string words = trimmed(line);
    if (words.empty()) continue;
    if (!text.empty()) text += ' ';
    text += words;
  }
  rs.results.warnings.push_back({rs.results.place, std::string(code), std::move(text)});
}

void warn(RunState& rs, std::string_view code, std::string_view layout,
          std::initializer_list<FmtArg> values) {
  warn(rs, code, format_lines(Layout(layout), values));
}

void warn_at(RunState& rs, WarningScope scope, int number) { rs.results.place = {scope, number}; }

std::vector<const RunWarning*> warnings_at(const RunResults& results, WarningPlace place) {
  std::vector<const RunWarning*> out;
  for (const RunWarning& w : results.warnings) {
    if (w.place.scope == place.scope && w.place.number == place.number) out.push_back(&w);
  }
  return out;
}

}  // namespace granul
