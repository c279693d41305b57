#include "driver/orphan_reaper.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "driver/build_lock.h"
#include "driver/job.h"
#include "driver/job_names.h"
#include "driver/image.h"
#include "platform/build_mutex.h"
#include "platform/files.h"

namespace {

constexpr const char* kTurnName = "corvo_reaper";
// Orphans appear rarely; a look every few minutes is soon enough.
constexpr double kReapEvery = 300;
// The job's start waits for the lock only this long: another job's build
// means another start will reap.
constexpr double kLockWait = 0.2;
// The engine time the reaper may take from the job's start.
constexpr double kBudget = 1.0;

bool hex_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string text_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// The first "-v" value quayside gave the container, as the engine kept it:
// Podman's create command, Docker's list of binds.
std::string first_volume(const nlohmann::json& entry) {
  auto config = entry.find("Config");
  if (config != entry.end() && config->is_object()) {
    auto command = config->find("CreateCommand");
    if (command != config->end() && command->is_array()) {
      for (std::size_t i = 0; i + 1 < command->size(); ++i) {
        const auto& word = (*command)[i];
        if (word.is_string() && (word == "-v" || word == "--volume") && (*command)[i + 1].is_string()) {
          return (*command)[i + 1].get<std::string>();
        }
      }
      return "";
    }
  }
  auto host = entry.find("HostConfig");
  if (host != entry.end() && host->is_object()) {
    auto binds = host->find("Binds");
    if (binds != host->end() && binds->is_array() && !binds->empty() && (*binds)[0].is_string()) {
      return (*binds)[0].get<std::string>();
    }
  }
  return "";
}

// The source of the bind mount that "-v" value made, as quayside writes
// it: the slot's path, "/", ':' and the target (another program's "-v"
// rarely ends its source with "/"). A value is matched against the mounts
// whole, never split at a ':'.
std::string slot_of(const nlohmann::json& entry) {
  std::string volume = first_volume(entry);
  auto mounts = entry.find("Mounts");
  if (volume.empty() || mounts == entry.end() || !mounts->is_array()) return "";
  for (const auto& mount : *mounts) {
    if (text_member(mount, "Type") != "bind") continue;
    std::string source = text_member(mount, "Source");
    std::string target = text_member(mount, "Destination");
    if (source.empty() || source[0] != '/') continue;
    if (volume == source + "/:" + target) return source;
  }
  return "";
}

}  // namespace

std::vector<Orphan> read_orphans(const std::string& reply, const std::function<bool(const std::string&)>& gone) {
  nlohmann::json entries = nlohmann::json::parse(reply, nullptr, false);
  std::vector<Orphan> orphans;
  if (!entries.is_array()) return orphans;
  for (const auto& entry : entries) {
    std::string id = text_member(entry, "Id");
    std::string name = text_member(entry, "Name");
    if (!name.empty() && name[0] == '/') name.erase(0, 1);  // Docker's way
    if (!hex_digits(id) || !quayside_name(name)) continue;
    std::string slot = slot_of(entry);
    if (slot.empty() || !gone(slot)) continue;
    std::string image = text_member(entry, "Image");
    if (image.rfind("sha256:", 0) == 0) image.erase(0, 7);
    orphans.push_back({id, name, hex_digits(image) ? image : "", slot});
  }
  return orphans;
}

void reap_orphans(JOB& job) {
  const EngineDialect& dialect = job.engine->dialect();
  EngineCommand list;
  if (!dialect.named_containers_query(list)) return;
  if (!try_build_lock(job.build_lock, kLockWait)) return;
  if (!platform::MachineMutex::take_turn(kTurnName, kReapEvery)) {
    release_build_lock(job.build_lock);
    return;
  }
  double start = job.clock->steady();
  bool show = job.verbose() >= 2;
  // Judged by the exit status alone: a description holds "Error" keys.
  EngineReply listed = job.engine->call(list, show, ReplyJudging::exit_status);
  std::vector<std::string> ids;
  if (listed.ok()) {
    for (const auto& container : dialect.read_named_containers(listed.lines)) {
      if (quayside_name(container.name)) ids.push_back(container.id);
    }
  }
  std::vector<Orphan> orphans;
  if (!ids.empty()) {
    EngineReply described = job.engine->call(dialect.container_inspect(ids), show, ReplyJudging::exit_status);
    std::string text;
    for (const auto& line : described.lines) text += line;
    if (described.ok()) orphans = read_orphans(text, platform::path_surely_gone);
  }
  int removed = 0;
  for (const auto& orphan : orphans) {
    // One at least, so that a slow engine still sees its orphans go.
    if (removed > 0 && job.clock->steady() - start >= kBudget) break;
    if (!job.engine->call(dialect.orphan_rm(orphan.id), show, ReplyJudging::exit_status).ok()) continue;
    std::fprintf(stderr, "removed the orphan container %s: its slot %s is gone\n", orphan.name.c_str(),
                 orphan.slot.c_str());
    ++removed;
    // Its image goes when quayside made it and no other container uses it
    // (the engine refuses to remove an image in use).
    if (orphan.image.empty()) continue;
    bool ours = image_built_by_quayside(job, orphan.image);
    if (!ours) continue;
    if (job.engine->call(dialect.image_rm_id(orphan.image), show, ReplyJudging::exit_status).ok()) {
      std::fprintf(stderr, "removed the orphan's image %s\n", orphan.image.substr(0, 12).c_str());
    }
  }
  if (!orphans.empty()) {
    std::fprintf(stderr, "orphans: %d of %zu removed in %.1f s\n", removed, orphans.size(),
                 job.clock->steady() - start);
  }
  release_build_lock(job.build_lock);
}
