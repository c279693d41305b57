#include "driver/watch_phase.h"

#include <algorithm>
#include <string>

#include "driver/client_control.h"
#include "driver/container_counters.h"
#include "driver/container_end.h"
#include "driver/end_summary.h"
#include "driver/engine_faults.h"
#include "driver/job.h"
#include "driver/live_log.h"
#include "driver/progress.h"

namespace {

// One poll of the container: go_on, or the end to make. next_poll is the
// tick of the next one; failing_since when the polls began to fail.
JobEnd poll_once(JOB& job, long tick, long& next_poll, double& failing_since) {
  double now = job.clock->now();
  bool unreachable = false;
  switch (watch_container(job, &unreachable)) {
    case POLL_EXITED:
      return end_of_exited_container(job);
    case POLL_FAILED:
      // Tried again every few seconds for a while before the job gives up
      // on the engine.
      job.health.outage_seen = true;
      if (failing_since < 0) failing_since = now;
      if (now - failing_since >= kEngineRetrySeconds) {
        return engine_step_failed(*job.runtime, unreachable, "container poll",
                                  engine_failure(job.desc.config, job.health.reason,
                                                 "watching the running container for 30 s"),
                                  true);
      }
      next_poll = tick + static_cast<long>(kEngineRetryPause);
      return JobEnd::go_on();
    case POLL_RUNNING:
      failing_since = -1;
      next_poll = tick + 10;
      if (job.watch.running) report_progress(job);
      return JobEnd::go_on();
  }
  return JobEnd::go_on();
}

}  // namespace

JobEnd watch_container_to_end(JOB& job) {
  ContainerWatch& watch = job.watch;
  watch.running = true;
  locate_counters(job);
  begin_cpu_count(job.cpu, watch.counters, watch.started);
  job.cpu.watching = true;
  job.cpu.last_report_time = job.clock->now();
  start_following_log(watch.log, job.desc, job.engine->dialect());
  long tick = 0;
  long next_poll = 0;
  double failing_since = -1;
  double tick_start = job.clock->now();
  double mark = tick_start;
  // Counts the time just passed while the container ran, before a request
  // may change that.
  auto count_running = [&] {
    double now = job.clock->now();
    if (watch.running) job.cpu.running_seconds += now - mark;
    mark = now;
  };
  // The client is answered as soon as it asks; the container is polled on
  // whole ticks of one second.
  job.runtime->wait_for_request(1);
  count_running();
  for (;;) {
    JobEnd end = answer_client(job);
    if (end.ends()) return end;
    double now = job.clock->now();
    if (now - tick_start >= 1) {
      tick_start = now;
      if (tick >= next_poll) {
        end = poll_once(job, tick, next_poll, failing_since);
        if (end.ends()) return end;
      }
      ++tick;
    }
    job.runtime->wait_for_request(std::max(0.0, tick_start + 1 - job.clock->now()));
    show_followed_log(watch.log);
    count_running();
  }
}
