// What a job may ask of the engine on this volunteer's machine. job.toml
// passes mounts, create_args and build_args on to the engine, and a
// project's job could ask for the whole machine (--privileged, the host's
// namespaces, a runtime of its own, a mount of /). Default-deny: the
// options are read as the engine's own parser reads them (option_grammar.h)
// and each must be on the engine's list of options that shape only the
// container (option_tables.h) with a value that keeps to it; a mount's
// source must lie, links resolved, in the slot or the project's directory
// (host_place.h). Everything else only by the volunteer's quayside.toml
// (policy_settings.h). Main thread only.
#pragma once

#include <string>

#include "driver/job_config.h"
#include "driver/mount_source.h"
#include "driver/policy_settings.h"
#include "engine/engine_type.h"

// The finish status of a job refused by the policy: outside the range of a
// container's exit statuses, so that a project tells it from its program's
// own failure (seen as exit code 35 on Linux).
inline constexpr int kPolicyRefusedStatus = -221;

// Why a recipe named *.in is never built from: Podman runs it through the
// machine's C preprocessor, whose #include reads any file of the machine.
inline constexpr const char* kPreprocessedRecipe =
    "Podman runs a recipe named *.in through the machine's C preprocessor, whose #include reads any file of the "
    "machine";

// Empty when the job's mounts, create_args and build_args keep within the
// policy; else the message that refuses the first thing that doesn't,
// naming the key, the words as written, why, and the setting that would
// allow it. slot_dir is the slot's absolute path, against which relative
// sources are read. engine_type is the engine the job will use
// (ENGINE_UNKNOWN: the job must pass every engine's list). project is the
// project's directory name as the client gives it ("" in a standalone
// run): its [projects.NAME] settings apply, and its directory (the one
// project_dir_mount mounts) is a place mounts may come from.
std::string engine_policy_refusal(const JOB_CONFIG& config, const ENGINE_POLICY& policy,
                                  const std::string& client_dir, const std::string& slot_dir,
                                  int engine_type = ENGINE_UNKNOWN, const std::string& project = "");
