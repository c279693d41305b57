#include "driver/end_job.h"

#include <cstdio>

#include "driver/build_lock.h"
#include "driver/cleanup.h"
#include "driver/client_requests.h"
#include "driver/container_op.h"
#include "driver/end_summary.h"
#include "driver/image.h"
#include "driver/job.h"

void end_job(JOB& job, JobEnd end) {
  // The commands from here on carry the end out: none is given up for a
  // request that comes now.
  if (job.engine != nullptr) job.engine->set_requests(nullptr);
  if (end.kind == JobEnd::Kind::fail) {
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) {
      end = requested;
    } else {
      end.kind = JobEnd::Kind::finish;
    }
  }
  switch (end.kind) {
    case JobEnd::Kind::request:
      // A quit or a lost client keeps whatever exists for the next run (of
      // a build stopped midway, the layers the next build reuses); an abort
      // leaves nothing of the job behind, not even the beginning of an image.
      if (job.build.building) remove_build_leftovers(job, end.abort);
      if (end.abort && job.health.ready) {
        container_op(job, "kill");
        cleanup_container(job);
      }
      release_build_lock(job.build_lock);
      job.runtime->exit(0);
    case JobEnd::Kind::temporary_exit:
      job.runtime->temporary_exit(end.delay, end.reason.c_str());
    case JobEnd::Kind::go_on:
    case JobEnd::Kind::leave:
      job.runtime->exit(end.code);
    case JobEnd::Kind::fail:
    case JobEnd::Kind::finish:
      break;
  }
  if (end.kill_first) container_op(job, "kill");
  if (end.clean_up) cleanup_container(job);
  if (end.clean_up || !end.summary.empty()) say_why_the_job_ends(end.summary, end.code);
  job.runtime->finish(end.code);
}
