#include "driver/end_summary.h"

#include <cstdio>
#include <vector>

#include "driver/engine_policy.h"

namespace {

// The key of job.toml whose value the engine's reason quotes; empty when
// none does. Short words ("-e", "1") are left out: they match anything.
std::string key_named_in(const JOB_CONFIG& config, const std::string& reason) {
  auto quoted = [&](const std::string& value) { return value.size() >= 3 && reason.find(value) != std::string::npos; };
  for (const auto& m : config.mount) {
    std::string source = mount_volume_source(m);
    // The engine names a source in the job's directory without its "./".
    std::string bare = source.rfind("./", 0) == 0 ? source.substr(2) : source;
    if (quoted(m) || quoted(source) || quoted(bare)) return "mount \"" + m + "\"";
  }
  for (const auto& p : config.portmap) {
    if (quoted(p)) return "portmap \"" + p + "\"";
  }
  for (const auto& word : config.create_arg_words) {
    if (quoted(word)) return "create_args \"" + word + "\"";
  }
  for (const auto& word : config.build_arg_words) {
    if (quoted(word)) return "build_args \"" + word + "\"";
  }
  if (quoted(config.workdir) && config.workdir != "/app") return "workdir \"" + config.workdir + "\"";
  if (quoted(config.image_name)) return "image_name \"" + config.image_name + "\"";
  return {};
}

}  // namespace

std::string engine_failure(const JOB& job, const std::string& phase) {
  std::string text = phase + " failed: " + (job.engine_reason.empty() ? "the engine gave no reason" : job.engine_reason);
  std::string key = key_named_in(job.config, job.engine_reason);
  if (!key.empty()) text += " (job.toml: " + key + ")";
  return text;
}

void say_why_the_job_ends(const JOB& job, int status) {
  if (!job.end_summary.empty()) {
    std::fprintf(stderr, "the job ends with status %d: %s\n", status, job.end_summary.c_str());
  } else {
    std::fprintf(stderr, "the job ends with status %d: the container exited with status %d\n", status, status);
  }
}
