// How a command's reply is judged for each engine: from the runner's result,
// the program's exit status and what it printed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/engine_dialect.h"
#include "engine/engine_reply.h"
#include "engine/engine_type.h"
#include "lib/result_codes.h"
#include "test_support.h"

using Lines = std::vector<std::string>;
using Outcome = EngineReply::Outcome;

// Each case runs through judged_reply with that engine's dialect. every_line judging lets a line
// holding "Error" refuse even with status 0, while exit_status judging goes by the status alone.
// An unreachable text counts only for its own engine and only with a nonzero status. The three
// lost-channel results read as unreachable, and a user abort reads as given_up.
TEST(EngineReply, EachEnginesRepliesAreJudgedByItsOwnTexts) {
  struct {
    const char* name;
    int engine;
    int result;
    int exit_status;
    Lines lines;
    bool error_line_refuses;
    Outcome outcome;
  } cases[] = {
      {"done", ENGINE_PODMAN, 0, 0, {"abc\n"}, true, Outcome::ok},
      {"done, an error mentioned in a build", ENGINE_PODMAN, 0, 0, {"Error: in a test\n"}, false, Outcome::ok},
      {"an Error line with status 0", ENGINE_DOCKER, 0, 0, {"Error: No such container: c\n"}, true, Outcome::refused},
      {"\"error\" in small letters is no refusal", ENGINE_DOCKER, 0, 0, {"error\n"}, true, Outcome::ok},
      {"an exit status", ENGINE_WSLC, 0, 125, {"no such container\n"}, true, Outcome::refused},
      {"Docker's daemon down", ENGINE_DOCKER, 0, 1,
       {"Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?\n"}, true,
       Outcome::unreachable},
      {"Podman's service down", ENGINE_PODMAN, 0, 125, {"Error: unable to connect to Podman socket\n"}, true,
       Outcome::unreachable},
      {"the WSL containers service down", ENGINE_WSLC, 0, 1, {"the service is not running\n"}, true,
       Outcome::unreachable},
      {"the tool's own \"Cannot connect\"", ENGINE_WSLC, 0, 1, {"Cannot connect to the service\n"}, true,
       Outcome::unreachable},
      {"Podman's words to Docker", ENGINE_DOCKER, 0, 125, {"unable to connect to Podman\n"}, true, Outcome::refused},
      {"an unreachable text with status 0 is no failure", ENGINE_PODMAN, 0, 0,
       {"Cannot connect to Podman\n"}, true, Outcome::ok},
      {"the shell ended", ENGINE_PODMAN, RC_CONNECT_FAILED, -1, {}, true, Outcome::unreachable},
      {"silence past the limit", ENGINE_DOCKER, RC_TIMED_OUT, -1, {}, true, Outcome::unreachable},
      {"a failed read", ENGINE_WSLC, RC_READ_FAILED, -1, {}, true, Outcome::unreachable},
      {"a request of the client", ENGINE_PODMAN, RC_RESULT_ABORTED_BY_USER, -1, {}, true, Outcome::given_up},
      {"the program could not run", ENGINE_WSLC, -1, -1, {}, true, Outcome::failed},
      {"the program not found, on the shell path", ENGINE_PODMAN, RC_PROGRAM_NOT_FOUND, -1, {}, true,
       Outcome::failed},
      {"the program not found, on the direct path", ENGINE_WSLC, RC_PROGRAM_NOT_FOUND, -1, {}, true,
       Outcome::failed},
  };
  for (const auto& c : cases) {
    EngineReply reply = judged_reply(engine_dialect(c.engine), c.result, c.exit_status, c.lines,
                                     c.error_line_refuses ? ReplyJudging::every_line : ReplyJudging::exit_status);
    EXPECT_EQ(reply.outcome, c.outcome) << c.name;
    // Only a reply that went through has no reason.
    EXPECT_EQ(reply.reason.empty(), c.outcome == Outcome::ok) << c.name;
  }
  // channel_lost is true for the three runner results the table expects to be unreachable, and
  // false for success, the generic -1, a user abort and a missing program.
  for (int result : {int{RC_CONNECT_FAILED}, int{RC_TIMED_OUT}, int{RC_READ_FAILED}}) EXPECT_TRUE(channel_lost(result)) << result;
  for (int result : {0, -1, int{RC_RESULT_ABORTED_BY_USER}, int{RC_PROGRAM_NOT_FOUND}}) {
    EXPECT_FALSE(channel_lost(result)) << result;
  }
}

