#include "driver/build_lock.h"

#include <cstdio>

#include "driver/client_requests.h"
#include "driver/engine_faults.h"
#include "driver/job.h"

namespace {

// The name every quayside on the machine uses.
constexpr const char* kBuildLockName = "corvo_wsl_build";
constexpr double kBuildLockLimit = 3600;
// How long a job that is ending waits for the lock before it removes its
// image all the same: briefly when it carries out a client's request, which
// is answered within two seconds.
constexpr double kEndingWait = 5;
constexpr double kRequestWait = 1;

platform::MachineMutex* build_mutex(BuildLock& lock) {
  if (lock.mutex == nullptr) {
    lock.error.clear();
    lock.mutex = platform::MachineMutex::open(kBuildLockName, lock.error);
  }
  return lock.mutex.get();
}

JobEnd lock_unopenable(const BuildLock& lock) {
  std::fprintf(stderr, "couldn't acquire build mutex: %s\n", lock.error.c_str());
  return leave_for_later("the machine-wide build lock can't be opened",
                         "The machine-wide build lock " + platform::MachineMutex::place(kBuildLockName) +
                             " can't be opened; the job will go on later.");
}

JobEnd lock_timed_out() {
  std::fprintf(stderr, "couldn't acquire build mutex: another job held %s for %.0f s\n",
               platform::MachineMutex::place(kBuildLockName).c_str(), kBuildLockLimit);
  return leave_for_later("another job holds the machine-wide build lock",
                         "Another job held the machine-wide build lock for an hour; the job will go on later.");
}

}  // namespace

JobEnd take_build_lock(JOB& job) {
  BuildLock& lock = job.build_lock;
  if (lock.held) return JobEnd::go_on();
  platform::MachineMutex* mutex = build_mutex(lock);
  if (mutex == nullptr) return lock_unopenable(lock);
  double start = job.clock->now();
  bool said = false;
  // In steps of a second, so that the client is answered while another
  // job builds.
  while (!mutex->wait(1)) {
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) return requested;
    if (job.clock->now() - start >= kBuildLockLimit) return lock_timed_out();
    if (!said && job.verbose() >= 1) std::fputs("waiting for another job's image build\n", stderr);
    said = true;
  }
  lock.held = true;
  return JobEnd::go_on();
}

bool try_build_lock(BuildLock& lock, double seconds) {
  if (lock.held) return true;
  platform::MachineMutex* mutex = build_mutex(lock);
  if (mutex == nullptr || !mutex->wait(seconds)) return false;
  lock.held = true;
  return true;
}

void release_build_lock(BuildLock& lock) {
  if (!lock.held) return;
  lock.mutex->release();
  lock.held = false;
}

void with_build_lock(JOB& job, const std::function<void()>& work) {
  if (job.build_lock.held) {
    work();
    return;
  }
  platform::MachineMutex* mutex = build_mutex(job.build_lock);
  bool ending = end_asked_by(request_bits(job.runtime->client_status())).ends();
  bool taken = mutex != nullptr && mutex->wait(ending ? kRequestWait : kEndingWait);
  work();
  if (taken) mutex->release();
}
