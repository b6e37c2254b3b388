// The claim of a run's output folder by one batch: an advisory lock (flock) on a file in the
// folder, held while the run writes there, so that two batches on one list never write one
// folder at once. The kernel drops the lock of a process that dies, so a lock file left by a
// killed batch blocks no one.
#pragma once

#include <filesystem>
#include <string>

namespace granul {

constexpr const char* CLAIM_FILE = ".granul-batch.lock";  // in the claimed folder

class FolderClaim {
 public:
  enum State { HELD, TAKEN, FAILED };

  // Makes the folder when it is missing and tries to claim it without waiting.
  explicit FolderClaim(const std::filesystem::path& folder);
  // Removes the lock file and then releases the lock.
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  // HELD: the folder is this process's; TAKEN: another process holds it; FAILED: the folder or
  // its lock file cannot be made (error() says why, naming the file).
  State state() const { return state_; }
  const std::string& error() const { return error_; }

 private:
  bool try_once();

  std::filesystem::path path_;
  int fd_ = -1;
  State state_ = FAILED;
  std::string error_;
};

}  // namespace granul
