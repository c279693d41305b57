// The engine's program started for each command, without a command
// interpreter (the WSL containers tool). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/engine_transport.h"
#include "lib/clock.h"

class DirectTransport final : public EngineTransport {
 public:
  explicit DirectTransport(Clock& clock = system_clock()) : clock_(clock) {}

  // Starts the program found on PATH (never in the current directory) with
  // the command's words, its standard error joined to its output; the
  // slot's part of a word is the slot's full path. A program not found
  // gives RC_PROGRAM_NOT_FOUND, as on the shell path; one that can't be started is tried four times within about
  // 1.5 s, each failure logged with the system's error, then gives
  // RC_CONNECT_FAILED. The deadline, the silence limit and a request end
  // the program with all it started: RC_TIMED_OUT or
  // RC_RESULT_ABORTED_BY_USER; more output than limits.bytes does too,
  // with RC_READ_FAILED. A helper that holds the output after the program
  // ended is ended after a short grace; the result is the program's.
  int run(const char* program, const EngineCommand& command, const ReplyLimits& limits, const OutputSink& sink,
          int& exit_status) override;
  bool keeps_output_of_failures() const override { return true; }
  // The slot's part of a word as its full path, as the program gets it.
  std::string shown(const EngineCommand& command) const override;

  // The words the program gets for command, after its name.
  static std::vector<std::string> words(const EngineCommand& command);

 private:
  Clock& clock_;  // the limits' time, and the pauses between start attempts
};
