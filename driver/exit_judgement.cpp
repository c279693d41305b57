#include "driver/exit_judgement.h"

namespace {

constexpr int kSigkill = 9;
constexpr int kSigterm = 15;

// The fraction done is a decimal written by the job: equal within this counts as no progress.
constexpr double kSameFraction = 1e-6;

}  // namespace

bool stop_status(int status) { return status == kKilledStatus + kSigkill || status == kKilledStatus + kSigterm; }

ExitCause judge_exit(const ExitEvidence& seen) {
  using Answer = EngineDialect::Answer;
  if (seen.status < kKilledStatus) return ExitCause::own;
  // quayside's own stop, whatever the job made of its SIGTERM. The mark is
  // in the slot, which the container can write: it counts only for the
  // statuses a stop leaves, so that a job that ended by itself is never run
  // again on its word.
  if (seen.stopped_by_quayside && stop_status(seen.status)) return ExitCause::quayside;
  if (seen.engine_away) return ExitCause::outside;
  // The engine's record read as out of memory, or garbled: the status stands.
  if (seen.out_of_memory != Answer::no) return ExitCause::own;
  if (!stop_status(seen.status)) return ExitCause::own;
  // An engine that kept the whole run on record and shows no stop or kill
  // of it saw the job end by itself.
  if (seen.stopped_in_events == Answer::no) return ExitCause::own;
  // Stopped as the engine stops containers, with nothing to tell the job's
  // own end from a restart's: started again, as often as restart_allowed says.
  return ExitCause::outside;
}

std::string exit_seen_text(const ExitEvidence& seen, ExitCause cause) {
  std::string status = "(status " + std::to_string(seen.status) + ")";
  if (cause == ExitCause::quayside) return "quayside stopped the container " + status;
  if (cause == ExitCause::own) return "the container exited " + status;
  if (seen.engine_away) return "the container was killed while the engine was away " + status;
  if (seen.stopped_in_events == EngineDialect::Answer::yes) {
    return "the container was stopped from outside " + status + ", as the engine's events show";
  }
  return "the container was stopped from outside " + status;
}

bool restart_allowed(const SlotState& kept, double fraction_done, SlotState& next) {
  if (kept.restarts >= kRestartLimit) return false;
  if (kept.restarts > 0 && kept.restart_fraction >= 0 && fraction_done <= kept.restart_fraction + kSameFraction) {
    return false;
  }
  next = kept;
  next.restarts = kept.restarts + 1;
  next.restart_fraction = fraction_done;
  next.restart_due = true;
  return true;
}
