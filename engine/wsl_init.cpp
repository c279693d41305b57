/*
 * Turns the host description into one engine connection: the WSL containers tool when use_wslc is
 * set, the fixed runner distro with Podman for a standalone run, else the distro choose_distro
 * picks. chosen_engine_type repeats the same three-way choice without touching any engine, so the
 * two must change together.
 */
#include "engine/wsl_init.h"

#include <cstdio>

#include "engine/distro_choice.h"
#include "engine/engine_type.h"
#include "platform/program_run.h"

int wsl_init(const INIT_DATA& init_data, bool standalone, DOCKER_CONN& connection) {
  if (init_data.host_info.use_wslc) return connection.init_wslc();
  WSL_DISTRO_DESC runner;
  // chosen starts at runner, so the standalone branch needs no pointer of its own; runner lives
  // until init below returns.
  const WSL_DISTRO_DESC* chosen = &runner;
  if (standalone) {
    runner.clear();
    runner.distro_name = kRunnerDistro;
    runner.docker_type = ENGINE_PODMAN;
    runner.distro_version = 4;
  } else {
    chosen = choose_distro(init_data.host_info.wsl);
    if (chosen == nullptr) {
      std::fputs("wsl_init(): no usable WSL distro\n", stderr);
      return -1;
    }
  }
  // On Linux the machine itself plays the distro: the engine line names the
  // program found instead.
  if (!platform::engine_is_local()) std::fprintf(stderr, "Using WSL distro %s\n", chosen->distro_name.c_str());
  return connection.init(*chosen);
}

int chosen_engine_type(const INIT_DATA& init_data, bool standalone) {
  if (init_data.host_info.use_wslc) return ENGINE_WSLC;
  if (standalone) return ENGINE_PODMAN;
  const WSL_DISTRO_DESC* chosen = choose_distro(init_data.host_info.wsl);
  return chosen == nullptr ? ENGINE_UNKNOWN : chosen->docker_type;
}
