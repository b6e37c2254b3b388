// Claiming a run's output folder with flock on a lock file inside it.
#include "batch/folder_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace granul {

namespace {

constexpr int ATTEMPTS = 8;  // a lock file removed under us by its owner is opened again

bool same_file(int fd, const std::filesystem::path& path) {
  struct stat open_file {
  }, named{};
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

FolderClaim::FolderClaim(const std::filesystem::path& folder) : path_(folder / CLAIM_FILE) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error_ = "cannot make the folder " + folder.string() + ": " + ec.message();
    return;
  }
  for (int i = 0; i < ATTEMPTS && state_ == FAILED && error_.empty(); ++i) {
    if (try_once()) state_ = HELD;
  }
  if (state_ == FAILED && error_.empty()) error_ = path_.string() + " keeps being replaced";
}

// True when the lock is ours on the file that stands at the path; false with state_ TAKEN or
// error_ set when it cannot be, and false alone when the owner removed the file meanwhile.
bool FolderClaim::try_once() {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    error_ = "cannot make the lock file " + path_.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    if (same_file(fd_, path_)) return true;
  } else if (errno == EWOULDBLOCK) {
    state_ = TAKEN;
  } else {
    error_ = "cannot lock " + path_.string() + ": " + std::strerror(errno);
  }
  ::close(fd_);
  fd_ = -1;
  return false;
}

FolderClaim::~FolderClaim() {
  if (fd_ < 0) return;
  if (state_ == HELD) ::unlink(path_.c_str());  // before the lock goes, so no one finds it free
  ::close(fd_);
}

}  // namespace granul
