// The job's image: whether the engine has it, and building it from the
// recipe file, waiting for the client's heartbeat and for the network, and
// retrying while connectivity is lost. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "driver/job_end.h"
#include "engine/engine_dialect.h"
#include "engine/engine_reply.h"

struct JOB;

// The build under way, and what the engine held when it began: what tells
// the build's own leftovers, should it be stopped midway.
struct BuildState {
  bool building = false;
  std::vector<std::string> dangling_before;       // untagged images when the build began
  std::vector<BuildContainer> containers_before;  // the builder's working containers then
  std::vector<std::string> output;                // what the last build printed (its head and tail)
};

// Sets exists from the engine's list of images; the reply says whether
// there was one.
EngineReply image_exists(JOB& job, bool& exists);

// Builds the image, waiting for the client's heartbeat, the network and
// the machine-wide lock. go_on when the image was built (or another job
// built it while this one waited for the lock); otherwise the end to make:
// the client's when it asks for one, a temporary exit when the engine or
// the lock can't be had, a failure of the build.
JobEnd build_image(JOB& job);

// What a build stopped midway leaves: this build's own working containers
// (never another build's), and with remove_images the untagged images made
// since the build began.
void remove_build_leftovers(JOB& job, bool remove_images);

// The label quayside puts on an image it builds under a project's
// image_name, so that it is removed like the job's own image.
constexpr const char* kBuiltLabelKey = "io.corvo.quayside";
constexpr const char* kBuiltLabel = "io.corvo.quayside=built";

// Whether quayside made the image (a name or ID the engine knows): named
// by its scheme, or built under a project's image_name. False when the
// engine can't tell.
bool image_built_by_quayside(JOB& job, const std::string& image);
