/*
 * Binds the JobRuntime interface to the client runtime's C-style calls and its client_runtime()
 * object, forwarding each method with little change. corvo_runtime hands out one instance, built
 * on first use. Progress reports pass cpu_time as both the CPU time and the checkpointed CPU time.
 * The ways out end the process through the client calls or, for a plain exit, after flushing the
 * streams.
 */
#include "driver/job_runtime.h"

#include <cstdio>
#include <cstdlib>

#include "lib/clock.h"
#include "platform/streams.h"
#include "runtime/client_runtime.h"

namespace {

class CorvoRuntime final : public JobRuntime {
 public:
  bool standalone() override { return corvo_standalone() != 0; }
  void copy_init_data(INIT_DATA& data) override { corvo_copy_init_data(data); }
  bool init_data_refused() override { return client_runtime().init_data_was_refused(); }
  int open_sporadic_files(const char* directory) override { return corvo_open_sporadic_files(directory); }
  CLIENT_STATUS client_status() override {
    CLIENT_STATUS status;
    corvo_client_status(status);
    return status;
  }
  bool heartbeat_seen() override { return corvo_heartbeat_seen(); }
  void send_progress_ext(double cpu_time, double fraction_done, double wss) override {
    // All CPU time counts as checkpointed: the container keeps its own state.
    corvo_send_progress_ext(cpu_time, cpu_time, fraction_done, 0, 0, 0, wss);
  }
  void send_last_progress(double cpu_time, double fraction_done, double wss) override {
    // The client takes a message every second.
    for (int tries = 0; tries < 25; ++tries) {
      // A nonzero result means the client has not yet taken the previous message; 25 tries 0.1
      // seconds apart wait about 2.5 seconds before giving up with a note on standard error.
      if (corvo_send_progress_ext(cpu_time, cpu_time, fraction_done, 0, 0, 0, wss) == 0) return;
      pause_seconds(0.1);
    }
    std::fputs("the last progress report was not sent: the client did not take the one before\n", stderr);
  }
  void send_progress_zero() override { corvo_send_progress(0, 0, 0); }
  void set_network_wanted(bool wanted) override { corvo_set_network_wanted(wanted); }
  void announce_web_graphics(const char* address) override { corvo_announce_web_graphics(address); }
  void wait_for_request(double seconds) override { corvo_wait_for_request(seconds); }
  void log_copy_begins(const char* what) override { client_runtime().log_copy_begins(what); }
  void log_copy_ends() override { client_runtime().log_copy_ends(); }
  bool shrink_log_copy() override { return client_runtime().shrink_log_copy(); }
  void end_with_finish(int status) override { corvo_finish(status); }
  void end_with_temporary_exit(int delay, const char* reason) override { corvo_temporary_exit(delay, reason); }
  void end_with_exit(int code) override {
    // Output still buffered in any C stream is written and standard error is finished before the
    // process ends.
    std::fflush(nullptr);
    platform::finish_standard_error();
    std::exit(code);
  }
};

}  // namespace

JobRuntime& corvo_runtime() {
  static CorvoRuntime runtime;
  return runtime;
}
