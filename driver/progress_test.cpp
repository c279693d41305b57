// What a report credits and sends, with a recording fake engine.
#include <gtest/gtest.h>

#include "driver/progress.h"
#include "test_support.h"

using Lines = std::vector<std::string>;

class ProgressTest : public JobTest {};

// Cases run in order on one job, so each inherits last_cpus and last_cpu_seconds from the one
// before. On 2 CPUs, 50% is 0.5 CPU: 0.5 × 12.3 = 6.15. A gone container keeps the 1e8 memory of
// the previous report. After 100% then 0%, the mean 0.5 × 10 gives 5. After 0% then 50%, 0.25 × 10
// gives 2.5, while 5e9 ns starts the tally at 5 s.
TEST_F(ProgressTest, CreditForTheTimeTheContainerRan) {
  FakeRunner podman(ENGINE_PODMAN);
  job.engine = &podman;
  job.desc.init_data.ncpus = 2.0;
  job.desc.config.verbose = 0;
  struct {
    const char* name;
    Lines reply;
    double running_seconds;
    double credit;
    double wss;
  } cases[] = {
      {"a slow query: the time it took counts", {"50.00% 10MB / 1GB\n"}, 12.3, 6.15, 1e7},
      {"no figures: all CPUs, 100 MB", {"nothing\n"}, 10, 20, 1e8},
      {"the container has gone: nothing, the last memory kept", {"0.00% 0B / 0B\n"}, 10, 0, 1e8},
      {"a paused stretch left out by the caller", {"100.00% 10MB / 1GB\n"}, 4, 4, 1e7},
      {"a job that stopped working during the stretch: half of it", {"0.00% 10MB / 1GB\n"}, 10, 5, 1e7},
      // Podman counts the container's CPU time: its first count starts the
      // tally, each later one credits what it grew by.
      {"podman's first count: the rates at both ends", {"50.00% 10MB / 1GB 5000000000\n"}, 10, 2.5, 1e7},
      {"podman's count grew by 7 s", {"95.00% 10MB / 1GB 12000000000\n"}, 10, 7, 1e7},
      {"grew by 1 s while mostly paused", {"95.00% 10MB / 1GB 13000000000\n"}, 2, 1, 1e7},
      // A stretch credited without the count is not counted again by it.
      {"no figures: all CPUs", {"nothing\n"}, 10, 20, 1e8},
      {"the count after a gap starts afresh: the rate", {"95.00% 10MB / 1GB 25000000000\n"}, 2, 1.9, 1e7},
      {"the count grew by 3 s", {"95.00% 10MB / 1GB 28000000000\n"}, 4, 3, 1e7},
      {"a count that went back: a new container", {"10.00% 10MB / 1GB 1500000000\n"}, 10, 1.5, 1e7},
  };
  // Counts of 12 and 13 grow by 7 and 1, within 2 × (10 × 1.05 + 2) = 25 and 2 × (2 × 1.05 + 2) =
  // 8.2. After a stretch without figures, 25 is only recorded and 0.95 × 2 = 1.9 is credited. 1.5,
  // below 28, counts whole as a new container's.
  for (const auto& c : cases) {
    podman.reply("stats", c.reply);
    job.cpu.running_seconds = c.running_seconds;
    double before = job.cpu.cpu_time;
    StderrCapture quiet;
    report_progress(job);
    EXPECT_NEAR(job.cpu.cpu_time - before, c.credit, 1e-9) << c.name;
    EXPECT_EQ(job.cpu.running_seconds, 0) << c.name;
    EXPECT_EQ(runtime.progress.back().wss, c.wss) << c.name;
  }
}

// The count comes from cpu_counter, set beside the reply. At -1 the stretch goes by the rate, (0 +
// 0.5) / 2 × 10 = 2.5, and the tally is dropped. So 30 is credited by rate, (0.5 + 1) / 2 × 10 =
// 7.5.
TEST_F(ProgressTest, DockerCountsCpuTimeOutsideItsReplies) {
  FakeRunner docker(ENGINE_DOCKER);
  job.engine = &docker;
  job.desc.init_data.ncpus = 2.0;
  struct {
    const char* name;
    double counter;
    const char* reply;
    double running_seconds;
    double credit;
  } cases[] = {
      {"the first count: the rate", 3.0, "100.00% 1MiB / 1GiB\n", 10, 10},
      {"the count grew by 4 s", 7.0, "0.00% 1MiB / 1GiB\n", 10, 4},
      {"the counter out of reach: the rates at both ends", -1, "50.00% 1MiB / 1GiB\n", 10, 2.5},
      {"back: the rate once more", 30.0, "100.00% 1MiB / 1GiB\n", 10, 7.5},
      {"the count grew by 0.5 s", 30.5, "0.00% 1MiB / 1GiB\n", 10, 0.5},
      {"the container has gone: nothing", 31.0, "0.00% 0B / 0B\n", 10, 0},
  };
  for (const auto& c : cases) {
    docker.reply("stats", {c.reply});
    docker.cpu_counter = c.counter;
    job.cpu.running_seconds = c.running_seconds;
    double before = job.cpu.cpu_time;
    StderrCapture quiet;
    report_progress(job);
    EXPECT_NEAR(job.cpu.cpu_time - before, c.credit, 1e-9) << c.name;
  }
}

// A service socket or an engine that answers a count no CPUs could reach:
// the growth is not credited, the stretch goes by the rate, the log says
// so once, and an honest count afterwards is credited again.
TEST_F(ProgressTest, ACountBeyondWhatTheCpusCanRunIsNotCredited) {
  // The limit is 2 × (10 × 1.05 + 2) = 25 s, and each refused count credits the steady rate, 1 ×
  // 10. 5000 after 2e30 went back, so all 5000 counts as growth and is refused. 19 fits and 27
  // does not.
  FakeRunner docker(ENGINE_DOCKER);
  job.engine = &docker;
  job.desc.init_data.ncpus = 2.0;
  struct {
    const char* name;
    double counter;
    double running_seconds;
    double credit;
  } cases[] = {
      {"the first count: the rate", 100.0, 10, 10},
      {"grew by 1e30 s: the rate", 1e30, 10, 10},
      {"grew by 1e30 s again: the rate", 2e30, 10, 10},
      {"went back to an honest count beyond the time: the rate", 5000.0, 10, 10},
      {"grew by 19 s in 10 s on 2 CPUs: credited", 5019.0, 10, 19},
      {"grew by 27 s in 10 s on 2 CPUs: the rate", 5046.0, 10, 10},
      {"a count grown by nothing", 5046.0, 10, 0},
  };
  // One capture over every case, so that a second printing of the message would be seen.
  StderrCapture log;
  for (const auto& c : cases) {
    docker.reply("stats", {"100.00% 1MiB / 1GiB\n"});
    docker.cpu_counter = c.counter;
    job.cpu.running_seconds = c.running_seconds;
    double before = job.cpu.cpu_time;
    report_progress(job);
    EXPECT_NEAR(job.cpu.cpu_time - before, c.credit, 1e-9) << c.name;
  }
  std::string text = log.text();
  std::size_t said = text.find("that growth is not credited");
  ASSERT_NE(said, std::string::npos) << text;
  EXPECT_EQ(text.find("that growth is not credited", said + 1), std::string::npos) << "said more than once:\n" << text;
  // The credits sum to 10 + 10 + 10 + 10 + 19 + 10 + 0 = 69. The bound of 1000 only proves that no
  // 1e30 growth got in.
  EXPECT_LT(job.cpu.cpu_time, 1000) << "credited " << job.cpu.cpu_time;
}
