// The last word of a job that quayside ends: one line, after the clean-up
// and before the finish, saying in which phase the job ended, what of
// job.toml or the command line it concerns, and the engine's own reason.
#pragma once

#include <string>

#include "driver/job_config.h"

// "PHASE failed: REASON", REASON being the engine's one-line reason for
// its last refused command, followed by the job.toml key (mount, portmap,
// create_args, build_args, workdir, image_name) whose value the reason
// names, when it names one.
std::string engine_failure(const JOB_CONFIG& config, const std::string& reason, const std::string& phase);

// Prints the job's last line: summary when quayside ended the job, else
// the container's exit status.
void say_why_the_job_ends(const std::string& summary, int status);
