#include "driver/container_end.h"

#include <cstdio>
#include <string>

#include "driver/cleanup.h"
#include "driver/client_requests.h"
#include "driver/container_state.h"
#include "driver/job.h"
#include "driver/progress.h"
#include "driver/slot_state.h"

namespace {

// Seconds before the client starts a job again whose container was stopped
// from outside.
constexpr int kRestartDelay = 60;

// Asks the engine what it recorded of the container's end: when it
// finished (kept for the last CPU credit) and, for a status that may be a
// stop from outside, the out-of-memory flag and its events. False when a
// client's request gave a query up.
bool gather_evidence(JOB& job, ExitEvidence& seen) {
  const EngineDialect& dialect = job.engine->dialect();
  bool show = job.verbose() >= 2;
  seen.status = job.watch.exit_status;
  seen.stopped_by_quayside = read_slot_state().stopped_by_quayside;
  seen.engine_away = job.health.outage_seen;
  EngineCommand query;
  EngineDialect::EndRecord record;
  if (dialect.end_record_query(job.desc.job_container, query)) {
    EngineReply reply = job.engine->call(query, show, ReplyJudging::exit_status);
    if (reply.given_up()) return false;
    if (reply.ok()) record = dialect.read_end_record(reply.lines);
  } else {
    // An engine that can't be asked (the WSL containers tool) says nothing
    // against a stop from outside; the starts again are bounded.
    record.out_of_memory = EngineDialect::Answer::no;
  }
  job.watch.finished_at = record.finished_at;
  seen.out_of_memory = record.out_of_memory;
  if (judge_exit(seen) != ExitCause::outside || seen.engine_away) return true;
  // The engine's events from the container's start to now: whether anyone
  // stopped or killed it, or the engine forgot its run.
  if (record.started_at >= 0 && dialect.events_query(job.desc.job_container, record.started_at, job.clock->now(), query)) {
    EngineReply reply = job.engine->call(query, show, ReplyJudging::exit_status);
    if (reply.given_up()) return false;
    if (reply.ok()) seen.stopped_in_events = dialect.read_stop_events(reply.lines);
  }
  return true;
}

// What an exit from outside comes to: restart set when the container starts
// again (its log copied into stderr.txt first at start-up, by end_job
// otherwise), and the end when it does not.
JobEnd end_of_stop_from_outside(const ExitEvidence& seen, bool at_start, bool& restart) {
  std::string what = exit_seen_text(seen, ExitCause::outside);
  SlotState kept = read_slot_state();
  SlotState next;
  double fraction = read_fraction_done();
  restart = false;
  if (!restart_allowed(kept, fraction, next)) {
    std::fprintf(stderr, "%s; it was started again %d time%s (at most %d, each with progress), so the job ends "
                         "with its status\n",
                 what.c_str(), kept.restarts, kept.restarts == 1 ? "" : "s", kRestartLimit);
    return JobEnd::finish(seen.status);
  }
  // Counted where the next run will see it: without that, nothing bounds the starts.
  if (at_start) next.restart_due = false;
  if (!write_slot_state(next)) {
    std::fprintf(stderr, "%s; its start again can't be counted (quayside_state), so the job ends with its status\n",
                 what.c_str());
    return JobEnd::finish(seen.status);
  }
  std::fprintf(stderr, "%s; it starts again (%d of at most %d, fraction done %g)\n", what.c_str(), next.restarts,
               kRestartLimit, fraction);
  restart = true;
  return JobEnd::go_on();
}

// Gathers seen; a query given up for a client's request gives the
// request's end: it is carried out, and a quit leaves the exited container
// for the next run to judge.
JobEnd evidence_or_request(JOB& job, ExitEvidence& seen) {
  if (gather_evidence(job, seen)) return JobEnd::go_on();
  return requested_end(*job.runtime);
}

}  // namespace

JobEnd end_of_exited_container(JOB& job) {
  job.watch.exited = true;
  ExitEvidence seen;
  JobEnd requested = evidence_or_request(job, seen);
  if (requested.ends()) return requested;
  switch (judge_exit(seen)) {
    case ExitCause::own:
      return JobEnd::finish(seen.status);
    case ExitCause::quayside: {
      std::string what = exit_seen_text(seen, ExitCause::quayside);
      std::fprintf(stderr, "%s; it starts again\n", what.c_str());
      return JobEnd::temporary_exit(kRestartDelay, "quayside stopped the container; the job starts it again.");
    }
    case ExitCause::outside:
      break;
  }
  bool restart = false;
  JobEnd end = end_of_stop_from_outside(seen, false, restart);
  if (!restart) return end;
  std::string what = exit_seen_text(seen, ExitCause::outside);
  what[0] = 'T';  // the reason is a sentence of its own
  end = JobEnd::temporary_exit(kRestartDelay, what + "; the job starts it again.");
  end.copy_log = true;
  return end;
}

JobEnd judge_exit_found(JOB& job, bool& start_again) {
  start_again = false;
  SlotState kept = read_slot_state();
  // The mark is in the slot, which the container can write: it counts only
  // for the statuses a stop leaves.
  if (kept.restart_due && !kept.stopped_by_quayside && stop_status(job.watch.exit_status)) {
    // The last run judged this exit, counted it and copied the log.
    std::fprintf(stderr, "container has exited with status %d, stopped from outside as the last run saw; "
                         "it starts again\n",
                 job.watch.exit_status);
    start_again = true;
    return JobEnd::go_on();
  }
  ExitEvidence seen;
  JobEnd requested = evidence_or_request(job, seen);
  if (requested.ends()) return requested;
  switch (judge_exit(seen)) {
    case ExitCause::own:
      std::fprintf(stderr, "container has exited with status %d; finishing\n", seen.status);
      return JobEnd::finish(seen.status);
    case ExitCause::quayside: {
      std::string what = exit_seen_text(seen, ExitCause::quayside);
      std::fprintf(stderr, "%s; it starts again\n", what.c_str());
      start_again = true;
      return JobEnd::go_on();
    }
    case ExitCause::outside:
      break;
  }
  JobEnd end = end_of_stop_from_outside(seen, true, start_again);
  if (start_again) copy_container_log(job);
  return end;
}

JobEnd end_if_exited(JOB& job) {
  if (poll_container(job) != POLL_EXITED) return JobEnd::go_on();
  std::fputs("container has exited\n", stderr);
  return end_of_exited_container(job);
}

JobEnd end_without_exit_status(bool at_start, bool& start_again) {
  start_again = false;
  SlotState kept = read_slot_state();
  if (at_start && kept.restart_due) {
    // The last run saw it end so and counted it.
    start_again = true;
    return JobEnd::go_on();
  }
  SlotState next;
  double fraction = read_fraction_done();
  if (!restart_allowed(kept, fraction, next)) {
    return JobEnd::fail("the container ended and its engine keeps no exit status; it was started again " +
                        std::to_string(kept.restarts) + " times (at most " + std::to_string(kRestartLimit) +
                        ", each with progress), so the job ends");
  }
  if (at_start) next.restart_due = false;
  if (!write_slot_state(next)) {
    return JobEnd::fail("the container ended and its engine keeps no exit status; its start again can't be "
                        "counted (quayside_state), so the job ends");
  }
  start_again = true;
  return JobEnd::go_on();
}
