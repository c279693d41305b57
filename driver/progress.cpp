#include "driver/progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "driver/container_counters.h"
#include "driver/container_stats.h"
#include "driver/job.h"
#include "lib/text_util.h"
#include "platform/files.h"

namespace {

constexpr const char* kCountBeyondReason =
    "CPU time: the engine's count of the container's CPU time grew by more than the job's CPUs can run in the "
    "time; that growth is not credited";

// The most CPU time the job's CPUs can run in the stretch just reported,
// with room for the engine's count and this clock not to agree exactly.
double most_cpu_seconds(const CpuAccount& account, double ncpus) {
  double cpus = ncpus > 0 ? ncpus : 1;
  return cpus * (account.running_seconds * 1.05 + 2);
}

}  // namespace

void begin_cpu_count(CpuAccount& account, const ContainerCounters& counters, bool started_here) {
  if (counters.place.version == 0) return;
  account.last_cpu_seconds = started_here ? 0 : counters.reading.cpu_seconds;
}

void report_progress(JOB& job) {
  CpuAccount& account = job.cpu;
  double ncpus = job.desc.init_data.ncpus;
  CONTAINER_STATS stats;
  int result = get_container_stats(job, stats);
  if (result == kContainerGone) {
    // Nothing ran since the container exited: nothing to credit.
    stats.cpus = 0;
    stats.wss = account.last_wss;
  } else if (result != 0) {
    // Without figures the job is taken to use all its CPUs and 100 MB.
    stats.cpus = ncpus;
    stats.wss = 1e8;
  }
  // The CPU share is credited for the time the container really ran since
  // the last report, however long the queries took; where the engine counts
  // the container's CPU time itself, what its count grew by.
  // A rate seen at both ends of the stretch counts half each: a job that
  // stopped or started working during it is credited half of it.
  double rate = account.last_cpus >= 0 && result == 0 ? (account.last_cpus + stats.cpus) / 2 : stats.cpus;
  double credit = rate * account.running_seconds;
  account.last_cpus = result == 0 ? stats.cpus : -1;
  if (result == 0 && stats.cpu_seconds >= 0) {
    if (account.last_cpu_seconds >= 0) {
      // A count that went back belongs to a container started afresh.
      double grown = stats.cpu_seconds >= account.last_cpu_seconds ? stats.cpu_seconds - account.last_cpu_seconds
                                                               : stats.cpu_seconds;
      // No more than the job's CPUs could run in the time: a count beyond
      // it (a broken or hostile engine's) is no count, and the stretch is
      // credited by the rate as without one.
      if (grown <= most_cpu_seconds(account, ncpus)) {
        credit = grown;
      } else if (account.said_once.insert(kCountBeyondReason).second) {
        std::fprintf(stderr, "%s (it grew by %g s in %.1f s with %g CPUs)\n", kCountBeyondReason, grown,
                     account.running_seconds, ncpus);
      }
    }
    account.last_cpu_seconds = stats.cpu_seconds;
  } else {
    // This stretch was credited by rate: a later count must not cover it again.
    account.last_cpu_seconds = -1;
  }
  account.cpu_time += credit;
  account.running_seconds = 0;
  account.last_report_time = job.clock->now();
  account.last_wss = stats.wss;
  if (job.verbose() == 2) std::fprintf(stderr, "reporting CPU %f WSS %f\n", account.cpu_time, stats.wss);
  job.runtime->send_progress_ext(account.cpu_time, read_fraction_done(), stats.wss);
}

void report_last_progress(JOB& job, bool read_now) {
  CpuAccount& account = job.cpu;
  if (!account.watching) return;
  account.watching = false;
  ContainerWatch& watch = job.watch;
  double ncpus = job.desc.init_data.ncpus;
  double wss = account.last_wss;
  double count = -1;  // the container's CPU count now, where one is read
  if (watch.exited) {
    // The watch that saw the exit may have read the emptied group's last count.
    double cpus = 0, memory = 0;
    if (!take_counter_figures(watch.counters, cpus, memory, count)) count = -1;
  } else if (read_now && read_counters_now(job)) {
    // Still there (paused by a quit, or running at an abort): its counters
    // now. Never the engine's stats, which could hold the quit up.
    double cpus = 0, memory = 0;
    if (take_counter_figures(watch.counters, cpus, memory, count)) wss = memory;
  }
  double credit = -1;
  if (count >= 0 && account.last_cpu_seconds >= 0) {
    double grown = count >= account.last_cpu_seconds ? count - account.last_cpu_seconds : count;
    if (grown <= most_cpu_seconds(account, ncpus)) credit = grown;
  }
  if (credit < 0) {
    // The time it ran since the last report, up to its exit where the
    // engine tells when that was (the exit is seen up to a cycle later).
    // Nothing for a container the last poll found not working its job.
    double ran = watch.seen_working ? account.running_seconds : 0;
    if (watch.exited && watch.finished_at > 0 && account.last_report_time > 0) {
      ran = std::clamp(watch.finished_at - account.last_report_time, 0.0, ran);
    }
    credit = (account.last_cpus >= 0 ? account.last_cpus : (ncpus > 0 ? ncpus : 1)) * ran;
  }
  account.cpu_time += credit;
  account.running_seconds = 0;
  double fraction = read_fraction_done();
  if (job.verbose() == 2) std::fprintf(stderr, "reporting CPU %f WSS %f at the end\n", account.cpu_time, wss);
  job.runtime->send_last_progress(account.cpu_time, fraction, wss);
}

double read_fraction_done() {
  // The container writes this file: it may be anything, of any size.
  std::string text;
  if (!platform::read_regular_file_start("fraction_done", 64, text)) return 0;
  // The client takes a finite fraction from 0 to 1, written as a decimal.
  double value = 0;
  if (!read_plain_decimal(text.c_str(), value)) return 0;
  return std::clamp(value, 0.0, 1.0);
}
