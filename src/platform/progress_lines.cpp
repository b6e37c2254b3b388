// Progress lines, at most one a second unless a tenth of the work is done.
#include "platform/progress_lines.h"

#include <ostream>

namespace granul {

namespace {

constexpr double QUIET_FOR = 1.0;  // s between lines, unless another tenth is done

}  // namespace

double ProgressLines::steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ProgressLines::ProgressLines(std::ostream& out, std::string tool, std::string what, int total,
                             Clock clock)
    : out_(out),
      tool_(std::move(tool)),
      what_(std::move(what)),
      total_(total),
      clock_(std::move(clock)),
      written_at_(clock_()) {}

void ProgressLines::operator()(int done) {
  if (total_ <= 0) return;
  const int tenths = done * 10 / total_;
  const double now = clock_();
  const bool last = done >= total_;
  const bool due = tenths > tenths_written_ && now - written_at_ >= QUIET_FOR;
  // Work done within the first second goes without a line, its end too.
  if (finished_ || !(due || (last && shown_))) return;
  finished_ = last;
  shown_ = true;
  tenths_written_ = tenths;
  written_at_ = now;
  out_ << tool_ << ": " << done << " of " << total_ << ' ' << what_ << '\n' << std::flush;
}

}  // namespace granul
