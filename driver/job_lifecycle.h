// The whole program after its name: the job's phases (prepare, set up the
// engine, start, watch) in their order, and the end they come to carried
// out in one place. Main thread only.
#pragma once

#include <string>
#include <vector>

// Returns only the exit code of a command line that can't be read, or of
// --help and --version; every other end is the job's.
int run_quayside(const std::vector<std::string>& arguments);
