// Files written whole: in place over an existing file, then cut to length.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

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

}  // namespace granul
