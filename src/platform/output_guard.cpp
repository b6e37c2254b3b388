// Outputs refused before they are written: existing ones without --force, inputs always.
#include "platform/output_guard.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

namespace granul {

namespace fs = std::filesystem;

namespace {

// The file a path leads to now, its links followed; false when there is none.
bool identity_of(const fs::path& path, struct stat& st) {
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path itself, without following a link in its place.
bool something_at(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What the checks of one call found, each path looked up once: a list of runs names the same
// inputs many times, and nothing stands in an output folder that does not exist yet.
class KnownPaths {
 public:
  // The file a path leads to, or nullptr.
  const struct stat* identity(const fs::path& path) {
    if (!folder_exists(path)) return nullptr;
    const auto [it, fresh] = files_.try_emplace(path.string());
    if (fresh) it->second.found = identity_of(path, it->second.st);
    return it->second.found ? &it->second.st : nullptr;
  }
  // False only when the folder a path is in is known to be missing.
  bool folder_exists(const fs::path& path) {
    const fs::path folder = path.parent_path();
    if (folder.empty()) return true;
    const auto [it, fresh] = folders_.try_emplace(folder.string(), true);
    if (fresh) {
      struct stat st {};
      it->second = ::stat(folder.c_str(), &st) == 0 || errno != ENOENT;
    }
    return it->second;
  }

 private:
  struct Found {
    struct stat st {};
    bool found = false;
  };
  std::map<std::string, Found> files_;
  std::map<std::string, bool> folders_;
};

}  // namespace

std::string output_refusal(const std::vector<fs::path>& outputs,
                           const std::vector<fs::path>& inputs, bool force) {
  KnownPaths known;
  for (const fs::path& output : outputs) {
    const struct stat* out = known.identity(output);
    if (out == nullptr) continue;
    for (const fs::path& input : inputs) {
      const struct stat* in = known.identity(input);
      if (in != nullptr && same_file(*in, *out)) {
        return output.string() + " is the input " + input.string() +
               ": an input is never written over, not even with --force";
      }
    }
  }
  if (force) return "";
  for (const fs::path& output : outputs) {
    if (known.folder_exists(output) && something_at(output))
      return output.string() + " exists: give --force to overwrite it";
  }
  return "";
}

}  // namespace granul
