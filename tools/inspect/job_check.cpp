#include "tools/inspect/job_check.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "driver/engine_policy.h"
#include "driver/job_config.h"
#include "lib/dockerfile_sources.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/stderr_capture.h"
#include "toml/reader.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRecipeLimit = 1 << 20;

// The findings of one check, errors and notes apart.
struct Findings {
  std::vector<std::string> errors;
  std::vector<std::string> notes;
};

// The line of job.toml where key is set ("?" when it can't be told).
std::string line_of(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, key.size(), key) == 0 &&
        line.find_first_not_of(" \t", start + key.size()) != std::string::npos &&
        line[line.find_first_not_of(" \t", start + key.size())] == '=') {
      return std::to_string(number);
    }
  }
  return "?";
}

// What read_engine_policy says of a settings file, with the directory it is
// read from (a copy named quayside.toml when the file has another name).
struct PolicyRead {
  ENGINE_POLICY policy;
  std::string client_dir;
  std::string messages;
};

PolicyRead read_policy_file(const std::string& file) {
  PolicyRead read;
  if (file.empty()) {
    read_engine_policy("", read.policy);
    return read;
  }
  fs::path path = fs::absolute(fs::path(file));
  fs::path copy_dir;
  if (path.filename() == kPolicyFileName) {
    read.client_dir = path.parent_path().string();
  } else {
    // quayside reads the file by this name alone.
    copy_dir = fs::temp_directory_path() / ("quayside-inspect-" + std::to_string(platform::current_process_id()));
    std::error_code error;
    fs::create_directories(copy_dir, error);
    fs::copy_file(path, copy_dir / kPolicyFileName, fs::copy_options::overwrite_existing, error);
    read.client_dir = copy_dir.string();
  }
  std::string captured = (fs::temp_directory_path() /
                          ("quayside-inspect-" + std::to_string(platform::current_process_id()) + ".err")).string();
  std::fflush(stderr);
  int token = platform::capture_standard_error(captured);
  read_engine_policy(read.client_dir, read.policy);
  std::fflush(stderr);
  platform::restore_standard_error(token);
  platform::read_slot_file(captured, 64 * 1024, read.messages);
  std::error_code error;
  fs::remove(captured, error);
  if (!copy_dir.empty()) {
    fs::remove_all(copy_dir, error);
    // Messages name the file the volunteer wrote, not the copy.
    std::string copied = (copy_dir / kPolicyFileName).string();
    for (std::size_t at; (at = read.messages.find(copied)) != std::string::npos;) {
      read.messages.replace(at, copied.size(), file);
    }
    read.client_dir.clear();
  }
  return read;
}

// The recipe's COPY and ADD sources are in the job's directory.
void check_recipe(const std::string& dir, const std::string& recipe, const std::string& text, Findings& found) {
  for (const auto& s : recipe_sources(text)) {
    std::string where = recipe + ":" + std::to_string(s.line) + ": " + s.instruction + ": \"" + s.source + "\": ";
    if (s.source.find('\0') != std::string::npos) {
      found.errors.push_back(recipe + ":" + std::to_string(s.line) + ": " + s.instruction + ": a source holds a NUL byte");
      continue;
    }
    if (s.source.find_first_of("*?[") != std::string::npos) continue;  // a pattern: the engine matches it
    // The build sees the job's directory alone: a source that leaves it
    // is not there; an absolute one is read from the directory too.
    int depth = 0;
    bool leaves = false;
    std::istringstream parts(s.source);
    std::string part;
    while (!leaves && std::getline(parts, part, '/')) {
      if (part == "..") {
        leaves = --depth < 0;
      } else if (!part.empty() && part != ".") {
        ++depth;
      }
    }
    if (leaves) {
      found.errors.push_back(where + "outside the job's directory, which is all the build sees");
      continue;
    }
    if (platform::path_kind(dir + "/" + s.source) == platform::PathKind::missing) {
      found.errors.push_back(where + "not in the job's directory");
    }
  }
}

}  // namespace

