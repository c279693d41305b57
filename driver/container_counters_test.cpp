/*
 * Watches a fake podman whose files stand for /proc and the cgroup's counter files.
 * locate_counters finds the group from the process that inspect names, watch_container reads the
 * files instead of running ps, and get_container_stats turns two readings into figures. The checks
 * are on which engine commands ran, and on what the log says when the engine's queries take over,
 * either for good or for one cycle.
 */
#include "driver/container_counters.h"

#include <gtest/gtest.h>

#include "driver/container_stats.h"
#include "driver/progress.h"
#include "test_support.h"

using Lines = std::vector<std::string>;

namespace {

const std::string kId = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
// The scope that the process's cgroup line below names. A group elsewhere, such as a session
// scope, is not taken as the container's.
const std::string kGroup = "/sys/fs/cgroup/system.slice/libpod-" + kId + ".scope";
const std::string kPs = "ps --all -f \"name=^corvo__proj__res_1$\" --format \"{{.Names}}|{{.Status}}\"";
const std::string kInspect = "inspect --format '{{.State.Pid}} {{.Id}}' corvo__proj__res_1";

class ContainerCountersTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    job.engine = &podman;
    job.desc.init_data.ncpus = 4;
    prepare();
  }
  // A fresh engine with a running container in its group.
  void prepare() {
    // Assigns over the member, so job.engine, set to its address in SetUp, still points at the new
    // runner.
    podman = FakeRunner(ENGINE_PODMAN);
    podman.reply("inspect", {"4242 " + kId + "\n"});
    podman.files["/proc/4242/cgroup"] = {true, {"0::/system.slice/libpod-" + kId + ".scope"}};
    count(1.5, 1000, true);
  }
  // The group's counters now: CPU seconds, memory in use, whether a process is left.
  void count(double cpu_seconds, double memory, bool populated) {
    // usage_usec is in microseconds, so 1.5 s is written as 1500000.
    podman.files[kGroup + "/cpu.stat"] = {true, {"usage_usec " + std::to_string(static_cast<long long>(cpu_seconds * 1e6))}};
    podman.files[kGroup + "/memory.current"] = {true, {std::to_string(static_cast<long long>(memory))}};
    // The inactive_file figure of 200 is what the working set drops from memory.current.
    podman.files[kGroup + "/memory.stat"] = {true, {"anon 1", "inactive_file 200"}};
    podman.files[kGroup + "/cgroup.events"] = {true, {populated ? "populated 1" : "populated 0", "frozen 0"}};
  }
  std::string locate() {
    StderrCapture log;
    locate_counters(job);
    return log.text();
  }
  FakeRunner podman{ENGINE_PODMAN};
};

}  // namespace

TEST_F(ContainerCountersTest, ARunningContainerIsWatchedWithoutEnginePrograms) {
  EXPECT_EQ(locate(), "container counters: cgroup v2 at " + kGroup + "; no engine program runs while the container does\n");
  // Takes the first reading as the CPU base; so far only inspect has run.
  begin_cpu_count(job.cpu, job.watch.counters, job.watch.started);
  EXPECT_EQ(podman.commands, Lines{kInspect});
  // Ten seconds later the job has used 5 more seconds of CPU.
  clock.time += 10;
  count(6.5, 5000, true);
  EXPECT_EQ(watch_container(job), POLL_RUNNING);
  CONTAINER_STATS stats;
  ASSERT_EQ(get_container_stats(job, stats), 0);
  EXPECT_DOUBLE_EQ(job.cpu.last_cpu_seconds, 1.5);  // a container found running: counted from here
  EXPECT_DOUBLE_EQ(stats.cpu_seconds, 6.5);
  // The CPU time between readings over the time between them: (6.5 - 1.5) / 10 = 0.5.
  EXPECT_DOUBLE_EQ(stats.cpus, 0.5);
  EXPECT_DOUBLE_EQ(stats.wss, 4800);  // usage less the inactive file cache
  // Still only inspect: the watch and the figures came from the files.
  EXPECT_EQ(podman.commands, Lines{kInspect});
  // The group emptied: the engine tells how the container ended.
  count(7, 0, false);
  podman.reply("ps", {"corvo__proj__res_1|Exited (3) 1 second ago\n"});
  // Populated 0 sends the watch to ps, the only place the exit status comes from.
  EXPECT_EQ(watch_container(job), POLL_EXITED);
  EXPECT_EQ(job.watch.exit_status, 3);
  EXPECT_EQ(podman.commands, (Lines{kInspect, kPs}));
}

