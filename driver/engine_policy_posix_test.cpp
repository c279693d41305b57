// What a job may ask of the engine, with real slots and links: every bypass
// a project found refused on each engine, ordinary jobs passing, mounts
// judged by where their source lies with links resolved, and the
// volunteer's settings letting through exactly what they name, globally
// or for one project.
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
class EnginePolicyPlacesTest : public TempDirTest {
 protected:
  // Builds the client's layout under the temporary directory: slots/3 for the job's slot, and
  // projects/proj and projects/other as two projects' directories, so that mounts can be judged by
  // which of these places their source lies in.
  void SetUp() override {
    TempDirTest::SetUp();
    // Canonical, so that client and slot are written the way the policy writes a source once it
    // has resolved that source's links. If the temporary directory sat behind a link, a source
    // inside the slot would otherwise not seem to start with the slot's path.
    client = fs::canonical(dir).string();
    slot = client + "/slots/3";
    fs::create_directories(slot + "/input");
    fs::create_directories(client + "/projects/proj/data");
    fs::create_directories(client + "/projects/other");
    // An absolute link out of the slot. Mounting ./etc_link must be refused as /etc, which shows
    // that the link is followed and not judged by where it is written.
    fs::create_symlink("/etc", slot + "/etc_link");
    // A relative link. From slots/3, ../.. leads back to the client's directory, so the link ends
    // in projects/other, the directory of a project that is not the job's. Mounts through it are
    // refused unless a setting names that place.
    fs::create_symlink("../../projects/other", slot + "/other_link");
    // A link that stays inside the slot. A mount through it passes, so following links refuses
    // only what they lead to.
    fs::create_symlink("input", slot + "/input_link");
  }

  // The refusal of a job with these values under policy; empty when it passes.
  std::string judge(int engine, std::vector<std::string> mounts, const std::string& create_args,
                    const std::string& build_args = "", const ENGINE_POLICY& policy = ENGINE_POLICY(),
                    const std::string& project = "proj") {
    // The project defaults to "proj", matching the directory made in SetUp, so projects/proj/data
    // counts as the project's own place and refusals name [projects.proj].
    return judge_job(client, slot, engine, std::move(mounts), create_args, build_args, policy, project);
  }

  // The client's data directory with links resolved; it becomes client_dir and the root of
  // quayside.toml.
  std::string client;
  // The slot's absolute path, against which relative mount sources and recipe paths are read.
  std::string slot;
};

}  // namespace

