// The progress of the replicas on standard error: a bar with the count done, the time elapsed
// and the time expected when standard error is a terminal, one quiet line at the end otherwise.
#pragma once

#include <chrono>
#include <iosfwd>

namespace granul {

class ReplicaProgress {
 public:
  ReplicaProgress(std::ostream& out, int total, bool terminal);
  void operator()(int done);  // called after each replica, one caller at a time
  void finish(int threads);   // the closing line

 private:
  double elapsed() const;

  std::ostream& out_;
  int total_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  double drawn_at_ = -1.0;  // s, when the bar was last drawn
};

}  // namespace granul
