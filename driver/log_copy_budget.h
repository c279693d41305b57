// How much of the container's log the end copies into the job's log: no
// more than job.toml's log_max_bytes allows, and no more than the slot's
// disk can take beside the lines that end the log. Any thread.
#pragma once

#include <cstdint>
#include <optional>

struct LogCopyBudget {
  bool whole = false;       // no limit at all: the log is copied as it is
  std::uint64_t head = 0;   // otherwise this much of its head is copied
  std::uint64_t tail = 0;   // and this much of its tail (held in memory)
  bool by_disk = false;     // the disk, not log_max_bytes, set the limit
};

// Room left on the disk for the lines that follow the copy (quayside's last
// lines; the status files have room of their own).
inline constexpr std::uint64_t kLogEndMargin = 64 * 1024;
// The most of the tail held in memory when log_max_bytes sets no limit and
// only the disk does (the disk may hold far more than memory).
inline constexpr std::uint64_t kLargestTailWithoutCap = 8 * 1024 * 1024;

// From log_max_bytes (0: no limit) and the bytes free on the slot's disk,
// when they could be read.
LogCopyBudget log_copy_budget(std::int64_t log_max_bytes, std::optional<std::uint64_t> free_bytes);
