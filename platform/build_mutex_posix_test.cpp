// The machine-wide build lock's file: one place for every user, a mode
// that lets every user take it whatever the umask, and nothing planted at
// its path followed, waited on or used.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/build_mutex.h"
#include "tests/test_support.h"

namespace {

class BuildMutexFile : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const char* before = std::getenv("QUAYSIDE_LOCK_DIR");
    had_ = before != nullptr;
    if (had_) previous_ = before;
    ::setenv("QUAYSIDE_LOCK_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    if (had_) ::setenv("QUAYSIDE_LOCK_DIR", previous_.c_str(), 1); else ::unsetenv("QUAYSIDE_LOCK_DIR");
    TempDirTest::TearDown();
  }
  std::string path() const { return (dir / "corvo_test_build.lock").string(); }

 private:
  bool had_ = false;
  std::string previous_;
};

TEST_F(BuildMutexFile, IsMadeReadableByEveryUserWhateverTheUmask) {
  EXPECT_EQ(platform::MachineMutex::place("corvo_test_build"), path());
  mode_t old = ::umask(077);
  std::string error;
  auto first = platform::MachineMutex::open("corvo_test_build", error);
  ::umask(old);
  ASSERT_NE(first, nullptr) << error;
  struct stat info {};
  ASSERT_EQ(::stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  // A second opener (any user: the descriptor is read-only) is kept out
  // while the first holds it, and takes it once it is let go.
  auto second = platform::MachineMutex::open("corvo_test_build", error);
  ASSERT_NE(second, nullptr) << error;
  ASSERT_TRUE(first->wait(1));
  EXPECT_FALSE(second->wait(0.2));
  first->release();
  EXPECT_TRUE(second->wait(1));
}

TEST_F(BuildMutexFile, AnExistingFileWithoutWriteAccessIsTaken) {
  write_file(path(), "");
  ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
  std::string error;
  auto mutex = platform::MachineMutex::open("corvo_test_build", error);
  ASSERT_NE(mutex, nullptr) << error;
  EXPECT_TRUE(mutex->wait(1));
}

TEST_F(BuildMutexFile, WhatIsPlantedAtItsPathIsRefusedNamingThePath) {
  std::filesystem::path target = dir / "target";
  struct {
    const char* what;
    void (*plant)(const std::string& path, const std::filesystem::path& target);
    const char* said;
  } cases[] = {
      {"a link to a file that is not there",
       [](const std::string& p, const std::filesystem::path& t) { std::filesystem::create_symlink(t, p); },
       "is a symbolic link"},
      {"a link to a file", [](const std::string& p, const std::filesystem::path& t) {
         write_file(t, "keep");
         std::filesystem::create_symlink(t, p);
       }, "is a symbolic link"},
      {"a FIFO", [](const std::string& p, const std::filesystem::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
       "is not a regular file"},
      {"a directory", [](const std::string& p, const std::filesystem::path&) { std::filesystem::create_directory(p); },
       "is not a regular file"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(path());
    std::filesystem::remove_all(target);
    c.plant(path(), target);
    std::string error;
    EXPECT_EQ(platform::MachineMutex::open("corvo_test_build", error), nullptr) << c.what;
    EXPECT_NE(error.find(path() + ": " + c.said), std::string::npos) << c.what << ": " << error;
    // Nothing was made or changed through the link.
    if (std::filesystem::exists(target)) EXPECT_EQ(read_file(target), "keep") << c.what;
    else EXPECT_FALSE(std::filesystem::exists(target)) << c.what;
  }
}

TEST_F(BuildMutexFile, ATurnIsTakenOnceWithinItsTimeAndAPlantedMarkIsNotTrusted) {
  std::string mark = (dir / ("corvo_test_turn." + std::to_string(::geteuid()) + ".lock")).string();
  EXPECT_TRUE(platform::MachineMutex::take_turn("corvo_test_turn", 300));
  EXPECT_FALSE(platform::MachineMutex::take_turn("corvo_test_turn", 300));
  EXPECT_TRUE(platform::MachineMutex::take_turn("corvo_test_turn", 0));
  // Another user's mark can't keep this user's turn away, nor can a link,
  // which is never followed.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(mark.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(platform::MachineMutex::take_turn("corvo_test_turn", 300));
    EXPECT_TRUE(platform::MachineMutex::take_turn("corvo_test_turn", 300));
  }
  std::filesystem::remove(mark);
  write_file(dir / "target", "keep");
  std::filesystem::create_symlink(dir / "target", mark);
  EXPECT_TRUE(platform::MachineMutex::take_turn("corvo_test_turn", 300));
  EXPECT_TRUE(platform::MachineMutex::take_turn("corvo_test_turn", 300));
  EXPECT_EQ(read_file(dir / "target"), "keep");
}

}  // namespace
