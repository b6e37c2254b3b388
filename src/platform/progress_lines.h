// The progress of work that takes seconds, as lines on a stream that is not a terminal (a log, a
// pipe, a batch system's output file): "granul batch: 12 of 50 runs done", every tenth of the
// work at most once a second.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

namespace granul {

class ProgressLines {
 public:
  using Clock = std::function<double()>;  // s since any fixed moment
  static double steady_seconds();

  // `what` ends the line after the count: "runs done", "reflections fitted alone".
  ProgressLines(std::ostream& out, std::string tool, std::string what, int total,
                Clock clock = steady_seconds);

  // Called with the count done so far, one caller at a time. A line is written when another
  // tenth of the total is done, at most one a second (the first a second after the start), and
  // at the end of work that had a line before: work done within a second writes none.
  void operator()(int done);
  bool shown() const { return shown_; }

 private:
  std::ostream& out_;
  std::string tool_, what_;
  int total_;
  Clock clock_;
  double written_at_;
  int tenths_written_ = 0;
  bool shown_ = false;
  bool finished_ = false;  // the last line is written once
};

}  // namespace granul
