// Files written whole: in place over an existing file, then cut to length; several at once
// under temporary names, renamed into place when all are whole.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <system_error>

#include "platform/errors.h"

namespace granul {

int write_at(int fd, std::string_view bytes, long long at, std::size_t& done) {
  done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(at + static_cast<long long>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int write_whole_file(const std::string& path, std::string_view text) {
  if (path.find('\0') != std::string::npos) return EINVAL;  // would name another file
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int error = write_at(fd, text, 0, done);
  struct stat st {};
  if (error == 0 && ::fstat(fd, &st) != 0) error = errno;
  // What lies past the bytes written goes: the old content's tail, or all of it after a failure.
  const bool longer = error != 0 || st.st_size > static_cast<off_t>(done);
  if (longer && ::ftruncate(fd, static_cast<off_t>(done)) != 0 && error == 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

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

}  // namespace

void write_whole_files(const std::vector<OutputFile>& files) {
  std::vector<fs::path> temporary;
  try {
    for (const OutputFile& f : files) {
      temporary.push_back(temporary_name(f.path));
      if (const int error = write_whole_file(temporary.back().string(), f.text))
        throw WriteError(f.path.string(), error);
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
