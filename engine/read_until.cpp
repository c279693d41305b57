/*
 * Keeps a reply read from a piped process within its limits. reply_limit_reached checks silence,
 * then total time, then the give-up request. reply_too_long checks the byte cap. read_until
 * alternates between waiting and reading, and consults both.
 */
#include "engine/read_until.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "lib/result_codes.h"

int reply_limit_reached(const ReplyLimits& limits, double start, double last_byte, double now) {
  // A zero limit is off. Silence is checked first, so a reply both silent and over its total
  // reports RC_TIMED_OUT before any give-up request is asked.
  if (limits.silence != 0 && now - last_byte > limits.silence) return RC_TIMED_OUT;
  if (limits.total != 0 && now - start > limits.total) return RC_TIMED_OUT;
  if (limits.give_up && limits.give_up()) return RC_RESULT_ABORTED_BY_USER;
  return 0;
}

bool reply_too_long(const ReplyLimits& limits, unsigned long long count) {
  if (limits.bytes == 0 || count <= limits.bytes) return false;
  std::fprintf(stderr, "command given up: its output passed %zu bytes (a query's answer is never that long)\n",
               limits.bytes);
  return true;
}

int read_until(platform::PipedProcess& process, const ReplyLimits& limits,
               const std::function<bool(std::string_view)>& consume, Clock& clock) {
  std::vector<char> chunk(65536);
  double start = clock.steady();
  double last_byte = start;
  bool gone = false;
  unsigned long long taken = 0;
  double last_look = start;  // the limits are looked at while output pours in too
  for (;;) {
    long waiting = process.bytes_waiting();
    if (waiting <= 0) {
      // gone is set only after a wait, so once the process exits the loop looks at bytes_waiting
      // one more time and reads what it left in the pipe before failing.
      if (gone) return RC_CONNECT_FAILED;
      // Wait for output rather than sleep blindly.
      process.wait_readable(200);
      if (int reached = reply_limit_reached(limits, start, last_byte, clock.steady())) return reached;
      if (process.exited()) gone = true;
      continue;
    }
    long count = process.read(chunk.data(), std::min(chunk.size(), static_cast<std::size_t>(waiting)));
    if (count < 0) return RC_READ_FAILED;
    last_byte = clock.steady();
    taken += static_cast<unsigned long long>(count);
    // The chunk that pushes the count past the cap is never handed to consume.
    if (reply_too_long(limits, taken)) return RC_READ_FAILED;
    if (consume(std::string_view(chunk.data(), static_cast<std::size_t>(count)))) return 0;
    // While output keeps flowing, limits are looked at about every 0.2 s. Since now equals
    // last_byte here, silence can't trip, only total time and give_up.
    if (last_byte - last_look >= 0.2) {
      last_look = last_byte;
      if (int reached = reply_limit_reached(limits, start, last_byte, last_byte)) return reached;
    }
  }
}
