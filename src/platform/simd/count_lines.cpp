// A count line learnt: its field read and its layout kept for the lines after it.
#include "platform/simd/count_lines.h"

namespace granul {

#if GRANUL_SIMD
// Out of line: kept apart from the loop that reads lines of one layout, it leaves that loop
// its registers.
__attribute__((noinline)) std::size_t learn_count_line(PaddedBytes p, float& count, LineShape& line,
                                                       FieldShape& shape) {
  const int end =
      plain_detail::line_end_within(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.data())));
  if (end < 0) return 0;
  const std::size_t size = end > 0 && p[end - 1] == '\r' ? end - 1 : end;
  // Read with `shape` made for this very field, or not at all.
  const std::string_view field = count_field(std::string_view(p.data(), size));
  if (!plain_detail::short_plain_real(field, COUNT_FIELD.decimals, count, shape)) return 0;
  plain_detail::make_line_shape(p, shape, line);  // the line end is within sixteen bytes
  return line.length;
}
#endif

}  // namespace granul
