#include "driver/cleanup.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "driver/bounded_output.h"
#include "driver/build_lock.h"
#include "driver/image.h"
#include "driver/job.h"
#include "driver/log_copy_budget.h"
#include "platform/disk_space.h"
#include "platform/streams.h"

void cleanup_container(JOB& job) {
  bool show = job.verbose() >= 1;
  if (!job.health.ready) {
    // Before the engine is set up there is nothing to reach.
    std::fputs("stderr from container:\nstderr end\n", stderr);
    return;
  }
  // A container that was never made has no log and nothing to remove: the
  // engine's "no such container" would bury why the job ended.
  if (job.watch.absent) {
    remove_job_image(job);
    return;
  }
  copy_container_log(job);
  job.engine->call(job.engine->dialect().container_rm(job.desc.job_container), show);
  remove_job_image(job);
}

void copy_container_log(JOB& job) {
  bool show = job.verbose() >= 1;
  const EngineDialect& dialect = job.engine->dialect();
  // The log is copied as it arrives, never held whole: up to half the
  // job's limit from its head, then only its tail is kept (what the client
  // sends on), shown at the end after a line saying how much was left out.
  // The limit is also what the slot's disk can take: a log that fills it
  // would leave no room for the rest of the end.
  std::uint64_t free_bytes = 0;
  bool free_known = platform::free_disk_space(".", free_bytes);
  LogCopyBudget budget = log_copy_budget(job.desc.config.log_max_bytes,
                                         free_known ? std::optional<std::uint64_t>(free_bytes) : std::nullopt);
  std::string note = "of the container's log left out here (log_max_bytes in job.toml)";
  if (budget.by_disk) {
    note = "of the container's log left out here (the slot's disk had " + std::to_string(free_bytes) +
           " bytes free)";
  }
  BoundedOutput log(static_cast<std::size_t>(budget.head), static_cast<std::size_t>(budget.tail), true, false,
                    note.c_str());
  // A terminal that followed the output as it came is not shown it again.
  LiveLog& follow = job.watch.log;
  stop_following_log(follow);
  bool started = false;
  auto copy = [&](std::string_view bytes) {
    if (!started) {
      std::fputs("stderr from container:\n", stderr);
      job.runtime->log_copy_begins("the container's log");
    }
    if (!started && follow.followed) {
      platform::hold_terminal_copy(true);
      platform::show_on_terminal("   (on this terminal: above, as it came)\n");
    }
    started = true;
    if (!budget.whole) {
      log.take(bytes);
    } else {
      std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    }
  };
  std::clearerr(stderr);
  job.engine->call_streaming(dialect.logs(job.desc.job_container), copy, show);
  if (!started) std::fputs("stderr from container:\n", stderr);
  log.finish();
  if (follow.followed) platform::hold_terminal_copy(false);
  if (started && std::ferror(stderr)) {
    // Something else filled the disk meanwhile: the copy is cut short
    // rather than left to take the status file's room.
    std::clearerr(stderr);
    job.runtime->shrink_log_copy();
  }
  if (started) job.runtime->log_copy_ends();
  std::fputs("stderr end\n", stderr);
}

void remove_job_image(JOB& job) {
  with_build_lock(job, [&] {
    // An image named in job.toml goes only when quayside built it (the
    // volunteer's own stays), and, as any image, only when no container
    // uses it: the engine refuses that without --force.
    const JobDescription& about = job.desc;
    if (!about.config.image_name.empty() && !image_built_by_quayside(job, about.job_image)) return;
    job.engine->call(job.engine->dialect().image_rm(about.job_image), job.verbose() >= 1);
  });
}

