// The machine-wide lock that every quayside takes for what must not overlap
// on one engine: image builds, image removals and the reaping of orphans.
// Jobs of one application share cached layers, and a removal in the middle
// of another job's build breaks it. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "driver/job_end.h"
#include "platform/build_mutex.h"

struct JOB;

// The lock as this job holds it.
struct BuildLock {
  std::shared_ptr<platform::MachineMutex> mutex;  // opened when first needed
  bool held = false;
  std::string error;  // why it could not be opened
};

// Takes the lock for a build, answering the client every second meanwhile.
// go_on once it is held; the client's end when it asks for one; a temporary
// exit when the lock can't be opened or another job held it for an hour:
// the lock is the engine's side, never the job's fault.
JobEnd take_build_lock(JOB& job);

// Takes the lock only when it is free within seconds. False otherwise,
// also when it can't be opened.
bool try_build_lock(BuildLock& lock, double seconds);

void release_build_lock(BuildLock& lock);

// Runs work holding the lock: with the lock already held, at once; else
// after waiting for it at most 5 seconds, or 1 while a client's request is
// carried out (the job is ending, and its end must not wait for another
// job's build), and without it after that.
void with_build_lock(JOB& job, const std::function<void()>& work);
