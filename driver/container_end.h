// How a container that has exited ends the job: with its status, or, when
// its engine rather than the job ended it, with a temporary exit so that
// the next run starts it again. Main thread only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// Exit statuses from here on tell a container ended by a signal (128 plus
// the signal's number).
constexpr int kKilledStatus = 128;

// The container was seen exited with the watch's exit status, and the job
// finishes with that status. Only a container the engine ended is not: one
// killed by a signal after the engine was seen away, or one stopped (SIGTERM
// or SIGKILL) that the engine says did not run out of memory, as an engine
// that restarted between two polls leaves it. The job then makes a
// temporary exit, and the next run starts it again. The client's end when
// it asked for one while the engine was asked.
JobEnd end_of_exited_container(JOB& job);

// After a pause, unpause or kill that failed: when the container has
// exited meanwhile, the job ends as for any exit; go_on otherwise.
JobEnd end_if_exited(JOB& job);
