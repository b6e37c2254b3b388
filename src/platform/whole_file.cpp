// Files written whole: in place over an existing file, then cut to length; several at once
// under temporary names, renamed into place when all are whole.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <random>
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

constexpr int NAME_TRIES = 100;  // temporary names tried before the folder is given up

// A name no other process can foresee: 64 random bits behind the target's own name.
fs::path temporary_name(const fs::path& target, std::mt19937_64& random) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(random()));
  fs::path t = target;
  t += suffix;
  return t;
}

std::mt19937_64 seeded_random() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), static_cast<unsigned>(::getpid())};
  return std::mt19937_64(seed);
}

// Beside the target, so that the rename stays within one file system; created here and now
// (O_EXCL), so that nothing laid in its place beforehand, a link above all, is written through.
int create_temporary(const fs::path& target, std::mt19937_64& random, fs::path& made) {
  for (int attempt = 0; attempt < NAME_TRIES; ++attempt) {
    made = temporary_name(target, random);
    const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int write_new_file(int fd, std::string_view text) {
  std::size_t done = 0;
  int error = write_at(fd, text, 0, done);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

void remove_all_of(const std::vector<fs::path>& paths) {
  for (const fs::path& p : paths) {
    std::error_code ec;
    fs::remove(p, ec);
  }
}

}  // namespace

void write_whole_files(const std::vector<OutputView>& files) {
  std::vector<fs::path> temporary;
  std::mt19937_64 random = seeded_random();
  try {
    for (const OutputView& f : files) {
      if (f.path.native().find('\0') != std::string::npos)
        throw WriteError(f.path.string(), EINVAL);
      fs::path made;
      const int fd = create_temporary(f.path, random, made);
      if (fd < 0) throw WriteError(f.path.string(), errno);
      temporary.push_back(made);
      if (const int error = write_new_file(fd, f.text)) throw WriteError(f.path.string(), error);
    }
    // A rename puts the new file in the place of whatever stood there, a link included, and
    // never writes through it.
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (std::rename(temporary[i].c_str(), files[i].path.c_str()) != 0)
        throw WriteError(files[i].path.string(), errno);
    }
  } catch (...) {
    remove_all_of(temporary);
    throw;
  }
}

void write_whole_files(const std::vector<OutputFile>& files) {
  std::vector<OutputView> views;
  for (const OutputFile& f : files) views.push_back({f.path, f.text});
  write_whole_files(views);
}

std::string lines_text(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace granul
