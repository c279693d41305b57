// quayside-inspect's checks for a project administrator and a volunteer: a
// job directory judged as quayside would judge it on a volunteer's machine,
// and a volunteer's quayside.toml.
#pragma once

#include <string>

// Prints every finding about the job directory dir to standard output as
// "FILE:LINE: KEY: reason" (job.toml, the recipe and its COPY and ADD
// sources, the mounts, and what the volunteer's policy refuses, under
// settings_file or else a default volunteer's). Unknown keys and tables are
// errors when strict. Returns 0 when the job would run, 1 when not, 2 when
// the directory can't be read.
int check_job_directory(const std::string& dir, const std::string& settings_file, bool strict);

// Checks a volunteer's quayside.toml with quayside's own reader and prints
// what it allows. Returns 0, 1 when quayside would ignore it (or a key of
// it), or 2 when there is no such file.
int check_settings_file(const std::string& file);
