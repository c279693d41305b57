// Riding out an engine that fails for a while, and leaving the job for a
// later run when it stays out of reach: a failure of the engine is not
// the job's. Main thread only.
#pragma once

#include <string>

#include "driver/job_end.h"

class JobRuntime;

// How the engine has fared during this run.
struct EngineHealth {
  bool ready = false;          // the engine connection is set up
  double failing_since = -1;   // when the engine's queries began to fail; -1: they answer
  double failure_told = 0;     // seconds of it already told in the log
  bool outage_seen = false;    // an engine command failed since the container started
  std::string reason;          // the engine's one-line reason of its last refused command
};

// How long failing engine queries are tried again before the job gives up.
constexpr double kEngineRetrySeconds = 30;

// Seconds between two tries of a failing query.
constexpr double kEngineRetryPause = 2;

// The end for now, leaving the job's container and image for the next
// run: prints "engine unreachable: WHAT; trying again later", and the
// temporary exit's delay doubles with each such exit in a row, from 60
// seconds up to an hour.
JobEnd wait_for_engine(const std::string& what);

// The same for any fault on the engine's side: prints "LOG_LINE; trying
// again later"; the client is told reason.
JobEnd leave_for_later(const std::string& log_line, const std::string& reason);

// Forgets the temporary exits in a row: the engine has answered.
void engine_answered();

// What a step that failed against the engine ends the job with: the
// client's end when it asked for one meanwhile (a command given up for it
// is no failure); a wait for the engine when none answered (what names
// the step); else a failure with summary, the container killed first with
// kill_first.
JobEnd engine_step_failed(JobRuntime& runtime, bool unreachable, const std::string& what, std::string summary,
                          bool kill_first = false);
