/*
 * Checks how the engine's answers become container states and poll outcomes. Each case gives a
 * fake runner a canned reply, then compares the step's code or outcome, the exit status left in
 * the job's watch, the log and the command that ran. JobTest's own runner answers in JSON lines;
 * the podman and docker fakes answer with name|status lines.
 */
#include "driver/container_state.h"

#include <gtest/gtest.h>

#include "lib/result_codes.h"
#include "test_support.h"

using Lines = std::vector<std::string>;

TEST(StateFromText, FirstWordFoundDecides) {
  struct {
    const char* text;
    CONTAINER_STATE state;
  } cases[] = {
      {"created", CONTAINER_CREATED},
      {"Up 2 minutes (Paused)\n", CONTAINER_PAUSED},
      {"RUNNING", CONTAINER_RUNNING},
      {"Exited (137) 3 seconds ago\n", CONTAINER_EXITED},
      {"Up 2 minutes\n", CONTAINER_OTHER},
      {"", CONTAINER_OTHER},
      {"created, then running", CONTAINER_CREATED},
  };
  // Case does not matter, and the first state word found decides ("created, then running"). "Up"
  // with no state word gives CONTAINER_OTHER, as empty text does.
  for (const auto& c : cases) EXPECT_EQ(state_from_text(c.text), c.state) << c.text;
}

class ContainerStateTest : public JobTest {};

TEST_F(ContainerStateTest, WslcStateFromJson) {
  struct {
    Lines reply;
    int result;
    CONTAINER_STATE state;
    std::string log;
  } cases[] = {
      {{}, 0, CONTAINER_ABSENT, ""},
      {{"{\"Names\":\"corvo__proj__res_1\",\"State\":\"running\",\"Status\":\"Up\"}\n"}, 0, CONTAINER_RUNNING, ""},
      {{"{\"Names\":\"corvo__proj__res_1\",\"State\":\"exited\"}\n", "ignored\n"}, 0, CONTAINER_EXITED, ""},
      {{"{\"Names\":\"corvo__proj__res_1\",\"Status\":\"Up\"}\n"},
       -1, CONTAINER_ABSENT, "No State in {\"Names\":\"corvo__proj__res_1\",\"Status\":\"Up\"}\n\n"},
      {{"{\"Names\":\"corvo__proj__res_1\",\"State\":3}\n"},
       -1, CONTAINER_ABSENT, "No State in {\"Names\":\"corvo__proj__res_1\",\"State\":3}\n\n"},
      {{"[1]\n"}, 0, CONTAINER_ABSENT, ""},
  };
  for (const auto& c : cases) {
    runner.reply("ps", c.reply);
    // Starts from RUNNING to show that the state is reset to CONTAINER_ABSENT even when reading
    // fails.
    CONTAINER_STATE state = CONTAINER_RUNNING;
    StderrCapture log;
    // Gives -1 with the reader's message when State is missing or is not a string. No line, or a
    // line holding no such object ("[1]"), reads as absent without error, and a second line does
    // not spoil the first.
    EXPECT_EQ(step_code(get_container_state(job, state)), c.result);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(log.text(), c.log);
  }
  // This form filters by plain name, without the anchors of the podman and docker forms.
  EXPECT_EQ(runner.commands.back(), "ps --all --filter \"name=corvo__proj__res_1\" --format json");
}

TEST_F(ContainerStateTest, WslcUnparsableJsonAndFailedCommand) {
  runner.reply("ps", {"not json\n"});
  CONTAINER_STATE state;
  StderrCapture log;
  EXPECT_EQ(step_code(get_container_state(job, state)), -1);
  // rfind at 0 checks only the start, since the rest is the JSON library's own wording.
  EXPECT_EQ(log.text().rfind("failed to parse ps output not json\n: [json.exception.parse_error", 0), 0u);

  runner.reply("ps", {}, -1);
  StderrCapture log2;
  EXPECT_EQ(step_code(get_container_state(job, state)), -1);
  // The query before this one was answered, so this failure is the first and its text is printed;
  // a runner result of -1 adds no engine output.
  EXPECT_EQ(log2.text(), "ps command failed\n");
}

