// Output folders compared by what they are on disk, not by how a list spells them.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace granul {

// Folders made absolute and free of links, as std::filesystem::weakly_canonical makes them, with
// every folder on the way looked up once: the lines of a list share all but the last part of
// their output folders, so that each line costs one look-up instead of one per component.
class FolderResolver {
 public:
  FolderResolver();
  std::filesystem::path resolved(const std::string& folder);

 private:
  struct Step {
    std::filesystem::path path;  // free of links
    bool exists;
  };
  const Step& step_into(const std::filesystem::path& next);

  std::filesystem::path cwd_;
  std::map<std::string, Step> steps_;
};

}  // namespace granul
