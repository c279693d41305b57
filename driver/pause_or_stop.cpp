#include "driver/pause_or_stop.h"

#include <cstdio>

#include "driver/container_end.h"
#include "driver/container_op.h"
#include "driver/container_state.h"
#include "driver/job.h"
#include "driver/slot_state.h"

namespace {

// Seconds before the client starts again a job whose container was stopped
// at a suspend.
constexpr int kStoppedDelay = 60;

// Stops the container in place of a pause the engine refused (reason: its
// words), marking it as stopped by quayside first; said once. True when
// the stop went through.
bool stop_in_place_of_pause(JOB& job, const std::string& reason) {
  // The stop carries out the job's end: no request gives it up.
  job.engine->set_requests(nullptr);
  std::fprintf(stderr,
               "the engine can't pause the container (%s); stopping it instead (SIGTERM, then SIGKILL after %d s) "
               "and keeping it: the next start of the job starts it again\n",
               reason.c_str(), kStopGraceSeconds);
  SlotState state = read_slot_state();
  state.stopped_by_quayside = true;
  write_slot_state(state);
  EngineReply stopped = job.engine->call(job.engine->dialect().container_stop(job.desc.job_container,
                                                                              kStopGraceSeconds),
                                         job.verbose() >= 1);
  if (stopped.ok()) return true;
  std::fprintf(stderr, "the stop failed too: %s; killing it\n", stopped.reason.c_str());
  if (container_op(job, "kill").ok()) return true;
  // It may run on: its own end must not be taken for quayside's stop.
  state.stopped_by_quayside = false;
  write_slot_state(state);
  return false;
}

// After a refused pause: whether the refusal stands while the container
// runs (the engine said so and a poll shows it running), with outcome set
// to what the poll said.
bool refused_while_running(JOB& job, const EngineReply& reply, POLL_OUTCOME& outcome) {
  outcome = poll_container(job);
  return reply.outcome == EngineReply::Outcome::refused && outcome == POLL_RUNNING;
}

}  // namespace

JobEnd after_failed_pause(JOB& job, const EngineReply& reply) {
  ContainerWatch& watch = job.watch;
  POLL_OUTCOME outcome = POLL_FAILED;
  bool refused = refused_while_running(job, reply, outcome);
  if (outcome == POLL_EXITED) {
    std::fputs("container has exited\n", stderr);
    return end_of_exited_container(job);
  }
  if (outcome == POLL_PAUSED) {
    watch.running = false;
    watch.pause_refusals = 0;
    return JobEnd::go_on();
  }
  if (!refused) return JobEnd::go_on();
  // One more try for a refusal that passes.
  if (++watch.pause_refusals < 2) return JobEnd::go_on();
  if (!stop_in_place_of_pause(job, reply.reason)) {
    // Still running: watched on, and the suspend tried again later.
    watch.pause_refusals = 0;
    return JobEnd::go_on();
  }
  return JobEnd::temporary_exit(kStoppedDelay, "The container engine can't pause the job's container; it was "
                                               "stopped and starts again at the job's next start.");
}

JobEnd leave_paused(JOB& job, JobEnd asked, bool look_first) {
  // The commands from here on carry out the request: none is given up.
  job.engine->set_requests(nullptr);
  if (asked.abort) return asked;
  if (look_first) {
    CONTAINER_STATE state = CONTAINER_ABSENT;
    EngineReply looked = get_container_state(job, state);
    // Paused, never started, gone: nothing runs. A state that can't be
    // told is taken for running: a pause of a container that does not
    // run does no harm.
    if (looked.ok() && state != CONTAINER_RUNNING) {
      if (state == CONTAINER_EXITED) {
        JobEnd exited = end_if_exited(job);
        if (exited.ends()) return exited;
      }
      return asked;
    }
    std::fputs("the container may have started meanwhile; pausing it\n", stderr);
  } else if (!job.watch.running) {
    // Paused for a suspend already: nothing to send.
    return asked;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    EngineReply paused = container_op(job, "pause");
    if (paused.ok()) return asked;
    // A container that ended just before has done its work: it finishes
    // now rather than run again at the next start.
    POLL_OUTCOME outcome = POLL_FAILED;
    bool refused = refused_while_running(job, paused, outcome);
    if (outcome == POLL_EXITED) {
      std::fputs("container has exited\n", stderr);
      return end_of_exited_container(job);
    }
    if (!refused) return asked;
    if (attempt == 1) stop_in_place_of_pause(job, paused.reason);
  }
  return asked;
}
