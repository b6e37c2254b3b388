// The usual real field read without a field reader: blanks, an optional minus, digits with at
// most one point, blanks. Inline, for the loops that read a count per line.
#pragma once

#include <string_view>

#include "platform/plain_digits.h"
#include "platform/simd/field_shapes.h"

namespace granul {

// The usual right-justified real field, read as FieldReader::F reads it: blanks, an optional
// minus, digits with at most one point (else d implied decimals), blanks; a mantissa of at most
// 2^24 and at most ten decimals. False for any other text, which FieldReader::F then reads.
// A reader of many fields keeps `shape` from one to the next (fields of one make-up are read
// with fewer steps); a new one serves any field.
inline bool plain_real(std::string_view text, int d, float& out,
                       [[maybe_unused]] FieldShape& shape) {
#if GRANUL_SIMD
  if (text.size() <= 16 && plain_detail::short_plain_real(text, d, out, shape)) return true;
#endif
  return plain_detail::bytewise_plain_real(text, d, out);
}

// The same for one field alone.
inline bool plain_real(std::string_view text, int d, float& out) {
  FieldShape shape;
  return plain_real(text, d, out, shape);
}

}  // namespace granul