TEST(EngineReply, TheReasonIsOneLineOfTheEnginesOrWhatFailed) {
  // "Error: " plus 400 characters plus a newline makes a 408-byte line; the expected reason is its
  // first 300 characters followed by "...".
  std::string long_line = "Error: " + std::string(400, 'x') + "\n";
  struct {
    const char* name;
    int result;
    int exit_status;
    Lines lines;
    std::string reason;
  } cases[] = {
      {"the last line naming an error", 0, 125,
       {"Error: first\n", "Error: no such image\n", "trying again\n", "\n"}, "Error: no such image"},
      {"ERROR in capitals names an error too", 0, 1, {"Error: first\n", "ERROR: failed to solve\n", " \n"},
       "ERROR: failed to solve"},
      {"no error named: the last line with text", 0, 2, {"one\n", "two\r\n", " \t\n"}, "two"},
      {"leading blanks dropped, control bytes shown", 0, 1, {"   bad\x1b[31m\x7f\n"}, "bad\\x1B[31m\\x7F"},
      {"a tab is a control byte too", 0, 1, {"\tbad\n"}, "\\x09bad"},
      {"bounded", 0, 1, {long_line}, long_line.substr(0, 300) + "..."},
      {"no text: the exit status", 0, 125, {" \n", "\r\n"}, "the engine exited with status 125"},
      {"no output: the exit status", 0, 3, {}, "the engine exited with status 3"},
      {"the runner's result", RC_PROGRAM_NOT_FOUND, -1, {}, "the engine command failed: program not found"},
      {"the runner's result, an unknown code", -1, -1, {}, "the engine command failed: Error -1"},
      {"the engine's words first", RC_READ_FAILED, -1, {"Error: cut off\n"}, "Error: cut off"},
  };
  for (const auto& c : cases) {
    EngineReply reply;
    // reply_reason is fed only the result, exit status and lines, with the outcome set to match
    // the result. Worked: in "no error named", the blank " \t\n" line is skipped and "two\r\n"
    // loses its line end, giving "two".
    reply.outcome = c.result != 0 ? Outcome::failed : Outcome::refused;
    reply.result = c.result;
    reply.exit_status = c.exit_status;
    reply.lines = c.lines;
    EXPECT_EQ(reply_reason(reply), c.reason) << c.name;
  }
}

// says_network_lost and says_refused are not virtual, so Podman's dialect stands for every engine
// here.
TEST(EngineReply, ABuildsOutputTellsALostNetwork) {
  const EngineDialect& dialect = engine_dialect(ENGINE_PODMAN);
  struct {
    Lines lines;
    bool lost;
  } cases[] = {
      {{"STEP 1/2: FROM debian\n", "Error: unable to copy from source docker://debian\n"}, true},
      {{"dial tcp: lookup registry: network is unreachable\n"}, true},
      {{"server misbehaving\n"}, true},
      {{"Error: no such file Dockerfile\n"}, false},
      {{}, false},
  };
  // The line count labels a failing case, since the lines themselves are not printed.
  for (const auto& c : cases) EXPECT_EQ(dialect.says_network_lost(c.lines), c.lost) << c.lines.size();
  // An empty reply is no refusal, and the search for "Error" is case-sensitive, so "error" alone
  // refuses nothing.
  EXPECT_FALSE(dialect.says_refused({}));
  EXPECT_TRUE(dialect.says_refused({"a\n", "an Error here\n"}));
  EXPECT_FALSE(dialect.says_refused({"error\n"}));
}

namespace {

// A line of the WSL containers tool's "ps --format json": the name, then
// the members given.
std::string wslc_row(const std::string& name, const std::string& members) {
  // For name "n" and members "\"Status\":\"Up\"", this gives {"Names":"n","Status":"Up"} and a
  // newline, with the name pasted in unescaped.
  return "{\"Names\":\"" + name + "\"," + members + "}\n";
}

}  // namespace

