// The one place where a job's end is carried out, in one order: stop what
// runs if it must, report the last figures to the client, copy the
// container's log, clean up, say why the job ends, then end the process as
// the client is to learn it. Only this,
// main and the crash handler end the process. Main thread only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// Carries end out: the process ends through the runtime, and this never
// returns. A failure gives way to the client's request when one came
// meanwhile: a request is never a failure. go_on, which ends nothing,
// leaves the process with 0 and no finish file.
void end_job(JOB& job, JobEnd end);
