#include "driver/container_counters.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/container_state.h"
#include "driver/job.h"

namespace {

// Reads the counters into the job. False when they can't be read.
bool read_job_counters(JOB& job, bool& channel_failed) {
  ContainerCounters& counters = job.watch.counters;
  std::vector<FileLines> files;
  channel_failed = !job.engine->read_engine_files(counter_files(counters.place), files);
  CgroupReading reading;
  if (channel_failed || !read_counters(counters.place, files, reading)) return false;
  double now = job.clock->now();
  if (counters.reading_time >= 0 && now > counters.reading_time) {
    double grown = reading.cpu_seconds - counters.reading.cpu_seconds;
    counters.cpus = grown >= 0 ? grown / (now - counters.reading_time) : 0;
  }
  counters.reading = reading;
  counters.reading_time = now;
  counters.reading_fresh = true;
  return true;
}

// Whether the container runs in its engine's cgroup v1 groups rather than
// its own, as under rootless Podman on cgroup v1: then the freezer can't
// pause it either.
bool shares_v1_groups(const std::vector<std::string>& proc_cgroup, const std::string& why) {
  if (why.find("is not the container's own") == std::string::npos) return false;
  for (const auto& line : proc_cgroup) {
    if (line.find(":cpuacct") != std::string::npos || line.find(",cpuacct") != std::string::npos) return true;
  }
  return false;
}

// Why the counters can't serve, or empty with their place set.
std::string find_counters(JOB& job) {
  const EngineDialect& dialect = job.engine->dialect();
  EngineCommand query;
  if (!dialect.process_query(job.desc.job_container, query)) {
    return "the engine's tool does not tell the container's process";
  }
  EngineReply reply = job.engine->call(query, job.verbose() >= 2);
  long pid = 0;
  std::string id;
  if (!reply.ok() || !EngineDialect::read_process(reply.lines, pid, id)) {
    return "the engine did not tell the container's process";
  }
  std::string proc_file = "/proc/" + std::to_string(pid) + "/cgroup";
  std::vector<FileLines> files;
  if (!job.engine->read_engine_files({proc_file}, files)) return "the engine's side can't be read without a program";
  if (!files[0].found) return proc_file + " can't be read";
  std::string why;
  ContainerCounters& counters = job.watch.counters;
  if (!find_cgroup(files[0].lines, id, counters.place, why)) {
    if (shares_v1_groups(files[0].lines, why)) {
      std::fputs("the engine gives the container no cgroup of its own on cgroup v1 (rootless Podman): its CPU time "
                 "and memory come from the engine's ps and stats, and it can't be paused\n",
                 stderr);
    }
    return why;
  }
  bool channel_failed = false;
  if (!read_job_counters(job, channel_failed) || !counters.reading.populated) {
    std::string where = counters.place.cpu_dir;
    counters.place = CgroupPlace{};
    return "the counters in " + where + " can't be read";
  }
  return "";
}

}  // namespace

void locate_counters(JOB& job) {
  ContainerCounters& counters = job.watch.counters;
  counters = ContainerCounters{};
  std::string why = find_counters(job);
  if (why.empty()) {
    std::fprintf(stderr, "container counters: cgroup v%d at %s; no engine program runs while the container does\n",
                 counters.place.version, counters.place.cpu_dir.c_str());
  } else {
    std::fprintf(stderr, "container counters: the engine's ps and stats (%s)\n", why.c_str());
  }
}

POLL_OUTCOME watch_container(JOB& job, bool* unreachable) {
  ContainerCounters& counters = job.watch.counters;
  bool channel_failed = false;
  bool read = counters.place.version != 0 && read_job_counters(job, channel_failed);
  if (read && counters.reading.populated) {
    if (unreachable != nullptr) *unreachable = false;
    return POLL_RUNNING;
  }
  // An empty or vanished group: the container has ended, and the engine
  // tells how. A reading that failed for a lost channel is asked again. An
  // emptied group's reading is the container's last count, kept for the
  // last report.
  if (!read) counters.reading_fresh = false;
  POLL_OUTCOME outcome = poll_container(job, unreachable);
  if (outcome == POLL_RUNNING && counters.place.version != 0 && !channel_failed) {
    std::fprintf(stderr, "container counters: %s no longer tell a running container; the engine's ps and stats from now on\n",
                 counters.place.cpu_dir.c_str());
    counters.place = CgroupPlace{};
  }
  return outcome;
}

bool read_counters_now(JOB& job) {
  bool channel_failed = false;
  return job.watch.counters.place.version != 0 && read_job_counters(job, channel_failed);
}

bool take_counter_figures(ContainerCounters& counters, double& cpus, double& wss, double& cpu_seconds) {
  if (counters.place.version == 0 || !counters.reading_fresh) return false;
  counters.reading_fresh = false;
  cpus = counters.cpus;
  wss = counters.reading.working_set;
  cpu_seconds = counters.reading.cpu_seconds;
  return true;
}
