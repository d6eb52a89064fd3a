#include "imaging/container/ie_file_buffer.h"

#include "container_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileBufferTest : public ContainerSettingsTest {
 protected:
  // Files left in the temporary folder.
  QStringList FolderEntries() const { return QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

// The open descriptor of this process whose target is Name (unlinked files
// read "<name> (deleted)"), -1 when there is none.
int OpenDescriptorOf(const String& Name) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return -1;
  int found = -1;
  while (dirent* e = ::readdir(dir)) {
    char link[4096];
    const String path = QStringLiteral("/proc/self/fd/") + String::fromLatin1(e->d_name);
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = 0;
    if (String::fromLocal8Bit(link).startsWith(Name)) found = std::atoi(e->d_name);
  }
  ::closedir(dir);
  return found;
}

TEST_F(FileBufferTest, CreatesAPrivateUnnamedFileOfTheRequestedSize) {
  TIEFileBuffer store;
  ASSERT_TRUE(store.AllocateFile(5000, QStringLiteral("IMG"), true));
  EXPECT_TRUE(store.IsAllocated());
  EXPECT_EQ(store.Size(), 5000);
  const QRegularExpression form(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(TempFolder()) + QStringLiteral("IMG-[0-9A-F]{8}\\.tmp")));
  EXPECT_TRUE(form.match(store.FileName()).hasMatch()) << store.FileName().toStdString();
  // Unlinked at once: nothing is left behind even if the process dies.
  EXPECT_TRUE(FolderEntries().isEmpty());
  const String name = store.FileName();
  const int fd = OpenDescriptorOf(name);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_EQ(st.st_size, 5000);
  store.DeAllocate();
  EXPECT_FALSE(store.IsAllocated());
  EXPECT_EQ(OpenDescriptorOf(name), -1);
}

struct RefusedStore {
  const char* Name;
  const char* Folder;  // nullptr: the test's own folder
  int64_t Size;
};

class FileBufferRefusal : public FileBufferTest, public ::testing::WithParamInterface<RefusedStore> {};

TEST_P(FileBufferRefusal, FailsWithNothingAllocated) {
  const RefusedStore& c = GetParam();
  if (c.Folder) IEGetGlobalSettings()->SetTempPath(String::fromLatin1(c.Folder));
  TIEFileBuffer store;
  EXPECT_FALSE(store.AllocateFile(c.Size, QStringLiteral("IMG"), true));
  EXPECT_FALSE(store.IsAllocated());
  EXPECT_EQ(store.Size(), 0);
  EXPECT_EQ(store.Map(0, 1, iedRead | iedWrite), nullptr);
  EXPECT_TRUE(FolderEntries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, FileBufferRefusal,
                         ::testing::Values(RefusedStore{"MissingFolder", "/nonexistent-folder/for-ie-tests/", 100},
                                           // A folder no one may create files in, root included.
                                           RefusedStore{"ReadOnlyFileSystem", "/proc/", 100},
                                           RefusedStore{"NegativeSize", nullptr, -1},
                                           // More than half of any disk's free space.
                                           RefusedStore{"BeyondTheDisk", nullptr, int64_t(1) << 55}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FileBufferTest, ReadOnlyFolderRefusesTheFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const String folder = TempFolder() + QStringLiteral("locked/");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
  IEGetGlobalSettings()->SetTempPath(folder);
  TIEFileBuffer store;
  EXPECT_FALSE(store.AllocateFile(100, QStringLiteral("IMG"), true));
  ::chmod(QFile::encodeName(folder).constData(), 0700);
}

TEST_F(FileBufferTest, MappedBuffersAreCopiesWrittenBackOnlyWithWriteAccess) {
  TIEFileBuffer store;
  ASSERT_TRUE(store.AllocateFile(64, QStringLiteral("IMG"), true));
  auto* w = static_cast<uint8_t*>(store.Map(16, 8, iedWrite));
  ASSERT_NE(w, nullptr);
  std::memset(w, 0xAB, 8);
  auto* r = static_cast<uint8_t*>(store.Map(16, 8, iedRead));
  ASSERT_NE(r, nullptr);
  // Not yet written back: the read sees the file's zeros.
  EXPECT_EQ(r[0], 0);
  std::memset(r, 0x11, 8);
  EXPECT_EQ(store.MappedCount(), 2);
  EXPECT_TRUE(store.UnMap(w));
  EXPECT_TRUE(store.UnMap(r));  // read-only: its change is dropped
  auto* check = static_cast<uint8_t*>(store.Map(16, 8, iedRead));
  ASSERT_NE(check, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(check[i], 0xAB);
  EXPECT_TRUE(store.UnMapAll());
  EXPECT_EQ(store.MappedCount(), 0);
  EXPECT_FALSE(store.WriteFailed());
}

TEST_F(FileBufferTest, MapOutsideTheStoreGivesNothing) {
  TIEFileBuffer store;
  ASSERT_TRUE(store.AllocateFile(64, QStringLiteral("IMG"), true));
  EXPECT_EQ(store.Map(60, 8, iedRead), nullptr);
  EXPECT_EQ(store.Map(-1, 8, iedRead), nullptr);
  EXPECT_EQ(store.Map(0, -8, iedRead), nullptr);
  EXPECT_EQ(store.Map(INT64_MAX, 2, iedRead), nullptr);
  EXPECT_TRUE(store.UnMap(nullptr));
  int unknown = 0;
  EXPECT_TRUE(store.UnMap(&unknown));
}

TEST_F(FileBufferTest, CopyToMovesEveryByteAcrossPieces) {
  // Three pieces of 1 MiB and a tail.
  const int64_t size = 3 * 1048576 + 5;
  TIEFileBuffer source, dest;
  ASSERT_TRUE(source.AllocateFile(size, QStringLiteral("IMG"), true));
  ASSERT_TRUE(dest.AllocateFile(size, QStringLiteral("IMG"), true));
  auto* all = static_cast<uint8_t*>(source.Map(0, size, iedWrite));
  ASSERT_NE(all, nullptr);
  for (int64_t i = 0; i < size; ++i) all[i] = uint8_t(i * 7 + (i >> 20));
  // CopyTo releases the mapping (writing it) before copying.
  ASSERT_TRUE(source.CopyTo(&dest, 0, size));
  EXPECT_EQ(source.MappedCount(), 0);
  auto* got = static_cast<const uint8_t*>(dest.Map(0, size, iedRead));
  ASSERT_NE(got, nullptr);
  int64_t wrong = 0;
  for (int64_t i = 0; i < size; ++i) wrong += got[i] != uint8_t(i * 7 + (i >> 20));
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(source.CopyTo(&dest, 1, size));  // runs past both ends
  TIEFileBuffer empty;
  EXPECT_FALSE(source.CopyTo(&empty, 0, 1));
}

TEST_F(FileBufferTest, MemoryStoreServesWithoutDisk) {
  TIEFileBuffer store;
  ASSERT_TRUE(store.AllocateFile(100, QStringLiteral("IMG"), false));
  EXPECT_TRUE(store.FileName().isEmpty());
  auto* p = static_cast<uint8_t*>(store.Map(90, 10, iedRead | iedWrite));
  ASSERT_NE(p, nullptr);
  p[9] = 42;
  EXPECT_TRUE(store.UnMap(p));
  p = static_cast<uint8_t*>(store.Map(99, 1, iedRead));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 42);
  // A new allocation releases the old store and its mappings.
  EXPECT_TRUE(store.AllocateFile(10, QStringLiteral("IMG"), false));
  EXPECT_EQ(store.MappedCount(), 0);
  EXPECT_EQ(store.Size(), 10);
}

}  // namespace