TEST_F(ContainerStateTest, EngineStateFromNamesAndStatus) {
  FakeRunner podman(ENGINE_PODMAN);
  job.engine = &podman;
  struct {
    Lines reply;
    CONTAINER_STATE state;
    std::string log;
  } cases[] = {
      {{}, CONTAINER_ABSENT, ""},
      {{"NAMES|STATUS\n"}, CONTAINER_ABSENT, ""},
      {{"corvo__proj__res_1|Exited (137) 2 seconds ago\n"}, CONTAINER_EXITED,
       "container state: Exited (137) 2 seconds ago\n\n"},
      {{"other|Up\n", "corvo__proj__res_1|Up 1 minute (Paused)\n"}, CONTAINER_PAUSED,
       "container state: Up 1 minute (Paused)\n\n"},
      // Only a line of exactly our name and a status counts.
      {{"corvo__proj__res_1\n", "corvo__proj__res_1|Up\n"}, CONTAINER_RUNNING, "container state: Up\n\n"},
      {{"x corvo__proj__res_1|Up\n", "corvo__proj__res_10|Up\n"}, CONTAINER_ABSENT, ""},
      {{"corvo__proj__res_1|Up 3 minutes\n"}, CONTAINER_RUNNING, "container state: Up 3 minutes\n\n"},
      {{"corvo__proj__res_1|Restarting (1) 2 seconds ago\n"}, CONTAINER_OTHER,
       "container state: Restarting (1) 2 seconds ago\n\n"},
  };
  for (const auto& c : cases) {
    podman.reply("ps", c.reply);
    CONTAINER_STATE state;
    StderrCapture log;
    EXPECT_EQ(step_code(get_container_state(job, state)), 0);
    // Here a status starting with Up reads as running unless it says Paused, though
    // state_from_text gives CONTAINER_OTHER for it; Restarting stays other. The header, a prefixed
    // name and a longer name are all passed over.
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(log.text(), c.log);
  }
  EXPECT_EQ(podman.commands.back(),
            "ps --all --filter \"name=^corvo__proj__res_1$\" --format \"{{.Names}}|{{.Status}}\"");
  // Shown only from verbosity 2, which this job is below.
  EXPECT_FALSE(podman.shows.back());

  podman.reply("ps", {}, -107);
  CONTAINER_STATE state;
  EXPECT_EQ(step_code(get_container_state(job, state)), -107);
}

// A failed query tells the job whether to wait for the engine or to give up
// on the container: the answer travels with the step, not beside it.
TEST_F(ContainerStateTest, FailedQuerySaysWhetherAnEngineAnswered) {
  FakeRunner podman(ENGINE_PODMAN);
  job.engine = &podman;
  struct {
    const char* name;
    Lines reply;
    int result;
    int exit_status;
    int code;
    bool unreachable;
  } cases[] = {
      {"the shell ended", {}, RC_CONNECT_FAILED, -1, RC_CONNECT_FAILED, true},
      {"silence past the limit", {}, RC_TIMED_OUT, -1, RC_TIMED_OUT, true},
      {"the service is down", {"Error: unable to connect to Podman socket\n"}, 0, 125, -1, true},
      {"the engine refused", {"Error: something else\n"}, 0, 125, -1, false},
      {"the program could not run", {}, -1, -1, -1, false},
  };
  for (const auto& c : cases) {
    // Queued twice: one reply for get_container_state and one for poll_container.
    podman.reply("ps", c.reply, c.result, c.exit_status);
    podman.reply("ps", c.reply, c.result, c.exit_status);
    CONTAINER_STATE state;
    StderrCapture log;
    EngineReply step = get_container_state(job, state);
    // A refusal (result 0, exit status 125) gives -1; runner failures keep their own code.
    EXPECT_EQ(step_code(step), c.code) << c.name;
    // Unreachable when the shell ended or timed out, or when the program said it can't reach the
    // service. A refusal, or a program that could not run, is not unreachable.
    EXPECT_EQ(step.unreachable(), c.unreachable) << c.name;
    // Set opposite to the expectation, so the check proves that poll_container wrote it.
    bool unreachable = !c.unreachable;
    EXPECT_EQ(poll_container(job, &unreachable), POLL_FAILED) << c.name;
    EXPECT_EQ(unreachable, c.unreachable) << c.name;
  }
  podman.reply("ps", {"corvo__proj__res_1|Up\n"});
  bool unreachable = true;
  EXPECT_EQ(poll_container(job, &unreachable), POLL_RUNNING);
  EXPECT_FALSE(unreachable);
}

TEST_F(ContainerStateTest, WslcPoll) {
  struct {
    Lines reply;
    int result;
    POLL_OUTCOME outcome;
    int exit_status;
    std::string log;
  } cases[] = {
      {{"{\"Names\":\"corvo__proj__res_1\",\"Status\":\"Up 1 minute\"}\n"}, 0, POLL_RUNNING, 0, ""},
      {{"{\"Names\":\"corvo__proj__res_1\",\"Status\":\"Exited (3) 1 second ago\"}\n"}, 0, POLL_EXITED, 3, ""},
      {{"{\"Names\":\"corvo__proj__res_1\",\"Status\":\"Exited (x)\"}\n"}, 0, POLL_FAILED, 0,
       "can't read exit code in: {\"Names\":\"corvo__proj__res_1\",\"Status\":\"Exited (x)\"}\n"},
      {{}, 0, POLL_ABSENT, 0, ""},
      {{}, -1, POLL_FAILED, 0, "poll: ps command failed\n"},
      {{"{\"Names\":\"corvo__proj__res_1\",\"State\":\"running\"}\n"},
       0, POLL_FAILED, 0, "No Status in {\"Names\":\"corvo__proj__res_1\",\"State\":\"running\"}\n\n"},
      {{"{\"Names\":\"corvo__proj__res_1\",\"Status\":null}\n"},
       0, POLL_FAILED, 0, "No Status in {\"Names\":\"corvo__proj__res_1\",\"Status\":null}\n\n"},
  };
  for (const auto& c : cases) {
    // Reset each case, so the check shows that only a readable Exited writes the status.
    job.watch.exit_status = 0;
    runner.reply("ps", c.reply, c.result);
    StderrCapture log;
    EXPECT_EQ(poll_container(job), c.outcome);
    EXPECT_EQ(job.watch.exit_status, c.exit_status);
    // An empty list is absent with no message in this form, while the docker form below logs one.
    // A missing or null Status, or an exit code that isn't a number, fails the poll.
    EXPECT_EQ(log.text(), c.log);
  }
}

