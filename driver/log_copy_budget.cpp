#include "driver/log_copy_budget.h"

#include <algorithm>

LogCopyBudget log_copy_budget(std::int64_t log_max_bytes, std::optional<std::uint64_t> free_bytes) {
  LogCopyBudget budget;
  const std::uint64_t cap = log_max_bytes > 0 ? static_cast<std::uint64_t>(log_max_bytes) : 0;
  // Free space unknown: the cap alone, as before the disk was asked.
  std::uint64_t room = cap;
  if (free_bytes) {
    std::uint64_t disk = *free_bytes > kLogEndMargin ? *free_bytes - kLogEndMargin : 0;
    if (cap == 0 || disk < cap) {
      room = disk;
      budget.by_disk = true;
    }
  }
  if (cap == 0 && !budget.by_disk) {
    budget.whole = true;
    return budget;
  }
  // Half each, as log_max_bytes promises; a tail the cap does not bound is
  // bounded by memory, and the head takes the rest. Within the room, a
  // shorter log is copied whole all the same.
  budget.tail = std::min(room - room / 2, cap > 0 ? cap - cap / 2 : kLargestTailWithoutCap);
  budget.head = room - budget.tail;
  return budget;
}
