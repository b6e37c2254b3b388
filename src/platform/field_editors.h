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

}  // namespace granul::edit_detail
