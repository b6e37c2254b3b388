// The report's lines and the run's warnings.
#include "records/report_sink.h"

#include "platform/interrupt.h"

namespace granul {

// Between two report lines is a safe point to end an interrupted run.
void report(ReportSink& out, const std::string& line) {
  check_interrupt();
  // LUREP is a reference, read afresh for each line, so the sink follows a unit number set after
  // it was made.
  out.units.write(out.LUREP, line);
}

void report(ReportSink& out, std::string_view layout, const std::vector<FmtValue>& values) {
  std::vector<FmtArg> args;
  args.reserve(values.size());
  for (const FmtValue& v : values) args.push_back(as_arg(v));
  report(out, Layout(layout), args);
}

void report(ReportSink& out, std::string_view layout, std::initializer_list<FmtArg> values) {
  report(out, Layout(layout), values);
}

void report(ReportSink& out, const Layout& layout, std::span<const FmtArg> values) {
  // The other layout overloads end here, and each finished line goes through the one-line report,
  // which checks for an interrupt before writing it.
  write_lines(layout, values, [&out](const std::string& line) { report(out, line); });
}

void report(ReportSink& out, const Layout& layout, std::initializer_list<FmtArg> values) {
  report(out, layout, std::span<const FmtArg>(values.begin(), values.size()));
}

namespace {

std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  // The last non-blank exists once the first was found: "  AB " has them at 2 and 3, a length of
  // 2.
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

void warn(ReportSink& out, std::string_view code, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    report(out, line);
    const std::string words = trimmed(line);
    // A blank line still goes to the report but adds nothing to the text: "  A", "" and " B " are
    // kept as "A B".
    if (words.empty()) continue;
    if (!text.empty()) text += ' ';
    text += words;
  }
  // The place is copied into the warning, so a later warn_at does not move it; `item` keeps its
  // default 0.
  out.results.warnings.push_back({out.results.place, std::string(code), std::move(text)});
}

void warn(ReportSink& out, std::string_view code, std::string_view layout,
          std::initializer_list<FmtArg> values) {
  warn(out, code, format_lines(Layout(layout), values));
}

void warn_at(ReportSink& out, WarningScope scope, int number) {
  // Holds until the next call, as nothing here restores the former place; RUN with the default
  // number 0 goes back to the run as a whole.
  out.results.place = {scope, number};
}

}  // namespace granul
