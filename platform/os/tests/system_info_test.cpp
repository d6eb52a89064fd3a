// Machine and session facts: temp folder, memory, ticks, processors,
// remote sessions, screen depth.
#include "platform/os/system_info.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(SystemInfo, TempFolderExistsAndEndsWithASlash) {
  const String folder = GetTempFolder();
  EXPECT_TRUE(folder.endsWith(u'/'));
  EXPECT_TRUE(QDir(folder).exists());
}

TEST(SystemInfo, MemoryIsThereAndAvailableIsPartOfIt) {
  const uint64_t total = GetPhysicalMemorySize();
  EXPECT_GT(total, uint64_t(16) << 20);
  const uint64_t available = GetAvailableMemorySize();
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total);
  TMemoryStatus status;
  EXPECT_TRUE(GetMemoryStatus(status));
  EXPECT_EQ(status.TotalPhys, total);
  EXPECT_LE(status.MemoryLoad, 100u);
}

TEST(SystemInfo, TicksNeverGoBackAndAgree) {
  uint64_t previous = GetTickCount64();
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = GetTickCount64();
    ASSERT_GE(now, previous);
    previous = now;
  }
  // The 32-bit tick is the low half of the 64-bit one (read a moment later).
  const uint64_t wide = GetTickCount64();
  const uint32_t narrow = GetTickCount();
  EXPECT_LE(uint32_t(narrow - uint32_t(wide)), 1000u);
}

TEST(SystemInfo, ThereIsAtLeastOneProcessor) { EXPECT_GE(GetProcessorCount(), 1); }

TEST(SystemInfo, ScreenDepthIsAPlausibleBitCount) {
  const int32_t depth = GetScreenColorDepth();
  EXPECT_GE(depth, 1);
  EXPECT_LE(depth, 64);
}

// Sets or clears the session variables for one case and puts them back.
class RemoteSession : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"};
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(RemoteSession, EachVariableMarksARemoteSession) {
  EXPECT_FALSE(IsRemoteSession());
  for (const char* name : kNames) {
    setenv(name, "10.0.0.1 5000 10.0.0.2 22", 1);
    EXPECT_TRUE(IsRemoteSession()) << name;
    unsetenv(name);
  }
  setenv("SSH_CLIENT", "", 1);  // set but empty says nothing
  EXPECT_FALSE(IsRemoteSession());
}

}  // namespace
