/*
 * Tests that state written by write_slot_state reads back field for field and is gone after
 * clear_slot_state. They also test that anything planted at quayside_state reads as defaults: a
 * link to a file holding state, a directory, or out-of-range values. Finally, a write must replace
 * a link at that name rather than write through it. Paths are built under dir, which the
 * TempDirTest fixture provides.
 */
#include "driver/slot_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

class SlotStateTest : public TempDirTest {};

TEST_F(SlotStateTest, WhatIsKeptIsReadBackAndForgotten) {
  // With no file yet, the defaults come back.
  EXPECT_EQ(read_slot_state().restarts, 0);
  SlotState kept;
  kept.restarts = 2;
  kept.restart_fraction = 0.25;
  kept.stopped_by_quayside = true;
  kept.restart_due = true;
  ASSERT_TRUE(write_slot_state(kept));
  SlotState read = read_slot_state();
  EXPECT_EQ(read.restarts, 2);
  EXPECT_DOUBLE_EQ(read.restart_fraction, 0.25);
  EXPECT_TRUE(read.stopped_by_quayside);
  EXPECT_TRUE(read.restart_due);
  clear_slot_state();
  read = read_slot_state();
  EXPECT_EQ(read.restarts, 0);
  // After clearing, the fraction is back to the -1 "none" marker, which is checked as below zero.
  EXPECT_LT(read.restart_fraction, 0);
  EXPECT_FALSE(read.stopped_by_quayside);
}

// The container can write the slot: what it plants there is no state.
TEST_F(SlotStateTest, APlantedFileIsNoState) {
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a link to a file holding state",
       [&] {
         write_file(dir / "elsewhere", "restarts 5\nstopped_by_quayside 1\n");
         // Where no link can be made (wine), a directory stands in its place.
         std::error_code error;
         std::filesystem::create_symlink(dir / "elsewhere", dir / "quayside_state", error);
         if (error) std::filesystem::create_directory(dir / "quayside_state");
       }},
      {"a directory", [&] { std::filesystem::create_directory(dir / "quayside_state"); }},
      {"nonsense", [&] { write_file(dir / "quayside_state", "restarts -3\nrestart_fraction 7\nstopped_by_quayside x\n"); }},
  };
  for (const auto& c : cases) {
    // remove_all also takes away a directory left by the previous case, so each plant starts from
    // an empty name.
    std::filesystem::remove_all(dir / "quayside_state");
    c.plant();
    SlotState read = read_slot_state();
    EXPECT_EQ(read.restarts, 0) << c.name;
    EXPECT_LT(read.restart_fraction, 0) << c.name;
    EXPECT_FALSE(read.stopped_by_quayside) << c.name;
  }
  // A link is replaced, never written through.
  std::filesystem::remove_all(dir / "quayside_state");
  std::error_code error;
  // The file elsewhere still holds what the first case wrote, so comparing its text afterwards
  // shows whether the write went through the link.
  std::filesystem::create_symlink(dir / "elsewhere", dir / "quayside_state", error);
  if (error) GTEST_SKIP() << "no link can be made here";
  ASSERT_TRUE(write_slot_state(SlotState{}));
  EXPECT_EQ(read_file(dir / "elsewhere"), "restarts 5\nstopped_by_quayside 1\n");
  // The name now holds a file of its own rather than the link.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "quayside_state"));
}
