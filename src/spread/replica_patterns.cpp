// The counts of a pattern file found and drawn afresh.
#include "spread/replica_patterns.h"

#include <charconv>
#include <stdexcept>

#include "control/run_state.h"
#include "pattern/scan_header.h"
#include "platform/count_field.h"
#include "platform/errors.h"
#include "spread/counting_noise.h"

namespace granul {

namespace {

constexpr std::size_t COUNT_COLUMNS = COUNT_FIELD.width;  // of a data line
constexpr double WHOLE_COUNT_BELOW = 1e9;  // whole counts below fit the field with their point

// The points of the block whose header is `line`, or 0 where the readers go no further.
int block_points(const std::string& line, const std::string& source, int line_number) {
  try {
    const ScanHeader hdr = read_scan_header(line, source, line_number);
    if (!(hdr.DELTT > 0.0f)) return 0;
    const int points = points_from_angles(hdr.TTBEG, hdr.TTEND, hdr.DELTT);
    return points >= 2 && points <= MAXTAB ? points : 0;
  } catch (const InputError&) {
    return 0;
  } catch (const std::domain_error&) {  // angles that give no number of points
    return 0;
  }
}

void take_counts(CountedPattern& p, std::size_t first, int points, const std::string& source) {
  for (std::size_t i = first; i < first + static_cast<std::size_t>(points); ++i) {
    if (i >= p.lines.size()) return;
    try {
      const float c = read_count(p.lines[i], source, static_cast<int>(i) + 1);
      p.at.push_back(i);
      p.count.push_back(static_cast<double>(c));
    } catch (const InputError&) {
    }
  }
}

}  // namespace

CountedPattern counted_pattern(std::vector<std::string> lines, const std::string& source) {
  CountedPattern p;
  p.lines = std::move(lines);
  std::size_t header = 1;
  while (header < p.lines.size()) {
    const int points = block_points(p.lines[header], source, static_cast<int>(header) + 1);
    if (points == 0) break;
    take_counts(p, header + 1, points, source);
    header += static_cast<std::size_t>(points) + 2;  // the data lines, then the next lead-in
  }
  return p;
}

std::string count_field(double count) {
  char text[32];
  char* end = text;
  if (count < WHOLE_COUNT_BELOW) {
    end = std::to_chars(text, text + sizeof text - 1, static_cast<long long>(count)).ptr;
    *end++ = '.';
  } else {  // 1.2346e+12: ten characters
    end = std::to_chars(text, text + sizeof text, count, std::chars_format::scientific, 4).ptr;
  }
  const std::string field(text, end);
  return std::string(COUNT_COLUMNS > field.size() ? COUNT_COLUMNS - field.size() : 0, ' ') + field;
}

std::vector<std::string> replica_lines(const CountedPattern& p, std::uint64_t seed,
                                       std::uint64_t replica, std::uint64_t file) {
  std::vector<std::string> lines = p.lines;
  for (std::size_t j = 0; j < p.at.size(); ++j) {
    const std::size_t i = p.at[j];
    CountStream stream(seed, replica, file, i + 1);
    std::string line = count_field(poisson(p.count[j], stream));
    if (lines[i].size() > COUNT_COLUMNS) line += lines[i].substr(COUNT_COLUMNS);
    lines[i] = std::move(line);
  }
  return lines;
}

}  // namespace granul
