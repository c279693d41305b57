// What a job may ask of the engine: default-deny. Options are read as the
// engine reads them and pass only when the engine's list has them with a
// value that keeps to the container; the volunteer's quayside.toml allows
// more, and a settings file with a mistake allows nothing beyond the list.
// Mounts judged by where they lie, links and all: engine_policy_posix_test.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/engine_policy.h"
#include "driver/shell_words.h"
#include "policy_judge.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A client's data directory with a slot and the project's directory, as
// the client lays them out.
class EnginePolicyTest : public TempDirTest {
 protected:
  // The temporary directory is made canonical so that client and slot name places with no links in
  // them. Mount sources are compared against these paths after their links are resolved. The
  // layout is slots/3/input, projects/proj/data and projects/other under the client directory.
  void SetUp() override {
    TempDirTest::SetUp();
    client = fs::canonical(dir).string();
    slot = client + "/slots/3";
    fs::create_directories(slot + "/input");
    fs::create_directories(client + "/projects/proj/data");
    fs::create_directories(client + "/projects/other");
  }

  // The refusal of a job with these values under policy; empty when it passes.
  std::string judge(int engine, std::vector<std::string> mounts, const std::string& create_args,
                    const std::string& build_args = "", const ENGINE_POLICY& policy = ENGINE_POLICY(),
                    const std::string& project = "proj") {
    // Forwards to judge_job with the fixture's client and slot. By default it uses a
    // default-constructed ENGINE_POLICY, which allows only the built-in list, and the project
    // "proj", whose directory SetUp made.
    return judge_job(client, slot, engine, std::move(mounts), create_args, build_args, policy, project);
  }

  // client is the resolved client data directory, and slot is client + "/slots/3".
  std::string client;
  std::string slot;
};

}  // namespace

// Each engine's options are judged against that engine's own list. The same words can pass on one
// engine and be refused on another, for example -v in build_args under Podman and Docker.
// ENGINE_UNKNOWN must refuse whatever any engine's list refuses.
TEST_F(EnginePolicyTest, EachEnginesOwnOptions) {
  const struct {
    int engine;
    const char* create_args;
    const char* build_args;
    // A non-empty value is a substring that the refusal must contain, not the whole text of the
    // refusal.
    const char* names;  // empty: allowed
  } cases[] = {
      {ENGINE_PODMAN, "--pod p", "", "--pod p is refused: it reaches another container"},
      {ENGINE_PODMAN, "", "-v /:/host", "build_args: -v /:/host is refused: its source /"},
      {ENGINE_PODMAN, "", "-v ./input:/in", ""},
      {ENGINE_DOCKER, "", "-v ./input:/in", "build_args: -v is refused: -v is not an option of Docker build"},
      {ENGINE_PODMAN, "--conmon-pidfile /etc/x", "", "write a file of the machine"},
      {ENGINE_PODMAN, "--pidfile=/etc/x", "", "write a file of the machine"},
      {ENGINE_PODMAN, "--hooks-dir /x", "", "run a program of the machine"},
      {ENGINE_PODMAN, "--init-path=/x", "", "run a program of the machine"},
      {ENGINE_PODMAN, "--root /x", "", "the engine's own settings"},
      {ENGINE_PODMAN, "", "--hooks-dir=/x", "run a program of the machine"},
      {ENGINE_PODMAN, "--network pasta", "", "is not one of the container's own networks"},
      {ENGINE_PODMAN, "--network slirp4netns:allow_host_loopback=true", "", "is not one of the container's own networks"},
      {ENGINE_PODMAN, "--network slirp4netns:mtu=1500,allow_host_loopback=false", "", ""},
      {ENGINE_PODMAN, "--network=private --userns=keep-id", "--pull=never", ""},
      {ENGINE_PODMAN, "", "--pull never", "never is refused: it is not an option"},
      {ENGINE_DOCKER, "--pod p", "", "--pod is not an option of Docker create"},
      {ENGINE_DOCKER, "--use-api-socket", "", "it gives the container the whole machine"},
      {ENGINE_DOCKER, "--gpus all", "", "it hands the container a device"},
      {ENGINE_DOCKER, "--network private", "", "is not one of the container's own networks"},
      {ENGINE_DOCKER, "--network default", "--pull --network=default", ""},
      {ENGINE_WSLC, "--runtime=x", "", "--runtime=x is refused"},
      {ENGINE_WSLC, "-e A=1 --network none", "--build-arg A=1", ""},
      // An engine not yet known: every engine's list must agree.
      {ENGINE_UNKNOWN, "--pod p", "", "--pod p is refused"},
      {ENGINE_UNKNOWN, "--use-api-socket", "", "--use-api-socket is not an option of Podman create"},
      {ENGINE_UNKNOWN, "-e A=1", "", ""},
  };
  for (const auto& c : cases) {
    std::string said = judge(c.engine, {}, c.create_args, c.build_args);
    // Labels a failing case with the engine's display name and both argument strings, for example
    // "<name>: --pod p / ".
    std::string name = std::string(engine_display_name(c.engine)) + ": " + c.create_args + " / " + c.build_args;
    // An empty expectation demands no refusal at all. Otherwise only the substring is checked, so
    // the wording around it may change.
    if (*c.names == '\0') {
      EXPECT_EQ(said, "") << name;
    } else {
      EXPECT_NE(said.find(c.names), std::string::npos) << name << ": " << said;
    }
  }
}

