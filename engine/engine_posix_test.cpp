// The direct path, with shell scripts as fake engines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/direct_transport.h"
#include "engine/docker_conn.h"
#include "engine/engine_type.h"
#include "lib/result_codes.h"
#include "programs_on_path.h"
#include "programs_on_path.h"
#include "test_support.h"

using Lines = std::vector<std::string>;

// Puts a fake "wslc.exe" first on PATH for the test's life.
class DirectPathTest : public TempDirTest {
 protected:
  // Each test gets its own directory and fake engine, because the PathFirst object made here puts
  // that directory first on PATH.
  void SetUp() override {
    TempDirTest::SetUp();
    path_first_ = std::make_unique<PathFirst>(dir);
  }
  void TearDown() override {
    // PATH is put back before the base class tears down the directory it points to.
    path_first_.reset();
    TempDirTest::TearDown();
  }
  void fake_engine(const std::string& body) {
    // The "#!/bin/sh" line lets the system run the body as a shell script under the name the
    // connection looks for.
    write_program(dir / "wslc.exe", "#!/bin/sh\n" + body);
  }
  // Runs "ps" through a direct transport on clock.
  int run_direct(Clock& clock, const ReplyLimits& limits, std::string& output, int& exit_status) {
    DirectTransport transport(clock);
    return transport.run("wslc.exe", EngineCommand{"ps"}, limits,
                         [&](std::string_view bytes) { output.append(bytes); }, exit_status);
  }
  std::unique_ptr<PathFirst> path_first_;
};

// A clock that moves a second each time it is read.
class RacingClock final : public Clock {
 public:
  double now() override { return steady(); }
  // Because every read of either clock adds a second, a limit of N seconds is passed after N reads
  // without any real waiting.
  double steady() override { return time += 1; }
  void pause(double) override {}
  double time = 0;
};

TEST_F(DirectPathTest, RunsProgramWithTheCommandAndJoinsStandardError) {
  // "oops" goes to standard error, and the test expects it among the lines, joined with standard
  // output. The final 'y' has no newline, so the last line is kept without one.
  fake_engine("echo \"args: $*\"; echo oops >&2; printf 'x\\ny'\n");
  DOCKER_CONN connection;
  ASSERT_EQ(connection.init_wslc(), 0);
  EXPECT_EQ(connection.engine, ENGINE_WSLC);
  EXPECT_STREQ(connection.dialect().program(), "wslc.exe");
  Lines lines;
  StderrCapture log;
  // With true as the third argument, the command, the program and its output are written to
  // standard error, as the expected log shows.
  EXPECT_EQ(connection.run_engine_command(EngineCommand{"images"}, lines, true), 0);
  EXPECT_EQ(lines, (Lines{"args: images\n", "oops\n", "x\n", "y"}));
  EXPECT_EQ(log.text(),
            "running docker command: images\nprogram: wslc.exe\ncommand output:\n"
            "args: images\noops\nx\ny");
}

