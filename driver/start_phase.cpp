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

// A paused container is unpaused; failing that it is killed and started
// afresh. needs_start says whether it still needs a start.
JobEnd recover_paused(JOB& job, bool& needs_start) {
  needs_start = false;
  if (container_op(job, "unpause").ok()) return JobEnd::go_on();
  std::fputs("unpause failed; killing\n", stderr);
  needs_start = true;
  if (container_op(job, "kill").ok()) return JobEnd::go_on();
  std::fputs("kill also failed - quitting\n", stderr);
  return JobEnd::fail(engine_failure(job.desc.config, job.health.reason, "unpausing, then killing the paused container"));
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
      if (poll_container(job) == POLL_EXITED && job.watch.exit_status >= 0) {
        return judge_exit_found(job, needs_start);
      }
      std::fputs("container is exited; restarting\n", stderr);
      return JobEnd::go_on();
    case CONTAINER_OTHER:
      std::fputs("container is in other state; restarting\n", stderr);
      container_op(job, "kill");
      return JobEnd::go_on();
  }
  return JobEnd::go_on();
}

}  // namespace

JobEnd start_container(JOB& job) {
  CONTAINER_STATE state = CONTAINER_ABSENT;
  JobEnd end = learn_state(job, state);
  if (end.ends()) return end;
  bool needs_start = true;
  end = act_on_state(job, state, needs_start);
  if (end.ends() || !needs_start) return end;
  if (job.verbose() != 0) std::fputs("starting container\n", stderr);
  EngineReply started = container_op(job, "start");
  if (!started.ok()) {
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) return requested;
    std::fprintf(stderr, "the container could not be started (error %d); the engine's output is above\n",
                 started.result != 0 ? started.result : -1);
    return engine_step_failed(*job.runtime, started.unreachable(), "container start",
                              engine_failure(job.desc.config, started.reason, "starting the container"), true);
  }
  job.watch.started = true;
  // What was kept for this start is spent; the count of starts stays.
  SlotState kept = read_slot_state();
  if (kept.restart_due || kept.stopped_by_quayside) {
    kept.restart_due = false;
    kept.stopped_by_quayside = false;
    write_slot_state(kept);
  }
  return JobEnd::go_on();
}
