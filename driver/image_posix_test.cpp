// The image query and build with a recording fake engine, and a shell
// script as the system's ping first on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "driver/image.h"
#include "programs_on_path.h"
#include "test_support.h"

using Lines = std::vector<std::string>;

// Puts dir first on PATH, so the ping script written there stands in for the system's. Whether
// that script answers decides if a build's disconnection message is taken as lost connectivity.
class ImageTest : public JobTest {
 public:
  // A fake ping that answers or not.
  void set_ping(bool answers) { write_program(dir / "ping", std::string("#!/bin/sh\nexit ") + (answers ? "0" : "1") + "\n"); }

 protected:
  // Ping answers unless a test says otherwise.
  void SetUp() override {
    JobTest::SetUp();
    path_first_ = std::make_unique<PathFirst>(dir);
    set_ping(true);
  }
  // path_first_ is dropped before the base teardown, the reverse of SetUp's order.
  void TearDown() override {
    path_first_.reset();
    JobTest::TearDown();
  }
  // Returns 0 when build_image lets the job go on and -1 for any end; log receives what was
  // written to stderr meanwhile.
  int build(std::string& log) {
    StderrCapture capture;
    int result = build_image(job).ends() ? -1 : 0;
    log = capture.text();
    return result;
  }
  std::unique_ptr<PathFirst> path_first_;
};

