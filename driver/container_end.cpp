#include "driver/container_end.h"

#include <cstdio>

#include "driver/client_requests.h"
#include "driver/container_state.h"
#include "driver/job.h"

namespace {

// Seconds before the client starts a job again whose container its engine
// killed.
constexpr int kRestartDelay = 60;

enum class EndedBy { job, engine, asked_to_end };

// Whether the engine, rather than the job, ended the container. After a
// failed poll any signal counts. An engine that restarted between two polls
// leaves no trace of its own: a container stopped as an engine stops one
// (SIGTERM, or SIGKILL after it) that did not run out of memory counts too.
EndedBy ended_by(JOB& job) {
  int status = job.watch.exit_status;
  if (status < kKilledStatus) return EndedBy::job;
  if (job.health.outage_seen) return EndedBy::engine;
  if (status != kKilledStatus + 9 && status != kKilledStatus + 15) return EndedBy::job;
  const EngineDialect& dialect = job.engine->dialect();
  EngineCommand query;
  if (!dialect.out_of_memory_query(job.desc.job_container, query)) return EndedBy::job;
  EngineReply reply = job.engine->call(query, job.verbose() >= 2, ReplyJudging::exit_status);
  // Given up for a client's request: the request is carried out, and a quit
  // leaves the exited container for the next run to judge.
  if (reply.given_up()) return EndedBy::asked_to_end;
  if (!reply.ok()) return EndedBy::job;
  return dialect.read_out_of_memory(reply.lines) == EngineDialect::Answer::no ? EndedBy::engine : EndedBy::job;
}

}  // namespace

JobEnd end_of_exited_container(JOB& job) {
  int status = job.watch.exit_status;
  switch (ended_by(job)) {
    case EndedBy::asked_to_end: {
      JobEnd requested = requested_end(*job.runtime);
      if (requested.ends()) return requested;
      break;
    }
    case EndedBy::engine:
      if (job.health.outage_seen) {
        std::fprintf(stderr, "container was killed (status %d) while the engine was away; it starts again\n", status);
      } else {
        std::fprintf(stderr, "container was stopped from outside (status %d), not for lack of memory; "
                             "it starts again\n", status);
      }
      return JobEnd::temporary_exit(kRestartDelay, "The container engine restarted and ended the job's container; "
                                                   "the job starts it again.");
    case EndedBy::job:
      break;
  }
  return JobEnd::finish(status);
}

JobEnd end_if_exited(JOB& job) {
  if (poll_container(job) != POLL_EXITED) return JobEnd::go_on();
  std::fputs("container has exited\n", stderr);
  return end_of_exited_container(job);
}
