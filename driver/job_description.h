// What the job is: what the command line, job.toml and the init data said,
// and the names the job goes by. Filled by the command line and the
// preparation, read only after that. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "driver/job_config.h"
#include "lib/init_data.h"

struct JobDescription {
  // From the command line.
  std::string config_file = "job.toml";
  bool config_file_named = false;  // given with --config: it must exist
  std::string recipe_file = "Dockerfile";
  std::vector<std::string> job_args;
  std::vector<std::string> unknown_options;  // said in the log; they reach the job too
  bool sporadic = false;

  JOB_CONFIG config;    // holds the verbosity
  INIT_DATA init_data;  // the driver's own copy
  bool standalone = false;

  std::string project_name;
  std::string job_image;      // at most 511 characters
  std::string job_container;  // at most 511 characters

  int verbose() const { return config.verbose; }
};
