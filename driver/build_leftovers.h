// Which of the builder's working containers are this job's own build's:
// Podman's builder leaves them when its build is stopped midway, and the
// volunteer's own builds (or other programs') have theirs at the same
// moment, which must be left alone.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_dialect.h"

// Of now, those this build made: not there before it began (before), and
// named as the builder names a container for what the build's output
// shows: a stage's base image ("STEP 1/4: FROM debian:12" gives
// "debian-working-container"; FROM scratch "working-container") or a
// step's image ("--> e9c686d2892" gives "e9c686d28923-working-container"),
// with the "-N" the builder adds to a name already taken.
std::vector<std::string> own_build_containers(const std::vector<BuildContainer>& before,
                                              const std::vector<BuildContainer>& now,
                                              const std::vector<std::string>& build_output);
