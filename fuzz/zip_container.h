// Shared by the zip-format fuzz targets: members put into a valid zip (stored, with their
// CRC-32), so that the fuzzed bytes reach the reader behind the archive instead of stopping at
// a checksum or an inflate fault.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace granul::fuzz {

inline std::uint32_t crc32_of(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// The fields a local header and a central entry share: version, flags, method, time, date,
// CRC-32, sizes and the name's length.
inline void common_fields(std::string& out, std::string_view name, std::string_view bytes) {
  put16(out, 20);    // version needed
  put16(out, 0);     // flags
  put16(out, 0);     // stored
  put16(out, 0);     // time
  put16(out, 0x21);  // date: 1980-01-01
  put32(out, crc32_of(bytes));
  put32(out, static_cast<std::uint32_t>(bytes.size()));
  put32(out, static_cast<std::uint32_t>(bytes.size()));
  put16(out, static_cast<std::uint32_t>(name.size()));
  put16(out, 0);  // extra field
}

using Members = std::vector<std::pair<std::string_view, std::string_view>>;  // name, bytes

inline std::string stored_zip(const Members& members) {
  std::string zip, central;
  for (const auto& [name, bytes] : members) {
    const auto offset = static_cast<std::uint32_t>(zip.size());
    put32(zip, 0x04034b50);
    common_fields(zip, name, bytes);
    zip += name;
    zip += bytes;
    put32(central, 0x02014b50);
    put16(central, 20);  // version made by
    common_fields(central, name, bytes);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += name;
  }
  const auto central_at = static_cast<std::uint32_t>(zip.size());
  zip += central;
  put32(zip, 0x06054b50);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, static_cast<std::uint32_t>(members.size()));
  put16(zip, static_cast<std::uint32_t>(members.size()));
  put32(zip, static_cast<std::uint32_t>(central.size()));
  put32(zip, central_at);
  put16(zip, 0);  // comment
  return zip;
}

// A fuzz input for a zip format: a whole archive when it starts like one, else a selector byte
// (even: the first member, odd: the second) and that member's bytes, the other member as given.
inline std::string container_of(std::string_view input, std::string_view first_name,
                                std::string_view first, std::string_view second_name,
                                std::string_view second) {
  if (input.empty() || input.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    return std::string(input);
  }
  const std::string_view member = input.substr(1);
  if (static_cast<unsigned char>(input[0]) % 2 == 0) {
    return stored_zip({{first_name, member}, {second_name, second}});
  }
  return stored_zip({{first_name, first}, {second_name, member}});
}

}  // namespace granul::fuzz
