// The image phase: the job's image is looked for, and built from the job's
// recipe when it is not there. Images are never pulled. Main thread only.
#pragma once

#include "driver/job_end.h"

struct JOB;

// go_on once the image is there; otherwise the end to make.
JobEnd ensure_image(JOB& job);
