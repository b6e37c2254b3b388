// The program driver: start values, attachment, the analysis phases, and the end of the run.
#include "control/driver.h"

#include <cstdio>
#include <iostream>

#include "control/attach.h"
#include "control/pipeline.h"
#include "pattern/directory.h"
#include "pattern/pattern_file.h"
#include "platform/errors.h"
#include "platform/interrupt.h"
#include "sizestrain/survey.h"
#include "sizestrain/warren.h"

namespace granul {

namespace {

constexpr int PLOT_COPY_WIDTH = 130;  // columns of a plot line copied into the report
constexpr int STATUS_INPUT_ERROR = 2;
constexpr int STATUS_INTERNAL_ERROR = 3;
constexpr int STATUS_WRITE_ERROR = 4;
constexpr int STATUS_SIGNAL_BASE = 128;  // plus the signal number, as a shell reports a signal

// What a phase wrote stands on disk before the next begins, and an interruption ends the run
// here at the latest.
void end_of_phase(RunState& rs) {
  rs.units.flush_all();
  check_interrupt();
}

// Every plot page drawn in the run follows the printed results at the end of the report.
void copy_plots_into_report(RunState& rs) {
  rs.units.rewind(rs.IO.LUPLT);
  while (auto line = rs.units.read(rs.IO.LUPLT)) {
    report(rs.out, "A130", {pad(*line, PLOT_COPY_WIDTH)});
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
  report(rs.out, "/ ' RUN COMPLETED'", {});
  rs.units.close(rs.IO.LUREP);
  rs.console.write("");
  rs.console.write(" RUN COMPLETED");
}

// `completed` is set just before the closing stop, which tells it from every other stop.
[[noreturn]] void run_phases(RunState& rs, const std::function<void(RunState&)>& attach,
                             bool& completed) {
  set_start_values(rs);
  attach(rs);
  end_of_phase(rs);
  rs.units.rewind(rs.IO.LUPLT);
  rs.units.rewind(rs.IO.LUEXP);
  for (const int unit : {LUREF, LUBRD}) {
    rs.FILE.LUPAT = unit;
    rs.units.rewind(unit);
    AUTOLU(PatternFileContext::of(rs));
  }
  DETDS(DirectoryContext::of(rs));
  end_of_phase(rs);
  PURPRO(rs);
  end_of_phase(rs);
  SURVEY(SurveyContext::of(rs));
  end_of_phase(rs);
  DRIVER(WarrenContext::of(rs));
  end_of_phase(rs);
  end_of_run(rs);
  completed = true;
  stop(" GRANUL FINALLY STOPS ");
}

// Files stay as they stand; a file that cannot be written is named rather than ending the
// program mid-way; a run that had nothing else to report then ends with the write status.
void close_files(RunState& rs, RunOutcome& outcome) {
  try {
    rs.units.close_all();
  } catch (const std::exception& e) {
    outcome.file_error = e.what();
    if (outcome.status == 0) outcome.status = STATUS_WRITE_ERROR;
  }
}

// The report's last line says that the run was interrupted; nothing follows it.
RunOutcome interrupted(RunState& rs, int signal) {
  if (rs.IO.LUREP != 0 && rs.units.is_open(rs.IO.LUREP)) {
    try {
      for (const std::string& line : format_lines("/ ' RUN INTERRUPTED BY SIGNAL ' I2 ' (' A ')'",
                                                  {signal, std::string(signal_name(signal))})) {
        rs.units.write(rs.IO.LUREP, line);
      }
    } catch (const std::exception&) {
      // The report cannot take its last line: closing the files names the fault.
    }
  }
  return {RunOutcome::INTERRUPTED,
          "run interrupted by " + std::string(signal_name(signal)) +
              "; the files keep what was written so far",
          STATUS_SIGNAL_BASE + signal, ""};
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
  } catch (const Interrupted& i) {
    outcome = interrupted(rs, i.signal);
  } catch (const InputError& e) {
    outcome = {RunOutcome::INPUT_ERROR, e.what(), STATUS_INPUT_ERROR, ""};
  } catch (const WriteError& e) {
    // No space left, a read-only folder, a file that vanished: what reached the disk stays.
    outcome = {RunOutcome::WRITE_ERROR, e.what(), STATUS_WRITE_ERROR, ""};
  } catch (const std::exception& e) {
    // A fault of the program itself: say so, and keep what the files hold so far.
    outcome = {RunOutcome::FAULT, e.what(), STATUS_INTERNAL_ERROR, ""};
  }
  rs.console.flush();
  close_files(rs, outcome);
  return outcome;
}

void report_outcome(const RunOutcome& outcome, std::ostream& err, const std::string& who) {
  switch (outcome.kind) {
    case RunOutcome::INPUT_ERROR:
      err << who << ": input error: " << outcome.text << "\n";
      break;
    case RunOutcome::FAULT:
      err << who << ": internal error: " << outcome.text << "\n";
      break;
    case RunOutcome::WRITE_ERROR:
    case RunOutcome::INTERRUPTED:
      err << who << ": " << outcome.text << "\n";
      break;
    case RunOutcome::COMPLETED:
    case RunOutcome::STOPPED:
      break;
  }
  if (!outcome.file_error.empty()) err << who << ": " << outcome.file_error << "\n";
}

int run_granul(RunState& rs) {
  const RunOutcome outcome = run_analysis(rs, INPVT);
  report_outcome(outcome, std::cerr, "GRANUL");
  return outcome.status;
}

}  // namespace granul
