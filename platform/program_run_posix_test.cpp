// Programs started by their path on Linux, and what they leave behind: a
// helper that holds the output after the program ended, a program that
// floods.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/program_run.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool gone_within(int pid, double seconds) {
  auto start = std::chrono::steady_clock::now();
  while (::kill(pid, 0) == 0) {
    if (seconds_since(start) > seconds) return false;
    ::usleep(20000);
  }
  return true;
}

}  // namespace

TEST(ProgramRun, AHelperHoldingTheOutputNeitherDelaysNorChangesTheResult) {
  std::string output;
  int status = 0;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(platform::run_program("/bin/sh", {"sh", "-c", "sleep 60 & echo helper $!; echo done; exit 3"},
                                    [&](std::string_view bytes) { output.append(bytes); }, status,
                                    [] { return false; }));
  EXPECT_LT(seconds_since(start), 5.0) << "waited for the helper";
  EXPECT_EQ(status, 3);
  EXPECT_NE(output.find("done\n"), std::string::npos) << output;
  int helper = std::atoi(output.c_str() + output.find("helper ") + 7);
  ASSERT_GT(helper, 0) << output;
  EXPECT_TRUE(gone_within(helper, 5)) << "the helper outlived its command";
}

TEST(ProgramRun, AFloodIsEndedWhenStopSaysSo) {
  unsigned long long taken = 0;
  int status = 0;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(platform::run_program("/bin/sh", {"sh", "-c", "yes flood"},
                                    [&](std::string_view bytes) { taken += bytes.size(); }, status,
                                    [&] { return taken > (1u << 20); }));
  EXPECT_LT(seconds_since(start), 10.0);
  EXPECT_EQ(status, -1);
  // Asked after each piece: no more than one piece past the limit.
  EXPECT_LE(taken, (1u << 20) + 65536u);
}
