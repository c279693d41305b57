#include "driver/container_op.h"

#include <cstdio>

#include "driver/job.h"
#include "platform/terminal_text.h"

void print_command_output(const char* name, const std::vector<std::string>& lines) {
  std::fprintf(stderr, "Output from '%s' command:\n", name);
  // The engine's words, escaped: they may hold anything the build's steps
  // or the container printed.
  for (const auto& line : lines) std::fprintf(stderr, "   %s", platform::escaped(line).c_str());
}

EngineReply container_op(JOB& job, const char* op) {
  EngineReply reply = job.engine->call(job.engine->dialect().container_op(op, job.desc.job_container),
                                       job.verbose() >= 1);
  if (reply.ok()) return reply;
  job.health.reason = reply.reason;
  if (reply.given_up()) {
    std::fprintf(stderr, "%s command given up for the client's request\n", op);
  } else if (reply.result != 0) {
    std::fprintf(stderr, "%s command failed: %d\n", op, reply.result);
  } else {
    // The program ran and refused, or said that the engine can't be reached.
    print_command_output(op, reply.lines);
  }
  return reply;
}
