// Preparing a job before the engine is touched: names and init data with a
// client and without one, and what ends the job at once.
#include <gtest/gtest.h>

#include "driver/engine_policy.h"
#include "driver/prepare_phase.h"
#include "driver/job_names.h"
#include "platform/files.h"
#include "lib/text_util.h"
#include "test_support.h"

namespace {

// Every test starts with a project directory whose last part is proj, so a policy refusal names
// [projects.proj] unless a case sets another directory.
class PrepareJobTest : public JobTest {
 protected:
  PrepareJobTest() {
    copy_bounded(runtime.init_data.project_dir, "/var/lib/corvo/projects/proj", sizeof runtime.init_data.project_dir);
  }
  // Runs prepare_job; an end of the job comes back, else {false, kPrepared}.
  JobEnded prepare() {
    try {
      carry(job, prepare_job(job));
    } catch (const JobEnded& end) {
      return end;
    }
    return {false, kPrepared};
  }
  // The sentinel stands apart from the codes the cases expect, 1 and -108, so a job that was
  // prepared can't be mistaken for one that ended with either.
  static constexpr int kPrepared = -9999;
};

// With a client the project name is the last part of project_dir. The image takes the workunit's
// name and the container the result's, each after corvo__ and the project, so wu_7 and wu_7_0 give
// the two names checked. CPU time starts from wu_cpu_time, here 12.5.
TEST_F(PrepareJobTest, WithAClientTheNamesAndCpuTimeComeFromItsInitData) {
  copy_bounded(runtime.init_data.project_dir, "/var/lib/corvo/projects/sim.example.org",
               sizeof runtime.init_data.project_dir);
  copy_bounded(runtime.init_data.wu_name, "wu_7", sizeof runtime.init_data.wu_name);
  copy_bounded(runtime.init_data.result_name, "wu_7_0", sizeof runtime.init_data.result_name);
  runtime.init_data.wu_cpu_time = 12.5;
  runtime.init_data.ncpus = 2;
  StderrCapture log;
  EXPECT_EQ(prepare().code, kPrepared);
  EXPECT_FALSE(job.desc.standalone);
  EXPECT_EQ(job.desc.project_name, "sim.example.org");
  EXPECT_EQ(job.desc.job_image, "corvo__sim.example.org__wu_7");
  EXPECT_EQ(job.desc.job_container, "corvo__sim.example.org__wu_7_0");
  EXPECT_EQ(job.cpu.cpu_time, 12.5);
  EXPECT_EQ(job.desc.init_data.ncpus, 2);
  EXPECT_EQ(runtime.sporadic_dir, "");
}

// Backslashes and slashes both split the path, and a bare name is its own project. A last part of
// .., . or nothing would mount a parent or the whole projects directory, so the job is finished
// early with 1.
TEST_F(PrepareJobTest, TheProjectIsNamedByTheLastPartOfItsDirectory) {
  const struct {
    const char* project_dir;
    const char* name;  // null: no project directory of its own, the job ends
  } cases[] = {
      {"/var/lib/corvo/projects/sim.example.org", "sim.example.org"},
      {"C:\\ProgramData\\Corvo\\projects\\sim.example.org", "sim.example.org"},
      {"C:/ProgramData/Corvo\\projects/sim.example.org", "sim.example.org"},
      {"sim.example.org", "sim.example.org"},
      {"/var/lib/corvo/projects/..", nullptr},
      {"/var/lib/corvo/projects/.", nullptr},
      {"/var/lib/corvo/projects/", nullptr},
      {"C:\\ProgramData\\Corvo\\projects\\..", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    copy_bounded(runtime.init_data.project_dir, c.project_dir, sizeof runtime.init_data.project_dir);
    // Cleared so that a name left by the previous case can't let a failing case pass.
    job.desc.project_name.clear();
    StderrCapture log;
    JobEnded end = prepare();
    if (c.name != nullptr) {
      EXPECT_EQ(end.code, kPrepared) << c.project_dir;
      EXPECT_EQ(job.desc.project_name, c.name) << c.project_dir;
    } else {
      EXPECT_TRUE(end.finished) << c.project_dir;
      EXPECT_EQ(end.code, 1) << c.project_dir;
      // The message quotes project_dir as given, backslashes included.
      std::string said = std::string("project_dir in init_data.xml names no project directory: \"") +
                         c.project_dir + "\"\n";
      EXPECT_NE(log.text().find(said), std::string::npos) << c.project_dir;
    }
  }
}

// Alone, the init data's 4 CPUs and 9 s are overridden to one CPU and no CPU time. The Dockerfile
// is needed: with neither it nor image_name the job leaves before the policy is applied. Image and
// container both take the directory's corvo- name, and sporadic files are opened in the current
// directory.
TEST_F(PrepareJobTest, AloneItRunsOnOneCpuUnderFixedNames) {
  runtime.is_standalone = true;
  runtime.init_data.ncpus = 4;
  runtime.init_data.wu_cpu_time = 9;
  write_file("Dockerfile", "FROM scratch\n");
  job.desc.sporadic = true;
  StderrCapture log;
  EXPECT_EQ(prepare().code, kPrepared);
  EXPECT_TRUE(job.desc.standalone);
  EXPECT_EQ(job.desc.job_image, standalone_name(platform::current_directory()));
  EXPECT_EQ(job.desc.job_container, job.desc.job_image);
  EXPECT_EQ(job.desc.job_image.rfind("corvo-", 0), 0u);
  EXPECT_EQ(job.desc.project_name, "project");
  EXPECT_EQ(job.desc.init_data.ncpus, 1);
  EXPECT_EQ(job.desc.init_data.wu_cpu_time, 0);
  EXPECT_EQ(job.cpu.cpu_time, 0);
  EXPECT_EQ(runtime.sporadic_dir, ".");
}

TEST_F(PrepareJobTest, WhatEndsTheJobBeforeTheEngine) {
  struct {
    const char* name;
    bool standalone;
    const char* toml;  // null: no job.toml
    bool recipe;
    int sporadic_result;
    JobEnded end;
    const char* said;
  } cases[] = {
      {"alone with nothing to build from", true, nullptr, false, 0, {false, 1},
       "no Dockerfile in this directory and no image_name in job.toml\n"},
      {"a job.toml that can't be read", false, "workdir = [\n", true, 0, {false, 1}, "job.toml:2: workdir: "},
      {"an image name the shell would read", false, "image_name = \"a;b\"\n", true, 0, {false, 1},
       "job.toml:1: image_name: \"a;b\": not an image name"},
      {"sporadic files that can't be made", false, nullptr, true, -108, {true, -108},
       "can't create sporadic files\n"},
      {"an option the volunteer did not allow", false, "create_args = \"--privileged\"\n", true, 0,
       {true, kPolicyRefusedStatus},
       "create_args: --privileged is refused: it gives the container the whole machine. The volunteer can allow "
       "it with allow_privileged = true or allow_options = [\"--privileged\"] in quayside.toml in the client's "
       "data directory (under [projects.proj] for this project alone)\n"},
  };
  for (const auto& c : cases) {
    // Each case starts without the files and the parsed values of the one before.
    std::filesystem::remove("job.toml");
    std::filesystem::remove("Dockerfile");
    if (c.toml != nullptr) write_file("job.toml", c.toml);
    if (c.recipe) write_file("Dockerfile", "FROM scratch\n");
    runtime.is_standalone = c.standalone;
    runtime.sporadic_result = c.sporadic_result;
    // Only the case with a nonzero sporadic_result asks for sporadic files, so the other cases
    // never open them.
    job.desc.sporadic = c.sporadic_result != 0;
    job.desc.config = JOB_CONFIG();
    job.desc.config.verbose = 0;
    StderrCapture log;
    JobEnded end = prepare();
    EXPECT_EQ(end.finished, c.end.finished) << c.name;
    EXPECT_EQ(end.code, c.end.code) << c.name;
    EXPECT_NE(log.text().find(c.said), std::string::npos) << c.name;
  }
}

}  // namespace
