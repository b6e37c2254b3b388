// Outputs refused before they are written: existing ones without --force, inputs always.
#include "platform/output_guard.h"

#include <sys/stat.h>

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

}  // namespace

std::string output_refusal(const std::vector<fs::path>& outputs,
                           const std::vector<fs::path>& inputs, bool force) {
  for (const fs::path& output : outputs) {
    struct stat out {};
    if (!identity_of(output, out)) continue;
    for (const fs::path& input : inputs) {
      struct stat in {};
      if (identity_of(input, in) && same_file(in, out)) {
        return output.string() + " is the input " + input.string() +
               ": an input is never written over, not even with --force";
      }
    }
  }
  if (force) return "";
  for (const fs::path& output : outputs) {
    if (something_at(output)) return output.string() + " exists: give --force to overwrite it";
  }
  return "";
}

}  // namespace granul
