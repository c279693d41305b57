#include "driver/image.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/bounded_output.h"
#include "driver/build_leftovers.h"
#include "driver/build_lock.h"
#include "driver/client_requests.h"
#include "driver/container_op.h"
#include "driver/end_summary.h"
#include "driver/engine_faults.h"
#include "driver/job.h"
#include "driver/job_names.h"
#include "driver/network_wait.h"
#include "lib/result_codes.h"
#include "lib/system_info.h"

EngineReply image_exists(JOB& job, bool& exists) {
  const EngineDialect& dialect = job.engine->dialect();
  // An engine that could not list its images says nothing about ours.
  EngineReply reply = job.engine->call(dialect.images(), job.verbose() >= 1, ReplyJudging::exit_status);
  if (!reply.ok()) {
    job.health.reason = reply.reason;
    if (reply.result == 0) print_command_output("images", reply.lines);
    return reply;
  }
  exists = dialect.image_listed(reply.lines, job.desc.job_image);
  return reply;
}

namespace {

// The IDs an engine query lists, read by reader; none when the engine
// can't be asked or refuses.
std::vector<std::string> listed_ids(JOB& job, bool (EngineDialect::*query)(EngineCommand&) const,
                                    std::vector<std::string> (EngineDialect::*reader)(
                                        const std::vector<std::string>&) const) {
  const EngineDialect& dialect = job.engine->dialect();
  EngineCommand command;
  if (!(dialect.*query)(command)) return {};
  EngineReply reply = job.engine->call(command, job.verbose() >= 2, ReplyJudging::exit_status);
  if (!reply.ok()) return {};
  return (dialect.*reader)(reply.lines);
}

std::vector<BuildContainer> build_containers(JOB& job) {
  const EngineDialect& dialect = job.engine->dialect();
  EngineCommand command;
  if (!dialect.build_containers_query(command)) return {};
  EngineReply reply = job.engine->call(command, job.verbose() >= 2, ReplyJudging::exit_status);
  if (!reply.ok()) return {};
  return dialect.read_build_containers(reply.lines);
}

// How long a stopped build's last layer is waited for: ten turns half a
// second apart.
constexpr int kLeftoverTurns = 10;
constexpr double kLeftoverPause = 0.5;

std::vector<std::string> dangling_images(JOB& job) {
  return listed_ids(job, &EngineDialect::dangling_images_query, &EngineDialect::read_ids);
}

}  // namespace

void remove_build_leftovers(JOB& job, bool remove_images) {
  // Only this build's own: the volunteer's builds, and other programs',
  // may run at this very moment.
  const BuildState& build = job.build;
  for (const auto& id : own_build_containers(build.containers_before, build_containers(job), build.output)) {
    job.engine->call(job.engine->dialect().container_rm_id(id), job.verbose() >= 2);
  }
  if (!remove_images) return;
  const std::vector<std::string>& before = build.dangling_before;
  // The builder may still be winding down the step it was stopped in,
  // whose container holds the last layer made: a layer the engine refuses
  // to remove is tried again for a few seconds, while the engine answers.
  for (int turn = 0; turn < kLeftoverTurns; ++turn) {
    bool refused = false;
    for (const auto& id : dangling_images(job)) {
      if (std::find(before.begin(), before.end(), id) != before.end()) continue;
      EngineReply reply = job.engine->call(job.engine->dialect().image_rm_id(id), job.verbose() >= 2,
                                           ReplyJudging::exit_status);
      // An engine that does not answer removes nothing: the next run's
      // reaper sees to it.
      if (reply.result != 0) return;
      refused = refused || !reply.ok();
    }
    if (!refused) return;
    job.clock->pause(kLeftoverPause);
  }
}

namespace {

// What of a build's output is kept and shown: a build may print without end.
constexpr std::size_t kBuildOutputHead = 64 * 1024;
constexpr std::size_t kBuildOutputTail = 64 * 1024;

}  // namespace

namespace {

// The end of a build that failed for good: a temporary exit when no engine
// answered, else the job's failure.
JobEnd build_failed(JOB& job, const EngineReply& reply) {
  std::fputs("the image could not be built; the engine's output is above\n", stderr);
  JobEnd end = engine_step_failed(*job.runtime, reply.unreachable(), "image build",
                                  engine_failure(job.desc.config, reply.reason,
                                                 "building the image from " + job.desc.recipe_file));
  // No container was made: nothing to copy or remove.
  end.clean_up = false;
  return end;
}

// Streams the build's output, keeping its head and tail in the job's
// build state (what tells its leftovers from another build's).
EngineReply run_build(JOB& job, const EngineCommand& command) {
  BuildState& build = job.build;
  // What is there now is not this build's, should it be stopped midway.
  build.containers_before = build_containers(job);
  build.dangling_before = dangling_images(job);
  build.output.clear();
  bool show = job.verbose() >= 1;
  BoundedOutput output(kBuildOutputHead, kBuildOutputTail, show);
  bool output_begun = false;
  build.building = true;
  EngineReply reply = job.engine->call_streaming(
      command,
      [&](std::string_view bytes) {
        if (show && !output_begun) std::fputs("command output:\n", stderr);
        output_begun = true;
        output.take(bytes);
      },
      show);
  output.finish();
  // The output names the images the builder's working containers are
  // named after.
  build.output = output.lines();
  reply.lines = output.lines();
  return reply;
}

}  // namespace

