// The reaper takes for orphans only containers named by quayside's scheme
// whose own slot (the first bind mount quayside gave them) is gone, reading
// the engine's description whole, whatever bytes the slot's path holds.
#include "driver/orphan_reaper.h"
#include "driver/job_names.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

json podman_entry(const std::string& id, const std::string& name, const std::string& slot,
                  const std::string& target = "/app") {
  return {{"Id", id},
          {"Name", name},
          {"Image", "1858088031e8"},
          {"Config", {{"CreateCommand", {"podman", "create", "--name", name, "-v", slot + "/:" + target, "-v",
                                         "/data/cache:/cache", "img"}}}},
          {"Mounts", {{{"Type", "bind"}, {"Source", "/data/cache"}, {"Destination", "/cache"}},
                      {{"Type", "bind"}, {"Source", slot}, {"Destination", target}}}}};
}

json docker_entry(const std::string& id, const std::string& name, const std::string& slot) {
  return {{"Id", id},
          {"Name", "/" + name},
          {"Image", "sha256:abcdef0123"},
          {"HostConfig", {{"Binds", {slot + "/:/work"}}}},
          {"Mounts", {{{"Type", "bind"}, {"Source", slot}, {"Destination", "/work"}}}}};
}

TEST(Orphans, OnlyOursWhoseSlotIsGone) {
  const std::string odd = "/slots/a b\"c'd\n$(x):e";
  json reply = json::array({
      podman_entry("aa01", "corvo__p__r_0", "/slots/gone"),                 // an orphan
      podman_entry("aa02", "corvo__p__r_1", "/slots/here"),                 // its slot is there
      podman_entry("aa03", "volunteers_own", "/slots/gone"),                // not named by quayside
      podman_entry("aa04", "corvo__p", "/slots/gone"),                      // named like it, but not by it
      podman_entry("aa05", "corvo-0123abcd", odd, "/data"),                 // a standalone job's, an odd path
      docker_entry("aa06", "corvo__q__r_2", "/slots/gone"),                 // Docker's description
      podman_entry("zz07", "corvo__p__r_3", "/slots/gone"),                 // an ID that is not one
  });
  // A first -v whose value matches no mount tells no slot.
  json unmatched = podman_entry("aa08", "corvo__p__r_4", "/slots/gone");
  unmatched["Config"]["CreateCommand"][5] = "/slots/other/:/app";
  reply.push_back(unmatched);
  // A "-v" written otherwise than quayside writes it is another program's.
  json unslashed = podman_entry("aa09", "corvo__p__r_5", "/slots/gone");
  unslashed["Config"]["CreateCommand"][5] = "/slots/gone:/app";
  reply.push_back(unslashed);
  std::vector<std::string> asked;
  auto gone = [&](const std::string& path) {
    asked.push_back(path);
    return path != "/slots/here" && path != "/data/cache";
  };
  std::vector<std::string> found;
  for (const auto& o : read_orphans(reply.dump(), gone)) found.push_back(o.id + " " + o.name + " " + o.image + " " + o.slot);
  EXPECT_EQ(found, (std::vector<std::string>{"aa01 corvo__p__r_0 1858088031e8 /slots/gone",
                                             "aa05 corvo-0123abcd 1858088031e8 " + odd,
                                             "aa06 corvo__q__r_2 abcdef0123 /slots/gone"}));
  // Only slots were looked at, never the job's other mounts.
  for (const auto& path : asked) EXPECT_NE(path, "/data/cache");
}

TEST(Orphans, AReplyThatIsNotADescriptionGivesNone) {
  auto gone = [](const std::string&) { return true; };
  for (const char* reply : {"", "Error: no such container", "{}", "[{\"Id\": 1}]", "[\"x\"]", "[{\"Mounts\": 3}]"}) {
    EXPECT_TRUE(read_orphans(reply, gone).empty()) << reply;
  }
}

TEST(Orphans, QuaysideNames) {
  struct {
    const char* name;
    bool ours;
  } cases[] = {{"corvo__p__r_0", true}, {"corvo-0123abcd", true}, {"corvo-0123abc", false},
               {"corvo-0123ABCD", false}, {"corvo__p__", false}, {"corvo____r", false},
               {"corvo", false}, {"my-corvo__p__r", false}};
  for (const auto& c : cases) EXPECT_EQ(quayside_name(c.name), c.ours) << c.name;
}

}  // namespace
