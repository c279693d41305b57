#include "driver/container_stats.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/container_counters.h"
#include "driver/job.h"

namespace {

// Prints a message that would otherwise repeat every ten seconds only once.
void say_once(CpuAccount& account, const char* text) {
  if (account.said_once.insert(text).second) std::fputs(text, stderr);
}

}  // namespace

int get_container_stats(JOB& job, CONTAINER_STATS& stats) {
  // The counters read by this cycle's watch, where they serve.
  double ncpus = job.desc.init_data.ncpus;
  if (take_counter_figures(job.watch.counters, stats.cpus, stats.wss, stats.cpu_seconds)) {
    stats.cpus = std::min(stats.cpus, ncpus);
    return 0;
  }
  const EngineDialect& dialect = job.engine->dialect();
  // A count kept outside the replies is read first: at the moment the
  // caller measured the running time, however long the query then takes.
  double counted = -1;
  const std::string& container = job.desc.job_container;
  if (!job.engine->read_cpu_counter(container, counted)) counted = -1;
  EngineReply reply = job.engine->call(dialect.stats_query(container), job.verbose() >= 2, ReplyJudging::exit_status);
  const std::vector<std::string>& lines = reply.lines;
  if (!reply.ok()) {
    say_once(job.cpu, "stats command failed\n");
    return -1;
  }
  double p = 0, m = 0;
  switch (dialect.read_stats(lines, p, m, stats.cpu_seconds)) {
    case StatsReading::ok: break;
    case StatsReading::no_unit: return -1;
    case StatsReading::nothing: say_once(job.cpu, "stats command returned nothing\n"); return -1;
    case StatsReading::unreadable: say_once(job.cpu, "stats command parse failed\n"); return -1;
    case StatsReading::bad_document: return -1;
  }
  stats.cpus = p * 0.01;
  stats.wss = m;
  if (stats.wss == 0) {
    say_once(job.cpu, "stats command returned zero memory\n");
    return kContainerGone;
  }
  if (stats.cpu_seconds < 0) stats.cpu_seconds = counted;
  if (stats.cpus > ncpus) {
    say_once(job.cpu, "stats command returned excessive CPU usage\n");
    stats.cpus = ncpus;
  }
  return 0;
}
