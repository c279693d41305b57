// The create command, with a recording fake engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "driver/cleanup.h"
#include "driver/client_control.h"
#include "driver/container_create.h"
#include "driver/container_stats.h"
#include "driver/image.h"
#include "driver/job_names.h"
#include "test_support.h"

using Lines = std::vector<std::string>;

// Uses JobTest's shared job, runner, runtime and clock; the container name corvo__proj__res_1 and
// the image name corvo__proj__wu in the expected commands come from the fixture's job.
class CreateTest : public JobTest {};

// Each case builds its command from a fresh JOB, so a setting from one case never reaches the
// next. The expected text shows the quoting: slot paths are in double quotes around $PWD, words
// with a space or a shell character are in single quotes, and plain words stay bare.
TEST_F(CreateTest, CommandPieces) {
  struct {
    const char* name;
    std::function<void(JOB&)> setup;
    ENGINE_TYPE engine;
    std::string command;
  } cases[] = {
      {"defaults", [](JOB&) {}, ENGINE_DOCKER,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" corvo__proj__wu"},
      {"project mount", [](JOB& j) { j.desc.config.project_dir_mount = "/proj"; }, ENGINE_DOCKER,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" -v \"$PWD/../../projects/proj/\":\"/proj\" "
       "corvo__proj__wu"},
      {"standalone project mount",
       [](JOB& j) {
         // A standalone job finds the project directory beside the slot, at $PWD/proj/, instead of
         // under ../../projects/.
         j.desc.config.project_dir_mount = "/proj";
         j.desc.standalone = true;
       },
       ENGINE_DOCKER, "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" -v \"$PWD/proj/\":\"/proj\" corvo__proj__wu"},
      {"empty workdir", [](JOB& j) { j.desc.config.workdir = ""; }, ENGINE_DOCKER,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"\" corvo__proj__wu"},
      {"arguments", [](JOB& j) { j.desc.job_args = {"a", "b"}; }, ENGINE_DOCKER,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" -e ARGS=\" a b\" corvo__proj__wu"},
      {"arguments kept whole", [](JOB& j) { j.desc.job_args = {"$(touch x)", "a\"b", "c\\d", "`e`"}; }, ENGINE_DOCKER,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" -e ARGS=' $(touch x) a\"b c\\d `e`' corvo__proj__wu"},
      {"everything",
       [](JOB& j) {
         // A mount containing a space is single-quoted whole, as '/my dir:/b', so the shell keeps
         // it one word.
         j.desc.config.mount = {"/a:/a", "/my dir:/b"};
         j.desc.config.portmap = {"80:80", "x;y"};
         // With Podman, 4 CPUs render as --cpus 4.000000 and the GPU as --device
         // nvidia.com/gpu=all, and --log-driver=k8s-file is added just before the image.
         j.desc.init_data.ncpus = 4;
         j.desc.config.use_gpu = true;
         j.desc.config.create_arg_words = {"--shm-size=1g"};
       },
       ENGINE_PODMAN,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" -v /a:/a -v '/my dir:/b' -p 80:80 -p 'x;y' --cpus "
       "4.000000 --device nvidia.com/gpu=all --shm-size=1g --log-driver=k8s-file corvo__proj__wu"},
      {"Docker's GPUs", [](JOB& j) { j.desc.config.use_gpu = true; }, ENGINE_DOCKER,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" --gpus all corvo__proj__wu"},
      {"the WSL containers tool mounts the slot as the others do", [](JOB& j) { j.desc.config.project_dir_mount = "/proj"; },
       ENGINE_WSLC,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" -v \"$PWD/../../projects/proj/\":\"/proj\" "
       "corvo__proj__wu"},
      {"one cpu", [](JOB& j) { j.desc.init_data.ncpus = 1.0; }, ENGINE_DOCKER,
       "create --name corvo__proj__res_1 -v \"$PWD/\":\"/app\" corvo__proj__wu"},
  };
  for (const auto& c : cases) {
    JOB fresh;
    fresh.engine = &runner;
    // A runner of the case's engine type, so that the engine's dialect chooses the GPU and log
    // flags.
    FakeRunner engine(c.engine);
    fresh.engine = &engine;
    fresh.runtime = &runtime;
    fresh.clock = &clock;
    // The container and image names are taken from the fixture's job, which the expected strings
    // spell out.
    fresh.desc.job_container = job.desc.job_container;
    fresh.desc.job_image = job.desc.job_image;
    fresh.desc.project_name = "proj";
    // One CPU is the baseline: the "one cpu" case shows that it adds no --cpus flag, so only a
    // case's own setup can produce one.
    fresh.desc.init_data.ncpus = 1;
    c.setup(fresh);
    EXPECT_EQ(render_posix(create_command(fresh)), c.command) << c.name;
  }
}

// The guest port 8080 gets a host port. The test reads it back from the stderr announcement with
// sscanf, then checks that it is mapped as -p host:8080 as the last flag before the image and kept
// as a localhost URL in runtime.web_graphics.
TEST_F(CreateTest, WebGraphicsPortIsAllocatedAndAnnounced) {
  job.desc.config.web_graphics_guest_port = 8080;
  StderrCapture log;
  std::string command = render_posix(create_command(job));
  std::string text = log.text();
  int host_port = 0, guest_port = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "web graphics: host port %d, guest port %d", &host_port, &guest_port), 2) << text;
  EXPECT_EQ(guest_port, 8080);
  EXPECT_GT(host_port, 0);
  EXPECT_NE(command.find(" -p " + std::to_string(host_port) + ":8080 corvo__proj__wu"), std::string::npos) << command;
  EXPECT_EQ(runtime.web_graphics, "http://localhost:" + std::to_string(host_port));
}

