#include "driver/log_copy_budget.h"

LogCopyBudget log_copy_budget(std::int64_t log_max_bytes, std::optional<std::uint64_t> free_bytes) {
  LogCopyBudget budget;
  budget.whole = log_max_bytes <= 0;
  budget.bytes = budget.whole ? 0 : static_cast<std::uint64_t>(log_max_bytes);
  // Free space unknown: the cap alone, as before the disk was asked.
  if (!free_bytes) return budget;
  std::uint64_t room = *free_bytes > kLogEndMargin ? *free_bytes - kLogEndMargin : 0;
  if (budget.whole || room < budget.bytes) {
    // Whether the log fits is known only once it has been read: within
    // the room, it is copied whole all the same.
    budget.whole = false;
    budget.bytes = room;
    budget.by_disk = true;
  }
  return budget;
}
