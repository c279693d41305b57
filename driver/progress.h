// What the client hears of the job's progress after each poll of the
// container: the CPU time credited, the fraction done, the working set.
// Main thread only.
#pragma once

#include <set>
#include <string>

struct JOB;
struct ContainerCounters;

// The job's CPU time as credited, and what the next credit is reckoned from.
struct CpuAccount {
  double cpu_time = 0;
  double running_seconds = 0;    // the container's unpaused time since the last report
  double last_wss = 0;           // the memory in use at the last report
  double last_cpus = -1;         // the CPU rate seen at the last report, if one was
  double last_cpu_seconds = -1;  // the count of the container's CPU time then, where one is kept
  double last_report_time = -1;  // when the last report's figures were taken, seconds since 1970
  bool watching = false;         // this run watches the container: its end reports the last figures
  std::set<std::string> said_once;  // messages about the figures, printed once only
};

// Where the count of the container's CPU time begins once its counters are
// found: at 0 when this run started the container, else at the count now
// (what ran before was the last run's to report).
void begin_cpu_count(CpuAccount& account, const ContainerCounters& counters, bool started_here);

// Adds the container's CPU use over the account's running_seconds (the time it ran
// since the last report) to the job's CPU time, and sends CPU time,
// fraction done and working set to the client. Without figures the job is
// taken to use all its CPUs and 100 MB; a container that has gone is
// credited nothing. Where the engine counts the CPU time, what the count
// grew by is credited, unless it is more than the job's CPUs could run in
// the time: then the rate is, and the log says so once.
void report_progress(JOB& job);

// The last report, as the job ends, of a container this run watched (else
// nothing): what ran since the last report is credited from one last
// reading of its cgroup's counters where one can be had (the emptied
// group's, at an exit), else at the last rate seen (all the job's CPUs
// when none was) for the time it ran, up to its exit as the engine tells
// it; sent with the fraction done now, waiting for the client to take the
// report before. The counters are read now only when read_now: at a quit
// or an abort, where the container is still there. No engine command is
// run: the end is never held up by the engine.
void report_last_progress(JOB& job, bool read_now);

// The number the job wrote into "fraction_done", clamped to 0 to 1; 0 when
// the file is missing, is not a plain file, or does not begin with a finite
// decimal number.
double read_fraction_done();