// Every case uses the same name. A line for name + "0" checks that the readers want the whole
// name, not a prefix of a longer one. exit_code is compared only when POLL_EXITED is expected.
TEST(EngineDialect, EachEnginesPollReplyIsReadByItsOwnForm) {
  const std::string name = "corvo__proj__res_1";
  struct {
    const char* case_name;
    int engine;
    Lines reply;
    POLL_OUTCOME outcome;
    int exit_code;
  } cases[] = {
      {"Docker, up", ENGINE_DOCKER, {name + "|Up 1 minute\n"}, POLL_RUNNING, 0},
      {"Podman, exited", ENGINE_PODMAN, {name + "|Exited (137) 5 s ago\n"}, POLL_EXITED, 137},
      {"another container's line", ENGINE_PODMAN, {name + "0|Exited (9) now\n"}, POLL_ABSENT, 0},
      {"an unreadable code", ENGINE_DOCKER, {name + "|Exited (oops)\n"}, POLL_FAILED, 0},
      {"nothing listed", ENGINE_DOCKER, {}, POLL_ABSENT, 0},
      {"the tool, up", ENGINE_WSLC, {wslc_row(name, "\"Status\":\"Up 1 minute\"")}, POLL_RUNNING, 0},
      {"the tool, exited", ENGINE_WSLC, {wslc_row(name, "\"Status\":\"Exited (3) 1 second ago\"")}, POLL_EXITED, 3},
      {"the tool, no status", ENGINE_WSLC, {wslc_row(name, "\"State\":\"running\"")}, POLL_FAILED, 0},
      // The tool's filter matches names that hold ours: a longer name's row
      // comes first, or alone.
      {"the tool, a longer name first", ENGINE_WSLC,
       {wslc_row(name + "0", "\"Status\":\"Exited (9) now\""), wslc_row(name, "\"Status\":\"Up 2 s\"")},
       POLL_RUNNING, 0},
      {"the tool, a longer name only", ENGINE_WSLC, {wslc_row(name + "0", "\"Status\":\"Exited (9) now\"")},
       POLL_ABSENT, 0},
      {"the tool, a document without a name", ENGINE_WSLC, {"{\"Status\":\"Exited (9) now\"}\n"}, POLL_ABSENT, 0},
      {"the tool, names in a list", ENGINE_WSLC,
       {"{\"Names\":[\"other\",\"" + name + "\"],\"Status\":\"Exited (4) now\"}\n"}, POLL_EXITED, 4},
      {"the tool, one line no document", ENGINE_WSLC, {wslc_row(name + "0", "\"Status\":\"Up\""), "\x1b[2J\n"},
       POLL_FAILED, 0},
  };
  for (const auto& c : cases) {
    int exit_code = 0;
    POLL_OUTCOME outcome = POLL_FAILED;
    {
      // The braces end the capture right after the read, so only the reader's own messages are
      // swallowed.
      StderrCapture quiet;  // the readers say what they can't read
      outcome = engine_dialect(c.engine).read_poll(c.reply, name, exit_code);
    }
    EXPECT_EQ(outcome, c.outcome) << c.case_name;
    if (c.outcome == POLL_EXITED) {
      EXPECT_EQ(exit_code, c.exit_code) << c.case_name;
    }
  }
}

