// What came of one engine command, judged in one place from what the runner
// and the engine's program said: the runner's result code, the program's
// exit status and its output, read with the dialect's texts.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_dialect.h"

struct EngineReply {
  enum class Outcome {
    ok,           // the program ran and did what was asked
    refused,      // the program ran and refused (an exit status, an "Error" line)
    unreachable,  // the engine can't be reached: the channel is lost, or its program says so
    failed,       // the program could not be run at all (not found, say)
    given_up,     // given up for a request of the client
  };
  Outcome outcome = Outcome::failed;
  int result = 0;        // the runner's result code: 0 when the program ran
  int exit_status = -1;  // the program's exit status (-1 when it did not run)
  std::vector<std::string> lines;
  // Unless ok: why, in one line, bounded, as the engine said it (its last
  // line naming an error, else its last line with text), or as the runner
  // saw it.
  std::string reason;

  bool ok() const { return outcome == Outcome::ok; }
  bool unreachable() const { return outcome == Outcome::unreachable; }
  bool given_up() const { return outcome == Outcome::given_up; }
};

// How a reply's output counts. A query's output is data: only the exit
// status tells a refusal. A command's output that holds an "Error" line is
// a refusal, whatever the status (an engine that prints its error and
// exits 0).
enum class ReplyJudging { every_line, exit_status };

// Whether a runner's result code means that the channel to the engine is
// lost: it ended, it failed, or it went silent past its limit.
bool channel_lost(int result);

// The reply of a command from the runner's result, the program's exit
// status and output, judged as judging says; its reason filled unless ok.
EngineReply judged_reply(const EngineDialect& dialect, int result, int exit_status, std::vector<std::string> lines,
                         ReplyJudging judging);

// Why a reply that is not ok went wrong, in one line: the line of the
// engine's output that says so (its last line naming an error, else its
// last line with text), bounded, with control bytes shown as \xHH and
// leading blanks dropped; without one, "the engine command failed: TEXT"
// for a runner's result, else "the engine exited with status N".
std::string reply_reason(const EngineReply& reply);
