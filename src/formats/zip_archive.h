// A zip archive held in memory (libzip, loaded on first use), for the formats that are zips of text
// and XML.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;

namespace granul {

struct ZipLibrary;

class ZipArchive {
 public:
  // Opens the bytes as a zip; throws InputError naming the file when they are not one, or
  // when libzip cannot be loaded.
  ZipArchive(std::string_view bytes, const std::string& name);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  std::vector<std::string> names() const;
  bool has(const std::string& member) const;
  // A member larger than this is refused, whatever its entry claims, before it is held whole.
  static constexpr std::size_t MAX_MEMBER_BYTES = std::size_t{128} << 20;

  // The member's bytes, inflated piece by piece; throws InputError when it is missing, damaged
  // or larger than the limit.
  std::string read(const std::string& member) const;

 private:
  // Appends the member's bytes to `data`, at most `most` of them; a fault's text, or empty.
  std::string read_pieces(zip_file* f, std::string& data, std::uint64_t most) const;

  std::string name_;
  const ZipLibrary& zip_;
  zip* archive_ = nullptr;
};

// True when the bytes begin like a zip archive.
bool looks_like_zip(std::string_view bytes);

}  // namespace granul
