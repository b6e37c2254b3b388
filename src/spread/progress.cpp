// The replicas' progress bar and closing line.
#include "spread/progress.h"

#include <charconv>
#include <ostream>
#include <string>

namespace granul {

namespace {

// Redraws one terminal line in place as replicas complete, then writes a closing line with the
// total time. Both use the clock started by the constructor; without a terminal only the closing
// line appears.
constexpr int BAR_WIDTH = 30;         // characters of the bar
constexpr double REDRAW_EVERY = 0.1;  // s, so that many fast replicas do not flood the terminal

std::string fixed(double x, int decimals) {
  char text[64];
  return std::string(
      text, std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals).ptr);
}

}  // namespace

ReplicaProgress::ReplicaProgress(std::ostream& out, int total, bool terminal)
    : out_(out), total_(total), terminal_(terminal), start_(std::chrono::steady_clock::now()) {}

double ReplicaProgress::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ReplicaProgress::operator()(int done) {
  if (!terminal_) return;
  const double t = elapsed();
  // The last replica is drawn whatever the time, so the bar ends full; drawn_at_ starts at -1,
  // which lets the first call through as well.
  if (done < total_ && t - drawn_at_ < REDRAW_EVERY) return;
  drawn_at_ = t;
  // Needs done <= total_, or the count of blanks below turns negative. 7 of 200 fills 210 / 200 =
  // 1 mark.
  const int filled = total_ > 0 ? done * BAR_WIDTH / total_ : BAR_WIDTH;
  const double expected = done > 0 ? t * total_ / done : 0.0;
  out_ << '\r' << '[' << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(BAR_WIDTH - filled), ' ') << "] " << done << " of "
       << total_ << " replicas, " << fixed(t, 1) << " s elapsed, " << fixed(expected, 1)
       << " s expected  " << std::flush;
}

void ReplicaProgress::finish(int threads) {
  if (terminal_) out_ << '\n';
  out_ << "granul spread: " << total_ << " replicas in " << fixed(elapsed(), 2) << " s on "
       << threads << (threads == 1 ? " thread\n" : " threads\n") << std::flush;
}

}  // namespace granul
