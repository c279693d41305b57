// The timer thread's tick: the client's pulse and control messages, the
// client's loss, the progress it reports itself, and direct action.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lib/result_codes.h"
#include "client_runtime_inside.h"
#include "runtime/client_runtime.h"
#include "runtime/diagnostics.h"
#include "runtime/log_prefix.h"
#include "runtime/shared_channels.h"
#include "runtime_test_fixture.h"
#include "test_support.h"

TEST_F(RuntimeTest, PulseMessages) {
  inside(runtime).tick_count = 5;
  inside(runtime).apply_pulse("<heartbeat/><wss>1.5e9</wss>");
  EXPECT_EQ(inside(runtime).heartbeat_deadline, 305);
  EXPECT_EQ(inside(runtime).status.wss.load(), 1.5e9);
  EXPECT_EQ(inside(runtime).status.max_wss.load(), 0);
  EXPECT_TRUE(inside(runtime).heartbeat_seen.load());

  // Before each message: wss 7, max_wss 0, network suspended, sporadic_ca 5.
  struct {
    const char* text;
    double wss;
    double max_wss;
    int network_suspended;
    int sporadic_ca;
  } cases[] = {
      {"<wss>letters</wss>", 0, 0, 0, 5},
      {"<max_wss> 2e6</max_wss>", 7, 2e6, 0, 5},
      {"<wss>1e999</wss>", 7, 0, 0, 5},
      {"<wss>12.5</wss>", 12.5, 0, 0, 5},
      // Decimal numbers only.
      {"<wss>0x10</wss>", 7, 0, 0, 5},
      {"<wss>inf</wss>", 7, 0, 0, 5},
      {"<wss>-nan</wss>", 7, 0, 0, 5},
      {"<max_wss>NAN</max_wss>", 7, 0, 0, 5},
      {"<network_suspended/>", 7, 0, 1, 5},
      {"<network_suspended />", 7, 0, 1, 5},
      {"<network_suspended>0</network_suspended>", 7, 0, 0, 5},
      {"<sporadic_ca>0x10</sporadic_ca>", 7, 0, 0, 16},
      {"<sporadic_ca>010</sporadic_ca>", 7, 0, 0, 8},
      {"<sporadic_ca>-3</sporadic_ca>", 7, 0, 0, -3},
      {"<sporadic_ca>99999999999</sporadic_ca>", 7, 0, 0, 5},
  };
  for (const auto& c : cases) {
    inside(runtime).status.wss = 7;
    inside(runtime).status.max_wss = 0;
    inside(runtime).status.network_suspended = 1;
    inside(runtime).status.sporadic_ca = 5;
    inside(runtime).apply_pulse(c.text);
    EXPECT_EQ(inside(runtime).status.wss.load(), c.wss) << c.text;
    EXPECT_EQ(inside(runtime).status.max_wss.load(), c.max_wss) << c.text;
    EXPECT_EQ(inside(runtime).status.network_suspended.load(), c.network_suspended) << c.text;
    EXPECT_EQ(inside(runtime).status.sporadic_ca.load(), c.sporadic_ca) << c.text;
  }
}

TEST_F(RuntimeTest, ControlMessagesInOrder) {
  struct {
    const char* text;
    int suspended, quit, abort;
  } steps[] = {
      {"<suspend/>", 1, 0, 0},
      {"<suspend/><resume/>", 0, 0, 0},
      {"<resume/><suspend/>", 0, 0, 0},  // the checks run in a fixed order
      {"<suspend/>", 1, 0, 0},
      {"<quit/>", 1, 1, 0},
      {"<resume/>", 0, 1, 0},  // a quit is never taken back
      {"<reread_app_info/>", 0, 1, 0},  // not acted on: it changes nothing
      {"<abort/>", 0, 1, 1},
      {"<nothing/>", 0, 1, 1},
  };
  for (const auto& step : steps) {
    CLIENT_STATUS before = inside(runtime).status.copy();
    control(step.text);
    runtime.timer_tick();
    CLIENT_STATUS s = inside(runtime).status.copy();
    EXPECT_EQ(s.is_suspended, step.suspended) << step.text;
    EXPECT_EQ(s.quit_asked, step.quit) << step.text;
    EXPECT_EQ(s.abort_asked, step.abort) << step.text;
    // Nothing else in the status moves on a control message.
    EXPECT_EQ(s.client_lost, before.client_lost) << step.text;
    EXPECT_EQ(s.network_suspended, before.network_suspended) << step.text;
    EXPECT_EQ(s.wss, before.wss) << step.text;
  }
}

TEST_F(RuntimeTest, ChannelsAreLeftAloneWhenSwitchedOff) {
  inside(runtime).options.watch_client = 0;
  inside(runtime).options.obey_control = 0;
  pulse("<heartbeat/>");
  control("<quit/>");
  tick_to(20);
  EXPECT_FALSE(channel_empty(area.pulse_in));
  EXPECT_FALSE(channel_empty(area.control_in));
  EXPECT_EQ(inside(runtime).status.quit_asked.load(), 0);
  EXPECT_EQ(inside(runtime).status.client_lost.load(), 0);
}

