#include "driver/job_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/program_run.h"
#include "test_support.h"

// Whether text is pattern, where '*' stands for any text.
bool glob_matches(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') return glob_matches(pattern + 1, text) || (*text != '\0' && glob_matches(pattern, text + 1));
  return *text == *pattern && glob_matches(pattern + 1, text + 1);
}
bool glob_matches(const char* pattern, const std::string& text) { return glob_matches(pattern, text.c_str()); }

class JobConfigTest : public TempDirTest {
 protected:
  // Parses text as job.toml with the command line's verbosity.
  int parse(const std::string& text, int verbose = 1) {
    write_file("job.toml", text);
    config = JOB_CONFIG();
    config.verbose = verbose;
    StderrCapture capture;
    int result = parse_config("job.toml", config);
    log = capture.text();
    return result;
  }
  std::string printed() {
    StderrCapture capture;
    print_config(config);
    return capture.text();
  }
  JOB_CONFIG config;
  std::string log;
};

TEST_F(JobConfigTest, MissingFileGivesDefaultsWithANotice) {
  config.verbose = 2;
  config.workdir = "changed";
  StderrCapture capture;
  EXPECT_EQ(parse_config("other.toml", config), 0);
  EXPECT_EQ(capture.text(), "no job.toml config file\n");
  EXPECT_EQ(config.workdir, "/app");
  EXPECT_EQ(config.verbose, 2);
}

TEST_F(JobConfigTest, EmptyFileGivesDefaultsSilently) {
  EXPECT_EQ(parse(""), 0);
  EXPECT_EQ(log, "");
  EXPECT_EQ(printed(), "quayside config:\n   workdir: /app\n   use GPU: no\n   verbose: 1\n");
}

TEST_F(JobConfigTest, EveryKey) {
  std::filesystem::create_directory("a");
  std::filesystem::create_directory("b");
  EXPECT_EQ(parse("workdir = \"/work\"\nproject_dir_mount = \"/proj\"\nimage_name = \"Repo/Img:1\"\n"
                  "use_gpu = true\nweb_graphics_guest_port = 8080\nmount = [\"./a:/a\", \"./b/:/b\"]\n"
                  "portmap = [\"80:80\"]\nbuild_args = \"--pull\"\ncreate_args = \"--rm\"\nverbose = 2\n"
                  "log_max_bytes = 1000\n"),
            0);
  EXPECT_EQ(log, "");
  EXPECT_EQ(config.log_max_bytes, 1000);
  EXPECT_EQ(config.image_name, "Repo/Img:1");
  EXPECT_EQ(printed(),
            "quayside config:\n   workdir: /work\n   project dir mounted at: /proj\n   use GPU: yes\n"
            "   Web graphics guest port: 8080\n   mount: ./a:/a\n   mount: ./b/:/b\n   portmap: 80:80\n"
            "   build args: --pull\n   create args: --rm\n   verbose: 2\n");
  // A relative source lies in the job's directory, and is written so.
  EXPECT_EQ(parse("mount = [\"a/../b:/b\"]\n"), 0);
  EXPECT_EQ(config.mount, (std::vector<std::string>{"./a/../b:/b"}));
}

TEST_F(JobConfigTest, Verbosity) {
  struct {
    const char* text;
    int command_line;
    int verbose;
  } cases[] = {
      {"verbose = 0\n", 2, 0}, {"", 2, 2}, {"", 1, 1}, {"verbose = 3\n", 1, 3},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(parse(c.text, c.command_line), 0) << c.text;
    EXPECT_EQ(config.verbose, c.verbose) << c.text;
  }
}

TEST_F(JobConfigTest, EmptyWorkdirIsNotPrinted) {
  config = JOB_CONFIG();
  config.workdir = "";
  EXPECT_EQ(printed().find("workdir"), std::string::npos);
}

