// How much room the file system holding a path has left, and whether an
// error number says that it has none. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Stores the bytes an unprivileged writer may still put on the file system
// that holds path, and returns true; false when it can't be read.
bool free_disk_space(const std::string& path, std::uint64_t& bytes);

// Whether the system's error number means the disk (or the writer's quota
// on it) is full.
bool is_disk_full_error(int error);

}  // namespace platform