TEST_F(RuntimeTest, ClientLossWithoutAClientIdFollowsTheHeartbeat) {
  EXPECT_EQ(tick_to(39), "");
  pulse("<heartbeat/>");
  tick_to(40);  // taken at tick 40: deadline 340
  EXPECT_EQ(tick_to(340), "");
  EXPECT_EQ(inside(runtime).status.client_lost.load(), 0);
  std::string log = tick_to(350);
  EXPECT_EQ(inside(runtime).status.client_lost.load(), 1);
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(\d+\): No heartbeat from client for )"
                                               R"(30 sec - exiting\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \(\d+\): timer )"
                                               R"(handler: client dead, exiting\n)")))
      << log;
  // The lines repeat every second while the process runs.
  EXPECT_NE(tick_to(360), "");
}

TEST_F(RuntimeTest, ClientLossWithNoPulseAtAll) {
  tick_to(309);
  EXPECT_EQ(inside(runtime).status.client_lost.load(), 0);
  tick_to(310);
  EXPECT_EQ(inside(runtime).status.client_lost.load(), 1);
}

TEST_F(RuntimeTest, TimerReportsProgressWhenAsked) {
  inside(runtime).options.timer_reports_progress = 1;
  inside(runtime).initial_cpu_time = 3600;
  tick_to(10);
  std::string message = take_status();
  double cpu = 0;
  ASSERT_EQ(std::sscanf(message.c_str(), "<current_cpu_time>%le", &cpu), 1) << message;
  EXPECT_GE(cpu, 3600);
  EXPECT_LT(cpu, 3600 + 60);

  // While suspended no report; at finish one last one, then nothing.
  inside(runtime).status.is_suspended = 1;
  tick_to(20);
  EXPECT_EQ(take_status(), "(empty)");
  inside(runtime).finishing = true;
  inside(runtime).fraction_done = 1.0;
  runtime.timer_tick();
  EXPECT_NE(take_status().find("<fraction_done>"), std::string::npos);
  EXPECT_TRUE(inside(runtime).stopped.load());
  int ticks = inside(runtime).tick_count;
  runtime.timer_tick();
  EXPECT_EQ(inside(runtime).tick_count, ticks);
}

// A clock whose pauses move its time by half of what was asked.
class HalvingClock final : public Clock {
 public:
  double now() override { return time; }
  double steady() override { return time; }
  void pause(double seconds) override {
    pauses.push_back(seconds);
    time += seconds / 2;
  }
  double time = 50.0;
  std::vector<double> pauses;
};

TEST_F(RuntimeTest, WaitForRequestKeepsItsDeadlineOnTheRuntimesClock) {
  // No change of the requests comes: each wait runs to its deadline on the
  // fake clock, which no real time passes for.
  struct {
    double seconds;
    std::vector<double> pauses;
  } cases[] = {
      {2.5, {2.5}},
      {3600, {3600}},
      {0, {}},
      {-4, {}},
      {0.0004, {}},  // less than the millisecond waits go by
      {std::nan(""), {}},
  };
  for (const auto& c : cases) {
    clock.pauses.clear();
    double start = clock.time;
    runtime.wait_for_request(c.seconds);
    EXPECT_EQ(clock.pauses, c.pauses) << c.seconds;
    double spent = c.pauses.empty() ? 0 : c.seconds;
    EXPECT_DOUBLE_EQ(clock.time, start + spent) << c.seconds;
  }

  // A clock that lets less time pass than asked is waited on until its own
  // time reaches the deadline.
  HalvingClock halving;
  ClientRuntime slow{halving};
  slow.wait_for_request(1);
  EXPECT_GE(halving.time, 51.0 - 0.001);
  ASSERT_EQ(halving.pauses.size(), 10u);
  EXPECT_EQ(halving.pauses.front(), 1);
  EXPECT_DOUBLE_EQ(halving.pauses.back(), 1.0 / 512);
}

TEST_F(RuntimeTest, WaitForRequestEndsWhenTheRequestsChange) {
  // On the real clock, a wait of ten minutes ends as soon as the timer
  // thread takes a change of the client's requests; the stand-in timer
  // thread keeps changing them until the wait is over.
  ClientRuntime real{system_clock()};
  inside(real).shm = &area;
  inside(real).standalone = false;
  inside(real).options.obey_control = 1;
  std::atomic<bool> waited{false};
  std::thread timer([&] {
    bool suspend = true;
    while (!waited.load()) {
      if (channel_empty(area.control_in)) {
        channel_send(area.control_in, suspend ? "<suspend/>" : "<resume/>");
        suspend = !suspend;
      }
      real.timer_tick();
      std::this_thread::yield();
    }
  });
  double start = system_clock().steady();
  real.wait_for_request(600);
  double spent = system_clock().steady() - start;
  waited = true;
  timer.join();
  EXPECT_LT(spent, 300);
}
