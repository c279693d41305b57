// Where a mount's source really lies: links followed part by part as the
// kernel follows them (also a link to nothing, and ".." after a link), and
// the same path taken by name first, as an engine that cleans it would.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/host_place.h"
#include "test_support.h"

namespace fs = std::filesystem;

class HostPlaceTest : public TempDirTest {};

TEST_F(HostPlaceTest, LinksAreFollowedWhereverTheyLead) {
  fs::path root = fs::canonical(dir);
  fs::create_directories(root / "slot/sub/deeper");
  fs::create_directories(root / "outside");
  fs::create_symlink("/etc", root / "slot/etc");
  fs::create_symlink("sub/deeper", root / "slot/down");
  fs::create_symlink("/nowhere/at/all", root / "slot/dangling");
  fs::create_symlink("../outside", root / "slot/up");
  fs::create_symlink("loop", root / "slot/loop");
  const std::string slot = (root / "slot").string();
  const std::string r = root.string();
  const struct {
    const char* path;
    std::vector<std::string> places;  // as written, then taken by name first
  } cases[] = {
      {"./input", {slot + "/input", slot + "/input"}},
      {".", {slot, slot}},
      {"etc", {"/etc", "/etc"}},
      {"./etc/shadow", {"/etc/shadow", "/etc/shadow"}},
      {"dangling/x", {"/nowhere/at/all/x", "/nowhere/at/all/x"}},
      {"up", {r + "/outside", r + "/outside"}},
      {"sub/../../outside", {r + "/outside", r + "/outside"}},
      // ".." after a link: the kernel climbs from where the link leads, an
      // engine that cleans the path by name first from the link itself.
      {"down/../../x", {slot + "/x", r + "/x"}},
      {"etc/../root", {"/root", slot + "/root"}},
      {"missing/../../outside", {r + "/outside", r + "/outside"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> places;
    std::string problem;
    EXPECT_TRUE(resolved_places(c.path, slot, places, problem)) << c.path << ": " << problem;
    EXPECT_EQ(places, c.places) << c.path;
  }
  std::vector<std::string> places;
  std::string problem;
  EXPECT_FALSE(resolved_places("loop/x", slot, places, problem));
  EXPECT_NE(problem.find("too many links"), std::string::npos) << problem;
  EXPECT_EQ(resolved_place(slot + "/down/"), slot + "/sub/deeper");
}

TEST(HostPlace, WithinComparesWholeParts) {
  EXPECT_TRUE(lies_within("/data", "/data"));
  EXPECT_TRUE(lies_within("/data/x", "/data"));
  EXPECT_FALSE(lies_within("/database", "/data"));
  EXPECT_FALSE(lies_within("/", "/data"));
  EXPECT_TRUE(lies_within("/etc", "/"));
  EXPECT_FALSE(lies_within("/etc", ""));
}
