// The watch phase: the client is answered as soon as it asks, and the
// container polled every 10 s (every few seconds while the engine fails)
// until it exits or the client ends the job. Main thread only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// Returns the end to make: the container's, the client's, or the engine's
// failure.
JobEnd watch_container_to_end(JOB& job);
