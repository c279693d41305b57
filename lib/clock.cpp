#include "lib/clock.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"

namespace {

class SystemClock final : public Clock {
 public:
  double now() override { return platform::wall_clock_seconds(); }
  double steady() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  void pause(double seconds) override { platform::sleep_milliseconds(static_cast<long>(seconds * 1000)); }
  void wait(std::condition_variable_any& signal, MutexLock& holding, double seconds) override {
    // An hour at most at a time, so that a huge wait never overflows the
    // steady clock's arithmetic; the caller waits again.
    signal.wait_for(holding, std::chrono::duration<double>(std::min(seconds, 3600.0)));
  }
};

}  // namespace

void Clock::wait(std::condition_variable_any&, MutexLock& holding, double seconds) NO_THREAD_SAFETY_ANALYSIS {
  holding.unlock();
  pause(seconds);
  holding.lock();
}

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

double now_seconds() { return system_clock().now(); }

void pause_seconds(double seconds) { system_clock().pause(seconds); }
