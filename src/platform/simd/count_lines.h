// The count lines of a scan read as fast as their layout allows: the one reading function of
// the scan readers. Where the file is held in memory, a line laid out like the one learnt last
// is read at known columns (SSE2, or SSSE3 where the processor has it); any other line is read
// by its count field as plain_real reads it, or handed back as unusual.
#pragma once

#include <string_view>

#include "platform/count_field.h"
#include "platform/padded_buffer.h"
#include "platform/simd/field_shapes.h"
#include "platform/simd/instruction_set.h"
#include "platform/units.h"

namespace granul {

#if GRANUL_SIMD
// The count of the data line at `p` of a file held in memory, read as read_usual_count reads
// it, where its field has the usual form and the line ends within sixteen bytes: the bytes of
// the line with its end, else 0. The line becomes `line`, and the lines laid out like it are
// then read at known columns by plain_detail::line_value (or line_value_ssse3).
std::size_t learn_count_line(PaddedBytes p, float& count, LineShape& line, FieldShape& shape);
#endif

namespace count_lines_detail {

// Up to `points` counts into counts[0..points); `known` reads a line at known columns.
template <class Known, class Unusual>
__attribute__((always_inline)) inline int read_with([[maybe_unused]] Known known, Units& units,
                                                    int unit, float* counts, int points,
                                                    Unusual& unusual) {
  const int before = units.line_number(unit);  // one line is read per count
  int i = 0;
  FieldShape shape;  // the counts of a scan mostly share one make-up
  // Kept within the loop over the lines: a call per count would cost a fair part of reading it.
  const auto read_one = [&](std::string_view line) __attribute__((always_inline)) {
    ++i;
    if (!read_usual_count(line, counts[i - 1], shape)) counts[i - 1] = unusual(line, before + i);
  };
#if GRANUL_SIMD
  LineShape layout;  // and mostly one layout of their lines
  const auto read_known = [&](PaddedBytes p, std::size_t & bytes) __attribute__((always_inline)) {
    if (!known(layout, p, counts[i])) return false;
    bytes = layout.length;
    ++i;
    return true;
  };
  const auto learn = [&](PaddedBytes p, std::size_t& bytes) {
    bytes = learn_count_line(p, counts[i], layout, shape);
    if (bytes == 0) return false;
    ++i;
    return true;
  };
  return units.read_each(unit, points, read_known, learn, read_one);
#else
  return units.read_each(unit, points, read_one);
#endif
}

#if GRANUL_SIMD
template <class Unusual>
int read_sse2(Units& units, int unit, float* counts, int points, Unusual& unusual) {
  return read_with(
      [](const LineShape& line, PaddedBytes p, float& count)
          __attribute__((always_inline)) { return plain_detail::line_value(line, p, count); },
      units, unit, counts, points, unusual);
}

// Flattened: the lines are read with everything inlined and compiled for SSSE3.
template <class Unusual>
GRANUL_SSSE3 __attribute__((flatten)) int read_ssse3(Units& units, int unit, float* counts,
                                                     int points, Unusual& unusual) {
  return read_with([](const LineShape& line, PaddedBytes p, float& count)
                       GRANUL_SSSE3 { return plain_detail::line_value_ssse3(line, p, count); },
                   units, unit, counts, points, unusual);
}
#endif

}  // namespace count_lines_detail

// Reads the counts of up to `points` next lines of `unit` into counts[0..points) and returns how
// many lines there were. A count not of the usual form is `unusual(line, line_number)`, which
// may throw: the unit's position is then at that line.
template <class Unusual>
int read_count_lines(Units& units, int unit, float* counts, int points, Unusual&& unusual) {
#if GRANUL_SIMD
  if (simd::level() == simd::Level::SSSE3) {
    return count_lines_detail::read_ssse3(units, unit, counts, points, unusual);
  }
  return count_lines_detail::read_sse2(units, unit, counts, points, unusual);
#else
  return count_lines_detail::read_with(nullptr, units, unit, counts, points, unusual);
#endif
}

}  // namespace granul
