// The network test's probe: a ping that hangs never holds a quit, nor the
// job past the probe's deadline. The probe is this test binary, hanging.
#include <gtest/gtest.h>

#include <chrono>

#include "driver/network_wait.h"
#include "driver/client_requests.h"
#include "test_support.h"

namespace {

// A clock whose steady time moves a second at every look, so that a
// deadline passes after a few looks, without waiting for it.
class SteppingClock final : public Clock {
 public:
  double now() override { return time; }
  double steady() override { return time += 1; }
  void pause(double seconds) override { time += seconds; }
  double time = 1000.0;
};

NetworkProbe hung_probe() { return {test_binary_path(), {test_binary_path(), "--child", "hang", "60"}}; }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

class NetworkWaitTest : public JobTest {};

TEST_F(NetworkWaitTest, AQuitDuringAHungPingIsAnsweredAtOnce) {
  // The quit comes after a few looks at the client (each some 200 ms).
  runtime.statuses.assign(4, CLIENT_STATUS{});
  runtime.status.quit_asked = 1;
  auto start = std::chrono::steady_clock::now();
  StderrCapture log;
  EXPECT_EQ(test_server_reachable(runtime, clock, hung_probe()), Reach::asked_to_end);
  try {
    carry(job, requested_end(runtime));
    ADD_FAILURE() << "the quit was not carried out";
  } catch (const JobEnded& end) {
    EXPECT_FALSE(end.finished);
    EXPECT_EQ(end.code, 0);
  }
  // Some 0.8 s of looks, then the quit: well within the client's patience.
  EXPECT_LT(seconds_since(start), 5.0);
  std::string text = log.text();
  EXPECT_NE(text.find("client exit request"), std::string::npos) << text;
}

TEST_F(NetworkWaitTest, AHungPingIsGivenUpAtItsDeadline) {
  SteppingClock stepping;
  job.clock = &stepping;
  auto start = std::chrono::steady_clock::now();
  StderrCapture log;
  EXPECT_EQ(test_server_reachable(runtime, stepping, hung_probe()), Reach::unreachable);
  EXPECT_LT(seconds_since(start), 15.0);
  std::string text = log.text();
  EXPECT_NE(text.find("gave no answer within 20 seconds; taken as unreachable"), std::string::npos) << text;
}

TEST_F(NetworkWaitTest, AProbeThatCantStartSaysSo) {
  StderrCapture log;
  EXPECT_EQ(test_server_reachable(runtime, clock, {"", {"ping", "-c", "1", "www.google.com"}}), Reach::unreachable);
  std::string text = log.text();
  EXPECT_NE(text.find("network test: can't start ping: error "), std::string::npos) << text;
}
