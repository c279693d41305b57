// The command line of quayside: "--sporadic", "--verbose", "--config FILE",
// "--dockerfile FILE"; every other argument goes to the container.
#pragma once

#include <string>
#include <vector>

#include "driver/job_description.h"

// What "quayside --help" prints: every option, standalone mode, where the
// output goes.
extern const char kQuaysideUsage[];

// Reads the arguments after the program name into job, left to right; "--"
// ends quayside's options, and everything after it goes to the job as it
// stands. An argument beginning with '-' that quayside does not know goes to
// the job; one before the job's first argument is kept in
// job.unknown_options as well, to be said in the log.
// Returns 0, or 1 after printing "missing value for %s\n" when "--config" or
// "--dockerfile" is the last argument.
int read_command_line(const std::vector<std::string>& arguments, JobDescription& job);
