/*
 * Checks log_copy_budget against a table of caps and free-disk sizes, covering an unknown disk, no
 * cap, a disk below the cap, and a disk at or below the margin.
 */
#include "driver/log_copy_budget.h"

#include <gtest/gtest.h>

#include <optional>

TEST(LogCopyBudget, TheCapOrTheDiskWhicheverIsLess) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  constexpr std::uint64_t GiB = 1024 * MiB;
  constexpr std::uint64_t margin = kLogEndMargin;
  // In the 6 MB case the disk gives 6000000 - 65536 = 5934464, below the 16 MiB cap, so the tail
  // is 5934464 - 2967232 = 2967232, which is 3000000 - margin / 2, and the head is the same.
  struct {
    const char* name;
    std::int64_t log_max_bytes;
    std::optional<std::uint64_t> free_bytes;
    bool whole;
    std::uint64_t head, tail;
    bool by_disk;
  } cases[] = {
      {"cap, disk unknown", 16 * MiB, std::nullopt, false, 8 * MiB, 8 * MiB, false},
      {"no cap, disk unknown", 0, std::nullopt, true, 0, 0, false},
      {"cap well within the disk", 16 * MiB, GiB, false, 8 * MiB, 8 * MiB, false},
      // The 6 MB slot of a volunteer that lost a finished job to its log.
      {"6 MB slot, 16 MiB cap", 16 * MiB, 6000000, false, 3000000 - margin / 2, 3000000 - margin / 2, true},
      {"no cap, small disk", 0, 5 * MiB, false, 5 * MiB / 2 - margin / 2, 5 * MiB / 2 - margin / 2, true},
      // The disk can hold more than memory: the tail is bounded by it.
      {"no cap, large disk", 0, 500 * GiB, false, 500 * GiB - margin - kLargestTailWithoutCap,
       kLargestTailWithoutCap, true},
      {"large cap, a disk below it", std::int64_t{4} * GiB, 3 * GiB + margin, false, 1536 * MiB, 1536 * MiB, true},
      {"disk as large as the margin", 16 * MiB, margin, false, 0, 0, true},
      {"disk full", 16 * MiB, 0, false, 0, 0, true},
      {"no cap, disk full", 0, 0, false, 0, 0, true},
  };
  // With no cap, a large disk bounds only the head: the tail stops at kLargestTailWithoutCap and
  // the head takes the rest of the room.
  for (const auto& c : cases) {
    LogCopyBudget budget = log_copy_budget(c.log_max_bytes, c.free_bytes);
    EXPECT_EQ(budget.whole, c.whole) << c.name;
    EXPECT_EQ(budget.head, c.head) << c.name;
    EXPECT_EQ(budget.tail, c.tail) << c.name;
    EXPECT_EQ(budget.by_disk, c.by_disk) << c.name;
  }
}
