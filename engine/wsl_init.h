// Chooses the container engine from the host description and sets up the
// process's engine connection. Called once at start-up.
#pragma once

#include "engine/docker_conn.h"
#include "lib/init_data.h"

// use_wslc: the WSL containers tool, no distro. Standalone: the runner
// distro with Podman as root. Otherwise the distro choose_distro finds
// ("wsl_init(): no usable WSL distro\n" and -1 when none). Prints "Using WSL
// distro %s\n" for a distro on Windows (on Linux the machine plays the
// distro, and the caller names the engine program instead). Returns 0 or the set-up's failure.
int wsl_init(const INIT_DATA& init_data, bool standalone, DOCKER_CONN& connection);

// The engine type wsl_init would set up (ENGINE_WSLC, ENGINE_PODMAN for a
// standalone run, else the chosen distro's), told without touching any
// engine; ENGINE_UNKNOWN when no distro is usable.
int chosen_engine_type(const INIT_DATA& init_data, bool standalone);
