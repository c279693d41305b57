// Where to cut the copy of a program's log that the job's log holds, when
// the disk is full at the end of the job and the status files need room:
// its middle goes, its head and its tail stay. Any thread.
#pragma once

// A range of bytes of the job's log, [from, to).
struct LogCopyCut {
  long long from = 0;
  long long to = 0;
  long long size() const { return to - from; }
};

// The bytes to cut from a copy that spans [start, end) of the job's log:
// all but its first and last eighth, so that each cut gives back three
// quarters and a few cuts reach any size. Empty when the copy is too small
// to give anything worth a cut back.
LogCopyCut plan_log_copy_cut(long long start, long long end);