TEST_F(DirectPathTest, TheEnginesStatusComesBackAndAMissingProgramFails) {
  // A nonzero exit is the engine's own answer, not a transport failure: the result is 0, the
  // status is 1, and nothing is logged.
  fake_engine("echo 'Error: no such container'; exit 1\n");
  DOCKER_CONN connection;
  connection.init_wslc();
  Lines lines;
  int status = 0;
  {
    StderrCapture log;
    EXPECT_EQ(connection.run_engine_command(EngineCommand{"start", "x"}, lines, false, status), 0);
    EXPECT_EQ(log.text(), "");
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(lines, (Lines{"Error: no such container\n"}));
  // Once the program is gone the lookup fails before anything runs, so the result is
  // RC_PROGRAM_NOT_FOUND and the status is set to -1.
  std::filesystem::remove(dir / "wslc.exe");
  StderrCapture log;
  EXPECT_EQ(connection.run_engine_command(EngineCommand{"start", "x"}, lines, false, status), RC_PROGRAM_NOT_FOUND);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(log.text(), "command failed: wslc.exe is not in the absolute directories of PATH\n");
}

TEST_F(DirectPathTest, LongCommandsReachTheEngineWhole) {
  // "$*" joins the words with single spaces, so this command gives 7 + 3000 = 3007 bytes, which
  // must equal render_posix's length for the command to have arrived unsplit and untruncated.
  fake_engine("printf '%s' \"$*\" | wc -c\n");
  DOCKER_CONN connection;
  connection.init_wslc();
  EngineCommand command{"create", std::string(3000, 'a')};
  Lines lines;
  ASSERT_EQ(connection.run_engine_command(command, lines, false), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(std::stoul(lines[0]), render_posix(command).size());
}

// The direct start keeps its limits, and its pauses between start attempts,
// on the clock it is given: neither test waits them out.
TEST_F(DirectPathTest, TheDeadlineAndTheSilenceLimitAreKeptOnTheGivenClock) {
  // The engine prints once and then stays alive and silent, so only a limit can end the run.
  fake_engine("echo begun\nexec sleep 600\n");
  struct {
    const char* name;
    ReplyLimits limits;
  } cases[] = {
      {"in all", {0, 3, nullptr}},
      {"of silence", {3, 0, nullptr}},
  };
  for (const auto& c : cases) {
    // A fresh clock per case starts time at 0, so the first case's reads do not carry over.
    RacingClock clock;
    std::string output;
    int exit_status = 0;
    StderrCapture log;
    EXPECT_EQ(run_direct(clock, c.limits, output, exit_status), RC_TIMED_OUT) << c.name;
    EXPECT_NE(log.text().find("command given up: no end within the time allowed"), std::string::npos) << c.name;
  }
  fake_engine("echo \"args: $*\"\nexit 4\n");
  FakeClock still;
  std::string output;
  int exit_status = -1;
  // Against a clock that is not racing, the 1-second limits are not reached, and the script's exit
  // status 4 comes back through exit_status while the result stays 0.
  EXPECT_EQ(run_direct(still, {1, 1, nullptr}, output, exit_status), 0);
  EXPECT_EQ(output, "args: ps\n");
  EXPECT_EQ(exit_status, 4);
}

TEST_F(DirectPathTest, AProgramThatCantStartIsTriedWithPausesOnTheGivenClock) {
  // Without "#!" the system cannot start the file, so every start attempt fails.
  write_program(dir / "wslc.exe", "no \"#!\": the system can't start this\n");
  FakeClock clock;
  std::string output;
  int exit_status = 0;
  StderrCapture log;
  EXPECT_EQ(run_direct(clock, {}, output, exit_status), RC_CONNECT_FAILED);
  // Four attempts leave three pauses between them, each 0.25 longer than the last.
  EXPECT_EQ(clock.pauses, (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_NE(log.text().find("(attempt 4 of 4)"), std::string::npos);
}

// What the tool prints is kept within the reply limit: a flood is given up
// with a clear message and memory stays bounded; a helper that holds the
// output after the tool's success neither delays nor fails the command.
TEST_F(DirectPathTest, AFloodIsGivenUpAndAHelperHoldingTheOutputIsNoFailure) {
  DOCKER_CONN connection;
  connection.init_wslc();
  Lines lines;
  int status = 0;
  // yes repeats a valid ps line without end, so the output passes the 4194304-byte limit and the
  // read is abandoned.
  fake_engine("exec yes '{\"Names\":\"c\",\"State\":\"running\"}'\n");
  {
    StderrCapture log;
    EXPECT_EQ(connection.run_engine_command(EngineCommand{"ps"}, lines, false, status), RC_READ_FAILED);
    std::string text = log.text();
    EXPECT_NE(text.find("command given up: its output passed 4194304 bytes"), std::string::npos) << text;
    EXPECT_NE(text.find("the command given up for its output: wslc.exe ps\n"), std::string::npos) << text;
  }
  std::size_t kept = 0;
  for (const auto& line : lines) kept += line.size();
  // However much the flood printed, the lines kept must not exceed the reply limit.
  EXPECT_LE(kept, DOCKER_CONN::kReplyByteLimit);
  // The background sleep inherits standard output and keeps it open for 60 seconds after the shell
  // exits. The 5-second bound shows the command ends on the tool's exit and does not wait for the
  // pipe to close.
  fake_engine("sleep 60 & echo 0123456789ab; exit 0\n");
  auto start = std::chrono::steady_clock::now();
  {
    StderrCapture log;
    EXPECT_EQ(connection.run_engine_command(EngineCommand{"create", "c"}, lines, false, status), 0) << log.text();
  }
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, (Lines{"0123456789ab\n"}));
}

// The log shows the words the tool gets: the slot by its full path.
TEST_F(DirectPathTest, TheLogShowsTheWordsTheToolGets) {
  fake_engine("exit 0\n");
  DOCKER_CONN connection;
  connection.init_wslc();
  // The slot_dir part carries no text of its own. The expected log shows it expanded to the
  // current directory, with the other parts appended.
  CommandWord mount{{{WordPart::slot_dir, ""}, {WordPart::quoted, "/"}, {WordPart::plain, ":"},
                     {WordPart::quoted, "/app"}}};
  EngineCommand command = EngineCommand{"create", "-v"}.add_word(mount);
  Lines lines;
  StderrCapture log;
  connection.run_engine_command(command, lines, true);
  std::string slot = std::filesystem::current_path().string();
  // With the current directory as the slot, the logged word is that path followed by "/:/app".
  EXPECT_NE(log.text().find("running docker command: create -v " + slot + "/:/app\n"), std::string::npos)
      << log.text();
}
