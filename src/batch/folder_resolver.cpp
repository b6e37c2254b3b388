// Each folder on the way to an output folder looked up once, links followed by the library.
#include "batch/folder_resolver.h"

#include <sys/stat.h>

namespace granul {

namespace fs = std::filesystem;

FolderResolver::FolderResolver() {
  std::error_code ec;
  cwd_ = fs::current_path(ec);
}

// Component by component from the root: "." is skipped, ".." goes up from a folder already free
// of links, and the first component that does not exist ends the look-ups (the rest is kept as
// written, as std::filesystem::weakly_canonical keeps it).
fs::path FolderResolver::resolved(const std::string& folder) {
  const fs::path p = fs::path(folder).is_absolute() ? fs::path(folder) : cwd_ / folder;
  fs::path at = p.root_path();
  bool exists = true;
  for (const fs::path& part : p.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    if (!exists) {
      at /= part;
      continue;
    }
    const Step& step = step_into(at / part);
    at = step.path;
    exists = step.exists;
  }
  return at;
}

// One lstat for a path not seen before; a link is followed by the library.
const FolderResolver::Step& FolderResolver::step_into(const fs::path& next) {
  const auto found = steps_.find(next.string());
  if (found != steps_.end()) return found->second;
  Step step{next, false};
  struct stat st {};
  if (::lstat(next.c_str(), &st) == 0) {
    step.exists = true;
    if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      const fs::path target = fs::weakly_canonical(next, ec);
      if (!ec) step.path = target;
      step.exists = !ec && fs::exists(target, ec);
    }
  }
  return steps_.emplace(next.string(), std::move(step)).first->second;
}

}  // namespace granul
