// Creates the job's container (building its image first when needed).
#pragma once

#include <string>

#include "driver/job_end.h"
#include "engine/engine_command.h"

struct JOB;

// Makes sure of the image, then creates the container. go_on when it was
// created; otherwise the end to make: the image phase's, or the
// creation's failure as engine_step_failed gives it.
JobEnd create_container(JOB& job);

// The "create" command for the job (allocating and announcing the web
// graphics port when one is configured).
EngineCommand create_command(JOB& job);

// A free TCP port on the loopback address. Returns 0, RC_SOCKET_FAILED
// (after a message), RC_BIND_FAILED, or the system's error number.
int alloc_host_port(int& port);