// Every status each engine's "ps" can print, read for what it is: only
// "Up" runs the job's work; a paused, never started, restarting or
// stopping container runs none; an ended one has ended, with the status
// the line shows or none; one being removed is as good as gone.
TEST(EngineDialect, EveryStatusEachEngineCanPrintIsReadForWhatItIs) {
  const std::string name = "corvo__proj__res_1";
  struct Row {
    const char* status;
    POLL_OUTCOME outcome;
    int exit_code;
    CONTAINER_STATE state;
  };
  // Docker's statuses: "(Paused)" after "Up" reads as paused, "Restarting" as settling, and "Dead"
  // has no code, so the poll gives POLL_ENDED with CONTAINER_EXITED.
  const Row docker[] = {
      {"Up 3 minutes", POLL_RUNNING, 0, CONTAINER_RUNNING},
      {"Up 3 minutes (healthy)", POLL_RUNNING, 0, CONTAINER_RUNNING},
      {"Up 3 minutes (Paused)", POLL_PAUSED, 0, CONTAINER_PAUSED},
      {"Exited (0) 2 seconds ago", POLL_EXITED, 0, CONTAINER_EXITED},
      {"Exited (143) About a minute ago", POLL_EXITED, 143, CONTAINER_EXITED},
      {"Created", POLL_CREATED, 0, CONTAINER_CREATED},
      {"Restarting (1) 5 seconds ago", POLL_SETTLING, 0, CONTAINER_OTHER},
      {"Removal In Progress", POLL_ABSENT, 0, CONTAINER_OTHER},
      {"Dead", POLL_ENDED, 0, CONTAINER_EXITED},
  };
  // Podman's own words: "Initialized" and "Configured" count as created, and "Stopped" is ended
  // unless a code in parentheses follows. "Unknown", like any word no engine prints, is
  // POLL_SETTLING rather than a failure.
  const Row podman[] = {
      {"Up 3 minutes", POLL_RUNNING, 0, CONTAINER_RUNNING},
      {"Up 3 minutes (starting)", POLL_RUNNING, 0, CONTAINER_RUNNING},
      {"Paused", POLL_PAUSED, 0, CONTAINER_PAUSED},
      {"Exited (0) 2 seconds ago", POLL_EXITED, 0, CONTAINER_EXITED},
      {"Exited (137) 5 minutes ago", POLL_EXITED, 137, CONTAINER_EXITED},
      {"Created", POLL_CREATED, 0, CONTAINER_CREATED},
      {"Initialized", POLL_CREATED, 0, CONTAINER_CREATED},
      {"Configured", POLL_CREATED, 0, CONTAINER_CREATED},
      {"Stopping", POLL_SETTLING, 0, CONTAINER_OTHER},
      {"Stopped", POLL_ENDED, 0, CONTAINER_EXITED},
      {"Stopped (2) 1 second ago", POLL_EXITED, 2, CONTAINER_EXITED},
      {"Removing", POLL_ABSENT, 0, CONTAINER_OTHER},
      {"Unknown", POLL_SETTLING, 0, CONTAINER_OTHER},
      {"Dead", POLL_ENDED, 0, CONTAINER_EXITED},
      {"a word no engine prints", POLL_SETTLING, 0, CONTAINER_OTHER},
  };
  // One loop runs each table through both read_poll and read_state; rows and count pick the table
  // by engine.
  for (int engine : {ENGINE_DOCKER, ENGINE_PODMAN}) {
    const Row* rows = engine == ENGINE_DOCKER ? docker : podman;
    std::size_t count = engine == ENGINE_DOCKER ? std::size(docker) : std::size(podman);
    for (std::size_t i = 0; i < count; ++i) {
      const Row& row = rows[i];
      std::string line = name + "|" + row.status + "\n";
      // exit_code starts at -5 and state at CONTAINER_ABSENT, values no row expects, so each
      // reader must actually write its result.
      int exit_code = -5;
      CONTAINER_STATE state = CONTAINER_ABSENT;
      // Declared in the loop body, so each row's capture lasts to the end of that iteration and
      // covers both reads.
      StderrCapture quiet;
      EXPECT_EQ(engine_dialect(engine).read_poll({line}, name, exit_code), row.outcome) << engine << " " << row.status;
      if (row.outcome == POLL_EXITED) {
        EXPECT_EQ(exit_code, row.exit_code) << row.status;
      }
      // read_state returns 0 for every listed status, the unknown word included.
      EXPECT_EQ(engine_dialect(engine).read_state({line}, name, state), 0) << row.status;
      EXPECT_EQ(state, row.state) << engine << " " << row.status;
    }
  }
  // The WSL containers tool: its one-word State and its Docker-like Status.
  struct ToolRow {
    const char* state;
    const char* status;
    const char* more;  // further members
    POLL_OUTCOME outcome;
    int exit_code;
    CONTAINER_STATE container_state;
  } tool[] = {
      {"running", "Up 3 minutes", "", POLL_RUNNING, 0, CONTAINER_RUNNING},
      {"paused", "Up 3 minutes (Paused)", "", POLL_PAUSED, 0, CONTAINER_PAUSED},
      {"exited", "Exited (0) 2 seconds ago", "", POLL_EXITED, 0, CONTAINER_EXITED},
      {"created", "Created", "", POLL_CREATED, 0, CONTAINER_CREATED},
      {"restarting", "Restarting (1) 5 seconds ago", "", POLL_SETTLING, 0, CONTAINER_OTHER},
      {"removing", "Removal In Progress", "", POLL_ABSENT, 0, CONTAINER_OTHER},
      {"dead", "Dead", "", POLL_ENDED, 0, CONTAINER_EXITED},
      {"dead", "Dead", ",\"ExitCode\":3", POLL_EXITED, 3, CONTAINER_EXITED},
      {"stopped", "Stopped", "", POLL_ENDED, 0, CONTAINER_EXITED},
  };
  // Each row builds one JSON line from the tool's State, its Status and any extra members. The two
  // "dead" rows show that an ExitCode member turns POLL_ENDED into POLL_EXITED with that code.
  for (const auto& row : tool) {
    // For the first row, the line is {"Names":"corvo__proj__res_1","State":"running","Status":"Up
    // 3 minutes"} followed by a newline.
    std::string line = wslc_row(name, std::string("\"State\":\"") + row.state + "\",\"Status\":\"" + row.status +
                                          "\"" + row.more);
    int exit_code = -5;
    CONTAINER_STATE state = CONTAINER_ABSENT;
    StderrCapture quiet;
    EXPECT_EQ(engine_dialect(ENGINE_WSLC).read_poll({line}, name, exit_code), row.outcome) << line;
    if (row.outcome == POLL_EXITED) {
      EXPECT_EQ(exit_code, row.exit_code) << line;
    }
    EXPECT_EQ(engine_dialect(ENGINE_WSLC).read_state({line}, name, state), 0) << line;
    EXPECT_EQ(state, row.container_state) << line;
  }
}

