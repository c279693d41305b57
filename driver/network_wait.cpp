/*
 * Runs a probe program as a child, handing run_program a stop callback that ends it once the
 * deadline passes or the client asks to end the job, and turns the outcome into a Reach.
 * wait_for_network only flags the need for the network and pauses.
 */
#include "driver/network_wait.h"

#include <cstdio>
#include <string>
#include <vector>

#include "lib/system_info.h"
#include "platform/network_probe.h"
#include "platform/program_run.h"

NetworkProbe system_ping(const std::string& host) {
  std::vector<std::string> argv = platform::ping_arguments(host);
  return {platform::system_program(argv[0]), argv};
}

Reach test_server_reachable(JobRuntime& runtime, Clock& clock, const NetworkProbe& probe) {
  int exit_status = -1;
  int error = 0;
  double start = clock.steady();
  bool late = false;
  bool asked = false;
  // The client is answered while the probe runs, as during any engine
  // command.
  auto stop = [&] {
    late = clock.steady() - start > kNetworkTestDeadline;
    asked = ends_job(runtime.client_status());
    return late || asked;
  };
  if (!platform::run_program(probe.path, probe.argv, [](std::string_view) {}, exit_status, stop, &error)) {
    char text[256];
    std::fprintf(stderr, "network test: can't start %s: error %d: %s\n",
                 probe.path.empty() ? probe.argv[0].c_str() : probe.path.c_str(), error,
                 system_error_text(error, text, sizeof text));
    return Reach::unreachable;
  }
  // Each look at stop sets both flags, so a client request seen at the same look as the deadline
  // wins and gives asked_to_end.
  if (asked) return Reach::asked_to_end;
  if (late) {
    std::fprintf(stderr, "network test: %s gave no answer within %.0f seconds; taken as unreachable\n",
                 probe.argv[0].c_str(), kNetworkTestDeadline);
    return Reach::unreachable;
  }
  // Only a zero exit status of the probe counts as reachable.
  return exit_status == 0 ? Reach::reachable : Reach::unreachable;
}

void wait_for_network(JobRuntime& runtime, Clock& clock) {
  runtime.set_network_wanted(true);
  runtime.send_progress_zero();
  clock.pause(10);
}
