// What the engine says about the job's container: its state at start-up and
// whether it has exited. Main thread only.
#pragma once

#include "engine/container_status.h"
#include "engine/engine_reply.h"

struct JOB;

// Sets state (CONTAINER_ABSENT before anything else) from the engine's
// answer; the reply says whether there was one it could read.
EngineReply get_container_state(JOB& job, CONTAINER_STATE& state);

// Asks how the container stands; on POLL_EXITED the exit code is in the
// job's watch. One that ended with no status in the list is asked about
// once more: POLL_EXITED when the engine keeps its status, else
// POLL_ENDED. On POLL_FAILED, unreachable (when given) says whether no
// engine answered.
POLL_OUTCOME poll_container(JOB& job, bool* unreachable = nullptr);