// The exit status the engine keeps of a container whose list shows none:
// one whole number, nothing else.
TEST(EngineDialect, TheKeptExitStatusIsOneWholeNumber) {
  struct {
    Lines reply;
    bool read;
    int code;
  } cases[] = {
      {{"137\n"}, true, 137}, {{"\n", "  0 \r\n"}, true, 0}, {{"-1\n"}, true, -1},
      {{"<no value>\n"}, false, 0}, {{"12 13\n"}, false, 0}, {{}, false, 0}, {{"99999999999\n"}, false, 0},
  };
  // code starts at -7, which no case expects. A blank line before "  0 " is skipped, while
  // "99999999999" is refused for having more than seven digits.
  for (const auto& c : cases) {
    int code = -7;
    // The last line of the reply names a failing case, or nothing for the empty reply.
    EXPECT_EQ(EngineDialect::read_exit_code(c.reply, code), c.read) << (c.reply.empty() ? "" : c.reply.back());
    if (c.read) {
      EXPECT_EQ(code, c.code);
    }
  }
  EngineCommand query;
  // Podman's dialect can ask for the kept exit status; the WSL tool's returns false.
  EXPECT_TRUE(engine_dialect(ENGINE_PODMAN).exit_code_query("c", query));
  EXPECT_FALSE(engine_dialect(ENGINE_WSLC).exit_code_query("c", query));
}

