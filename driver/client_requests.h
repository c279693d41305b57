// The client's requests that end a job (a quit, an abort, the client's
// loss), read from its decoded request bits, whatever the job is doing.
// Main thread only.
#pragma once

#include <cstdint>

#include "driver/job_end.h"

class JobRuntime;

// The end the client's requests ask for, an abort only when it comes
// alone (a quit or a lost client keeps what the job made); go_on when
// they ask for none.
JobEnd end_asked_by(std::int32_t request_bits);

// The end the client asks for now, after "client exit request during init";
// go_on when it asks for none.
JobEnd requested_end(JobRuntime& runtime);
