// The digest of a run's input files, read in pieces so that no file is held whole.
#include "results/run_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace granul {

namespace {

constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ULL;
constexpr std::uint64_t FNV_PRIME = 1099511628211ULL;
constexpr std::size_t PIECE = 1 << 16;  // bytes read at a time

void mix(std::uint64_t& h, const unsigned char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= FNV_PRIME;
  }
}

// Mixes the file's bytes and then its length into `h`; false when it cannot be read.
bool mix_file(std::uint64_t& h, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char piece[PIECE];
  std::uint64_t length = 0;
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    mix(h, piece, static_cast<std::size_t>(got));
    length += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  unsigned char size[8];
  for (int i = 0; i < 8; ++i) size[i] = static_cast<unsigned char>(length >> (8 * i));
  mix(h, size, sizeof size);
  return true;
}

}  // namespace

std::optional<std::string> files_digest(const std::vector<std::string>& paths) {
  std::uint64_t h = FNV_OFFSET;
  for (const std::string& path : paths) {
    if (!mix_file(h, path)) return std::nullopt;
  }
  char text[32];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(h));
  return std::string(text);
}

std::vector<std::string> recorded_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> recorded;
  for (const std::string& p : paths) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    recorded.push_back(ec ? p : absolute.lexically_normal().string());
  }
  return recorded;
}

}  // namespace granul
