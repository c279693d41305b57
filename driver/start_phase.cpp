#include "driver/start_phase.h"

#include <cstdio>
#include <string>

#include "driver/client_requests.h"
#include "driver/container_create.h"
#include "driver/container_end.h"
#include "driver/container_op.h"
#include "driver/container_state.h"
#include "driver/end_summary.h"
#include "driver/engine_faults.h"
#include "driver/job.h"
#include "driver/pause_or_stop.h"
#include "driver/slot_state.h"

namespace {

// The container's state as the engine tells it. An engine that fails for
// a while is waited for, the client heard meanwhile; go_on with state, or
// the end to make.
JobEnd learn_state(JOB& job, CONTAINER_STATE& state) {
  double first_failure = job.clock->now();
  bool failure_said = false;
  for (;;) {
    EngineReply reply = get_container_state(job, state);
    if (reply.ok()) break;
    if (!failure_said) {
      std::fprintf(stderr, "get_container_state() failed: %d\n", reply.result != 0 ? reply.result : -1);
    }
    failure_said = true;
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) return requested;
    if (job.clock->now() - first_failure >= kEngineRetrySeconds) {
      if (reply.unreachable()) return wait_for_engine("container state query");
      std::fprintf(stderr, "the engine did not tell the container's state for %.0f s; the job ends\n",
                   job.clock->now() - first_failure);
      return JobEnd::finish_early(1);
    }
    job.runtime->wait_for_request(kEngineRetryPause);
  }
  engine_answered();
  return JobEnd::go_on();
}

JobEnd act_on_state(JOB& job, CONTAINER_STATE state, bool& needs_start);

// A paused container is unpaused. An unpause given up for the client's
// request leaves it paused (paused again if it went through); one that
// failed is answered by the state the engine shows, never by a kill.
// needs_start says whether it still needs a start.
JobEnd recover_paused(JOB& job, bool& needs_start) {
  needs_start = false;
  EngineReply unpaused = container_op(job, "unpause");
  if (unpaused.ok()) return JobEnd::go_on();
  JobEnd requested = requested_end(*job.runtime);
  if (requested.ends()) return leave_paused(job, requested, true);
  CONTAINER_STATE state = CONTAINER_ABSENT;
  if (!get_container_state(job, state).ok() || state == CONTAINER_PAUSED) {
    return leave_for_later("unpause failed: " + job.health.reason,
                           "The container engine could not unpause the job's container; the job tries again later.");
  }
  std::fputs("unpause failed; the container is found in another state\n", stderr);
  return act_on_state(job, state, needs_start);
}

// Waits for a container between two states (restarting, stopping, being
// removed) to settle; its new state, or a temporary exit when it does not.
JobEnd wait_to_settle(JOB& job, CONTAINER_STATE& state) {
  if (state != CONTAINER_OTHER) return JobEnd::go_on();
  // Restarting, stopping or being removed: it is waited for, not killed.
  std::fputs("container is between two states; waiting for it to settle\n", stderr);
  double began = job.clock->now();
  while (state == CONTAINER_OTHER) {
    if (job.clock->now() - began >= kEngineRetrySeconds) {
      return leave_for_later("the container stays between two states",
                             "The container engine shows the job's container neither running nor ended; "
                             "the job tries again later.");
    }
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) return requested;
    job.runtime->wait_for_request(kEngineRetryPause);
    JobEnd end = learn_state(job, state);
    if (end.ends()) return end;
  }
  return JobEnd::go_on();
}

// What the container's state as found asks for before the start; sets
// needs_start.
JobEnd act_on_state(JOB& job, CONTAINER_STATE state, bool& needs_start) {
  needs_start = true;
  switch (state) {
    case CONTAINER_ABSENT:
      job.watch.absent = true;
      if (job.verbose() != 0) std::fprintf(stderr, "creating container %s\n", job.desc.job_container.c_str());
      return create_container(job);
    case CONTAINER_CREATED:
      std::fputs("container is created\n", stderr);
      return JobEnd::go_on();
    case CONTAINER_RUNNING:
      std::fputs("container is already running\n", stderr);
      needs_start = false;
      return JobEnd::go_on();
    case CONTAINER_PAUSED:
      std::fputs("container is paused; unpausing\n", stderr);
      return recover_paused(job, needs_start);
    case CONTAINER_EXITED:
      // One that ended by itself has done its work, which is never run
      // again; one stopped from outside (by the host, the engine or
      // quayside, as at a reboot) starts again, as often as may be.
      {
        POLL_OUTCOME outcome = poll_container(job);
        if (outcome == POLL_EXITED && job.watch.exit_status >= 0) return judge_exit_found(job, needs_start);
        // Ended with no status kept: counted as a stop from outside.
        if (outcome == POLL_ENDED) {
          JobEnd end = end_without_exit_status(true, needs_start);
          if (end.ends()) return end;
        }
      }
      std::fputs("container is exited; restarting\n", stderr);
      return JobEnd::go_on();
    case CONTAINER_OTHER: {
      JobEnd end = wait_to_settle(job, state);
      if (end.ends()) return end;
      return act_on_state(job, state, needs_start);
    }
  }
  return JobEnd::go_on();
}

// What was kept for this start (a restart already judged, quayside's own
// stop) is spent once the container runs; the count of starts stays.
void forget_what_was_kept_for_this_start() {
  SlotState kept = read_slot_state();
  if (kept.restart_due || kept.stopped_by_quayside) {
    kept.restart_due = false;
    kept.stopped_by_quayside = false;
    write_slot_state(kept);
  }
}

}  // namespace

JobEnd start_container(JOB& job) {
  CONTAINER_STATE state = CONTAINER_ABSENT;
  JobEnd end = learn_state(job, state);
  if (end.ends()) return end;
  // A stop still under way is waited for before it is judged.
  end = wait_to_settle(job, state);
  if (end.ends()) return end;
  bool needs_start = true;
  end = act_on_state(job, state, needs_start);
  if (end.ends()) return end;
  if (!needs_start) {
    forget_what_was_kept_for_this_start();
    return end;
  }
  if (job.verbose() != 0) std::fputs("starting container\n", stderr);
  EngineReply started = container_op(job, "start");
  if (!started.ok()) {
    // The start may have gone through before it was given up: the
    // container is left paused, not running.
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) return leave_paused(job, requested, true);
    std::fprintf(stderr, "the container could not be started (error %d); the engine's output is above\n",
                 started.result != 0 ? started.result : -1);
    return engine_step_failed(*job.runtime, started.unreachable(), "container start",
                              engine_failure(job.desc.config, started.reason, "starting the container"), true);
  }
  job.watch.started = true;
  forget_what_was_kept_for_this_start();
  return JobEnd::go_on();
}