// A quayside.toml with any mistake is dropped whole. Most cases set allow_privileged = true before
// the faulty line, and the flag must still come out false, so a valid key read earlier does not
// survive a later error.
TEST_F(EnginePolicyTest, SettingsThatCantBeReadAllowNothingBeyondTheDefaults) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"allow_privileged = \"yes\"\n", "quayside.toml:1: allow_privileged: expected true or false"},
      {"allow_privileged = tru\n", "quayside.toml:1: allow_privileged: Unknown ident"},
      {"allow_privileged = true\nallow_everything = true\n", "quayside.toml:2: allow_everything: unknown key"},
      {"allow_privileged = true\n\n[settings]\nx = 1\n", "quayside.toml:3: settings: unknown key"},
      {"allow_privileged = true\nallow_options = [\"--privlieged\"]\n",
       "quayside.toml:2: allow_options: \"--privlieged\" is no long option name"},
      {"allow_privileged = true\nallow_options = [\"-v\"]\n", "quayside.toml:2: allow_options: \"-v\" is no long"},
      {"allow_privileged = true\nallow_options = \"--device\"\n", "quayside.toml:2: allow_options: expected an array"},
      {"allow_privileged = true\nallow_mounts = [\"data\"]\n", "quayside.toml:2: allow_mounts: \"data\" is not an absolute path"},
      {"allow_privileged = true\n\n[projects.proj]\nallow_mounts = [\"/x\"]\nallow_device = true\n",
       "quayside.toml:5: [projects.proj] allow_device: unknown key"},
      {"allow_privileged = true\nprojects = 1\n", "quayside.toml:2: projects: expected tables [projects.NAME]"},
      {"allow_privileged = true\n[projects.sim.example.org]\nallow_mounts = [\"/x\"]\n",
       "quayside.toml:2: [projects.sim] example: unknown key"},
  };
  // Each case rewrites the settings file and reads it into a fresh policy while stderr is
  // captured, so one case's settings or messages never reach the next.
  for (const auto& c : cases) {
    write_file(client + "/quayside.toml", c.text);
    ENGINE_POLICY policy;
    StderrCapture log;
    read_engine_policy(client, policy);
    std::string said = log.text();
    EXPECT_FALSE(policy.allow_privileged) << c.text;
    // Even the case that declares [projects.proj] before its unknown key leaves no project entry
    // behind.
    EXPECT_TRUE(policy.projects.empty()) << c.text;
    // The message names the file by its full path under client, then the line number and key, for
    // example "<client>/quayside.toml:2: allow_everything: unknown key".
    EXPECT_NE(said.find(client + "/" + c.said), std::string::npos) << c.text << said;
    EXPECT_NE(said.find("nothing beyond the defaults is allowed"), std::string::npos) << c.text << said;
    // The built-in list still holds.
    EXPECT_EQ(judge(ENGINE_PODMAN, {"./input:/i"}, "-e A=1", "", policy), "") << c.text;
  }
  // Read with an empty client directory, no settings file is recorded.
  ENGINE_POLICY policy;
  read_engine_policy("", policy);
  EXPECT_EQ(policy.settings_file, "");
}