int check_job_directory(const std::string& dir_argument, const std::string& settings_file, bool strict) {
  if (!platform::path_is_directory(dir_argument)) {
    std::fprintf(stderr, "quayside-inspect: %s is not a directory\n", dir_argument.c_str());
    return 2;
  }
  std::string dir = fs::absolute(fs::path(dir_argument)).lexically_normal().string();
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  std::string shown = dir_argument;
  while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  Findings found;
  JOB_CONFIG config;
  // job.toml, as quayside reads it: never through a link.
  std::string config_file = shown + "/job.toml";
  std::string config_text;
  switch (platform::path_kind(config_file)) {
    case platform::PathKind::missing:
      found.notes.push_back(config_file + ":0: job.toml: none; every key has its default (workdir /app)");
      break;
    case platform::PathKind::file: {
      if (read_config_file(config_file, config_text) != 0) {
        found.errors.push_back(config_file + ":0: job.toml: can't be read, or larger than 1 MiB");
        break;
      }
      std::vector<CONFIG_FINDING> findings;
      check_config_text(config_file, config_text, dir, config, findings);
      for (const auto& f : findings) (f.error || strict ? found.errors : found.notes).push_back(f.text);
      break;
    }
    default:
      found.errors.push_back(config_file + ":0: job.toml: not a regular file (a link, a FIFO or a device); "
                             "quayside never reads one");
  }
  // The recipe, or an image every volunteer has.
  std::string recipe = shown + "/Dockerfile";
  switch (platform::path_kind(recipe)) {
    case platform::PathKind::file: {
      std::string text;
      if (platform::read_slot_file(recipe, kRecipeLimit, text) != platform::SlotRead::ok) {
        found.errors.push_back(recipe + ":0: Dockerfile: can't be read, or larger than 1 MiB");
      } else {
        check_recipe(shown, recipe, text, found);
      }
      break;
    }
    case platform::PathKind::missing:
      if (config.image_name.empty()) {
        found.errors.push_back(config_file + ":" + line_of(config_text, "image_name") +
                               ": image_name: no Dockerfile in the job's directory and no image_name: nothing to "
                               "build or run");
      } else {
        found.notes.push_back(config_file + ":" + line_of(config_text, "image_name") + ": image_name: \"" +
                              config.image_name + "\" is never pulled: it must be on each volunteer's machine "
                              "already, or the job must carry a Dockerfile");
      }
      break;
    default:
      found.errors.push_back(recipe + ":0: Dockerfile: not a regular file (a link, a FIFO or a device)");
  }
  // What the volunteer allows, asked once for the whole job.
  PolicyRead policy = read_policy_file(settings_file);
  if (!policy.messages.empty()) std::fputs(policy.messages.c_str(), stderr);
  bool config_usable = true;
  for (const auto& e : found.errors) config_usable = config_usable && e.rfind(config_file + ":", 0) != 0;
  if (config_usable) {
    std::string refused = engine_policy_refusal(config, policy.policy, policy.client_dir, dir);
    if (!refused.empty()) {
      std::string key = refused.substr(0, refused.find(':'));
      found.errors.push_back(config_file + ":" + line_of(config_text, key) + ": " + refused);
    }
  }
  for (const auto& e : found.errors) std::printf("%s\n", e.c_str());
  for (const auto& n : found.notes) std::printf("%s\n", n.c_str());
  if (found.errors.empty()) {
    std::printf("%s: a %s volunteer would run this job\n", shown.c_str(),
                settings_file.empty() ? "default" : "this");
    return 0;
  }
  return 1;
}

int check_settings_file(const std::string& file) {
  switch (platform::path_kind(file)) {
    case platform::PathKind::missing:
      std::fprintf(stderr, "quayside-inspect: %s: no such file\n", file.c_str());
      return 2;
    case platform::PathKind::file: break;
    default:
      std::printf("%s:0: %s: not a regular file (a link, a FIFO or a device); nothing is allowed\n", file.c_str(),
                  kPolicyFileName);
      return 1;
  }
  PolicyRead read = read_policy_file(file);
  int status = 0;
  if (!read.messages.empty()) {
    std::fputs(read.messages.c_str(), stdout);
    status = 1;
  }
  // What the file allows, as quayside reads it (an unknown key or a bad
  // value was named above, and then nothing is allowed).
  auto words = [](const std::vector<std::string>& list) {
    std::string joined;
    for (const auto& w : list) joined += (joined.empty() ? "" : ", ") + w;
    return "[" + joined + "]";
  };
  auto say = [&](const std::string& table, const POLICY_ALLOWANCES& p) {
    std::printf("%s: %sallow_privileged = %s, allow_devices = %s, allow_host_namespaces = %s, allow_system_mounts = %s, "
                "allow_options = %s, allow_mounts = %s\n",
                file.c_str(), table.c_str(), p.allow_privileged ? "true" : "false", p.allow_devices ? "true" : "false",
                p.allow_host_namespaces ? "true" : "false", p.allow_system_mounts ? "true" : "false",
                words(p.allow_options).c_str(), words(p.allow_mounts).c_str());
  };
  say("", read.policy);
  for (const auto& [name, allowances] : read.policy.projects) say("[projects." + name + "] ", allowances);
  return status;
}
