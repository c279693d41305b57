#include "driver/prepare_phase.h"

#include <cstdio>
#include <string>

#include "driver/engine_policy.h"
#include "driver/job.h"
#include "driver/job_names.h"
#include "engine/wsl_init.h"
#include "lib/file_util.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal_text.h"

namespace {

// Who the job is: run by a client or alone, its init data and its names.
JobEnd learn_identity(JOB& job) {
  JobDescription& about = job.desc;
  about.standalone = job.runtime->standalone();
  if (about.standalone) {
    about.config.verbose = 1;
    // Named after the directory, so that two standalone jobs never take
    // each other's container for their own.
    about.job_container = standalone_name(platform::current_directory());
    // An image named in job.toml is the one to run, as for the client's
    // jobs; only the job's own image takes the directory's name.
    about.job_image = about.config.image_name.empty() ? about.job_container : about.config.image_name;
    about.project_name = "project";
    // The start-up read init_data.xml already, or said that there is none.
    job.runtime->copy_init_data(about.init_data);
    about.init_data.ncpus = 1.0;
    about.init_data.wu_cpu_time = 0.0;
  } else {
    job.runtime->copy_init_data(about.init_data);
    // The project's directory is mounted by this name: one that names no
    // directory of its own would hand the container every project, or the
    // client's whole data directory.
    if (!project_name_of(about.init_data.project_dir, about.project_name)) {
      std::fprintf(stderr, "project_dir in init_data.xml names no project directory: \"%s\"\n",
                   about.init_data.project_dir);
      return JobEnd::finish_early(1);
    }
    name_job(about);
    job.cpu.cpu_time = about.init_data.wu_cpu_time;
  }
  return JobEnd::go_on();
}

// What the job asks of the engine stays within what the volunteer allows.
JobEnd apply_policy(const JobDescription& about) {
  const std::string client_dir = about.standalone ? "" : about.init_data.corvo_dir;
  std::string settings_dir = about.standalone ? standalone_settings_dir() : client_dir;
  if (!settings_dir.empty() &&
      settings_dir_in_jobs_reach(settings_dir, platform::current_directory(), about.init_data.project_dir)) {
    std::fprintf(stderr,
                 "init_data.xml: corvo_dir %s lies in the slot or the project's directory, where the job can write: "
                 "no quayside.toml is read there, and nothing beyond the defaults is allowed\n",
                 platform::escaped(settings_dir).c_str());
    settings_dir.clear();
  }
  ENGINE_POLICY policy;
  read_engine_policy(settings_dir, policy);
  std::string refused =
      engine_policy_refusal(about.config, policy, client_dir, platform::current_directory(),
                            chosen_engine_type(about.init_data, about.standalone), about.standalone ? "" : about.project_name);
  if (!refused.empty()) {
    std::fprintf(stderr, "%s\n", refused.c_str());
    return JobEnd::finish_early(kPolicyRefusedStatus);
  }
  // Allowed, but not there (or reached through a link): a mistake in
  // job.toml for this machine, as any other.
  if (!about.config.machine_findings.empty()) {
    for (const auto& finding : about.config.machine_findings) std::fprintf(stderr, "%s\n", finding.c_str());
    return JobEnd::leave(1);
  }
  return JobEnd::go_on();
}

}  // namespace

JobEnd prepare_job(JOB& job) {
  JobDescription& about = job.desc;
  // What the container planted in the client's place is no job to run,
  // least of all alone, as if no client were there.
  if (job.runtime->init_data_refused()) {
    std::fputs("init_data.xml in the slot is not the client's file; the job ends\n", stderr);
    return JobEnd::finish_early(1);
  }
  // The reader's messages name the file, the line and the key: they are
  // the last word.
  if (parse_config(about.config_file, about.config, about.config_file_named) != 0) return JobEnd::leave(1);
  JobEnd end = learn_identity(job);
  if (end.ends()) return end;
  // Alone, with nothing to build the image from, nothing can happen.
  if (about.standalone && about.config.image_name.empty() && !path_exists(about.recipe_file)) {
    std::fprintf(stderr, "no %s in this directory and no image_name in job.toml\n", about.recipe_file.c_str());
    return JobEnd::leave(1);
  }
  end = apply_policy(about);
  if (end.ends()) return end;
  if (job.verbose() != 0) print_config(about.config);
  if (about.sporadic) {
    int result = job.runtime->open_sporadic_files(".");
    if (result != 0) {
      std::fputs("can't create sporadic files\n", stderr);
      return JobEnd::finish(result, "--sporadic: the sporadic files ac and ca can't be created");
    }
  }
  return JobEnd::go_on();
}