// Each case must be refused by both Podman and Docker. The message must hold the case's key and
// words, and then either the setting and where to write it, or the words saying that no setting
// allows it.
TEST_F(EnginePolicyPlacesTest, BypassesAreRefusedOnEveryEngine) {
  const struct {
    // Entries as job.toml's mounts list gives them, each one source:target with optional options.
    std::vector<std::string> mounts;
    // One string as job.toml writes it: words holding spaces or commas are quoted, as in the
    // --device-cgroup-rule and --mount cases.
    const char* create_args;
    const char* build_args;
    const char* names;    // what the message must hold: the key and the words as written
    const char* setting;  // and the setting that would allow it ("" for none)
  } cases[] = {
      {{}, "--runtime=/proc/self/cwd/evil", "", "create_args: --runtime=/proc/self/cwd/evil is refused: the engine would run a program", "allow_options = [\"--runtime\"]"},
      {{}, "", "--network=host", "build_args: --network=host is refused: it shares the machine's own namespace", "allow_host_namespaces = true"},
      {{}, "-tv /etc:/hostetc", "", "create_args: -tv /etc:/hostetc is refused: its source /etc lies outside", "allow_mounts = [\"/etc\"]"},
      {{}, "--mount 'type=bind,\"src=/etc\",dst=/x'", "", "--mount type=bind,\"src=/etc\",dst=/x is refused: its source /etc", "allow_system_mounts = true"},
      {{}, "--mount type=bind,src=./input,src=/etc,dst=/x", "", "its source /etc lies outside", "allow_mounts"},
      {{}, "--mount type=bind,src=/etc,src=./input,dst=/x", "", "its source /etc lies outside", "allow_mounts"},
      {{}, "--log-opt path=/any/file", "", "--log-opt path=/any/file is refused: the engine would write the container's output", "allow_options = [\"--log-opt\"]"},
      {{}, "--network=ns:/proc/self/ns/net", "", "joins a namespace of the machine by its path", "allow_host_namespaces = true"},
      {{}, "--pid=ns:/proc/1/ns/pid", "", "--pid=ns:/proc/1/ns/pid is refused", "allow_host_namespaces = true"},
      {{}, "--ipc ns:/proc/1/ns/ipc", "", "--ipc ns:/proc/1/ns/ipc is refused", "allow_host_namespaces = true"},
      {{}, "--env-file=/host/secret", "", "the engine would read a file of the machine", "allow_options = [\"--env-file\"]"},
      {{}, "--cidfile=/etc/sudoers.d/x", "", "the engine would write a file of the machine", "allow_options = [\"--cidfile\"]"},
      {{}, "--security-opt seccomp=./allow.json", "", "it changes the container's confinement", "allow_privileged = true"},
      {{}, "--security-opt=seccomp=unconfined", "", "--security-opt=seccomp=unconfined is refused", "allow_privileged = true"},
      {{}, "--volumes-from other", "", "it reaches another container", "allow_options = [\"--volumes-from\"]"},
      {{}, "--network=container:other", "", "it joins another container's namespace", "allow_options = [\"--network\"]"},
      {{}, "--ipc=container:other", "", "it joins another container's namespace", "allow_options = [\"--ipc\"]"},
      {{}, "'--device-cgroup-rule=b 8:* rmw'", "", "it hands the container a device", "allow_devices = true"},
      {{}, "--oom-score-adj=-1000", "", "out-of-memory killer", "allow_options = [\"--oom-score-adj\"]"},
      {{}, "--net=host", "", "--net=host is refused: it shares the machine's own namespace", "allow_host_namespaces = true"},
      {{}, "--net host", "", "--net host is refused", "allow_host_namespaces = true"},
      {{}, "--userns=host", "", "it shares the machine's own namespace", "allow_host_namespaces = true"},
      {{}, "--cgroupns=host", "", "it shares the machine's own namespace", "allow_host_namespaces = true"},
      {{}, "--uts host", "", "it shares the machine's own namespace", "allow_host_namespaces = true"},
      {{}, "--volume=/etc:/x", "", "--volume=/etc:/x is refused", "allow_mounts"},
      {{}, "-v=/etc:/x", "", "-v=/etc:/x is refused", "allow_mounts"},
      {{}, "-v/:/host", "", "-v/:/host is refused", "allow_mounts"},
      {{}, "--mount type=bind,source=/var/lib/docker,target=/d", "", "/var/lib/docker lies outside", "allow_mounts"},
      {{}, "--device /dev/sda", "", "it hands the container a device", "allow_devices = true"},
      {{}, "--privileged", "", "it gives the container the whole machine", "allow_privileged = true"},
      {{}, "--privileged=1", "", "--privileged=1 is refused", "allow_privileged = true"},
      {{}, "--cap-add SYS_ADMIN", "", "--cap-add SYS_ADMIN is refused", "allow_privileged = true"},
      {{}, "--label-file /etc/x", "", "read a file of the machine", "allow_options = [\"--label-file\"]"},
      {{}, "--log-driver=journald", "", "--log-driver=journald is refused", "allow_options = [\"--log-driver\"]"},
      {{}, "-e HOME", "", "copies the machine's own variable", "allow_options = [\"--env\"]"},
      {{}, "--label io.containers.trace-syscall=of:/etc/x", "", "the engine, its runtime or the machine's hooks", "allow_options = [\"--label\"]"},
      {{}, "--tmpfs relative", "", "a tmpfs goes onto a path inside the container", "allow_options = [\"--tmpfs\"]"},
      {{}, "-v refdata:/ref", "", "the engine's volume \"refdata\"", "allow_system_mounts = true"},
      {{}, "-v /scratch", "", "a volume of the engine's that outlives the job", "allow_options = [\"--volume\"]"},
      {{}, "--mount type=image,source=other,target=/i", "", "a mount of type image", "allow_options = [\"--mount\"]"},
      {{}, "--mount type=bind,src=/etc,dst=/x,volume-opt=x", "", "the key \"volume-opt\"", "allow_options = [\"--mount\"]"},
      {{}, "-p 22:22", "", "-p 22:22 is refused: it is not among the options that shape only the container", "allow_options = [\"--publish\"]"},
      {{}, "--rm", "", "--rm is refused", "allow_options = [\"--rm\"]"},
      {{}, "--name other", "", "--name other is refused", "allow_options = [\"--name\"]"},
      // Words no engine list can read, and no option at all.
      {{}, "--bogus=1", "", "--bogus is not an option of", ""},
      {{}, "--init busybox", "", "busybox is refused: it is not an option", ""},
      {{}, "-- -v /:/x", "", "create_args: -- is refused", ""},
      {{}, "--init -e", "", "-e needs a value", ""},
      // Builds: files and programs of the machine, other images.
      {{}, "", "--secret id=s,src=/etc/shadow", "build_args: --secret id=s,src=/etc/shadow is refused", "allow_options = [\"--secret\"]"},
      {{}, "", "-f /etc/passwd", "the recipe must be a file inside the slot", "allow_options = [\"--file\"]"},
      {{}, "", "-f etc_link/passwd", "the recipe must be a file inside the slot", "allow_options = [\"--file\"]"},
      {{}, "", "--file=../Dockerfile", "the recipe must be a file inside the slot", "allow_options = [\"--file\"]"},
      {{}, "", "-t docker.io/library/debian:latest", "an image other than the job's own", "allow_options = [\"--tag\"]"},
      {{}, "", "--iidfile /etc/x", "write a file of the machine", "allow_options = [\"--iidfile\"]"},
      {{}, "", "--build-arg HTTP_PROXY", "copies the machine's own variable", "allow_options = [\"--build-arg\"]"},
      {{}, "", "--network bridge2", "is not one of the container's own networks", "allow_options = [\"--network\"]"},
      // Mounts by place: the slot's links are followed; /var, /tmp, /opt,
      // /srv, /mnt, /media are no different from /etc.
      {{"./etc_link:/e"}, "", "", "mount: \"./etc_link:/e\" is refused: its source ./etc_link (it leads to /etc) lies outside", "allow_mounts = [\"/etc\"]"},
      {{"./etc_link/../root:/r"}, "", "", "lies outside", "allow_mounts"},
      {{"./other_link:/o"}, "", "", "projects/other) lies outside", "allow_mounts"},
      {{"../../projects/other:/o"}, "", "", "lies outside", "allow_mounts"},
      {{"../4:/s"}, "", "", "lies outside", "allow_mounts"},
      {{"/var/spool/cron:/c"}, "", "", "/var/spool/cron lies outside", "allow_mounts = [\"/var/spool/cron\"]"},
      {{"/var/lib/containers:/c"}, "", "", "lies outside", "allow_mounts"},
      {{"/tmp:/t"}, "", "", "lies outside", "allow_mounts"},
      {{"/opt:/o"}, "", "", "lies outside", "allow_mounts"},
      {{"/srv:/s"}, "", "", "lies outside", "allow_mounts"},
      {{"/mnt:/m"}, "", "", "lies outside", "allow_mounts"},
      {{"/media:/m"}, "", "", "lies outside", "allow_mounts"},
      {{"/:/host"}, "", "", "mount: \"/:/host\" is refused", "allow_mounts = [\"/\"]"},
      // /proc's links lead where the program that reads them stands: the
      // engine, not quayside.
      {{"/proc/self/cwd:/y"}, "", "", "a link of /proc that leads elsewhere for every program", "allow_system_mounts = true"},
      {{}, "--mount type=bind,src=/proc/thread-self/cwd,dst=/y", "", "a link of /proc", "allow_system_mounts = true"},
      {{}, "-v /dev/fd/3:/y", "", "a link of /proc", "allow_system_mounts = true"},
      // An engine on Linux reads "c:" as the name of a volume of its own.
      {{}, "-v c:/etc:ro", "", "it mounts the engine's volume \"c\"", "allow_system_mounts = true"},
      // Podman runs a recipe named *.in through the C preprocessor.
      {{}, "", "-f Containerfile.in", "build_args: -f Containerfile.in is refused: Podman runs a recipe named *.in",
       "allow_options = [\"--file\"]"},
      // Podman's overlay options name directories of the machine.
      {{"./input:/i:O,upperdir=/etc,workdir=/tmp/w"}, "", "", "the option \"upperdir=/etc\" is not one quayside knows",
       "allow_system_mounts = true"},
      {{}, "-v ./input:/i:O,upperdir=/etc,workdir=/tmp/w", "", "the option \"upperdir=/etc\"", "allow_options = [\"--volume\"]"},
  };
  // Only the two named engines are run; ENGINE_UNKNOWN, which must pass every engine's list, is
  // not exercised here.
  for (int engine : {ENGINE_PODMAN, ENGINE_DOCKER}) {
    for (const auto& c : cases) {
      std::string said = judge(engine, c.mounts, c.create_args, c.build_args);
      // A label for the failure report that joins create_args, build_args and the first mount. At
      // most one of these is set in each case.
      std::string name = std::string(engine_display_name(engine)) + ": " + c.create_args + c.build_args +
                         (c.mounts.empty() ? "" : c.mounts[0]);
      EXPECT_NE(said.find(c.names), std::string::npos) << name << ": " << said;
      // An empty setting marks words that no list can read at all, such as an unknown option, a
      // stray word, "--" or an option missing its value. For these the refusal must say that
      // nothing would allow them.
      if (*c.setting == '\0') {
        EXPECT_NE(said.find("No setting allows it."), std::string::npos) << name << ": " << said;
      } else {
        EXPECT_NE(said.find(c.setting), std::string::npos) << name << ": " << said;
        // No settings were read, so the default policy has no file to name. The hint says where
        // the file belongs and, because the project is "proj", which table would limit the
        // allowance to it. Once a file has been read, the message names its path instead, as the
        // settings test checks.
        EXPECT_NE(said.find(" in quayside.toml in the client's data directory (under [projects.proj] for this project alone)"),
                  std::string::npos)
            << name << ": " << said;
      }
    }
  }
}

