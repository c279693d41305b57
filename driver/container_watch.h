// What the driver knows of the job's container as it watches it: whether
// there is one, whether it runs, how it ended, and the means of watching it
// (its cgroup's counters, a terminal's copy of its output). Main thread only.
#pragma once

#include "driver/container_counters.h"
#include "driver/live_log.h"

struct ContainerWatch {
  bool absent = false;    // the engine said there is no container, and none was made since
  bool started = false;   // this run started the container: its counts began at 0
  bool running = false;   // it runs unpaused
  int exit_status = 0;    // its exit status, once it has exited
  bool exited = false;    // it was seen exited while this run watched it
  double finished_at = -1;  // when it exited as the engine tells it, seconds since 1970; -1: not told
  int suspended_said = -1;  // the client's suspension as last logged; -1: not yet
  bool state_in_doubt = false;  // an unpause was given up: the container may run although not running
  int pause_refusals = 0;       // pauses refused in a row while the container ran
  bool start_retried = false;   // a container found never started was started once in the watch
  double settling_since = -1;   // since when the engine shows it between two states; -1: not
  bool seen_working = true;     // the last poll showed it "Up": only then is its time credited at the end
  ContainerCounters counters;
  LiveLog log;
};
