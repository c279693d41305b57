#include "driver/build_lock.h"

#include <cstdio>

#include "driver/client_control.h"
#include "driver/engine_faults.h"
#include "driver/image.h"
#include "platform/build_mutex.h"

namespace {

// The name every quayside on the machine uses.
constexpr const char* kBuildLockName = "corvo_wsl_build";
constexpr double kBuildLockLimit = 3600;
// How long a job that is ending waits for the lock before it removes its
// image all the same: briefly when it carries out a client's request, which
// is answered within two seconds.
constexpr double kEndingWait = 5;
constexpr double kRequestWait = 1;

platform::MachineMutex* build_mutex(JOB& job) {
  if (job.build_lock == nullptr) {
    job.build_lock_error.clear();
    job.build_lock = platform::MachineMutex::open(kBuildLockName, job.build_lock_error);
  }
  return job.build_lock.get();
}

}  // namespace

LockWait take_build_lock(JOB& job) {
  if (job.build_lock_held) return LockWait::taken;
  platform::MachineMutex* mutex = build_mutex(job);
  if (mutex == nullptr) return LockWait::unopenable;
  double start = job.clock->now();
  bool said = false;
  // In steps of a second, so that the client is answered while another
  // job builds.
  while (!mutex->wait(1)) {
    check_exit_request(job);
    if (job.clock->now() - start >= kBuildLockLimit) return LockWait::timed_out;
    if (!said && job.verbose() >= 1) std::fputs("waiting for another job's image build\n", stderr);
    said = true;
  }
  job.build_lock_held = true;
  return LockWait::taken;
}

bool try_build_lock(JOB& job, double seconds) {
  if (job.build_lock_held) return true;
  platform::MachineMutex* mutex = build_mutex(job);
  if (mutex == nullptr || !mutex->wait(seconds)) return false;
  job.build_lock_held = true;
  return true;
}

void release_build_lock(JOB& job) {
  if (!job.build_lock_held) return;
  job.build_lock->release();
  job.build_lock_held = false;
}

void leave_for_build_lock(JOB& job, LockWait wait) {
  if (wait == LockWait::unopenable) {
    std::fprintf(stderr, "couldn't acquire build mutex: %s\n", job.build_lock_error.c_str());
    leave_for_later(job, "the machine-wide build lock can't be opened",
                    "The machine-wide build lock " + platform::MachineMutex::place(kBuildLockName) +
                        " can't be opened; the job will go on later.");
  }
  std::fprintf(stderr, "couldn't acquire build mutex: another job held %s for %.0f s\n",
               platform::MachineMutex::place(kBuildLockName).c_str(), kBuildLockLimit);
  leave_for_later(job, "another job holds the machine-wide build lock",
                  "Another job held the machine-wide build lock for an hour; the job will go on later.");
}

void with_build_lock(JOB& job, const std::function<void()>& work) {
  if (job.build_lock_held) {
    work();
    return;
  }
  platform::MachineMutex* mutex = build_mutex(job);
  CLIENT_STATUS status = job.runtime->client_status();
  bool taken = mutex != nullptr && mutex->wait(ends_job(status) ? kRequestWait : kEndingWait);
  work();
  if (taken) mutex->release();
}