// Each case must give an empty refusal on both engines. Several mirror refused cases:
// --privileged=false against --privileged=1, --oom-score-adj 500 against -1000, --rm in build_args
// against --rm in create_args, and -f Dockerfile against -f etc_link/passwd.
TEST_F(EnginePolicyPlacesTest, OrdinaryJobsPass) {
  const struct {
    std::vector<std::string> mounts;
    // A std::string, unlike its neighbours, because some cases are built at run time from slot.
    std::string create_args;
    const char* build_args;
  } cases[] = {
      {{}, "", ""},
      {{"./input:/input", "./input_link:/again:ro"}, "--shm-size=1g -e OMP_NUM_THREADS=4 -e 'A=x y'", ""},
      {{"../../projects/proj/data:/data"}, "--network none --privileged=false --read-only --init", ""},
      {{slot + ":/slot"}, "--security-opt no-new-privileges --cpus 2 --memory=2g --memory-swap 2g", ""},
      {{}, "-v ./input:/in -v=./input:/in2 --volume " + slot + "/input:/in3 --mount type=bind,source=./input,target=/d,readonly", ""},
      {{}, "--mount type=tmpfs,target=/scratch,tmpfs-size=64m --tmpfs /run:size=1m", ""},
      {{}, "-it -w /w -u 1000:1000 -h box --entrypoint /bin/sh --stop-signal SIGINT --stop-timeout 30", ""},
      {{}, "-l a=b --label=c --annotation org.example.x=1 --add-host db:10.0.0.1 --ulimit nofile=1024:1024", ""},
      {{}, "--pids-limit 100 --cpuset-cpus 0-1 --cpu-shares 512 -m 1g --cap-drop ALL --oom-score-adj 500", ""},
      {{}, "--network=bridge --pid private --ipc=private --uts=private --cgroupns private --pull never", ""},
      {{}, "", "--build-arg A=1 --target build --label x=y --no-cache --network=none -f Dockerfile"},
      {{}, "", "--file ./input/../Dockerfile --rm --force-rm"},
  };
  // Each case is judged under the default policy with project "proj".
  for (int engine : {ENGINE_PODMAN, ENGINE_DOCKER}) {
    for (const auto& c : cases) {
      EXPECT_EQ(judge(engine, c.mounts, c.create_args, c.build_args), "")
          << engine_display_name(engine) << ": " << c.create_args << c.build_args;
    }
  }
}

