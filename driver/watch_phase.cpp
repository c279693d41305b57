#include "driver/watch_phase.h"

#include <algorithm>
#include <string>

#include "driver/client_control.h"
#include "driver/client_requests.h"
#include "driver/container_op.h"
#include "driver/container_counters.h"
#include "driver/container_end.h"
#include "driver/end_summary.h"
#include "driver/engine_faults.h"
#include "driver/job.h"
#include "driver/live_log.h"
#include "driver/pause_or_stop.h"
#include "driver/progress.h"

namespace {

// Seconds before the client starts the job again after its container was
// found in a state it can't go on from.
constexpr int kStartAgainDelay = 60;

// How long a container may show a passing state (restarting, stopping,
// unknown) before the job starts again later.
constexpr double kSettleSeconds = 120;

// A poll that found the container not running its work: go_on, or the end
// to make. Nothing is credited for the time since the last report.
JobEnd not_running(JOB& job, POLL_OUTCOME outcome, long tick, long& next_poll) {
  ContainerWatch& watch = job.watch;
  job.cpu.running_seconds = 0;
  watch.seen_working = false;
  next_poll = tick + 10;
  double now = job.clock->now();
  if (outcome != POLL_SETTLING) watch.settling_since = -1;
  switch (outcome) {
    case POLL_PAUSED:
      // Paused behind quayside's back, or by an unpause that did not go
      // through: unpaused at the next turn unless the client suspended the
      // job.
      if (watch.running) {
        std::fputs("the engine shows the container paused; it is unpaused\n", stderr);
        watch.running = false;
      }
      return JobEnd::go_on();
    case POLL_CREATED:
      if (!watch.start_retried) {
        std::fputs("the engine shows the container never started; starting it\n", stderr);
        watch.start_retried = true;
        next_poll = tick + static_cast<long>(kEngineRetryPause);
        EngineReply started = container_op(job, "start");
        JobEnd requested = requested_end(*job.runtime);
        if (!started.ok() && requested.ends()) return leave_paused(job, requested, true);
        return JobEnd::go_on();
      }
      return leave_for_later("the container is still not started",
                             "The container engine did not start the job's container; the job tries again later.");
    case POLL_ENDED: {
      bool again = false;
      JobEnd end = end_without_exit_status(false, again);
      if (!again) return end;
      end = JobEnd::temporary_exit(kStartAgainDelay, "The job's container ended and its engine keeps no exit "
                                                     "status; the job starts it again.");
      end.copy_log = true;
      return end;
    }
    case POLL_ABSENT:
      std::fputs("the container is gone: it was removed outside quayside\n", stderr);
      return JobEnd::temporary_exit(kStartAgainDelay, "The job's container was removed outside quayside; the job "
                                                      "makes it again.");
    default:
      if (watch.settling_since < 0) {
        watch.settling_since = now;
        std::fputs("the engine shows the container between two states (restarting, stopping or unknown); "
                   "nothing is credited meanwhile\n",
                   stderr);
      } else if (now - watch.settling_since >= kSettleSeconds) {
        return leave_for_later("the container stays between two states",
                               "The container engine shows the job's container neither running nor ended; the "
                               "job tries again later.");
      }
      next_poll = tick + static_cast<long>(kEngineRetryPause);
      return JobEnd::go_on();
  }
}

// One poll of the container: go_on, or the end to make. next_poll is the
// tick of the next one; failing_since when the polls began to fail.
JobEnd poll_once(JOB& job, long tick, long& next_poll, double& failing_since) {
  double now = job.clock->now();
  bool unreachable = false;
  POLL_OUTCOME outcome = watch_container(job, &unreachable);
  switch (outcome) {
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
    case POLL_CREATED:
    case POLL_PAUSED:
    case POLL_SETTLING:
    case POLL_ENDED:
    case POLL_ABSENT:
      failing_since = -1;
      return not_running(job, outcome, tick, next_poll);
    case POLL_RUNNING:
      failing_since = -1;
      job.watch.settling_since = -1;
      job.watch.seen_working = true;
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
