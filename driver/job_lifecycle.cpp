#include "driver/job_lifecycle.h"

#include <cstdio>
#include <string>

#include "driver/command_line.h"
#include "driver/end_job.h"
#include "driver/job.h"
#include "driver/orphan_reaper.h"
#include "driver/prepare_phase.h"
#include "driver/start_phase.h"
#include "driver/watch_phase.h"
#include "engine/docker_conn.h"
#include "engine/wsl_init.h"
#include "lib/version.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/program_run.h"
#include "runtime/corvo_api.h"

namespace {

// Sets the engine up for the job: the connection, the client's requests
// that give a command up, and the engine in use said.
JobEnd set_up_engine(JOB& job, DOCKER_CONN& connection) {
  int result = wsl_init(job.desc.init_data, job.desc.standalone, connection);
  if (result != 0) {
    std::fprintf(stderr, "wsl_init() failed: %d\n", result);
    return JobEnd::finish(1, "setting up the engine failed: wsl_init() returned " + std::to_string(result));
  }
  if (!connection.shell_is_in_slot()) {
    std::fputs("the engine's shell does not see the slot directory as its working directory (a slot on a share or "
               "on a drive WSL does not mount?): the slot can't be mounted into the container\n",
               stderr);
    // No container of this job can exist where the slot can't be mounted:
    // there is no log to copy and nothing to clean up.
    return JobEnd::finish_early(1, "setting up the engine failed: its shell does not see the slot directory");
  }
  job.health.ready = true;
  // A quit, an abort or the client's loss while a command runs gives that
  // command up at once, so that the client is answered.
  JobRuntime* runtime = job.runtime;
  connection.set_requests([runtime] { return request_bits(runtime->client_status()) & kRequestsEndingJob; });
  // On Linux, the engine program found in PATH; on Windows the distro's
  // own (named above).
  std::string program = platform::engine_is_local() && !job.desc.init_data.host_info.use_wslc
                            ? platform::engine_program_for_shell(engine_program_name(connection.engine))
                            : "";
  if (!program.empty()) {
    std::fprintf(stderr, "Using %s at %s\n", connection.dialect().display_name(), program.c_str());
  } else {
    std::fprintf(stderr, "Using %s\n", connection.dialect().display_name());
  }
  return JobEnd::go_on();
}

// The job's phases in their order, up to the end each may make.
JobEnd run_phases(JOB& job, DOCKER_CONN& connection) {
  JobEnd end = prepare_job(job);
  if (end.ends()) return end;
  end = set_up_engine(job, connection);
  if (end.ends()) return end;
  reap_orphans(job);
  end = start_container(job);
  if (end.ends()) return end;
  return watch_container_to_end(job);
}

}  // namespace

int run_quayside(const std::vector<std::string>& arguments) {
  static JOB job;  // process-wide: lives until the process ends
  static DOCKER_CONN connection;
  job.runtime = &corvo_runtime();
  job.clock = &system_clock();
  connection.clock = job.clock;  // one clock for the driver's waits and the commands' limits
  job.engine = &connection;
  job.desc.config.verbose = 1;
  // Before anything is written or started.
  if (answer_help_or_version(arguments, "quayside", kQuaysideUsage)) return 0;
  platform::restrict_program_search();
  // Ctrl-C, a plain kill or a closed terminal ends the job as a quit does.
  platform::catch_interrupts();
  if (read_command_line(arguments, job.desc) != 0) return 1;

  RUNTIME_OPTIONS options;
  options.slot_owner = 1;
  options.watch_client = 1;
  options.obey_control = 1;
  corvo_startup(options);
  std::fprintf(stderr, "quayside %d starting\n", kQuaysideVersion);
  for (const auto& option : job.desc.unknown_options) {
    std::fprintf(stderr, "%s is not an option of quayside; it is handed to the job in ARGS (put -- before the "
                         "job's arguments to say so)\n", option.c_str());
  }
  end_job(job, run_phases(job, connection));
  return 0;  // not reached: the end of the job ends the process
}