// Docker and Podman reply in NAME|STATUS lines. The tool's rows are JSON documents matched by
// name, where a longer name holding ours is passed over and a comma-joined Names member is
// searched.
TEST(EngineDialect, EachEnginesStateReplyIsReadByItsOwnForm) {
  const std::string name = "corvo__proj__res_1";
  struct {
    const char* case_name;
    int engine;
    Lines reply;
    int result;
    CONTAINER_STATE state;
  } cases[] = {
      {"Podman, nothing listed", ENGINE_PODMAN, {}, 0, CONTAINER_ABSENT},
      {"Docker, paused", ENGINE_DOCKER, {name + "|Up 2 minutes (Paused)\n"}, 0, CONTAINER_PAUSED},
      {"Podman, created", ENGINE_PODMAN, {name + "|Created\n"}, 0, CONTAINER_CREATED},
      {"Docker, a longer name only", ENGINE_DOCKER, {name + "0|Up\n"}, 0, CONTAINER_ABSENT},
      {"the tool, running", ENGINE_WSLC, {wslc_row(name, "\"State\":\"running\"")}, 0, CONTAINER_RUNNING},
      {"the tool, no state", ENGINE_WSLC, {wslc_row(name, "\"Status\":\"Up\"")}, -1, CONTAINER_ABSENT},
      {"the tool, a longer name first", ENGINE_WSLC,
       {wslc_row(name + "0", "\"State\":\"running\""), wslc_row(name, "\"State\":\"paused\"")}, 0,
       CONTAINER_PAUSED},
      {"the tool, a longer name only", ENGINE_WSLC, {wslc_row(name + "0", "\"State\":\"running\"")}, 0,
       CONTAINER_ABSENT},
      {"the tool, names joined by commas", ENGINE_WSLC,
       {"{\"Names\":\"x," + name + "\",\"State\":\"exited\"}\n"}, 0, CONTAINER_EXITED},
      {"the tool, not a document", ENGINE_WSLC, {"Up\n"}, -1, CONTAINER_ABSENT},
  };
  for (const auto& c : cases) {
    // state starts as CONTAINER_OTHER, so the CONTAINER_ABSENT expected for the unreadable tool
    // replies shows that read_state writes ABSENT even when it returns -1.
    CONTAINER_STATE state = CONTAINER_OTHER;
    int result = 0;
    {
      StderrCapture quiet;
      result = engine_dialect(c.engine).read_state(c.reply, name, state);
    }
    EXPECT_EQ(result, c.result) << c.case_name;
    EXPECT_EQ(state, c.state) << c.case_name;
  }
}

// Docker and Podman print "CPU% USED / LIMIT". Podman's dialect also reads a trailing number into
// cpu_seconds, and Docker's ignores it. In the Podman case, 2500000000 becomes 2.5 seconds and
// "2kB" becomes 2000 bytes. In the odd-line case, the trailing "x" tells nothing.
TEST(EngineDialect, EachEnginesStatsReplyIsReadByItsOwnForm) {
  struct {
    const char* case_name;
    int engine;
    Lines reply;
    StatsReading reading;
    double percent;
    double bytes;
    double cpu_seconds;  // -1: not told
  } cases[] = {
      {"Docker, binary units", ENGINE_DOCKER, {"12.5% 1.5MiB / 2GiB\n"}, StatsReading::ok, 12.5, 1.5 * 1024 * 1024, -1},
      {"Podman, with its CPU count", ENGINE_PODMAN, {"99.0% 2kB / 1GB 2500000000\n"}, StatsReading::ok, 99, 2000,
       2.5},
      {"Docker ignores a trailing number", ENGINE_DOCKER, {"1% 1B / 1GB 7\n"}, StatsReading::ok, 1, 1, -1},
      {"Podman, an odd line before the figures", ENGINE_PODMAN, {"--\n", "5% 1MB / 2GB x\n"}, StatsReading::ok, 5,
       1e6, -1},
      {"a unit no engine prints", ENGINE_PODMAN, {"5% 1parsecs / 2GB\n"}, StatsReading::no_unit, 5, 0, -1},
      {"nothing", ENGINE_DOCKER, {}, StatsReading::nothing, 0, 0, -1},
      {"no figures", ENGINE_DOCKER, {"no such container\n"}, StatsReading::unreadable, 0, 0, -1},
      {"the tool", ENGINE_WSLC, {"{\"CPUPerc\":\"3.5%\",\"MemUsage\":\"10MiB / 1GiB\"}\n"}, StatsReading::ok, 3.5,
       10 * 1024 * 1024, -1},
      {"the tool, no memory", ENGINE_WSLC, {"{\"CPUPerc\":\"3.5%\"}\n"}, StatsReading::no_unit, 3.5, 0, -1},
      {"the tool, not a document", ENGINE_WSLC, {"3.5%\n"}, StatsReading::bad_document, 0, 0, -1},
  };
  for (const auto& c : cases) {
    // cpu_seconds starts at -1 and must stay there unless the engine tells it.
    double percent = 0, bytes = 0, cpu_seconds = -1;
    StatsReading reading;
    {
      StderrCapture quiet;
      reading = engine_dialect(c.engine).read_stats(c.reply, percent, bytes, cpu_seconds);
    }
    EXPECT_EQ(reading, c.reading) << c.case_name;
    // percent is checked on no_unit too, where the percentage was read but the memory unit was
    // not; bytes only on ok.
    if (c.reading == StatsReading::ok || c.reading == StatsReading::no_unit) {
      EXPECT_DOUBLE_EQ(percent, c.percent) << c.case_name;
    }
    if (c.reading == StatsReading::ok) {
      EXPECT_DOUBLE_EQ(bytes, c.bytes) << c.case_name;
    }
    EXPECT_DOUBLE_EQ(cpu_seconds, c.cpu_seconds) << c.case_name;
  }
}