TEST_F(ContainerStateTest, EnginePoll) {
  FakeRunner docker(ENGINE_DOCKER);
  job.engine = &docker;
  struct {
    Lines reply;
    int result;
    POLL_OUTCOME outcome;
    int exit_status;
    std::string log;
  } cases[] = {
      {{"corvo__proj__res_1|Up 1 minute\n"}, 0, POLL_RUNNING, 0, ""},
      {{"corvo__proj__res_1|Exited (137) 5 s ago\n"}, 0, POLL_EXITED, 137, ""},
      {{"corvo__proj__res_1|Exited ( -2) now\n"}, 0, POLL_EXITED, -2, ""},
      {{}, 0, POLL_ABSENT, 0, "the container is not in the engine's list of containers\n"},
      {{}, -1, POLL_FAILED, 0, "poll: ps command failed\n"},
      {{"corvo__proj__res_1|Exited (oops)\n"}, 0, POLL_FAILED, 0,
       "can't read exit code in: corvo__proj__res_1|Exited (oops)\n"},
      {{"corvo__proj__res_1|Exited (12\n"}, 0, POLL_FAILED, 0, "can't read exit code in: corvo__proj__res_1|Exited (12\n"},
      {{"corvo__proj__res_10|Exited (9) now\n", "corvo__proj__res_1|Up 1 minute\n"}, 0, POLL_RUNNING, 0, ""},
      {{"corvo__proj__res_10|Exited (9) now\n"}, 0, POLL_ABSENT, 0,
       "the container is not in the engine's list of containers\n"},
      // Only the status counts, whatever else a line says: an image's command
      // or a name that holds ours.
      {{"corvo__proj__res_1|Up 1 minute /bin/Exited (0)\n"}, 0, POLL_RUNNING, 0, ""},
      {{"x corvo__proj__res_1|Exited (0) now\n"}, 0, POLL_ABSENT, 0,
       "the container is not in the engine's list of containers\n"},
  };
  for (const auto& c : cases) {
    job.watch.exit_status = 0;
    docker.reply("ps", c.reply, c.result);
    StderrCapture log;
    // The code may carry blanks and a sign ("( -2)") but needs its closing parenthesis. A longer
    // name's line before ours does not hide our line.
    EXPECT_EQ(poll_container(job), c.outcome);
    EXPECT_EQ(job.watch.exit_status, c.exit_status);
    EXPECT_EQ(log.text(), c.log);
  }
  // Docker's form uses -f where podman's uses --filter; both anchor the name.
  EXPECT_EQ(docker.commands.back(), "ps --all -f \"name=^corvo__proj__res_1$\" --format \"{{.Names}}|{{.Status}}\"");
}

// A container that ended with no status in the list ("Dead") is asked
// about: the status the engine keeps, or POLL_ENDED when it keeps none.
TEST_F(ContainerStateTest, AnEndedContainersStatusIsAskedOf) {
  FakeRunner docker(ENGINE_DOCKER);
  job.engine = &docker;
  struct {
    Lines inspect;
    int exit_status;
    POLL_OUTCOME outcome;
    int code;
  } cases[] = {
      {{"137\n"}, 0, POLL_EXITED, 137},
      {{"0\n"}, 0, POLL_EXITED, 0},
      {{"Error: no such container\n"}, 1, POLL_ENDED, -1},
      {{"<no value>\n"}, 0, POLL_ENDED, -1},
  };
  for (const auto& c : cases) {
    // Set to -1 before each case. On POLL_ENDED it stays so, since neither a refused inspect (exit
    // status 1) nor "<no value>" sets it.
    job.watch.exit_status = -1;
    docker.reply("ps", {"corvo__proj__res_1|Dead\n"});
    docker.reply("inspect", c.inspect, 0, c.exit_status);
    StderrCapture log;
    // The list's "Dead" gives POLL_ENDED, which sends poll_container on to the exit-code inspect
    // checked below.
    EXPECT_EQ(poll_container(job), c.outcome) << c.inspect[0];
    EXPECT_EQ(job.watch.exit_status, c.code) << c.inspect[0];
    EXPECT_EQ(docker.commands.back(), "inspect --format '{{.State.ExitCode}}' corvo__proj__res_1");
  }
}
