#include "driver/container_create.h"

#include <cstdio>
#include <vector>

#include "driver/client_requests.h"
#include "driver/container_op.h"
#include "driver/container_state.h"
#include "driver/end_summary.h"
#include "driver/engine_faults.h"
#include "driver/image.h"
#include "driver/image_phase.h"
#include "driver/job.h"
#include "engine/engine_reply.h"
#include "lib/clock.h"
#include "lib/result_codes.h"
#include "lib/system_info.h"
#include "lib/time_text.h"
#include "platform/files.h"
#include "platform/socket.h"

int alloc_host_port(int& port) {
  platform::PortStep step = platform::PortStep::socket;
  int error = 0;
  if (platform::free_loopback_port(port, step, error)) return 0;
  switch (step) {
    case platform::PortStep::socket: {
      char text[256];
      std::fprintf(stderr, "%s socket(): %s\n", time_text(now_seconds(), false),
                   system_error_text(error, text, sizeof text));
      return RC_SOCKET_FAILED;
    }
    case platform::PortStep::bind: return RC_BIND_FAILED;
    case platform::PortStep::name: return error;
  }
  return error;
}

EngineCommand create_command(JOB& job) {
  const JobDescription& about = job.desc;
  const JOB_CONFIG& c = about.config;
  CreateRequest wanted;
  wanted.container = about.job_container;
  wanted.image = about.job_image;
  wanted.workdir = c.workdir;
  if (!c.project_dir_mount.empty()) {
    wanted.project_source = about.standalone ? about.project_name : "../../projects/" + about.project_name;
    wanted.project_target = c.project_dir_mount;
  }
  wanted.job_args = about.job_args;
  wanted.mounts = c.mount;
  wanted.portmaps = c.portmap;
  wanted.cpus = about.init_data.ncpus;
  EngineCommand query;
  if (wanted.cpus > 1.0 && job.engine->dialect().host_cpus_query(query)) {
    // An engine refuses a limit above the CPUs of its own host.
    EngineReply reply = job.engine->call(query, job.verbose() >= 2, ReplyJudging::exit_status);
    int host_cpus = reply.ok() ? job.engine->dialect().read_host_cpus(reply.lines) : 0;
    if (host_cpus > 0 && wanted.cpus > host_cpus) {
      std::fprintf(stderr, "CPU limit %g capped at the engine's %d CPUs\n", wanted.cpus, host_cpus);
      wanted.cpus = host_cpus;
    }
  }
  wanted.gpus = c.use_gpu;
  wanted.extra_args = c.create_arg_words;
  if (c.web_graphics_guest_port != 0) {
    int host_port = 0;
    int result = alloc_host_port(host_port);
    if (result != 0) {
      std::fprintf(stderr, "can't allocate host port for web graphics: %s\n", result_text(result));
    } else {
      std::fprintf(stderr, "web graphics: host port %d, guest port %d\n", host_port, c.web_graphics_guest_port);
      wanted.host_port = host_port;
      wanted.guest_port = c.web_graphics_guest_port;
      job.runtime->announce_web_graphics(("http://localhost:" + std::to_string(host_port)).c_str());
    }
  }
  return job.engine->dialect().create(wanted);
}

JobEnd create_container(JOB& job) {
  JobEnd image = ensure_image(job);
  if (image.ends()) return image;
  const JobDescription& about = job.desc;
  // Whatever the engine said, a create that ran (or was given up midway)
  // may have made it: only the engine's word that there is none counts.
  job.watch.absent = false;
  EngineReply reply = job.engine->call(create_command(job), job.verbose() >= 1);
  // A project's image that another job of the project removed at its end
  // between the look and the create (no container used it then) is built
  // again, once.
  if (reply.result == 0 && !reply.ok() && !about.config.image_name.empty()) {
    bool exists = true;
    if (image_exists(job, exists).ok() && !exists) {
      std::fputs("the image was removed meanwhile by another job's end; building it again\n", stderr);
      image = ensure_image(job);
      if (image.ends()) return image;
      reply = job.engine->call(create_command(job), job.verbose() >= 1);
    }
  }
  if (reply.ok()) return JobEnd::go_on();
  job.health.reason = reply.reason;
  // A command given up for the client's request is no failure: the request
  // is carried out instead.
  JobEnd requested = reply.given_up() ? requested_end(*job.runtime) : JobEnd::go_on();
  if (requested.ends()) return requested;
  if (reply.result != 0) {
    std::fprintf(stderr, "create command failed: %d\n", reply.result);
  } else {
    print_command_output("create", reply.lines);
    // An engine that refused may still have made the container; one that
    // says it has none leaves nothing to clean up.
    CONTAINER_STATE state = CONTAINER_OTHER;
    if (get_container_state(job, state).ok() && state == CONTAINER_ABSENT) job.watch.absent = true;
  }
  std::fprintf(stderr, "the container could not be created (error %d); the engine's output is above\n",
               reply.result != 0 ? reply.result : -1);
  return engine_step_failed(*job.runtime, reply.unreachable(), "container creation",
                            engine_failure(about.config, reply.reason, "creating the container"));
}
