#include "platform/disk_space.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

bool free_disk_space(const std::string& path, std::uint64_t& bytes) {
  // The figure for the caller, within its quota, as the writer of the log.
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(to_wide_path(path).c_str(), &available, nullptr, nullptr)) return false;
  bytes = available.QuadPart;
  return true;
}

bool is_disk_full_error(int error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace platform
