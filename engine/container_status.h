// What an engine can say about a container: its state, and how a poll of
// it came out.
#pragma once

#include <string>

enum CONTAINER_STATE {
  CONTAINER_ABSENT = 1,
  CONTAINER_CREATED = 2,
  CONTAINER_RUNNING = 3,
  CONTAINER_PAUSED = 4,
  CONTAINER_EXITED = 5,
  CONTAINER_OTHER = 6,  // passing from one state to another (restarting, stopping, being removed)
};

enum POLL_OUTCOME {
  POLL_RUNNING = 0,
  POLL_EXITED = 1,  // the exit code is known
  POLL_FAILED = 2,  // no answer, or one that can't be read
  POLL_CREATED = 3,   // made and never started (also "Initialized")
  POLL_PAUSED = 4,    // frozen: it runs nothing
  POLL_SETTLING = 5,  // between two states (restarting, stopping, unknown): asked again later
  POLL_ENDED = 6,     // ended ("Dead", "Stopped") with no exit status in the reply
  POLL_ABSENT = 7,    // being removed, or not listed at all
};

// The first of "created", "running", "paused", "exited" found in the text
// (ignoring case) decides the state; none gives CONTAINER_OTHER.
CONTAINER_STATE state_from_text(const char* text);

// A status as "ps" prints it ("Up 3 minutes", "Up 3 minutes (Paused)",
// "Exited (0) 2 seconds ago", "Created", "Dead", "Removal In Progress",
// Podman's "Paused", "Initialized", "Stopping", "Stopped", "Removing",
// "Unknown"...), read for what it says: the outcome, with exit_code set on
// POLL_EXITED. An "Exited (" without a readable code gives POLL_FAILED; a
// word that names no state we know gives POLL_SETTLING.
POLL_OUTCOME read_ps_status(const std::string& status, int& exit_code);

// The start-up state a poll's outcome stands for: ended ones are exited,
// one being removed is passing (it can't be made again until it is gone).
CONTAINER_STATE state_of_outcome(POLL_OUTCOME outcome);

// Whether a container of this outcome runs the job's work: only its CPU
// time is credited.
inline bool runs_work(POLL_OUTCOME outcome) { return outcome == POLL_RUNNING; }
