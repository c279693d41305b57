// The machine-wide lock that every quayside takes for what must not overlap
// on one engine: image builds, image removals and the reaping of orphans.
// Jobs of one application share cached layers, and a removal in the middle
// of another job's build breaks it. Main thread only.
#pragma once

#include <functional>

#include "driver/job.h"

enum class LockWait {
  taken,
  timed_out,   // another job held it for an hour
  unopenable,  // the lock itself can't be opened: job.build_lock_error says why
};

// Takes the lock for a build, answering the client every second meanwhile:
// a quit, an abort or the client's loss ends the process as
// check_exit_request does. Gives up after an hour.
LockWait take_build_lock(JOB& job);

// Takes the lock only when it is free within seconds. False otherwise,
// also when it can't be opened.
bool try_build_lock(JOB& job, double seconds);

void release_build_lock(JOB& job);

// Ends the job for now when the lock could not be had (wait is what
// take_build_lock returned, never taken): the lock is the engine's side,
// never the job's fault.
[[noreturn]] void leave_for_build_lock(JOB& job, LockWait wait);

// Runs work holding the lock: with the lock already held, at once; else
// after waiting for it at most 5 seconds, or 1 while a client's request is
// carried out (the job is ending, and its end must not wait for another
// job's build), and without it after that.
void with_build_lock(JOB& job, const std::function<void()>& work);
