// Turns the client's requests into container actions as soon as they come,
// while the container runs. Main thread only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// Acts on the client's requests: pauses the container for a suspend and a
// quit (or the client's loss; nothing is sent for one paused already, and
// one whose unpause was given up is looked at first), unpauses it for a
// resume; a "pause" or "unpause" that failed is tried again at the next
// call, and a pause the engine refuses twice becomes a stop
// (pause_or_stop.h). go_on, or the end to make: the client's, the
// container's own when a failed command is found to be due to a container
// that has exited, or a temporary exit after a stop.
JobEnd answer_client(JOB& job);