// A line counts only when its first field is the image name, bare or under localhost/, and its
// second field is latest. A header line, a missing tag, a longer name or an empty list all mean
// the image is absent.
TEST_F(ImageTest, ImageExistsWhenListedWithItsTag) {
  struct {
    Lines reply;
    bool exists;
  } cases[] = {
      {{"REPOSITORY TAG\n", "localhost/corvo__proj__wu latest 1 MB\n"}, true},
      {{"corvo__proj__wu latest\n"}, true},
      {{"corvo__proj__wu \n"}, false},
      {{"localhost/corvo__proj__wu2 latest\n"}, false},
      {{"corvo__proj__wu\n"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    runner.reply("images", c.reply);
    // Preset to the opposite value, so each case shows that image_exists wrote it.
    bool exists = !c.exists;
    EXPECT_EQ(step_code(image_exists(job, exists)), 0);
    EXPECT_EQ(exists, c.exists) << (c.reply.empty() ? "" : c.reply.back());
  }
  // A runner failure comes back as the reply's code, -107 here.
  runner.reply("images", {}, -107);
  bool exists = false;
  EXPECT_EQ(step_code(image_exists(job, exists)), -107);
}

// Docker's build command is context ".", then the tag, then -f with the recipe file, then the
// config's build_arg_words. The fake's default reply succeeds with one zero report and leaves no
// network wanted.
TEST_F(ImageTest, BuildCommandPerEngine) {
  job.desc.config.build_arg_words = {"--pull=never"};
  std::string log;
  ASSERT_EQ(build(log), 0);
  EXPECT_EQ(runner.commands.back(), "build \".\" -t corvo__proj__wu -f Dockerfile --pull=never");
  EXPECT_EQ(log, "build succeeded\n");
  EXPECT_FALSE(runtime.network_wanted);
  EXPECT_EQ(runtime.zero_reports, 1);

  // Podman adds --retry 0 after the context, and -f follows desc.recipe_file.
  FakeRunner podman(ENGINE_PODMAN);
  job.engine = &podman;
  job.desc.recipe_file = "Recipe";
  job.desc.config.build_arg_words.clear();
  ASSERT_EQ(build(log), 0);
  EXPECT_EQ(podman.commands.back(), "build \".\" --retry 0 -t corvo__proj__wu -f Recipe");
}

// Every build here exits 1. A runner failure is taken as the engine being unreachable, and an
// engine's Error output is echoed again indented. A disconnection message while ping answers is a
// plain failure, and output without Error still fails by its exit status.
TEST_F(ImageTest, BuildFailures) {
  const std::string kNotBuilt = "the image could not be built; the engine's output is above\n";
  struct {
    const char* name;
    Lines output;
    int result;
    bool ping;
    std::string log;
  } cases[] = {
      {"runner failed", {}, -102, true,
       "build command failed: -102\n" + kNotBuilt + "engine unreachable: image build; trying again later\n"},
      {"engine error", {"STEP 1\n", "Error: no Dockerfile\n"}, 0, true,
       "command output:\nSTEP 1\nError: no Dockerfile\nOutput from 'build' command:\n   STEP 1\n   Error: no Dockerfile\n" +
           kNotBuilt},
      {"disconnection while the network works", {"dial tcp: network is unreachable\n"}, 0, true,
       "command output:\ndial tcp: network is unreachable\n"
       "build cmd output indicates disconnection\n... but test server is reachable; quitting\n" + kNotBuilt},
      {"engine failed without saying Error", {"STEP 2: RUN make\n", "make: *** [all] 2\n"}, 0, true,
       "command output:\nSTEP 2: RUN make\nmake: *** [all] 2\n"
       "Output from 'build' command:\n   STEP 2: RUN make\n   make: *** [all] 2\n" + kNotBuilt},
  };
  for (const auto& c : cases) {
    runner.reply("build", c.output, c.result, 1);
    set_ping(c.ping);
    std::string log;
    EXPECT_EQ(build(log), -1) << c.name;
    EXPECT_EQ(log, c.log) << c.name;
  }
}

// Exit status 0 decides the result: words like "unreachable" or "Error" in the output and a silent
// ping change nothing.
TEST_F(ImageTest, ASuccessfulBuildIsNotJudgedByItsWords) {
  runner.reply("build", {"warning: unreachable code\n", "COPY ErrorHandler.cpp\n"}, 0, 0);
  set_ping(false);
  std::string log;
  EXPECT_EQ(build(log), 0);
  EXPECT_EQ(log, "command output:\nwarning: unreachable code\nCOPY ErrorHandler.cpp\nbuild succeeded\n");
}

// The build's exit 1 with ping silent is taken as lost connectivity. The job waits 10 s, waits
// again while ping stays silent, and builds once more when ping answers, looking for the image
// before each build.
TEST_F(ImageTest, LostConnectivityWaitsAndRetries) {
  job.desc.config.verbose = 2;
  runner.reply("build", {"misbehaving\n"}, 0, 1);
  set_ping(false);
  // The fake clock's pauses stand for the waits; the ping answers again
  // once the second wait has begun.
  struct PingingClock : Clock {
    ImageTest* test;
    FakeClock* inner;
    int pauses = 0;
    double now() override { return inner->now(); }
    double steady() override { return inner->steady(); }
    void pause(double seconds) override {
      inner->pause(seconds);
      // The second pause makes ping answer again, so the check after it passes and the build is
      // retried.
      if (++pauses == 2) test->set_ping(true);
    }
  } clock;
  clock.test = this;
  clock.inner = &this->clock;
  job.clock = &clock;
  std::string log;
  ASSERT_EQ(build(log), 0);
  EXPECT_EQ(log,
            "command output:\nmisbehaving\n"
            "build cmd output indicates disconnection\ntest server is unreachable; sleeping\n"
            "test server still unreachable; sleeping 10\nbuild succeeded\n");
  // Two 10 s waits come before the retry.
  EXPECT_EQ(this->clock.pauses, (std::vector<double>{10, 10}));
  EXPECT_EQ(runner.commands.size(), 4u);  // each build after a look for the image
  EXPECT_EQ(runtime.zero_reports, 2);  // one for the wait, one for the success
}

// Without a heartbeat the build waits 1 s and tries again; with the network suspended it waits 10
// s; only the third try builds.
TEST_F(ImageTest, BuildWaitsForTheHeartbeatAndASuspendedNetwork) {
  job.desc.config.verbose = 2;
  runtime.heartbeat = false;
  const CLIENT_STATUS suspended{.network_suspended = 1};
  struct HeartbeatClock : Clock {
    FakeRuntime* runtime;
    FakeClock* inner;
    double now() override { return inner->now(); }
    double steady() override { return inner->steady(); }
    void pause(double seconds) override {
      inner->pause(seconds);
      // Any pause brings the heartbeat, so the first wait is the only one spent on it.
      runtime->heartbeat = true;
    }
  } clock;
  clock.runtime = &runtime;
  clock.inner = &this->clock;
  job.clock = &clock;
  // Attempt 1 waits for the heartbeat; attempt 2 finds the network
  // suspended; attempt 3 builds.
  runtime.statuses = {CLIENT_STATUS(), CLIENT_STATUS(), suspended};
  std::string log;
  ASSERT_EQ(build(log), 0);
  EXPECT_EQ(log, "waiting for heartbeat\nnetwork suspended; sleeping 10\nbuild succeeded\n");
  EXPECT_EQ(this->clock.pauses, (std::vector<double>{1, 10}));

  // A standalone job has no client to wait for.
  runtime.heartbeat = false;
  job.desc.standalone = true;
  this->clock.pauses.clear();
  ASSERT_EQ(build(log), 0);
  EXPECT_TRUE(this->clock.pauses.empty());
}

// A quit asked before the build makes build_image return the client's end without any engine
// command; carry then throws JobEnded, not finished and with code 0.
TEST_F(ImageTest, AQuitDuringTheBuildEndsTheProcess) {
  runtime.status.quit_asked = 1;
  StderrCapture log;
  try {
    carry(job, build_image(job));
    FAIL();
  } catch (const JobEnded& end) {
    EXPECT_FALSE(end.finished);
    EXPECT_EQ(end.code, 0);
  }
  EXPECT_EQ(log.text(), "client exit request during init\n");
  EXPECT_TRUE(runner.commands.empty());
}


TEST_F(ImageTest, TheImageIsLookedForAgainOnceTheLockIsHeld) {
  // Another job built it while this one waited for the lock.
  runner.reply("images", {"corvo__proj__wu latest 1 MB\n"});
  std::string log;
  ASSERT_EQ(build(log), 0);
  // The one images command is the look made under the lock; no build follows, and the lock is
  // released.
  EXPECT_EQ(runner.commands, (std::vector<std::string>{"images"}));
  EXPECT_EQ(log, "the image was built meanwhile\n");
  EXPECT_FALSE(job.build_lock.held);
}

// An image built under a project's image_name gets the quayside label after -f, which is what
// remove_job_image later checks.
TEST_F(ImageTest, AnImageBuiltUnderAProjectsNameIsLabelled) {
  job.desc.config.image_name = job.desc.job_image = "projectimage:v2";
  std::string log;
  ASSERT_EQ(build(log), 0);
  EXPECT_EQ(runner.commands.back(), "build \".\" -t projectimage:v2 -f Dockerfile --label io.corvo.quayside=built");
}

// A lock path that is a symbolic link is never followed. build_image records why and returns a
// temporary exit before any engine command, and the link's target is never created.
TEST_F(ImageTest, ALockThatCantBeOpenedIsNoBuildFailure) {
  std::filesystem::create_directory(dir / "locks");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "locks" / "corvo_wsl_build.lock");
  ::setenv("QUAYSIDE_LOCK_DIR", (dir / "locks").c_str(), 1);
  StderrCapture capture;
  JobEnd end = build_image(job);
  ::unsetenv("QUAYSIDE_LOCK_DIR");
  // The lock is the engine's side: the job goes on later.
  EXPECT_EQ(end.kind, JobEnd::Kind::temporary_exit);
  EXPECT_TRUE(runner.commands.empty());
  EXPECT_EQ(job.build_lock.error, (dir / "locks" / "corvo_wsl_build.lock").string() +
                                      ": is a symbolic link, never followed: Too many levels of symbolic links");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

// A build stopped for an abort leaves no layer of its own behind: one the
// builder still holds (the step it was stopped in) is tried again until
// the builder lets it go, a few seconds at most; the layers that were
// there before are kept.
TEST_F(ImageTest, AStoppedBuildsLastLayerIsRemovedOnceTheBuilderLetsItGo) {
  FakeRunner docker(ENGINE_DOCKER);
  job.engine = &docker;
  // aaaa was dangling before the build began, so only bbbb belongs to this build.
  job.build.dangling_before = {"aaaa"};
  docker.reply("images", {"aaaa\n", "bbbb\n"});
  // The builder still holds bbbb, so the removal is retried after a 0.5 s pause and a fresh list.
  docker.reply("image rm", {"Error: conflict: unable to delete bbbb: image is being used by running container\n"});
  docker.reply("images", {"aaaa\n", "bbbb\n"});
  docker.reply("image rm", {"Deleted: bbbb\n"});
  remove_build_leftovers(job, true);
  std::vector<std::string> removals;
  for (const auto& c : docker.commands) {
    if (c.rfind("image rm", 0) == 0 || c.rfind("rmi", 0) == 0) removals.push_back(c);
  }
  ASSERT_EQ(removals.size(), 2u);
  EXPECT_NE(removals[1].find("bbbb"), std::string::npos) << removals[1];
  EXPECT_EQ(clock.pauses, (std::vector<double>{0.5}));

  // A layer the engine never lets go is given up after a few seconds.
  docker.commands.clear();
  clock.pauses.clear();
  // Twenty rounds are queued, more than the ten retries use.
  for (int i = 0; i < 20; ++i) {
    docker.reply("images", {"bbbb\n"});
    docker.reply("image rm", {"Error: conflict: image is being used by running container\n"});
  }
  // With nothing dangling before, bbbb counts as the build's own.
  job.build.dangling_before.clear();
  remove_build_leftovers(job, true);
  // After ten pauses the removal gives up.
  EXPECT_EQ(clock.pauses.size(), 10u);
}