// What the tool printed is quoted in the log escaped, as the container's
// output is on a terminal: no ESC, BEL or NUL reaches the log raw.
TEST(EngineDialect, TheToolsTextIsQuotedEscaped) {
  const std::string name = "corvo__proj__res_1";
  // The literal is split after \x9b because a hex escape takes every hex digit that follows;
  // written as one, "\x9b31m" would not be that byte followed by "31m".
  const char hostile[] = "\x1b]0;owned\x07\x1b[2J\0\x9b" "31m\n";
  // sizeof hostile - 1 keeps the embedded NUL and every byte after it, where a plain C string
  // would stop at the NUL.
  Lines reply{std::string(hostile, sizeof hostile - 1)};
  StderrCapture log;
  int exit_code = 0;
  CONTAINER_STATE state;
  // Both readers must fail on this text: the poll with POLL_FAILED, the state read with -1.
  EXPECT_EQ(engine_dialect(ENGINE_WSLC).read_poll(reply, name, exit_code), POLL_FAILED);
  EXPECT_EQ(engine_dialect(ENGINE_WSLC).read_state(reply, name, state), -1);
  std::string text = log.text();
  // The logged text shows each control byte as \x and two upper-case hex digits, while the line's
  // newline stays raw.
  EXPECT_NE(text.find("failed to parse ps output \\x1B]0;owned\\x07\\x1B[2J\\x00\\x9B31m\n: "), std::string::npos)
      << text;
  // None of the four raw bytes may appear anywhere in what was logged.
  for (char raw : {'\x1b', '\x07', '\0', '\x9b'})
    EXPECT_EQ(text.find(raw), std::string::npos) << "raw byte " << static_cast<int>(static_cast<unsigned char>(raw));
}

// Covers both engines' forms, offsets east and west of UTC, a leap day and the epoch. Refused are
// the zero time of year 1, a missing zone, a '.' without digits, month 13, trailing text and an
// empty string.
TEST(EngineDialect, TheEnginesTimesAreRead) {
  const struct {
    const char* text;
    bool read;
    double seconds;
  } cases[] = {
      {"2026-12-13T05:39:40.412658439Z", true, 1797140380.412658439},
      {"2026-12-13 05:39:40.412658439 +0000 UTC", true, 1797140380.412658439},
      {"2026-12-13 06:39:40.5 +0100 CET", true, 1797140380.5},
      {"2026-12-13T00:39:40-05:00", true, 1797140380},
      {"1970-01-01T00:00:00Z", true, 0},
      {"2024-02-29T12:00:00Z", true, 1709208000},
      {"0001-01-01T00:00:00Z", false, 0},
      {"0001-01-01 00:00:00 +0000 UTC", false, 0},
      {"2026-12-13T05:39:40", false, 0},
      {"2026-12-13T05:39:40.Z", false, 0},
      {"2026-13-13T05:39:40Z", false, 0},
      {"2026-12-13T05:39:40Z trailing", false, 0},
      {"", false, 0},
      {"yesterday", false, 0},
  };
  for (const auto& c : cases) {
    // seconds starts at -1 and is compared only when the text reads.
    double seconds = -1;
    EXPECT_EQ(read_engine_time(c.text, seconds), c.read) << c.text;
    if (c.read) {
      // The tolerance allows for the fraction being summed digit by digit in doubles.
      EXPECT_NEAR(seconds, c.seconds, 1e-6) << c.text;
    }
  }
}

