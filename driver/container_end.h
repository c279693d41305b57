// How a container that has exited ends the job: with its status, or, when
// something outside the job stopped it, by starting it again, as often as
// that may be done (exit_judgement.h). Main thread only.
#pragma once

#include "driver/exit_judgement.h"
#include "driver/job_end.h"

struct JOB;

// The container was seen exited while this run watched it, with the
// watch's exit status. The job finishes with that status, unless the
// container was stopped from outside and may start again: then its log is
// copied and the job makes a temporary exit, whose reason says what was
// seen, and the next run starts it again. The client's end when it asked
// for one while the engine was asked.
JobEnd end_of_exited_container(JOB& job);

// At start-up, the container found exited with the watch's exit status
// (kKilledStatus or more, or quayside's own stop): go_on with start_again
// set when it is to be started again (its log copied when it was stopped
// from outside), else the job's end.
JobEnd judge_exit_found(JOB& job, bool& start_again);

// A container that ended with no exit status the engine keeps ("Dead",
// "Stopped") starts again as one stopped from outside does, counted in the
// slot's state: go_on with start_again set, or, past the limit, a failure.
// at_start: found so at start-up (a start the last run counted is not
// counted again).
JobEnd end_without_exit_status(bool at_start, bool& start_again);

// After a pause, unpause or kill that failed: when the container has
// exited meanwhile, the job ends as for any exit; go_on otherwise.
JobEnd end_if_exited(JOB& job);
