// Waiting for the network while a build can't fetch what it needs: the
// test that tells a lost network from a failed build, and the wait that
// tells the client the job needs the network. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "driver/job_runtime.h"
#include "lib/clock.h"

// The well-known host whose answer tells a lost network from a failed
// build.
constexpr const char* kReferenceHost = "www.google.com";

// Seconds the network test may take: a name lookup that stalls, or a
// network stack that swallows the echo, must not hold the job.
constexpr double kNetworkTestDeadline = 20;

// The program that sends the echo request: its full path, and its
// arguments with its name first.
struct NetworkProbe {
  std::string path;
  std::vector<std::string> argv;
};

// The system's ping, sending one echo request to host.
NetworkProbe system_ping(const std::string& host);

enum class Reach { reachable, unreachable, asked_to_end };

// Whether one echo request to the reference host is answered, by probe
// (the system's ping unless a test gives another) within
// kNetworkTestDeadline on clock; past it, unreachable. A request of the
// client that ends the job ends the probe at once: asked_to_end.
Reach test_server_reachable(JobRuntime& runtime, Clock& clock,
                            const NetworkProbe& probe = system_ping(kReferenceHost));

// Tells the client the job needs the network, then waits ten seconds.
void wait_for_network(JobRuntime& runtime, Clock& clock);
