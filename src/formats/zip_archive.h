// A zip archive held in memory (libzip, loaded on first use), for the formats that are zips of text
// and XML.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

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
  // The member's bytes; throws InputError when it is missing, damaged or too large.
  std::string read(const std::string& member) const;

 private:
  std::string name_;
  const ZipLibrary& zip_;
  zip* archive_ = nullptr;
};

// True when the bytes begin like a zip archive.
bool looks_like_zip(std::string_view bytes);

}  // namespace granul
