// Temporary files beside their targets, renamed into place when all are whole.
#include "fit/whole_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/errors.h"

namespace granul {

namespace {

namespace fs = std::filesystem;

// Beside the target, so that the rename stays within one file system; the process id keeps two
// runs in one folder apart.
fs::path temporary_name(const fs::path& target) {
  fs::path t = target;
  t += ".tmp" + std::to_string(::getpid());
  return t;
}

void remove_all_of(const std::vector<fs::path>& paths) {
  for (const fs::path& p : paths) {
    std::error_code ec;
    fs::remove(p, ec);
  }
}

void write_one(const fs::path& path, const std::string& text, const std::string& shown) {
  errno = 0;
  std::ofstream f(path, std::ios::binary);
  f << text;
  f.flush();
  if (!f) throw WriteError(shown, errno != 0 ? errno : EIO);
}

}  // namespace

void write_whole_files(const std::vector<OutputFile>& files) {
  std::vector<fs::path> temporary;
  try {
    for (const OutputFile& f : files) {
      temporary.push_back(temporary_name(f.path));
      write_one(temporary.back(), f.text, f.path.string());
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (std::rename(temporary[i].c_str(), files[i].path.c_str()) != 0)
        throw WriteError(files[i].path.string(), errno);
    }
  } catch (...) {
    remove_all_of(temporary);
    throw;
  }
}

}  // namespace granul
