// The numbers of the results files as the JSON serializer writes them, without its tree.
#pragma once

namespace granul {

// Room for the longest number text (sign, 17 digits, point, exponent).
constexpr int NUMBER_TEXT_ROOM = 32;

// A float as the results JSON writes it (the shortest decimal that reads back as the same float,
// read as a double and written as the JSON serializer writes doubles); empty when the value is
// not finite. Returns the end of the text written at `out`.
char* number_text(float v, char* out);

// The same by the long way: the decimal read back as a double and written by the serializer.
char* serializer_number_text(float v, char* out);

}  // namespace granul
