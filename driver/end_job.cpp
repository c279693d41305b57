#include "driver/end_job.h"

#include <cstdio>

#include "driver/build_lock.h"
#include "driver/cleanup.h"
#include "driver/client_requests.h"
#include "driver/container_op.h"
#include "driver/end_summary.h"
#include "driver/image.h"
#include "driver/job.h"
#include "driver/progress.h"
#include "driver/slot_state.h"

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
  bool finishing = end.kind == JobEnd::Kind::finish;
  if (finishing && end.kill_first) container_op(job, "kill");
  // The client hears the last figures of a container this run watched
  // (what ran since the last report, the fraction done now) before anything
  // is removed.
  if (end.kind != JobEnd::Kind::go_on && end.kind != JobEnd::Kind::leave) {
    report_last_progress(job, end.kind == JobEnd::Kind::request);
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
      if (end.abort) clear_slot_state();
      release_build_lock(job.build_lock);
      job.runtime->exit(0);
    case JobEnd::Kind::temporary_exit:
      if (end.copy_log) copy_container_log(job);
      job.runtime->temporary_exit(end.delay, end.reason.c_str());
    case JobEnd::Kind::go_on:
    case JobEnd::Kind::leave:
      job.runtime->exit(end.code);
    case JobEnd::Kind::fail:
    case JobEnd::Kind::finish:
      break;
  }
  if (end.clean_up) cleanup_container(job);
  if (end.clean_up || !end.summary.empty()) say_why_the_job_ends(end.summary, end.code);
  // The job ends for good: nothing kept for a next run of it.
  clear_slot_state();
  job.runtime->finish(end.code);
}
