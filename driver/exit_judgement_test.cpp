/*
 * Tests of the exit judgement as a table of cases. judge_exit is given hand-built evidence and its
 * cause is checked, exit_seen_text's wording is compared whole, and restart_allowed is checked for
 * its count limit and its rule that a restart needs progress. The last test drives judge_exit and
 * restart_allowed together in a loop, as successive runs would, and shows that a job ending 143 by
 * itself every run is finished within three runs.
 */
#include "driver/exit_judgement.h"

#include <gtest/gtest.h>

namespace {

using Answer = EngineDialect::Answer;

// The defaults differ from ExitEvidence's own: out_of_memory is no rather than unknown. A bare
// seen(143) therefore models an engine record that was read and showed no OOM kill, which is what
// lets it come out as outside.
ExitEvidence seen(int status, Answer oom = Answer::no, Answer events = Answer::unknown, bool away = false,
                  bool by_quayside = false) {
  ExitEvidence evidence;
  evidence.status = status;
  evidence.out_of_memory = oom;
  evidence.stopped_in_events = events;
  evidence.engine_away = away;
  evidence.stopped_by_quayside = by_quayside;
  return evidence;
}

}  // namespace

// Traced through judge_exit: seen(143) is at least kKilledStatus, carries no quayside mark, the
// engine was not away, OOM is no, it is a stop status, and events are unknown, so it is outside.
// seen(139, no, no, true) is outside only because engine_away is tested before stop_status.
TEST(ExitJudgement, TheEvidenceTellsTheJobsOwnStatusFromAStopFromOutside) {
  const struct {
    const char* name;
    ExitEvidence evidence;
    ExitCause cause;
  } cases[] = {
      {"a plain status", seen(3), ExitCause::own},
      {"status 0", seen(0), ExitCause::own},
      {"a status below the signals is the job's even with the engine away", seen(127, Answer::no, Answer::unknown, true),
       ExitCause::own},
      {"SIGTERM, nothing else known", seen(143), ExitCause::outside},
      {"SIGKILL, nothing else known", seen(137), ExitCause::outside},
      {"SIGTERM, the engine's record unreadable", seen(143, Answer::unknown), ExitCause::own},
      {"SIGTERM with a stop in the events", seen(143, Answer::no, Answer::yes), ExitCause::outside},
      {"SIGTERM, the whole run in the events and no stop", seen(143, Answer::no, Answer::no), ExitCause::own},
      {"SIGKILL, the whole run in the events and no kill", seen(137, Answer::no, Answer::no), ExitCause::own},
      {"SIGKILL by the out-of-memory killer", seen(137, Answer::yes), ExitCause::own},
      {"SIGINT (130) is the job's own", seen(130), ExitCause::own},
      {"SIGSEGV (139) is the job's own", seen(139), ExitCause::own},
      {"any signal while the engine was away", seen(139, Answer::no, Answer::no, true), ExitCause::outside},
      {"quayside's stop, status 143", seen(143, Answer::no, Answer::no, false, true), ExitCause::quayside},
      // The mark is in the slot, which the container can write: a status no
      // stop leaves is the job's own, whatever the mark says.
      {"quayside's mark beside a status of 0", seen(0, Answer::no, Answer::no, false, true), ExitCause::own},
      {"quayside's mark beside a status of 130", seen(130, Answer::no, Answer::no, false, true), ExitCause::own},
  };
  // Each case's name goes into the failure message, so a broken row is named.
  for (const auto& c : cases) EXPECT_EQ(judge_exit(c.evidence), c.cause) << c.name;
}

TEST(ExitJudgement, WhatWasSeenIsSaid) {
  EXPECT_EQ(exit_seen_text(seen(143), ExitCause::outside), "the container was stopped from outside (status 143)");
  EXPECT_EQ(exit_seen_text(seen(137, Answer::no, Answer::yes), ExitCause::outside),
            "the container was stopped from outside (status 137), as the engine's events show");
  // With the engine away, the away wording is chosen before the events are looked at.
  EXPECT_EQ(exit_seen_text(seen(137, Answer::no, Answer::unknown, true), ExitCause::outside),
            "the container was killed while the engine was away (status 137)");
  EXPECT_EQ(exit_seen_text(seen(143, Answer::no, Answer::no, false, true), ExitCause::quayside),
            "quayside stopped the container (status 143)");
}

// Traced: {1, 0.2, 0.2} is refused because 0.2 <= 0.2 + 1e-6. {0, -1, ...} skips the progress
// check because restarts is 0. {2, ...} is refused because 2 reaches kRestartLimit.
TEST(ExitJudgement, AStopFromOutsideStartsAgainAtMostTwiceAndOnlyWithProgress) {
  const struct {
    const char* name;
    int restarts;
    double restart_fraction;
    double fraction;
    bool allowed;
  } cases[] = {
      {"the first stop", 0, -1, 0, true},
      {"the first stop, with progress kept from before", 0, -1, 0.5, true},
      {"the second stop, after progress", 1, 0.2, 0.4, true},
      {"the second stop, no progress", 1, 0.2, 0.2, false},
      {"the second stop, less than before (started from scratch)", 1, 0.4, 0.1, false},
      {"the second stop of a job that tells no progress", 1, 0, 0, false},
      {"the third stop, however far it came", 2, 0.2, 0.9, false},
      {"a count beyond the limit", 7, 0.1, 0.9, false},
  };
  for (const auto& c : cases) {
    SlotState kept;
    kept.restarts = c.restarts;
    kept.restart_fraction = c.restart_fraction;
    kept.stopped_by_quayside = false;
    // next is filled only when the restart is allowed, so its fields are checked only in that
    // case.
    SlotState next;
    EXPECT_EQ(restart_allowed(kept, c.fraction, next), c.allowed) << c.name;
    if (c.allowed) {
      EXPECT_EQ(next.restarts, c.restarts + 1) << c.name;
      EXPECT_DOUBLE_EQ(next.restart_fraction, c.fraction) << c.name;
      EXPECT_TRUE(next.restart_due) << c.name;
    }
  }
}

// A job that ends 143 by itself each run, its evidence never settled, is
// finished within three runs: the counting alone ends the loop.
TEST(ExitJudgement, AJobsOwnStatusIsFinishedWithinThreeRunsWhateverTheEvidence) {
  // Traced from a state with no restarts. At 0 per run, run 1 is allowed (restarts 1, fraction 0)
  // and run 2 is refused since 0 <= 0 + 1e-6, giving 2 runs. At 0.3 per run, runs 1 and 2 are
  // allowed (fractions 0.3 and 0.6) and run 3 is refused at the limit, giving 3 runs.
  for (double progress_per_run : {0.0, 0.3}) {
    SlotState kept;
    double fraction = 0;
    int runs = 0;
    for (;;) {
      ++runs;
      fraction += progress_per_run;
      // Every run is judged outside, so only restart_allowed can end the loop.
      ASSERT_EQ(judge_exit(seen(143)), ExitCause::outside);
      SlotState next;
      if (!restart_allowed(kept, fraction, next)) break;
      kept = next;
      // This bounds the loop so that a broken limit fails the test instead of spinning forever.
      ASSERT_LE(runs, 10);
    }
    EXPECT_LE(runs, 3) << "progress per run " << progress_per_run;
  }
}