TEST_F(ContainerCountersTest, AContainerThisRunStartedIsCreditedFromItsStart) {
  job.watch.started = true;
  locate();
  begin_cpu_count(job.cpu, job.watch.counters, job.watch.started);
  // Base 0, so all 1.5 s already in the group counts for this run.
  EXPECT_DOUBLE_EQ(job.cpu.last_cpu_seconds, 0);
}

TEST_F(ContainerCountersTest, CountersThatStopAnsweringAreGivenUpForTheEnginesQueries) {
  locate();
  podman.files.erase(kGroup + "/cpu.stat");
  podman.reply("ps", {"corvo__proj__res_1|Up 1 minute\n"});
  StderrCapture log;
  EXPECT_EQ(watch_container(job), POLL_RUNNING);
  EXPECT_EQ(log.text(), "container counters: " + kGroup +
                            " no longer tell a running container; the engine's ps and stats from now on\n");
  podman.reply("stats", {"25% 1MB / 2GB 9000000000\n"});
  CONTAINER_STATS stats;
  ASSERT_EQ(get_container_stats(job, stats), 0);
  // The CPU time now comes from the engine's stats line.
  EXPECT_DOUBLE_EQ(stats.cpu_seconds, 9);
  std::size_t reads = podman.file_reads.size();
  podman.reply("ps", {"corvo__proj__res_1|Up 1 minute\n"});
  EXPECT_EQ(watch_container(job), POLL_RUNNING);
  // No counter file was read again: once given up, the counters stay given up.
  EXPECT_EQ(podman.file_reads.size(), reads);
}

TEST_F(ContainerCountersTest, AChannelThatFailsForAMomentGivesNothingUp) {
  locate();
  podman.files_readable = false;
  podman.reply("ps", {"corvo__proj__res_1|Up 1 minute\n"});
  EXPECT_EQ(watch_container(job), POLL_RUNNING);
  // An unreadable channel falls back to ps for this cycle only and keeps the place, unlike the
  // missing counter file above.
  EXPECT_EQ(job.watch.counters.place.version, 2);
  podman.files_readable = true;
  EXPECT_EQ(watch_container(job), POLL_RUNNING);
  // One ps, for the failed cycle; the next watch read the counters again.
  EXPECT_EQ(podman.commands, (Lines{kInspect, kPs}));
}

TEST_F(ContainerCountersTest, WhereCountersCantServeTheLogSaysWhy) {
  struct {
    const char* name;
    std::function<void()> setup;
    std::string why;
  } cases[] = {
      {"no process (the container ended at once)",
       [&] {
         // Replaces the runner once more, with no /proc file, and inspect names process 0.
         podman = FakeRunner(ENGINE_PODMAN);
         podman.reply("inspect", {"0 " + kId + "\n"});
       }, "the engine did not tell the container's process"},
      {"no shell", [&] { podman.files_readable = false; }, "the engine's side can't be read without a program"},
      {"a rootless engine's session group",
       [&] { podman.files["/proc/4242/cgroup"] = {true, {"0::/user.slice/user-1000.slice/session-3.scope"}}; },
       "the cgroup /user.slice/user-1000.slice/session-3.scope is not the container's own"},
      {"counters unreadable", [&] { podman.files.erase(kGroup + "/memory.stat"); },
       "the counters in " + kGroup + " can't be read"},
  };
  for (const auto& c : cases) {
    // Each case starts from prepare's running container, so one case's change doesn't carry into
    // the next.
    prepare();
    c.setup();
    EXPECT_EQ(locate(), "container counters: the engine's ps and stats (" + c.why + ")\n") << c.name;
    EXPECT_EQ(job.watch.counters.place.version, 0) << c.name;
  }
  FakeRunner wslc(ENGINE_WSLC);
  job.engine = &wslc;
  EXPECT_EQ(locate(), "container counters: the engine's ps and stats (the engine's tool does not tell the container's process)\n");
  // Refused before any command runs.
  EXPECT_TRUE(wslc.commands.empty());
}