namespace {

// Whether the build can begin now: the client's heartbeat seen, the network
// neither suspended nor, after a build that lost it, still away. Otherwise
// waits one step, saying so, and returns false.
bool ready_to_build(JOB& job, bool network_lost) {
  // Without a client no heartbeat ever comes: a standalone job builds at once.
  if (!job.desc.standalone && !job.runtime->heartbeat_seen()) {
    std::fputs("waiting for heartbeat\n", stderr);
    job.clock->pause(1);
    return false;
  }
  if ((request_bits(job.runtime->client_status()) & kRequestNetworkSuspend) != 0) {
    if (job.verbose() >= 2) std::fputs("network suspended; sleeping 10\n", stderr);
    wait_for_network(*job.runtime, *job.clock);
    return false;
  }
  if (!network_lost) return true;
  Reach reach = test_server_reachable(*job.runtime, *job.clock);
  if (reach == Reach::asked_to_end) return false;  // carried out at the next turn's look
  if (reach == Reach::reachable) return true;
  if (job.verbose() >= 2) std::fputs("test server still unreachable; sleeping 10\n", stderr);
  job.clock->pause(10);
  return false;
}

// A build judged by the engine's exit status: output that merely mentions
// an error or an unreachable line of code is no failure. go_on when it
// built; try_again (with network_lost) when its output tells a lost network
// that the test confirms; otherwise the end to make.
JobEnd judge_build(JOB& job, const EngineReply& reply, bool& try_again, bool& network_lost) {
  try_again = false;
  if (!reply.ok()) job.health.reason = reply.reason;
  if (!reply.ok() && job.engine->dialect().says_network_lost(reply.lines)) {
    if (job.verbose() >= 1) std::fputs("build cmd output indicates disconnection\n", stderr);
    Reach reach = test_server_reachable(*job.runtime, *job.clock);
    if (reach == Reach::reachable) {
      if (job.verbose() >= 1) std::fputs("... but test server is reachable; quitting\n", stderr);
      return build_failed(job, reply);
    }
    if (reach == Reach::unreachable) {
      if (job.verbose() >= 1) std::fputs("test server is unreachable; sleeping\n", stderr);
      network_lost = true;
      wait_for_network(*job.runtime, *job.clock);
    }
    try_again = true;
    return JobEnd::go_on();
  }
  if (reply.result != 0) {
    std::fprintf(stderr, "build command failed: %d\n", reply.result);
    return build_failed(job, reply);
  }
  if (!reply.ok()) {
    print_command_output("build", reply.lines);
    return build_failed(job, reply);
  }
  if (job.verbose() >= 1) std::fputs("build succeeded\n", stderr);
  job.runtime->set_network_wanted(false);
  job.runtime->send_progress_zero();
  return JobEnd::go_on();
}

}  // namespace

JobEnd build_image(JOB& job) {
  const JobDescription& about = job.desc;
  EngineCommand command = job.engine->dialect().build(
      {about.job_image, about.recipe_file, about.config.build_arg_words,
       about.config.image_name.empty() ? std::vector<std::string>{} : std::vector<std::string>{kBuiltLabel}});
  bool network_lost = false;
  for (;;) {
    JobEnd requested = requested_end(*job.runtime);
    if (requested.ends()) return requested;
    if (!ready_to_build(job, network_lost)) continue;
    // Builds of every job on the machine take turns: jobs of one
    // application share cached layers.
    JobEnd locked = take_build_lock(job);
    if (locked.ends()) return locked;
    // Another job may have built it while this one waited for the lock.
    bool exists = false;
    EngineReply check = image_exists(job, exists);
    if (!check.ok() || exists) {
      release_build_lock(job.build_lock);
      if (!check.ok()) return build_failed(job, check);
      if (job.verbose() >= 1) std::fputs("the image was built meanwhile\n", stderr);
      return JobEnd::go_on();
    }
    EngineReply reply = run_build(job, command);
    // A build given up for the client's request ends as the request says,
    // its leftovers removed by the end.
    if (reply.given_up()) {
      JobEnd asked = requested_end(*job.runtime);
      if (asked.ends()) return asked;
    }
    job.build.building = false;
    release_build_lock(job.build_lock);
    bool try_again = false;
    JobEnd end = judge_build(job, reply, try_again, network_lost);
    if (!try_again) return end;
  }
}

bool image_built_by_quayside(JOB& job, const std::string& image) {
  EngineReply reply =
      job.engine->call(job.engine->dialect().image_facts_query(image), job.verbose() >= 2, ReplyJudging::exit_status);
  if (!reply.ok()) return false;
  std::string text;
  for (const auto& line : reply.lines) text += line;
  nlohmann::json facts = nlohmann::json::parse(text, nullptr, false);
  if (!facts.is_object()) return false;
  const auto& labels = facts["labels"];
  if (labels.is_object() && labels.contains(kBuiltLabelKey)) return true;
  const auto& tags = facts["tags"];
  if (!tags.is_array()) return false;
  for (const auto& tag : tags) {
    if (!tag.is_string()) continue;
    // "localhost/corvo__p__wu:latest": the name between the last '/' and the tag.
    std::string name = tag.get<std::string>();
    std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    name = name.substr(0, name.find(':'));
    if (quayside_name(name)) return true;
  }
  return false;
}
