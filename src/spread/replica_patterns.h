// Replicas of a pattern file: the same lines with every count of its scan blocks drawn afresh
// from a Poisson distribution whose mean is the measured count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace granul {

// A pattern file's lines with the place and value of every count the scan readers take.
struct CountedPattern {
  std::vector<std::string> lines;
  std::vector<std::size_t> at;  // index in `lines` of each data line
  std::vector<double> count;    // its count, as the readers read it
};

// Finds the data lines of the blocks as the readers walk them: after the title (the first
// block's lead-in) each block is a header, the points its angles give, and a lead-in line. The
// walk ends where a header cannot be read or gives a scan the readers refuse; a count that
// cannot be read stays as it stands (the run on the measured data has met it already).
CountedPattern counted_pattern(std::vector<std::string> lines, const std::string& source);

// The lines of one replica: `file` (0 reference, 1 broadened) keys the noise with the seed,
// the replica and the line number, so a replica is the same whoever draws it and when.
std::vector<std::string> replica_lines(const CountedPattern& pattern, std::uint64_t seed,
                                       std::uint64_t replica, std::uint64_t file);

// A count as a data line holds it, columns 1-10, with its decimal point typed.
std::string count_field(double count);

}  // namespace granul
