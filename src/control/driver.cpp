// The program driver: start values, attachment, the analysis phases, and the end of the run.
#include "control/driver.h"

#include <cstdio>
#include <iostream>

#include "control/attach.h"
#include "pattern/directory.h"
#include "pattern/pattern_file.h"
#include "profile/pipeline.h"
#include "platform/errors.h"
#include "platform/interrupt.h"

namespace granul {

namespace {

constexpr int LUREF = 10;  // reference pattern file
constexpr int LUBRD = 11;  // broadened pattern file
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
    report(rs, "A130", {pad(*line, PLOT_COPY_WIDTH)});
  }
}

[[noreturn]] void end_of_run(RunState& rs) {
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
  stop(" GRANUL FINALLY STOPS ");
}

void run_phases(RunState& rs) {
  set_start_values(rs);
  INPVT(rs);
  end_of_phase(rs);
  rs.units.rewind(rs.IO.LUPLT);
  rs.units.rewind(rs.IO.LUEXP);
  for (const int unit : {LUREF, LUBRD}) {
    rs.FILE.LUPAT = unit;
    rs.units.rewind(unit);
    AUTOLU(rs);
  }
  DETDS(rs);
  end_of_phase(rs);
  PURPRO(rs);
  end_of_phase(rs);
  end_of_run(rs);
}

// Files stay as they stand; a file that cannot be written is named rather than ending the
// program mid-way. False when one could not be written.
bool close_files(RunState& rs) {
  try {
    rs.units.close_all();
    return true;
  } catch (const std::exception& e) {
    std::cerr << "GRANUL: " << e.what() << "\n";
    return false;
  }
}

// The report's last line says that the run was interrupted; nothing follows it.
int end_interrupted(RunState& rs, int signal) {
  rs.console.flush();
  std::cerr << "GRANUL: run interrupted by " << signal_name(signal)
            << "; the files keep what was written so far\n";
  if (rs.IO.LUREP != 0 && rs.units.is_open(rs.IO.LUREP)) {
    try {
      for (const std::string& line : format_lines("/ ' RUN INTERRUPTED BY SIGNAL ' I2 ' (' A ')'",
                                                  {signal, std::string(signal_name(signal))})) {
        rs.units.write(rs.IO.LUREP, line);
      }
    } catch (const std::exception&) {
      // The report cannot take its last line: close_files names the fault.
    }
  }
  close_files(rs);
  return STATUS_SIGNAL_BASE + signal;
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

int run_granul(RunState& rs) {
  try {
    run_phases(rs);
  } catch (const Stop& s) {
    rs.console.write(s.text);
    rs.console.flush();
    return close_files(rs) ? 0 : STATUS_WRITE_ERROR;
  } catch (const Interrupted& i) {
    return end_interrupted(rs, i.signal);
  } catch (const InputError& e) {
    rs.console.flush();
    std::cerr << "GRANUL: input error: " << e.what() << "\n";
    close_files(rs);
    return STATUS_INPUT_ERROR;
  } catch (const WriteError& e) {
    // No space left, a read-only folder, a file that vanished: what reached the disk stays.
    rs.console.flush();
    std::cerr << "GRANUL: " << e.what() << "\n";
    close_files(rs);
    return STATUS_WRITE_ERROR;
  } catch (const std::exception& e) {
    // A fault of the program itself: say so, and keep what the files hold so far.
    rs.console.flush();
    std::cerr << "GRANUL: internal error: " << e.what() << "\n";
    close_files(rs);
    return STATUS_INTERNAL_ERROR;
  }
  return 0;
}

}  // namespace granul
