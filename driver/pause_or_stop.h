// Pausing the container for the client, and what takes the pause's place
// where the engine can't pause it (rootless Podman on cgroup v1): a stop
// with a grace period, the container kept and marked in the slot's state
// file as stopped by quayside, so that the next start starts it again and
// its status is never taken for the job's own. Main thread only.
#pragma once

#include <string>

#include "driver/job_end.h"
#include "engine/engine_reply.h"

struct JOB;

// Seconds the job has between SIGTERM and SIGKILL when its container is
// stopped in place of a pause: time to write a checkpoint.
constexpr int kStopGraceSeconds = 30;

// Judges a pause for a suspend that failed: go_on (it is tried again at
// the next turn, or the container was found paused already), the
// container's own end when it has exited, or, when the engine refused the
// pause twice in a row while the container ran, a temporary exit after
// the container was stopped.
JobEnd after_failed_pause(JOB& job, const EngineReply& reply);

// Carries out the end asked by a quit or the client's loss with the
// container paused, never left running and never killed: paused when it
// runs (stopped when the engine refuses twice), nothing sent when it does
// not. look_first: a command that may have started the container (a start,
// an unpause) was given up, so its real state is asked first. A container
// found exited by itself ends the job as its exit does. An abort is
// returned as it is: its end removes the container.
JobEnd leave_paused(JOB& job, JobEnd asked, bool look_first);
