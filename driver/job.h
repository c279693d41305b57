// One job's state, in parts each kept by the code that owns it: what the
// job is (set once by the preparation), how the engine fares, the
// machine-wide build lock and the build, the watch of the container, and
// the CPU accounting; and the services the driver works through. A
// function takes the part it uses, or the job where it uses several.
// Main thread only.
#pragma once

#include "driver/build_lock.h"
#include "driver/container_watch.h"
#include "driver/engine_faults.h"
#include "driver/image.h"
#include "driver/job_description.h"
#include "driver/job_runtime.h"
#include "driver/progress.h"
#include "engine/engine_runner.h"
#include "lib/clock.h"

struct JOB {
  JobDescription desc;
  EngineHealth health;
  BuildLock build_lock;
  BuildState build;
  ContainerWatch watch;
  CpuAccount cpu;

  // The services the driver works through; set before the job starts.
  EngineRunner* engine = nullptr;
  JobRuntime* runtime = nullptr;
  Clock* clock = nullptr;

  int verbose() const { return desc.verbose(); }
};
