// Several output files written so that none is ever seen half written: each under a temporary
// name in its own folder, renamed into place only once every one of them is whole.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace granul {

struct OutputFile {
  std::filesystem::path path;
  std::string text;
};

// Throws WriteError naming the file that could not be written; the temporary files are removed
// and the files already in place left as they were.
void write_whole_files(const std::vector<OutputFile>& files);

}  // namespace granul
