// Every value of the job reaches the engine as exactly the word intended,
// through the real engine shell, and nothing of it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "driver/container_create.h"
#include "driver/image.h"
#include "driver/shell_words.h"
#include "engine/docker_conn.h"
#include "hostile_values.h"
#include "programs_on_path.h"
#include "test_support.h"

namespace {

using Words = std::vector<std::string>;

// The words the engine should receive: the slot directory is the shell's.
Words intended_words(const EngineCommand& command, const std::string& slot) {
  // Joins each word's parts into the text the engine should get, putting slot in place of every
  // slot_dir part. For example, a slot_dir part followed by "/:/w" gives "<slot>/:/w".
  Words words;
  for (const auto& word : command.words()) {
    std::string text;
    for (const auto& part : word.parts) text += part.kind == WordPart::slot_dir ? slot : part.text;
    words.push_back(text);
  }
  return words;
}

class EngineWordsTest : public JobTest {
 protected:
  // Puts a fake podman in dir/bin, keeps a PathFirst over that directory for the length of the
  // test, and opens the connection as Podman, which must report 0.
  void SetUp() override {
    JobTest::SetUp();
    std::filesystem::create_directory(dir / "bin");
    // The fake engine writes the words it received, each ended by a NUL.
    write_program(dir / "bin" / "podman", "#!/bin/sh\nprintf '%s\\0' \"$@\" > argv.out\n");
    // TearDown resets this before the base fixture's teardown, while dir still exists.
    path_first_ = std::make_unique<PathFirst>(dir / "bin");
    WSL_DISTRO_DESC distro;
    distro.docker_type = ENGINE_PODMAN;
    ASSERT_EQ(connection.init(distro), 0);
  }
  void TearDown() override {
    path_first_.reset();
    JobTest::TearDown();
  }

  // Splits argv.out at each NUL, so "a\0b\0" gives {"a", "b"}. The fake writes relative to where
  // it runs, and this reads dir/argv.out. The file is removed afterwards so that the next
  // command's words are never mixed with these.
  Words received() {
    std::string text = read_file(dir / "argv.out");
    Words words;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
      words.push_back(text.substr(start, end - start));
    }
    std::filesystem::remove(dir / "argv.out");
    return words;
  }

  DOCKER_CONN connection;
  std::unique_ptr<PathFirst> path_first_;
};

}  // namespace

// Every value from hostile_values() is passed through each job field. The words the fake engine
// receives must equal the words the command was built from, and the field's expected word must
// appear among them whole.
TEST_F(EngineWordsTest, EveryValueFieldArrivesWholeAndNothingRuns) {
  const std::string slot = dir.string();
  struct Field {
    const char* name;
    std::function<void(JOB&, const std::string&)> set;
    // build routes the field through build_image, and through the create command otherwise.
    bool build;  // the build command carries it, else the create command
    // This gives the exact word the value should become.
    std::function<std::string(const std::string&)> word;
  };
  // posix_word quotes the value as one shell word, and split_option_words splits it back. Success
  // is expected, so the field gets the words the value stands for.
  auto words_of = [](const std::string& value) {
    Words words;
    std::string problem;
    EXPECT_TRUE(split_option_words(posix_word(value), words, problem)) << problem;
    return words;
  };
  // Each expected word follows the command's layout. For example, workdir "/w" is expected as
  // "<slot>/:/w" and a job argument v as "ARGS= a " + v.
  Field fields[] = {
      {"job argument", [](JOB& j, const std::string& v) { j.desc.job_args = {"a", v}; }, false,
       [](const std::string& v) { return "ARGS= a " + v; }},
      {"workdir", [](JOB& j, const std::string& v) { j.desc.config.workdir = v; }, false,
       [&](const std::string& v) { return slot + "/:" + v; }},
      {"project_dir_mount", [](JOB& j, const std::string& v) { j.desc.config.project_dir_mount = v; }, false,
       [&](const std::string& v) { return slot + "/../../projects/proj/:" + v; }},
      {"project name",
       [](JOB& j, const std::string& v) {
         // The project directory is mounted, so the name is carried in the mount's source path.
         j.desc.config.project_dir_mount = "/proj";
         j.desc.project_name = v;
       },
       false, [&](const std::string& v) { return slot + "/../../projects/" + v + "/:/proj"; }},
      {"mount", [](JOB& j, const std::string& v) { j.desc.config.mount = {v}; }, false,
       [](const std::string& v) { return v; }},
      {"portmap", [](JOB& j, const std::string& v) { j.desc.config.portmap = {v}; }, false,
       [](const std::string& v) { return v; }},
      {"create_args", [&](JOB& j, const std::string& v) { j.desc.config.create_arg_words = words_of(v); }, false,
       [](const std::string& v) { return v; }},
      {"build_args", [&](JOB& j, const std::string& v) { j.desc.config.build_arg_words = words_of(v); }, true,
       [](const std::string& v) { return v; }},
      {"--dockerfile", [](JOB& j, const std::string& v) { j.desc.recipe_file = v; }, true,
       [](const std::string& v) { return v; }},
  };
  for (const auto& field : fields) {
    for (const auto& value : hostile_values()) {
      // Only the first 40 bytes of a value go into failure messages.
      std::string shown = field.name + std::string(": ") + value.substr(0, 40);
      // A fresh job per value keeps one value's fields out of the next command.
      JOB fresh;
      fresh.engine = &connection;
      fresh.runtime = &runtime;
      fresh.clock = &clock;
      fresh.desc.job_container = "corvo__proj__res_1";
      fresh.desc.job_image = "corvo__proj__wu";
      fresh.desc.project_name = "proj";
      fresh.desc.init_data.ncpus = 1.0;
      field.set(fresh, value);
      // The expected command is built separately. For a build it gets an empty label list, which
      // is what build_image passes when config.image_name is empty.
      EngineCommand command = field.build ? connection.dialect().build({fresh.desc.job_image, fresh.desc.recipe_file,
                                                                        fresh.desc.config.build_arg_words, {}})
                                          : create_command(fresh);
      std::vector<std::string> lines;
      int status = -1;
      {
        StderrCapture quiet;
        if (field.build) {
          // build_image runs its queries before the build. The fake overwrites argv.out on every
          // call, so received() sees the last command that ran.
          build_image(fresh);
        } else {
          ASSERT_EQ(connection.run_engine_command(command, lines, false, status), 0) << shown;
        }
      }
      Words got = received();
      if (value.size() > 128 * 1024) {
        // No system passes one argument this long: the engine never runs
        // the command (a build's queries before it may have run), and the
        // channel serves the next command.
        EXPECT_TRUE(got.empty() || (field.build && got.front() == "images")) << shown;
        ASSERT_EQ(connection.run_engine_command(EngineCommand{"next"}, lines, false, status), 0) << shown;
        EXPECT_EQ(received(), Words{"next"}) << shown;
        continue;
      }
      // got must equal the intended words exactly, so no value was split, joined or altered on its
      // way through the shell.
      EXPECT_TRUE(got == intended_words(command, slot)) << shown;
      EXPECT_TRUE(std::find(got.begin(), got.end(), field.word(value)) != got.end()) << shown;
    }
  }
  // Neither file may exist in dir once every value has gone through the engine shell.
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir / "INJECTED"));
}
