// Only this build's working containers are taken for its leftovers: never
// those of a build that ran before it began, nor those of another build
// whose images its output does not show.
#include "driver/build_leftovers.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kOutput = {
    "STEP 1/5: FROM scratch\n",
    "STEP 2/5: COPY busybox /bin/busybox\n",
    "--> e9c686d2892\n",
    "STEP 3/5: FROM --platform=linux/amd64 docker.io/library/debian:12 AS tools\n",
    "--> 1f2e3d4c5b6\n",
    "STEP 4/5: RUN [\"/bin/busybox\", \"sleep\", \"60\"]\n",
};

TEST(OwnBuildContainers, AreNewAndNamedAfterWhatTheBuildShows) {
  std::vector<BuildContainer> before = {{"aaaa01", "working-container"},          // a foreign build, begun earlier
                                        {"aaaa02", "e9c686d28923-working-container"}};
  struct {
    BuildContainer listed;
    bool ours;
  } cases[] = {
      {{"bbbb01", "working-container-1"}, true},             // FROM scratch, the name taken
      {{"bbbb02", "e9c686d28923-working-container"}, true},  // a step's image
      {{"bbbb03", "debian-working-container"}, true},        // the second stage's base
      {{"bbbb04", "1f2e3d4c5b6a-working-container-2"}, true},
      {{"bbbb05", "alpine-working-container"}, false},       // a foreign build's base
      {{"bbbb06", "0123456789ab-working-container"}, false}, // a foreign build's step
      {{"bbbb07", "corvo__p__r_0"}, false},                  // not a builder's at all
      {{"aaaa01", "working-container"}, false},
  };
  std::vector<BuildContainer> now;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    now.push_back(c.listed);
    if (c.ours) expected.push_back(c.listed.id);
  }
  EXPECT_EQ(own_build_containers(before, now, kOutput), expected);
}

TEST(OwnBuildContainers, NoneWithoutOutputThatNamesTheImages) {
  std::vector<BuildContainer> now = {{"bbbb01", "e9-working-container"}, {"bbbb02", "debian-working-container"}};
  // A step ID too short to tell one image from another is not taken.
  EXPECT_TRUE(own_build_containers({}, now, {"--> e9\n", "STEP 1: RUN x FROM y\n"}).empty());
}

}  // namespace
