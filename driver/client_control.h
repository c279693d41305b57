// Turns the client's requests into container actions as soon as they come,
// while the container runs. Main thread only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// Acts on the client's requests: pauses the container for a suspend and a
// quit (or the client's loss), unpauses it for a resume; a "pause" or
// "unpause" that failed is tried again at the next call. go_on, or the end
// to make: the client's, or the container's own when a failed command is
// found to be due to a container that has exited.
JobEnd answer_client(JOB& job);
