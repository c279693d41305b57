#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <cerrno>

#include "platform/posix/unique_fd.h"

namespace platform {

bool free_disk_space(const std::string& path, std::uint64_t& bytes) {
  struct statvfs info {};
  if (retry_eintr([&] { return ::statvfs(path.c_str(), &info); }) != 0) return false;
  // f_bavail leaves out the blocks kept for root: quayside may not run as root.
  bytes = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
  return true;
}

bool is_disk_full_error(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace platform
