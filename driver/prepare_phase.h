// The preparation: job.toml read, the job's identity and names learnt, the
// volunteer's policy applied, the configuration printed and the sporadic
// files opened. What the job is stays as it says after this. Main thread
// only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// go_on, or the end to make when the job can't run as described.
JobEnd prepare_job(JOB& job);
