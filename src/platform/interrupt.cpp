/*
 * Turns an asynchronous signal into an ordinary exception: the handler stores its number in an
 * atomic flag, and check_interrupt later throws from normal code.
 */
#include "platform/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/errors.h"

namespace granul {

namespace {

// The one piece of process-wide state: set by the handler, read at the safe points.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set inside a signal handler");

extern "C" void on_signal(int signal) {
  int none = 0;
  // The exchange succeeds only while the flag is 0, so the first signal is kept; a later SIGINT
  // (2) exits with 130, through _exit because exit is not async-signal-safe.
  if (!received.compare_exchange_strong(none, signal)) _exit(128 + signal);
}

}  // namespace

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

int interrupt_signal() { return received.load(); }

void check_interrupt() {
  // The flag stays set after the throw, so later calls throw again until reset_interrupt.
  if (const int signal = received.load(); signal != 0) throw Interrupted{signal};
}

void reset_interrupt() { received.store(0); }

const char* signal_name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace granul
