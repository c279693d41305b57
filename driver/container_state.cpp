#include "driver/container_state.h"

#include <cstdio>
#include <vector>

#include "driver/container_op.h"
#include "driver/job.h"

namespace {

// Runs a "ps" query of the container, judged by its exit status (a refused
// query tells nothing: the container may well be there). On failure says
// failure_text and what the engine answered, once; then only how long the
// queries have failed, every ten seconds.
EngineReply run_ps_query(JOB& job, const EngineCommand& command, const char* failure_text) {
  EngineReply reply = job.engine->call(command, job.verbose() >= 2, ReplyJudging::exit_status);
  EngineHealth& health = job.health;
  double now = job.clock->now();
  if (reply.ok()) {
    health.failing_since = -1;
    return reply;
  }
  health.reason = reply.reason;
  if (health.failing_since < 0) {
    health.failing_since = now;
    health.failure_told = 0;
    std::fputs(failure_text, stderr);
    if (reply.result == 0) print_command_output("ps", reply.lines);
  } else if (now - health.failing_since >= health.failure_told + 10) {
    health.failure_told += 10;
    std::fprintf(stderr, "the engine's queries have failed for %.0f s\n", now - health.failing_since);
  }
  return reply;
}

}  // namespace

EngineReply get_container_state(JOB& job, CONTAINER_STATE& state) {
  state = CONTAINER_ABSENT;
  const EngineDialect& dialect = job.engine->dialect();
  EngineReply reply = run_ps_query(job, dialect.state_query(job.desc.job_container), "ps command failed\n");
  // A reply that can't be read tells no more than a refusal (the reader
  // said why).
  if (reply.ok() && dialect.read_state(reply.lines, job.desc.job_container, state) != 0) {
    reply.outcome = EngineReply::Outcome::refused;
    reply.reason = "the engine's list of containers can't be read";
  }
  return reply;
}

POLL_OUTCOME poll_container(JOB& job, bool* unreachable) {
  const EngineDialect& dialect = job.engine->dialect();
  EngineReply reply = run_ps_query(job, dialect.poll_query(job.desc.job_container), "poll: ps command failed\n");
  if (unreachable != nullptr) *unreachable = reply.unreachable();
  if (!reply.ok()) return POLL_FAILED;
  POLL_OUTCOME outcome = dialect.read_poll(reply.lines, job.desc.job_container, job.watch.exit_status);
  if (outcome != POLL_ENDED) return outcome;
  // Ended without a status in the list ("Dead"): the engine may keep it.
  EngineCommand query;
  if (!dialect.exit_code_query(job.desc.job_container, query)) return outcome;
  EngineReply asked = job.engine->call(query, job.verbose() >= 2, ReplyJudging::exit_status);
  if (asked.ok() && EngineDialect::read_exit_code(asked.lines, job.watch.exit_status)) return POLL_EXITED;
  std::fputs("the engine keeps no exit status of the ended container\n", stderr);
  return outcome;
}
