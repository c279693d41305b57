// The start phase: the container as found is brought into the running
// state, created first (and its image made sure of) when there is none.
// Main thread only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// Acts on the container's state as found: creates, unpauses, kills or
// leaves it, and starts it where needed. go_on when the watch is to
// begin; otherwise the end to make (a container found exited by itself
// finishes the job with its status).
JobEnd start_container(JOB& job);