// A request for 4 CPUs on an engine that reports 2 is cut to 2, and the cut is logged. The engine
// is asked with info before any other command.
TEST_F(CreateTest, TheCpuLimitIsCappedAtTheEnginesHost) {
  FakeRunner docker(ENGINE_DOCKER);
  job.engine = &docker;
  job.desc.init_data.ncpus = 4;
  docker.reply("info", {"2\n"});
  StderrCapture log;
  std::string command = render_posix(create_command(job));
  EXPECT_EQ(docker.commands.front(), "info --format \"{{.NCPU}}\"");
  EXPECT_NE(command.find(" --cpus 2.000000 "), std::string::npos) << command;
  EXPECT_EQ(log.text(), "CPU limit 4 capped at the engine's 2 CPUs\n");
  // An answer that can't be read leaves the limit as the client gave it.
  docker.reply("info", {"Error: no\n"}, 0, 1);
  EXPECT_NE(render_posix(create_command(job)).find(" --cpus 4.000000 "), std::string::npos);
}

// An Error line from create ends the job as a failure whose summary carries that line, and the
// line is logged again indented. A runner result of -182 with no output counts as no engine
// answering and becomes a temporary exit.
TEST_F(CreateTest, CreateResults) {
  runner.reply("images", {"corvo__proj__wu latest\n"});
  runner.reply("create", {"Error: the name is in use\n"});
  StderrCapture log;
  JobEnd end = create_container(job);
  EXPECT_EQ(end.kind, JobEnd::Kind::fail);
  EXPECT_EQ(end.summary, "creating the container failed: Error: the name is in use");
  EXPECT_EQ(log.text(), "Output from 'create' command:\n   Error: the name is in use\n"
                        "the container could not be created (error -1); the engine's output is above\n");
  runner.reply("images", {"corvo__proj__wu latest\n"});
  runner.reply("create", {}, -182);
  StderrCapture log2;
  EXPECT_EQ(create_container(job).kind, JobEnd::Kind::temporary_exit);  // no engine answered
  EXPECT_EQ(log2.text(), "create command failed: -182\nthe container could not be created (error -182); the "
                         "engine's output is above\nengine unreachable: container creation; trying again later\n");
}

// remove_job_image inspects the image first and removes it only when its labels carry
// io.corvo.quayside=built. Another label, null labels, or an inspect that exits 125 keep the
// image.
TEST_F(CreateTest, AnImageUnderAProjectsNameGoesAtTheEndOnlyWhenQuaysideBuiltIt) {
  struct {
    const char* what;
    Lines facts;
    int exit_status;
    bool removed;
  } cases[] = {
      {"built by quayside", {"{\"tags\":[\"localhost/projectimage:v2\"],\"labels\":{\"io.corvo.quayside\":\"built\"}}\n"}, 0,
       true},
      {"the volunteer's own", {"{\"tags\":[\"localhost/projectimage:v2\"],\"labels\":{\"maintainer\":\"me\"}}\n"}, 0,
       false},
      {"without labels", {"{\"tags\":[\"localhost/projectimage:v2\"],\"labels\":null}\n"}, 0, false},
      {"not known", {"Error: projectimage:v2: image not known\n"}, 125, false},
  };
  for (const auto& c : cases) {
    FakeRunner engine(ENGINE_PODMAN);
    job.engine = &engine;
    // Both names are set, so the image is the project's own and not one named by the scheme.
    job.desc.config.image_name = job.desc.job_image = "projectimage:v2";
    engine.reply("image inspect", c.facts, 0, c.exit_status);
    StderrCapture quiet;
    remove_job_image(job);
    // When a removal is made, it is the last command.
    bool removed = !engine.commands.empty() && engine.commands.back() == "image rm projectimage:v2";
    EXPECT_EQ(removed, c.removed) << c.what;
    EXPECT_EQ(engine.commands.front().rfind("image inspect --format", 0), 0u) << c.what;
  }
}

// The image is listed, but create then fails with "image not known". This leads to a fresh look, a
// single build and a second create, which succeeds on the fake's empty reply.
TEST_F(CreateTest, AProjectsImageRemovedBeforeTheCreateIsBuiltAgainOnce) {
  job.desc.standalone = true;  // no heartbeat to wait for
  job.desc.config.image_name = job.desc.job_image = "projectimage:v2";
  // With a project image_name, the rebuild reads this recipe from the slot.
  write_file(dir / "Dockerfile", "FROM scratch\n");
  runner.reply("images", {"projectimage v2\n"});
  runner.reply("create", {"Error: projectimage:v2: image not known\n"});
  runner.reply("images", {});
  runner.reply("images", {});  // once more when building, under the lock
  runner.reply("images", {});  // the build's look once it holds the lock
  StderrCapture log;
  EXPECT_FALSE(create_container(job).ends());
  std::vector<std::string> kinds;
  // Only the first word of each command is compared, so flags don't matter here.
  for (const auto& command : runner.commands) kinds.push_back(command.substr(0, command.find(' ')));
  EXPECT_EQ(kinds, (std::vector<std::string>{"images", "create", "images", "images", "images", "build", "create"}));
  EXPECT_NE(log.text().find("the image was removed meanwhile by another job's end; building it again"),
            std::string::npos);
}
