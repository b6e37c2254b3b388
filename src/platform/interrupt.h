// Interruption by a signal (SIGINT, SIGTERM, SIGHUP). The handler only records the signal in
// one process-wide atomic flag; every run polls it at its safe points (between two lines of
// output, between two cycles of the direct method) and ends there on its own. A second signal
// ends the process at once.
#pragma once

namespace granul {

// Installs the handlers (without SA_RESTART, so a console read waiting for an answer returns)
// and ignores SIGXFSZ, so a write beyond a file-size limit fails with EFBIG instead of killing
// the process.
void install_interrupt_handlers();

// The signal received, or 0.
int interrupt_signal();

// Throws Interrupted when a signal has been received: called at safe points only.
void check_interrupt();

// Forgets a received signal (tests that raise one themselves).
void reset_interrupt();

// The exit status after an interruption: 128 plus the signal's number, as a shell reports it.
constexpr int interrupted_status(int signal) { return 128 + signal; }

// "SIGINT", "SIGTERM", "SIGHUP", or "a signal".
const char* signal_name(int signal);

}  // namespace granul
