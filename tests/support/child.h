// The real granul binary as a child process whose console output is read line by line as it
// comes, so a test can act (send a signal) at a known point of the run.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace granul::test {

class Child {
 public:
  // Starts `exe` (with `args`) in `folder` with `stdin_file` (in that folder) on standard input
  // and standard error into `stderr_file`. The console pipe is made as small as the system allows,
  // so the child cannot run far ahead of the lines read.
  Child(const std::string& exe, const std::filesystem::path& folder, const std::string& stdin_file,
        const std::string& stderr_file)
      : Child(exe, {}, folder, stdin_file, stderr_file) {}

  // The same with arguments: a tool (`granul batch LIST`, say).
  Child(const std::string& exe, const std::vector<std::string>& args,
        const std::filesystem::path& folder, const std::string& stdin_file,
        const std::string& stderr_file) {
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return;
    ::fcntl(fds[0], F_SETPIPE_SZ, 4096);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      if (::chdir(folder.c_str()) != 0) ::_exit(120);
      const int in = ::open(stdin_file.c_str(), O_RDONLY);
      const int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || err < 0) ::_exit(121);
      ::dup2(in, 0);
      ::dup2(fds[1], 1);
      ::dup2(err, 2);
      ::execv(exe.c_str(), argv.data());
      ::_exit(122);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0 && out_ >= 0; }

  // The next console line, or nothing at the end of the output.
  std::optional<std::string> line() {
    for (;;) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        if (buffer_.empty()) return std::nullopt;
        std::string l;
        l.swap(buffer_);
        return l;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Reads up to the `count`-th line that begins with `prefix`; false when the output ends first.
  bool skip_to(const std::string& prefix, int count = 1) {
    while (auto l = line()) {
      if (l->rfind(prefix, 0) == 0 && --count == 0) return true;
    }
    return false;
  }

  void signal(int sig) const { ::kill(pid_, sig); }

  // Reads the rest of the output and returns the exit status (-1 when killed by a signal).
  int wait() {
    while (line()) {
    }
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    waited_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
  std::string buffer_;
};

}  // namespace granul::test
