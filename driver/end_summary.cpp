#include "driver/end_summary.h"

#include <cstdio>
#include <vector>

#include "driver/engine_policy.h"

namespace {

// A value as the summary shows it: one line, at most 100 bytes.
std::string shown(const std::string& value) {
  constexpr std::size_t kShown = 100;
  std::string out;
  for (std::size_t i = 0; i < value.size() && i < kShown; ++i) {
    auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (value.size() > kShown) out += "...";
  return out;
}

// The key of job.toml whose value the engine's reason quotes; empty when
// none does. Short words ("-e", "1") are left out: they match anything.
std::string key_named_in(const JOB_CONFIG& config, const std::string& reason) {
  auto quoted = [&](const std::string& value) { return value.size() >= 3 && reason.find(value) != std::string::npos; };
  for (const auto& m : config.mount) {
    std::string source = mount_volume_source(m);
    // The engine names a source in the job's directory without its "./".
    std::string bare = source.rfind("./", 0) == 0 ? source.substr(2) : source;
    if (quoted(m) || quoted(source) || quoted(bare)) return "mount \"" + shown(m) + "\"";
  }
  for (const auto& p : config.portmap) {
    if (quoted(p)) return "portmap \"" + shown(p) + "\"";
  }
  for (const auto& word : config.create_arg_words) {
    if (quoted(word)) return "create_args \"" + shown(word) + "\"";
  }
  for (const auto& word : config.build_arg_words) {
    if (quoted(word)) return "build_args \"" + shown(word) + "\"";
  }
  if (quoted(config.workdir) && config.workdir != "/app") return "workdir \"" + shown(config.workdir) + "\"";
  if (quoted(config.image_name)) return "image_name \"" + shown(config.image_name) + "\"";
  return {};
}

}  // namespace

std::string engine_failure(const JOB_CONFIG& config, const std::string& reason, const std::string& phase) {
  std::string text = phase + " failed: " + (reason.empty() ? "the engine gave no reason" : reason);
  std::string key = key_named_in(config, reason);
  if (!key.empty()) text += " (job.toml: " + key + ")";
  return text;
}

void say_why_the_job_ends(const std::string& summary, int status) {
  if (!summary.empty()) {
    std::fprintf(stderr, "the job ends with status %d: %s\n", status, summary.c_str());
  } else {
    std::fprintf(stderr, "the job ends with status %d: the container exited with status %d\n", status, status);
  }
}
