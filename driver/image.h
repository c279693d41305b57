// The job's image: whether the engine has it, and building it from the
// recipe file, waiting for the client's heartbeat and for the network, and
// retrying while connectivity is lost. Main thread only.
#pragma once

#include "driver/build_lock.h"
#include "driver/engine_call.h"
#include "driver/job.h"

// Sets exists; the step's code is 0, or the engine command's failure.
EngineStep image_exists(JOB& job, bool& exists);

// The step's code is 0 when the image was built (or another job built it
// while this one waited for the machine-wide lock) and -1 when the build
// failed for good, or when lock says the lock could not be had. Ends the
// process (exit code 0) when the client asks the job to stop.
EngineStep build_image(JOB& job, LockWait& lock);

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
