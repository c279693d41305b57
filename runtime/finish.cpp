// The planned end of a job: the finish file for the client, then the
// common end of the process.
#include <cstdio>
#include <string>

#include "lib/file_util.h"
#include "lib/result_codes.h"
#include "lib/system_info.h"

#include "runtime/client_runtime.h"
#include "runtime/log_prefix.h"

namespace {

// Seconds before the client starts the job again when its finish file is
// stuck.
constexpr int kFinishFileStuckDelay = 60;

// The exit code of a job that finished with status 0 when no status file
// can be written: an error for the client, never a run to repeat.
constexpr int kNoStatusFileExitCode = RC_WRITE_FAILED;

}  // namespace

void ClientRuntime::finish(int exit_status) {
  fraction_done = 1.0;
  std::fprintf(stderr, "%s called corvo_finish(%d)\n", log_prefix(), exit_status);
  finishing = true;
  if (!standalone) {
    // Gives the timer thread its last turn, then makes sure it does nothing.
    clock.pause(2);
    stopped = true;
  }
  if (!options.slot_owner) end_process(exit_status);
  // A temporary exit left by an earlier run would have the client start
  // the finished job again.
  delete_file_retry("corvo_temporary_exit", clock);
  if (write_status_file_with_room("corvo_finish_called", std::to_string(exit_status) + "\n") == 0) {
    end_process(exit_status);
  }
  // An earlier finish file must not tell the client otherwise. One that
  // can't be removed either makes the client start the job again rather
  // than trust what it says.
  const char* stuck = "corvo_finish_called can't be written or removed (another program may hold it open).";
  if (delete_file_retry("corvo_finish_called", clock) != 0 &&
      write_status_file_with_room("corvo_temporary_exit",
                                  std::to_string(kFinishFileStuckDelay) + "\n" + stuck + "\n") == 0) {
    std::fprintf(stderr, "%s temporary exit for %d s: %s\n", log_prefix(), kFinishFileStuckDelay, stuck);
    end_process(0);
  }
  // No status file at all: the exit code alone tells the client how the job
  // ended, and 0 would have it run the finished job again.
  // Where the parent sees only the low 8 bits, 256 would look like 0 too.
  int code = exit_status % 256 != 0 ? exit_status : kNoStatusFileExitCode;
  std::fprintf(stderr,
               "%s no status file can be written in the slot: the process ends with %d (the job's status was %d)\n",
               log_prefix(), code, exit_status);
  end_process(code);
}

void ClientRuntime::temporary_exit(int delay, const char* reason) {
  std::fprintf(stderr, "%s temporary exit for %d s: %s\n", log_prefix(), delay, reason);
  write_status_file_with_room("corvo_temporary_exit", std::to_string(delay) + "\n" + reason + "\n");
  end_process(0);
}

int ClientRuntime::write_status_file(const char* name, const std::string& text) {
  // A scanner or an indexer may hold the old file open for a moment.
  int error = replace_file_retry(name, text, clock);
  if (error != 0) {
    char message[512];
    std::fprintf(stderr, "%s can't write %s: %s\n", log_prefix(), name,
                 system_error_text(error, message, sizeof message));
  }
  return error;
}
