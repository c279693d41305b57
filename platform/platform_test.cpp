// The platform services that both systems provide, tried with this test
// binary as the other process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/wsl_cmd.h"
#include "platform/build_mutex.h"
#include "platform/child_process.h"
#include "platform/piped_process.h"
#include "platform/process.h"
#include "platform/shared_block.h"
#include "platform/socket.h"
#include "runtime/shared_channels.h"
#include "test_support.h"

// Each of the three rounds ends with a new marker, and read_from_pipe reads until that marker, so
// each reply is matched to its own line. exited() being false at the end shows that one child
// served every round.
TEST(Platform, ALongLivedChildAnswersEachLineUntilItsMarker) {
  auto child = platform::PipedProcess::start(test_binary_path(), {test_binary_path(), "--child", "echo-lines"});
  ASSERT_NE(child, nullptr);
  std::string reply;
  for (int i = 1; i <= 3; ++i) {
    std::string marker = "MARK" + std::to_string(i);
    ASSERT_TRUE(child->write_text("line " + std::to_string(i) + "\n" + marker + "\n"));
    ASSERT_EQ(read_from_pipe(*child, reply, 30, marker.c_str()), 0);
    EXPECT_NE(reply.find("line " + std::to_string(i)), std::string::npos) << reply;
  }
  EXPECT_FALSE(child->exited());
}

TEST(Platform, ANamedBlockIsSeenByAChild) {
  // The process id in the name keeps test runs that overlap from using the same block.
  std::string name = "quayside_test_block_" + std::to_string(platform::current_process_id());
  auto* area = static_cast<SHM_AREA*>(platform::create_named_block(name, sizeof(SHM_AREA)));
  ASSERT_NE(area, nullptr);
  // The message is put in before the child starts, so the child finds it waiting. The reply in
  // status_out and an empty control_in show that the child read and consumed it through the same
  // block.
  ASSERT_TRUE(channel_send(area->control_in, "<quit/>"));
  auto child = platform::ChildProcess::start({test_binary_path(), "--child", "block", name}, ".");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->wait(), 0);
  char text[kChannelSize] = "";
  EXPECT_TRUE(channel_receive(area->status_out, text));
  EXPECT_STREQ(text, "seen <quit/>");
  EXPECT_TRUE(channel_empty(area->control_in));
  platform::remove_named_block(name);
}

TEST(Platform, AMutexWhoseHolderEndedCanBeTaken) {
  std::string name = "quayside_test_mutex_" + std::to_string(platform::current_process_id());
  auto child = platform::ChildProcess::start({test_binary_path(), "--child", "hold-mutex", name}, ".");
  ASSERT_NE(child, nullptr);
  // The child is run to its end first; getting the mutex within 5 seconds shows that an owner that
  // ended counts as released.
  EXPECT_EQ(child->wait(), 0);
  std::string error;
  auto mutex = platform::MachineMutex::open(name, error);
  ASSERT_NE(mutex, nullptr) << error;
  EXPECT_TRUE(mutex->wait(5));
  mutex->release();
}

TEST(Platform, AFreeLoopbackPort) {
  int port = 0;
  platform::PortStep step = platform::PortStep::socket;
  int error = 0;
  // step and error report where the search failed; on success only the port's range is checked.
  ASSERT_TRUE(platform::free_loopback_port(port, step, error)) << error;
  EXPECT_GT(port, 0);
  EXPECT_LT(port, 65536);
}
