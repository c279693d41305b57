// Room for the end of a job on a full disk, in a runtime of a child
// process whose standard error goes into the slot's stderr.txt as a job's
// does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/program_run.h"
#include "test_support.h"

class EndRoomTest : public TempDirTest {};

TEST_F(EndRoomTest, AFullDiskCutsTheLogCopyKeepingItsEnds) {
  std::string output;
  int status = -1;
  ASSERT_TRUE(platform::run_program(test_binary_path(), {test_binary_path(), "--child", "shrink-log-copy"},
                                    [&](std::string_view bytes) { output.append(bytes); }, status));
  EXPECT_EQ(status, 0) << output;
  std::string log = read_file("stderr.txt");
  // Lines end in CR LF on Windows.
  std::erase(log, '\r');
  const std::string before = "before the copy\n", after = "\nafter the copy\n2 cuts\n";
  std::size_t begin = log.find(before + "HEAD");
  std::size_t end = log.find("TAIL" + after);
  ASSERT_NE(begin, std::string::npos) << log;
  ASSERT_NE(end, std::string::npos) << log;
  EXPECT_EQ(end + 4 + after.size(), log.size()) << log;
  // What is left of the copy: its first and last bytes and one line saying
  // how much of it all cuts together left out.
  std::string copy = log.substr(begin + before.size(), end + 4 - begin - before.size());
  EXPECT_LT(copy.size(), 1024u);
  std::size_t note = copy.find("\n   ... ");
  ASSERT_NE(note, std::string::npos) << copy;
  std::size_t note_end = copy.find(" bytes of the test's log left out here (the slot's disk is full) ...\n", note);
  ASSERT_NE(note_end, std::string::npos) << copy;
  unsigned long long left_out = std::stoull(copy.substr(note + 8, note_end - note - 8));
  std::size_t kept = copy.size() - (copy.find("...\n", note_end) + 4 - note);
  EXPECT_EQ(left_out + kept, 4000u) << copy;
  EXPECT_FALSE(std::filesystem::exists("corvo_finish_called"));
}
