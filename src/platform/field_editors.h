// The editing of one field in place: Iw, Fw.d, Ew.d, Aw and A. A field of w characters comes
// blank from the caller, which reserves its room.
#pragma once

#include <string_view>

namespace granul::edit_detail {

void put_stars(char* field, int w);
void edit_I(char* field, int v, int w);
void edit_F(char* field, double x, int w, int d);
void edit_E(char* field, double x, int w, int d);
void edit_A(char* field, std::string_view s, int w);

// The two ways of F and E editing, which give the same field: from the rounded value as one
// integer where that shortcut reaches (false elsewhere), and from the exact decimal always.
// Finite x only.
bool edit_F_from_value(char* field, double x, int w, int d);
void edit_F_exact(char* field, double x, int w, int d);
// The first d digits of x rounded at `out` and its exponent (x = 0.digits 10^exponent).
bool E_digits_from_value(double x, int d, char* out, int& exponent);
int E_digits_exact(double x, int d, char* out);

}  // namespace granul::edit_detail
