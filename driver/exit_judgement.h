// Whether a container's exit is the job's own status or the work of
// something outside it (the engine restarting, a stop or kill from outside,
// quayside stopping a container its engine can't pause), from what was
// seen; and whether a container stopped from outside is started again.
// Pure functions of what they are given.
#pragma once

#include <string>

#include "driver/slot_state.h"
#include "engine/engine_dialect.h"

// Exit statuses from here on tell a container ended by a signal (128 plus
// the signal's number).
constexpr int kKilledStatus = 128;

// Whether status is one a stop leaves: SIGTERM, or SIGKILL after it.
bool stop_status(int status);

// What was seen of a container's exit.
struct ExitEvidence {
  int status = 0;
  bool stopped_by_quayside = false;  // kept in the slot's state: quayside stopped it
  bool engine_away = false;          // the engine failed to answer before the exit was seen
  // The engine's out-of-memory flag; no where the engine can't be asked.
  EngineDialect::Answer out_of_memory = EngineDialect::Answer::unknown;
  // The engine's events: yes, a stop or kill of the container is recorded;
  // no, its start is and no stop or kill; unknown, they tell nothing.
  EngineDialect::Answer stopped_in_events = EngineDialect::Answer::unknown;
};

enum class ExitCause {
  own,       // the job's own status: it finishes with it
  outside,   // stopped from outside, or can't be told from that: it may start again
  quayside,  // quayside stopped it: it starts again, not counted
};

// Only a status of SIGTERM or SIGKILL (or any signal while the engine was
// away) that the engine's record says did not come from the out-of-memory
// killer can be a stop from outside (a record that can't be read leaves
// the job's status standing); the engine's events settle it where they can.
ExitCause judge_exit(const ExitEvidence& seen);

// What is said of an exit from outside: "the container was stopped from
// outside (status 143)", "... killed while the engine was away (status
// 137)", "quayside stopped the container (status 143)".
std::string exit_seen_text(const ExitEvidence& seen, ExitCause cause);

// Most starts again of a container stopped from outside in one job.
constexpr int kRestartLimit = 2;

// Whether a container stopped from outside at the fraction done given is
// started again: not once it was started again kRestartLimit times, nor
// when the last start again brought no progress (the fraction done is no
// higher than at that start). When it is, next holds the state to keep.
bool restart_allowed(const SlotState& kept, double fraction_done, SlotState& next);
