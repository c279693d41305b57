#include "driver/client_control.h"

#include <cstdio>

#include "driver/client_requests.h"
#include "driver/container_end.h"
#include "driver/container_op.h"
#include "driver/job.h"
#include "driver/pause_or_stop.h"

JobEnd answer_client(JOB& job) {
  std::int32_t bits = request_bits(job.runtime->client_status());
  JobEnd asked = end_asked_by(bits);
  if (asked.ends()) {
    if (asked.abort) {
      job.engine->set_requests(nullptr);
      std::fputs("got abort request from client\n", stderr);
      return asked;
    }
    std::fputs((bits & kRequestClientLost) != 0 ? "no heartbeat from client - pausing and exiting\n"
                                                : "got quit request from client - pausing container\n",
               stderr);
    return leave_paused(job, asked, job.watch.state_in_doubt);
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
  // Refusals count in a row, within one suspend.
  if (!suspended) watch.pause_refusals = 0;
  if (suspended == !watch.running) return JobEnd::go_on();
  EngineReply reply = container_op(job, suspended ? "pause" : "unpause");
  if (reply.ok()) {
    watch.running = !suspended;
    watch.state_in_doubt = false;
    watch.pause_refusals = 0;
    return JobEnd::go_on();
  }
  // An unpause given up for a request may have gone through all the same.
  if (!suspended && reply.given_up()) watch.state_in_doubt = true;
  if (suspended) return after_failed_pause(job, reply);
  return end_if_exited(job);
}
