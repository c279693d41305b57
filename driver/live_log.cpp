#include "driver/live_log.h"

#include "platform/program_run.h"
#include "platform/streams.h"

void start_following_log(LiveLog& log, const JobDescription& job, const EngineDialect& dialect) {
  if (!job.standalone || log.follower != nullptr || !platform::terminal_copy_active()) return;
  std::string program = platform::find_on_path(dialect.program());
  if (program.empty()) return;
  log.follower = platform::PipedProcess::start(program, {dialect.program(), "logs", "-f", job.job_container});
}

void show_followed_log(LiveLog& log) {
  if (log.follower == nullptr) return;
  char buffer[65536];
  // Bounded per call: a container that prints without pause must not keep
  // the client unanswered.
  for (int i = 0; i < 16 && log.follower->bytes_waiting() > 0; ++i) {
    long got = log.follower->read(buffer, sizeof buffer);
    if (got <= 0) break;
    platform::show_on_terminal(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

void stop_following_log(LiveLog& log) {
  if (log.follower == nullptr) return;
  // What the engine still sends about an ended container comes within a
  // moment.
  log.follower->wait_readable(200);
  show_followed_log(log);
  log.follower->kill();
  log.follower.reset();
  log.followed = true;
}
