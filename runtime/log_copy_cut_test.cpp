#include "runtime/log_copy_cut.h"

#include <gtest/gtest.h>

TEST(LogCopyCut, KeepsAHeadAndATailAndGivesBackMost) {
  struct {
    long long start, end;
    long long from, to;
  } cases[] = {
      {0, 8000, 1000, 7000},
      {500, 8500, 1500, 7500},  // the log before the copy is never cut
      {100, 100 + 1023, 0, 0},  // too small to give anything worth a cut back
      {-1, 5000, 0, 0},         // where the copy began is not known
  };
  for (const auto& c : cases) {
    LogCopyCut cut = plan_log_copy_cut(c.start, c.end);
    EXPECT_EQ(cut.from, c.from) << c.start << ".." << c.end;
    EXPECT_EQ(cut.to, c.to) << c.start << ".." << c.end;
  }
}

TEST(LogCopyCut, RepeatedCutsEndOnASmallCopyThatStillHasItsEnds) {
  // A 16 MiB copy, cut again and again with a 90-byte line put in each
  // cut, as a full disk does it: a few cuts, then nothing more to cut.
  const long long start = 4096, note = 90;
  long long end = start + 16 * 1024 * 1024;
  int cuts = 0;
  for (LogCopyCut cut = plan_log_copy_cut(start, end); cut.size() > 0; cut = plan_log_copy_cut(start, end)) {
    ASSERT_GT(cut.from, start);
    ASSERT_LT(cut.to, end);
    ASSERT_GT(cut.size(), note);
    end -= cut.size() - note;
    ++cuts;
  }
  EXPECT_LE(cuts, 12);
  EXPECT_LT(end - start, 1024);
}