// Each mistake is named with the file, the line and the key, and what was
// expected instead.
TEST_F(JobConfigTest, SyntaxAndTypeErrorsFail) {
  const std::string quotes =
      "   text values need quotes (workdir = \"/data\"); numbers are whole numbers that fit in 64 bits\n";
  struct {
    std::string text;
    std::string log;
  } cases[] = {
      {"workdir = \n", "job.toml:1: workdir: unexpected token\n"},
      {"# a comment\nworkdir = /data\n", "job.toml:2: workdir: Invalid token\n" + quotes},
      {"use_gpu = yes\n", "job.toml:1: use_gpu: Unknown ident: yes\n" + quotes},
      {"\n\nuse_gpu = \"yes\"\n", "job.toml:3: use_gpu: expected true or false, found the string \"yes\"\n"},
      {"workdir = 3\n", "job.toml:1: workdir: expected a string in quotes, found the integer 3\n"},
      {"mount = [1, 2]\n",
       "job.toml:1: mount: expected an array of strings, like [\"/host/dir:/dir\"], found the integer 1\n"},
      {"mount = \"/a:/a\"\n",
       "job.toml:1: mount: expected an array of strings, like [\"/host/dir:/dir\"], found the string \"/a:/a\"\n"},
      {"verbose = 1.5\n",
       "job.toml:1: verbose: expected a whole number: 0 quiet, 1 normal, 2 detailed, found the number 1.5\n"},
      {"verbose = 99999999999\n",
       "job.toml:1: verbose: expected a whole number: 0 quiet, 1 normal, 2 detailed, found the integer "
       "99999999999\n"},
      {"verbose = 99999999999999999999\n", "job.toml:1: verbose: Invalid token\n" + quotes},
      {"web_graphics_guest_port = 70000\n",
       "job.toml:1: web_graphics_guest_port: expected a port number from 1 to 65535 (0: none), found the integer "
       "70000\n"},
      {"log_max_bytes = -1\n",
       "job.toml:1: log_max_bytes: expected a number of bytes (0: no limit), found the integer -1\n"},
      {"workdir = \"/a\"\nimage_name = \"x\"\nworkdir = \"/b\"\n", "job.toml:3: workdir: Multiple same key: workdir\n"},
      {"image_name = \"x\"\nworkdir = \"/a\n\n\n", "job.toml:2: workdir: string didn't end\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text), 1) << c.text;
    EXPECT_EQ(log, c.log) << c.text;
  }
}

// An unknown key is named with the keys it may have meant, and the job goes
// on: a newer job.toml still runs here.
TEST_F(JobConfigTest, UnknownKeysAreNamedAndPassedOver) {
  ASSERT_EQ(parse("wrokdir = \"/w\"\nmounts = [\"/a:/a\"]\ncreate-args = \"--rm\"\nzzz_future = 1\n"
                  "Use_GPU = true\n[job]\nworkdir = \"/x\"\n"),
            0);
  EXPECT_EQ(log,
            "job.toml:1: unknown key \"wrokdir\" is ignored; did you mean \"workdir\"?\n"
            "job.toml:2: unknown key \"mounts\" is ignored; did you mean \"mount\"?\n"
            "job.toml:3: unknown key \"create-args\" is ignored; did you mean \"create_args\"?\n"
            "job.toml:4: unknown key \"zzz_future\" is ignored\n"
            "job.toml:5: unknown key \"Use_GPU\" is ignored; did you mean \"use_gpu\"?\n"
            "job.toml:6: unknown table [job] is ignored\n"
            "   job.toml has no tables: its keys stand at the top of the file\n");
  EXPECT_EQ(config.workdir, "/app");
  EXPECT_TRUE(config.mount.empty());
}

// A key as long as the file allows is named at once, without a search for
// what it may have meant.
TEST_F(JobConfigTest, AnUnknownKeyOfAnyLengthIsNamed) {
  std::string key(200000, 'w');
  ASSERT_EQ(parse(key + " = 1\n"), 0);
  EXPECT_EQ(log, "job.toml:1: unknown key \"" + key + "\" is ignored\n");
}

TEST_F(JobConfigTest, AFileNamedOnTheCommandLineMustExist) {
  StderrCapture capture;
  EXPECT_EQ(parse_config("absent.toml", config, true), 1);
  EXPECT_EQ(capture.text(), "--config absent.toml: no such file\n");
}

TEST_F(JobConfigTest, OptionsSplitIntoWordsAndValuesTheEngineCantTakeAreRefused) {
  EXPECT_EQ(parse("create_args = \"--shm-size=1g -e 'A=x y'\"\nbuild_args = \"--pull=never\"\n"), 0);
  EXPECT_EQ(config.create_arg_words, (std::vector<std::string>{"--shm-size=1g", "-e", "A=x y"}));
  EXPECT_EQ(config.build_arg_words, (std::vector<std::string>{"--pull=never"}));
  std::filesystem::create_directory("ref");
  // Where no link can be made (wine), the rows that need one are passed over.
  std::error_code link_error;
  std::filesystem::create_directory_symlink("/etc", "ref/sys", link_error);
  struct {
    const char* text;
    const char* log;
  } cases[] = {
      {"create_args = \"--rm; touch x\"\n", "job.toml:1: create_args: \"--rm; touch x\": shell operator\n"},
      {"create_args = \"-e 'A\"\n", "job.toml:1: create_args: \"-e 'A\": unbalanced quote\n"},
      {"build_args = \"--build-arg X=$(id)\"\n",
       "job.toml:1: build_args: \"--build-arg X=$(id)\": command substitution\n"},
      // "@" stands for a NUL byte in the file.
      {"workdir = \"/app@x\"\n", "job.toml:1: workdir: \"/app\\0x\": NUL byte\n"},
      {"project_dir_mount = '@'\n", "job.toml:1: project_dir_mount: \"\\0\": NUL byte\n"},
      {"mount = [\"./ref:/a\", \"/b@:/b\"]\n", "job.toml:1: mount: \"/b\\0:/b\": NUL byte\n"},
      {"portmap = [\"80@:80\"]\n", "job.toml:1: portmap: \"80\\0:80\": NUL byte\n"},
      // A source that is not a path would be an empty volume of the engine.
      {"\nmount = [\"./ref:/a\", \"refdata:/ref:ro\"]\n",
       "job.toml:2: mount: \"refdata:/ref:ro\": the source \"refdata\" is not a path: the engine would make an "
       "empty volume of that name. Give an absolute path, or one beginning with ./ for a directory in the job's "
       "directory\n"},
      {"mount = [\"/data\"]\n",
       "job.toml:1: mount: \"/data\": expected SOURCE:TARGET or SOURCE:TARGET:OPTIONS, as \"/data:/data:ro\"\n"},
      // Paths in the container are absolute; the engine reads ':' as an end.
      {"workdir = \"app\"\n",
       "job.toml:1: workdir: \"app\": not an absolute path; the container's directories are named from /, as "
       "\"/app\"\n"},
      {"workdir = \"\"\n",
       "job.toml:1: workdir: \"\": not an absolute path; the container's directories are named from /, as "
       "\"/app\"\n"},
      {"project_dir_mount = \"/p:/etc\"\n",
       "job.toml:1: project_dir_mount: \"/p:/etc\": a ':' would end the path where the engine reads it\n"},
      {"mount = [\"./ref:ref:ro\"]\n",
       "job.toml:1: mount: \"./ref:ref:ro\": the target \"ref\" is not an absolute path in the container\n"},
      // Every mistake is named, in the file's order.
      {"workdir = \"w\"\nmount = [\"./ref:r\"]\n",
       "job.toml:1: workdir: \"w\": not an absolute path; the container's directories are named from /, as "
       "\"/app\"\njob.toml:2: mount: \"./ref:r\": the target \"r\" is not an absolute path in the container\n"},
      // The reader's own words are said as what was expected there.
      {"create_args = \"-e \"X=a b\"\"\n",
       "job.toml:1: create_args: expected the end of the line after the value (a text holding double quotes goes "
       "in single quotes: create_args = '-e \"X=a b\"')\n"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    for (char& ch : text) {
      if (ch == '@') ch = '\0';
    }
    EXPECT_EQ(parse(text), 1) << c.text;
    EXPECT_TRUE(glob_matches(c.log, log)) << c.text << log;
  }
  // Sources are there, and none in the job's directory leads through a
  // link, wherever it points. What stands on this machine is kept for
  // after the volunteer's policy, not told with the file's own mistakes.
  struct {
    const char* text;
    const char* finding;
  } on_machine[] = {
      {"mount = [\"./absent:/a\"]\n", "*the source */absent does not exist; a source beginning with . is read from "
                                      "the job's directory (*)"},
      {"mount = [\"./ref/sys:/a\"]\n", "job.toml:1: mount: *, a link; the engine would follow it wherever it leads"},
      {"mount = [\"./ref/sys/..:/a\"]\n", "*/ref/sys, a link; the engine would follow it wherever it leads"},
      {"mount = [\"/quayside-absent-dir:/a\"]\n",
       "job.toml:1: mount: \"/quayside-absent-dir:/a\": the source /quayside-absent-dir does not exist on this machine"},
  };
  for (const auto& c : on_machine) {
    if (link_error && std::string(c.text).find("ref/sys") != std::string::npos) continue;
    // An absolute source names the engine's machine, which on Windows only
    // the engine sees.
    if (!platform::engine_is_local() && c.text[10] == '/') continue;
    EXPECT_EQ(parse(c.text), 0) << c.text;
    EXPECT_EQ(log, "") << c.text;
    ASSERT_EQ(config.machine_findings.size(), 1u) << c.text;
    EXPECT_TRUE(glob_matches(c.finding, config.machine_findings[0])) << c.text << config.machine_findings[0];
  }
}
