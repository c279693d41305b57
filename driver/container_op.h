// The container operations of the job (pause, unpause, kill, start), and
// how a command's output is shown. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_reply.h"

struct JOB;

// Prints "Output from '%s' command:\n" and every line indented by three
// blanks.
void print_command_output(const char* name, const std::vector<std::string>& lines);

// Runs "op job_container" and returns the judged reply. Unless it went
// through it says why: "%s command given up for the client's request",
// "%s command failed: %d" with the runner's result, or the engine's words.
// A refusal's reason is kept as the engine's last (EngineHealth).
EngineReply container_op(JOB& job, const char* op);
