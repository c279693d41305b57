#include "driver/network_wait.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/client_control.h"
#include "lib/system_info.h"
#include "platform/network_probe.h"
#include "platform/program_run.h"

NetworkProbe system_ping(const std::string& host) {
  std::vector<std::string> argv = platform::ping_arguments(host);
  return {platform::system_program(argv[0]), argv};
}

bool test_server_reachable(JOB& job, const NetworkProbe& probe) {
  int exit_status = -1;
  int error = 0;
  double start = job.clock->steady();
  bool late = false;
  bool asked = false;
  // The client is answered while the probe runs, as during any engine
  // command.
  auto stop = [&] {
    late = job.clock->steady() - start > kNetworkTestDeadline;
    asked = ends_job(job.runtime->client_status());
    return late || asked;
  };
  if (!platform::run_program(probe.path, probe.argv, [](std::string_view) {}, exit_status, stop, &error)) {
    char text[256];
    std::fprintf(stderr, "network test: can't start %s: error %d: %s\n",
                 probe.path.empty() ? probe.argv[0].c_str() : probe.path.c_str(), error,
                 system_error_text(error, text, sizeof text));
    return false;
  }
  if (asked) check_exit_request(job);
  if (late) {
    std::fprintf(stderr, "network test: %s gave no answer within %.0f seconds; taken as unreachable\n",
                 probe.argv[0].c_str(), kNetworkTestDeadline);
    return false;
  }
  return exit_status == 0;
}

void wait_for_network(JOB& job) {
  job.runtime->set_network_wanted(true);
  job.runtime->send_progress_zero();
  job.clock->pause(10);
}
