#include "driver/client_control.h"

#include <cstdio>

#include "driver/client_requests.h"
#include "driver/container_end.h"
#include "driver/container_op.h"
#include "driver/job.h"

JobEnd answer_client(JOB& job) {
  std::int32_t bits = request_bits(job.runtime->client_status());
  JobEnd asked = end_asked_by(bits);
  if (asked.ends()) {
    // The commands from here on carry out the request: none is given up.
    job.engine->set_requests(nullptr);
    if (asked.abort) {
      std::fputs("got abort request from client\n", stderr);
      return asked;
    }
    std::fputs((bits & kRequestClientLost) != 0 ? "no heartbeat from client - pausing and exiting\n"
                                                : "got quit request from client - pausing container\n",
               stderr);
    // A container that ended just before has done its work: it finishes
    // now rather than run again at the next start.
    if (!container_op(job, "pause").ok()) {
      JobEnd exited = end_if_exited(job);
      if (exited.ends()) return exited;
    }
    return asked;
  }
  // A pause or unpause that fails is tried again at the next turn, so that
  // a suspend that comes while the engine stalls is applied once it answers
  // (unless a resume came first); a container that has exited meanwhile
  // ends the job as any exit does.
  bool suspended = (bits & kRequestSuspend) != 0;
  ContainerWatch& watch = job.watch;
  // Said when it changes, not at every look.
  if (job.verbose() == 2 && watch.suspended_said != (suspended ? 1 : 0)) {
    std::fputs(suspended ? "client: suspended\n" : "client: not suspended\n", stderr);
  }
  watch.suspended_said = suspended ? 1 : 0;
  if (suspended == !watch.running) return JobEnd::go_on();
  if (container_op(job, suspended ? "pause" : "unpause").ok()) {
    watch.running = !suspended;
    return JobEnd::go_on();
  }
  return end_if_exited(job);
}