// Two fields or two lines leave every part unknown. A year-1 finish time leaves finished_at at -1
// while the flag and start are still read.
TEST(EngineDialect, TheEndRecordIsReadFromEachEnginesInspect) {
  using Answer = EngineDialect::Answer;
  const struct {
    const char* name;
    int engine;
    Lines reply;
    Answer oom;
    double started;
    double finished;
  } cases[] = {
      {"Docker", ENGINE_DOCKER, {"false|2026-12-13T05:39:40Z|2026-12-13T05:39:45.5Z\n"}, Answer::no, 1797140380,
       1797140385.5},
      {"Podman", ENGINE_PODMAN,
       {"true|2026-12-13 05:39:40 +0000 UTC|2026-12-13 05:39:45.5 +0000 UTC"}, Answer::yes, 1797140380,
       1797140385.5},
      {"never finished", ENGINE_DOCKER, {"false|2026-12-13T05:39:40Z|0001-01-01T00:00:00Z"}, Answer::no,
       1797140380, -1},
      {"the flag alone", ENGINE_PODMAN, {"false"}, Answer::no, -1, -1},
      {"two fields", ENGINE_PODMAN, {"false|2026-12-13T05:39:40Z"}, Answer::unknown, -1, -1},
      {"two lines", ENGINE_DOCKER, {"false|x|y", "true|x|y"}, Answer::unknown, -1, -1},
      {"nothing", ENGINE_DOCKER, {}, Answer::unknown, -1, -1},
  };
  for (const auto& c : cases) {
    EngineDialect::EndRecord record = engine_dialect(c.engine).read_end_record(c.reply);
    EXPECT_EQ(record.out_of_memory, c.oom) << c.name;
    EXPECT_NEAR(record.started_at, c.started, 1e-6) << c.name;
    EXPECT_NEAR(record.finished_at, c.finished, 1e-6) << c.name;
  }
  EngineCommand query;
  // Podman's dialect can ask for the end record; the WSL tool's returns false.
  EXPECT_TRUE(engine_dialect(ENGINE_PODMAN).end_record_query("c", query));
  EXPECT_FALSE(engine_dialect(ENGINE_WSLC).end_record_query("c", query));
}

// Docker records stop and kill, so a start followed only by "die" or pauses reads as no. With no
// start in the events, the run's beginning was not kept, so the answer is unknown.
TEST(EngineDialect, EachEnginesEventsTellAStopFromOutsideAsFarAsTheyCan) {
  using Answer = EngineDialect::Answer;
  const struct {
    const char* name;
    int engine;
    Lines reply;
    Answer stopped;
  } cases[] = {
      {"Docker: docker stop", ENGINE_DOCKER, {"start", "kill", "die", "stop"}, Answer::yes},
      {"Docker: the job's own end", ENGINE_DOCKER, {"start", "die"}, Answer::no},
      {"Docker: pauses are no stop", ENGINE_DOCKER, {"start\n", "pause\n", "unpause\n", "die\n"}, Answer::no},
      {"Docker: restarted since, the run forgotten", ENGINE_DOCKER, {}, Answer::unknown},
      {"Docker: only the end remembered", ENGINE_DOCKER, {"die"}, Answer::unknown},
      {"Podman: podman kill", ENGINE_PODMAN, {"create", "init", "start", "kill", "died", "cleanup"}, Answer::yes},
      // Podman records no stop: its events can't vouch for the job's own end.
      {"Podman: podman stop, or the job's own end", ENGINE_PODMAN, {"init", "start", "died", "cleanup"},
       Answer::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine_dialect(c.engine).read_stop_events(c.reply), c.stopped) << c.name;
  }
  EngineCommand query;
  // 100.7 and 200.2 become "100" and "201", and Podman's query ends with "--stream=false" after
  // the shared words.
  ASSERT_TRUE(engine_dialect(ENGINE_PODMAN).events_query("corvo_x", 100.7, 200.2, query));
  EXPECT_EQ(query.arguments(), (std::vector<std::string>{"events", "--since", "100", "--until", "201", "--filter",
                                                          "container=corvo_x", "--format", "{{.Status}}",
                                                          "--stream=false"}));
  ASSERT_TRUE(engine_dialect(ENGINE_DOCKER).events_query("corvo_x", 100, 200, query));
  // Docker's query ends with the format word, nothing after it.
  EXPECT_EQ(query.arguments().back(), "{{.Status}}");
  // The WSL tool's dialect offers no events query, and Docker's refuses a negative start.
  EXPECT_FALSE(engine_dialect(ENGINE_WSLC).events_query("corvo_x", 100, 200, query));
  EXPECT_FALSE(engine_dialect(ENGINE_DOCKER).events_query("corvo_x", -1, 200, query));
}