// The settings in the file let through only what they name. A [projects.proj] table adds to the
// global settings for that project alone, and anything not named stays refused with the same
// message as before, now naming the file's path.
TEST_F(EnginePolicyPlacesTest, TheVolunteerAllowsWhatTheSettingsName) {
  // The global keys come before the table, so in TOML terms they belong to the root. The three
  // lines after [projects.proj] belong to that project only.
  write_file(client + "/quayside.toml",
             "allow_privileged = true\n"
             "allow_options = [\"--runtime\", \"--network\"]\n"
             "allow_mounts = [\"/srv/data\", \"" + client + "/projects/other\"]\n"
             "[projects.proj]\n"
             "allow_options = [\"--secret\"]\n"
             "allow_mounts = [\"/scratch\"]\n"
             "allow_devices = true\n");
  ENGINE_POLICY policy;
  read_engine_policy(client, policy);
  // The policy remembers which file it read, so refusals can name it.
  EXPECT_EQ(policy.settings_file, client + "/quayside.toml");
  EXPECT_TRUE(policy.allow_privileged);
  // allow_devices is set only under [projects.proj], so the global value stays false while the
  // project's is true.
  EXPECT_FALSE(policy.allow_devices);
  ASSERT_EQ(policy.projects.count("proj"), 1u);
  EXPECT_TRUE(policy.projects.at("proj").allow_devices);
  const struct {
    std::vector<std::string> mounts;
    const char* create_args;
    const char* build_args;
    const char* project;
    // Empty means the job must pass; otherwise the text the refusal must hold.
    const char* names;  // empty: allowed
  } cases[] = {
      {{}, "--privileged --cap-add SYS_PTRACE --security-opt seccomp=unconfined", "", "proj", ""},
      {{}, "--runtime=/x --network=container:x --net host", "", "proj", ""},
      {{}, "--runtime=/x", "", "another", ""},
      {{"/srv/data/set1:/d", "./other_link:/o"}, "", "", "another", ""},
      {{"/srv/database:/d"}, "", "", "proj", "its source /srv/database lies outside"},
      // The project's own table adds to the global one, for it alone.
      {{"/scratch/x:/s"}, "--device /dev/fuse", "--secret id=s,src=./s", "proj", ""},
      {{"/scratch/x:/s"}, "", "", "another", "its source /scratch/x lies outside"},
      {{}, "--device /dev/fuse", "", "another", "allow_devices = true"},
      {{}, "", "--secret id=s,src=./s", "another", "(under [projects.another] for this project alone)"},
      // Not named, still refused.
      {{}, "--pid=host", "", "proj", "allow_host_namespaces = true"},
      {{"/etc:/e"}, "", "", "proj", "in " },
  };
  // Every case is judged on Podman under the policy that was read, with the case's own project.
  for (const auto& c : cases) {
    std::string said = judge(ENGINE_PODMAN, c.mounts, c.create_args, c.build_args, policy, c.project);
    // Built like the label in the first test, with the project's name in front of it.
    std::string name = std::string(c.project) + ": " + c.create_args + c.build_args + (c.mounts.empty() ? "" : c.mounts[0]);
    // Worked case: /srv/data/set1 passes under allow_mounts "/srv/data", but /srv/database is
    // refused. "/srv/data" is a string prefix of "/srv/database" without being a directory above
    // it, so places are compared by whole path components.
    if (*c.names == '\0') {
      EXPECT_EQ(said, "") << name;
    } else {
      EXPECT_NE(said.find(c.names), std::string::npos) << name << ": " << said;
      // With a file read, the hint names its full path, client + "/quayside.toml", and no longer
      // the general place.
      EXPECT_NE(said.find("in " + client + "/quayside.toml"), std::string::npos) << name << ": " << said;
    }
  }
  // A project's name with dots is quoted in the file and in the message.
  write_file(client + "/quayside.toml", "[projects.\"sim.example.org\"]\nallow_mounts = [\"/scratch\"]\n");
  // The file now holds only a table for a project whose name contains dots, written quoted as TOML
  // needs for a key with dots.
  read_engine_policy(client, policy);
  // The name given by the client matches the quoted table, so /scratch is allowed for that
  // project.
  EXPECT_EQ(judge(ENGINE_PODMAN, {"/scratch/x:/s"}, "", "", policy, "sim.example.org"), "");
  // --rm stays refused, and the hint quotes the name exactly as the file must, so that copying it
  // gives a working table.
  EXPECT_NE(judge(ENGINE_PODMAN, {}, "--rm", "", policy, "sim.example.org")
                .find("(under [projects.\"sim.example.org\"] for this project alone)"),
            std::string::npos);
  // allow_system_mounts allows any source, named volumes too.
  write_file(client + "/quayside.toml", "allow_system_mounts = true\n");
  // A file with the single key allow_system_mounts, read into the same policy object.
  read_engine_policy(client, policy);
  // Under allow_system_mounts, the root of the machine, the engine's named volume "refdata", a
  // bind of /etc and a build-time -v of / all pass in one job.
  EXPECT_EQ(judge(ENGINE_PODMAN, {"/:/host"}, "-v refdata:/r --mount type=bind,src=/etc,dst=/e", "-v /:/h", policy), "");
}


// The refusal quotes the project's words on one line, without the bytes
// that would move a terminal or start a line of quayside's own.
TEST_F(EnginePolicyPlacesTest, ARefusalShowsTheProjectsWordsHarmless) {
  // Only the create_args words are set; the mounts and build_args stay empty, so the refusal must
  // come from this one word.
  JOB_CONFIG config;
  // A single word that holds an escape byte, a 0x9b byte and a newline followed by text that reads
  // like a line of quayside's own.
  config.create_arg_words = {"--foo\x1b[2J\x9b" "31mRED\nthe job ends with status 0"};
  // The refusal is called directly with the default policy, on Podman, for project "proj".
  std::string said = engine_policy_refusal(config, ENGINE_POLICY(), client, slot, ENGINE_PODMAN, "proj");
  // The word is not an option of the engine, so a refusal is required before its content is
  // checked.
  ASSERT_NE(said, "");
  // None of the three bytes may appear raw in the message. The newline must be shown as a
  // backslash and n, which keeps the message on one line while the words stay readable.
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), std::string::npos) << said;
  EXPECT_EQ(said.find('\x9b'), std::string::npos) << said;
  EXPECT_NE(said.find("RED\\nthe job ends"), std::string::npos) << said;
}
