#include "platform/build_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

// One place for every user and session: not $TMPDIR, which differs between
// a service and a desktop session, and not /tmp, which a service may have
// private. /dev/shm is where the client's shared block lives, so every
// process that runs a client's job sees it. Tests point it elsewhere.
constexpr const char* kLockDirectory = "/dev/shm";
constexpr const char* kLockDirectoryVariable = "QUAYSIDE_LOCK_DIR";
// Readable by all: flock needs no more than a read-only descriptor, and no
// one but the creator can change the file.
constexpr mode_t kLockMode = 0644;

class FlockMutex final : public MachineMutex {
 public:
  explicit FlockMutex(unique_fd fd) : fd_(std::move(fd)) {}

  bool wait(double seconds) override {
    double deadline = wall_clock_seconds() + seconds;
    for (;;) {
      if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (seconds != 0 && wall_clock_seconds() >= deadline) return false;
      sleep_milliseconds(100);
    }
  }

  void release() override { ::flock(fd_.get(), LOCK_UN); }

 private:
  unique_fd fd_;
};

std::string why(const std::string& path, const char* what, int error) {
  return path + ": " + what + ": " + std::strerror(error);
}

}  // namespace

std::string MachineMutex::place(const std::string& name) {
  const char* directory = std::getenv(kLockDirectoryVariable);
  return std::string(directory != nullptr && *directory != '\0' ? directory : kLockDirectory) + "/" + name + ".lock";
}

bool MachineMutex::take_turn(const std::string& name, double seconds) {
  // One mark per user: each rootless user has an engine of their own.
  std::string path = place(name + "." + std::to_string(::geteuid()));
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  unique_fd fd(retry_eintr([&] { return ::open(path.c_str(), kFlags); }));
  if (!fd.valid() && errno == ENOENT) {
    fd.reset(retry_eintr([&] { return ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kLockMode); }));
    return true;
  }
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return true;
  }
  double age = wall_clock_seconds() - static_cast<double>(info.st_mtim.tv_sec);
  if (age >= 0 && age < seconds) return false;
  ::futimens(fd.get(), nullptr);
  return true;
}

std::unique_ptr<MachineMutex> MachineMutex::open(const std::string& name, std::string& error) {
  std::string path = place(name);
  // The file is opened without O_CREAT first: in a sticky directory the
  // kernel refuses O_CREAT of another user's file (protected_regular) even
  // when it exists. A link planted there is never followed, and nothing
  // else there (a FIFO, a device) is waited on or used.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  for (int attempt = 0; attempt < 3; ++attempt) {
    unique_fd fd(retry_eintr([&] { return ::open(path.c_str(), kFlags); }));
    if (!fd.valid() && errno == ENOENT) {
      fd.reset(retry_eintr([&] { return ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kLockMode); }));
      // Made by another quayside just now: opened as it stands next time.
      if (!fd.valid() && errno == EEXIST) continue;
      if (!fd.valid()) {
        error = why(path, "can't be created", errno);
        return nullptr;
      }
      // The mode it was asked for, whatever the umask took away.
      if (::fchmod(fd.get(), kLockMode) != 0) {
        error = why(path, "can't be made readable by every user", errno);
        return nullptr;
      }
    }
    if (!fd.valid()) {
      int open_error = errno;
      error = why(path, open_error == ELOOP ? "is a symbolic link, never followed" : "can't be opened", open_error);
      return nullptr;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
      error = why(path, "can't be examined", errno);
      return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
      error = path + ": is not a regular file (another program put it there); remove it";
      return nullptr;
    }
    return std::make_unique<FlockMutex>(std::move(fd));
  }
  error = path + ": made and removed again while being opened";
  return nullptr;
}

}  // namespace platform
