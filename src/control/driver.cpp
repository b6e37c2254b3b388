// The program driver: start values, attachment, the analysis phases, and the end of the run.
#include "control/driver.h"

#include <cstdio>
#include <iostream>

#include "control/attach.h"
#include "pattern/directory.h"
#include "pattern/pattern_file.h"
#include "platform/errors.h"
#include "profile/pipeline.h"
#include "sizestrain/survey.h"
#include "sizestrain/warren.h"

namespace granul {

namespace {

constexpr int LUREF = 10;             // reference pattern file
constexpr int LUBRD = 11;             // broadened pattern file
constexpr int PLOT_COPY_WIDTH = 130;  // columns of a plot line copied into the report

// Every plot page drawn in the run follows the printed results at the end of the report.
void copy_plots_into_report(RunState& rs) {
  rs.units.rewind(rs.IO.LUPLT);
  while (auto line = rs.units.read(rs.IO.LUPLT)) {
    report(rs, "A130", {pad(*line, PLOT_COPY_WIDTH)});
  }
}

void end_of_run(RunState& rs) {
  rs.units.endfile(rs.IO.LUEXP);
  rs.units.endfile(rs.IO.LUPLT);
  copy_plots_into_report(rs);
  rs.units.close(LUREF);
  rs.units.close(LUBRD);
  rs.units.close(rs.IO.LUSCR, /*keep=*/false);
  rs.units.close(rs.IO.LUPLT);
  rs.units.close(rs.IO.LUEXP);
  report(rs, "/ ' RUN COMPLETED'", {});
  rs.units.close(rs.IO.LUREP);
  rs.console.write("");
  rs.console.write(" RUN COMPLETED");
}

// `completed` is set just before the closing stop, which tells it from every other stop.
[[noreturn]] void run_phases(RunState& rs, const std::function<void(RunState&)>& attach,
                             bool& completed) {
  set_start_values(rs);
  attach(rs);
  rs.units.rewind(rs.IO.LUPLT);
  rs.units.rewind(rs.IO.LUEXP);
  for (const int unit : {LUREF, LUBRD}) {
    rs.FILE.LUPAT = unit;
    rs.units.rewind(unit);
    AUTOLU(rs);
  }
  DETDS(rs);
  PURPRO(rs);
  SURVEY(rs);
  DRIVER(rs);
  end_of_run(rs);
  completed = true;
  stop(" GRANUL FINALLY STOPS ");
}

// Files stay as they stand; a file that cannot be written is named rather than ending the
// program mid-way.
void close_files(RunState& rs, RunOutcome& outcome) {
  try {
    rs.units.close_all();
  } catch (const std::exception& e) {
    outcome.file_error = e.what();
  }
}

}  // namespace

std::string stamp_of(const LocalTime& t) {
  static const char* const MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  char text[32];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d %02d/%s/%02d ", t.hour, t.minute, t.second,
                t.day, MONTHS[(t.month + 11) % 12], t.year % 100);
  return pad(text, 20);
}

void SUBTD(std::string& STAMP) { STAMP = stamp_of(local_now()); }

RunOutcome run_analysis(RunState& rs, const std::function<void(RunState&)>& attach) {
  RunOutcome outcome;
  bool completed = false;
  try {
    run_phases(rs, attach, completed);
  } catch (const Stop& s) {
    rs.console.write(s.text);
    outcome = {completed ? RunOutcome::COMPLETED : RunOutcome::STOPPED, s.text, 0, ""};
  } catch (const InputError& e) {
    outcome = {RunOutcome::INPUT_ERROR, e.what(), 2, ""};
  } catch (const std::exception& e) {
    // A fault of the program itself: say so, and keep what the files hold so far.
    outcome = {RunOutcome::FAULT, e.what(), 3, ""};
  }
  rs.console.flush();
  close_files(rs, outcome);
  return outcome;
}

int run_granul(RunState& rs) {
  const RunOutcome outcome = run_analysis(rs, INPVT);
  if (outcome.kind == RunOutcome::INPUT_ERROR) {
    std::cerr << "GRANUL: input error: " << outcome.text << "\n";
  } else if (outcome.kind == RunOutcome::FAULT) {
    std::cerr << "GRANUL: internal error: " << outcome.text << "\n";
  }
  if (!outcome.file_error.empty()) std::cerr << "GRANUL: " << outcome.file_error << "\n";
  return outcome.status;
}

}  // namespace granul
