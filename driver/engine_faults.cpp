#include "driver/engine_faults.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <utility>

#include "driver/client_requests.h"
#include "platform/files.h"

namespace {

// How many temporary exits for an unreachable engine came one after another,
// kept in the slot across runs.
constexpr const char* kWaitsFile = "engine_waits";

}  // namespace

JobEnd wait_for_engine(const std::string& what) {
  return leave_for_later("engine unreachable: " + what,
                         "The container engine can't be reached; the job will go on when it is back.");
}

JobEnd leave_for_later(const std::string& log_line, const std::string& reason) {
  std::fprintf(stderr, "%s; trying again later\n", log_line.c_str());
  std::string text;
  int waits = 0;
  if (platform::read_regular_file_start(kWaitsFile, 16, text)) waits = std::clamp(std::atoi(text.c_str()), 0, 6);
  int error = 0;  // a count that can't be kept only shortens the next wait
  platform::replace_file_with(kWaitsFile, std::to_string(waits + 1) + "\n", error);
  return JobEnd::temporary_exit(std::min(60 << waits, 3600), reason);
}

void engine_answered() {
  int error = 0;  // a file that is not there is what was wanted
  platform::delete_file(kWaitsFile, error);
}

JobEnd engine_step_failed(JobRuntime& runtime, bool unreachable, const std::string& what, std::string summary,
                          bool kill_first) {
  JobEnd requested = requested_end(runtime);
  if (requested.ends()) return requested;
  if (unreachable) return wait_for_engine(what);
  return JobEnd::fail(std::move(summary), kill_first);
}
