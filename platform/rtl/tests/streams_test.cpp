// Streams: short transfers, seek limits and the file stream's error paths.
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include "platform/rtl/tests/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const uint8_t kBytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

std::vector<uint8_t> ReadFile(const String& Name) {
  QFile f(Name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return {a.begin(), a.end()};
}

// ---- Seeking, the same rules for every kind of stream ----

struct TStreamMaker {
  const char* Name;
  std::function<std::unique_ptr<TStream>(const String& Folder)> Make;  // a stream holding kBytes
};

std::unique_ptr<TStream> MakeMemory(const String&) {
  auto s = std::make_unique<TMemoryStream>();
  s->WriteBuffer(kBytes, sizeof kBytes);
  s->SetPosition(0);
  return s;
}

std::unique_ptr<TStream> MakeReadOnly(const String&) { return std::make_unique<TReadOnlyMemoryStream>(kBytes, sizeof kBytes); }

std::unique_ptr<TStream> MakeFile(const String& Folder) {
  auto s = std::make_unique<TFileStream>(Folder + "/seek.bin", fmCreate);
  s->WriteBuffer(kBytes, sizeof kBytes);
  s->SetPosition(0);
  return s;
}

class StreamSeekTest : public ::testing::TestWithParam<TStreamMaker> {
 protected:
  QTemporaryDir fDir;
};

TEST_P(StreamSeekTest, SeekRules) {
  auto s = GetParam().Make(fDir.path());
  EXPECT_EQ(s->Size(), 10);
  EXPECT_EQ(s->Seek(3, soBeginning), 3);
  EXPECT_EQ(s->Seek(2, soCurrent), 5);
  EXPECT_EQ(s->Seek(-1, soEnd), 9);
  EXPECT_EQ(s->Seek(5, soEnd), 15) << "past the end is a valid position";
  uint8_t b = 0;
  EXPECT_EQ(s->Read(&b, 1), 0) << "nothing to read past the end";
  EXPECT_THROW(s->Seek(-1, soBeginning), EStreamError);
  s->SetPosition(0);
  EXPECT_THROW(s->Seek(-1, soCurrent), EStreamError);
  EXPECT_THROW(s->Seek(-11, soEnd), EStreamError);
  EXPECT_EQ(s->Position(), 0) << "a refused seek leaves the position";
}

TEST_P(StreamSeekTest, ShortReadIsReportedAndReadBufferRaises) {
  auto s = GetParam().Make(fDir.path());
  s->SetPosition(7);
  uint8_t buf[8] = {};
  EXPECT_EQ(s->Read(buf, 8), 3);
  EXPECT_EQ(buf[0], 8);
  EXPECT_EQ(buf[2], 10);
  s->SetPosition(7);
  try {
    s->ReadBuffer(buf, 8);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_THROW(s->ReadBuffer(buf, -1), EReadError);
  EXPECT_NO_THROW(s->ReadBuffer(buf, 0));
}

INSTANTIATE_TEST_SUITE_P(AllStreams, StreamSeekTest,
                         ::testing::Values(TStreamMaker{"Memory", MakeMemory}, TStreamMaker{"ReadOnlyMemory", MakeReadOnly},
                                           TStreamMaker{"File", MakeFile}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Memory streams ----

TEST(MemoryStreamTest, WritePastEndFillsGapWithZeros) {
  TMemoryStream s;
  s.Seek(4, soBeginning);
  s.WriteBuffer("\xAA", 1);
  ASSERT_EQ(s.Size(), 5);
  EXPECT_EQ(std::vector<uint8_t>(s.Memory(), s.Memory() + 5), (std::vector<uint8_t>{0, 0, 0, 0, 0xAA}));
}

TEST(MemoryStreamTest, WritingItsOwnBytesWhileGrowing) {
  TMemoryStream s;
  s.WriteBuffer(kBytes, 10);
  s.Clear();
  s.WriteBuffer(kBytes, 4);
  s.WriteBuffer(s.Memory(), 4);  // the block moves as it grows
  ASSERT_EQ(s.Size(), 8);
  EXPECT_EQ(std::vector<uint8_t>(s.Memory(), s.Memory() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST(MemoryStreamTest, PositionOverflowIsRefusedNotWrapped) {
  TMemoryStream s;
  s.Seek(std::numeric_limits<int64_t>::max() - 2, soBeginning);
  EXPECT_EQ(s.Write(kBytes, 10), 0);
  EXPECT_THROW(s.WriteBuffer(kBytes, 10), EWriteError);
  EXPECT_THROW(s.Seek(10, soCurrent), EStreamError);
  EXPECT_EQ(s.Size(), 0);
}

TEST(MemoryStreamTest, SetSizeClampsPositionAndRefusesNegativeOrHuge) {
  TMemoryStream s;
  s.WriteBuffer(kBytes, 10);
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_THROW(s.SetSize(-1), EStreamError);
  EXPECT_THROW(s.SetSize(int64_t{1} << 50), EOutOfMemory);
  EXPECT_EQ(s.Size(), 4);
}

TEST(MemoryStreamTest, CopyFromWholeSourceAndShortSource) {
  TReadOnlyMemoryStream src(kBytes, sizeof kBytes);
  src.SetPosition(6);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(&src, 0), 10) << "count 0 copies all of the source from its start";
  EXPECT_EQ(0, std::memcmp(dst.Memory(), kBytes, 10));
  src.SetPosition(8);
  EXPECT_THROW(dst.CopyFrom(&src, 5), EReadError);
}

TEST(MemoryStreamTest, SaveAndLoadFile) {
  QTemporaryDir dir;
  const String name = dir.filePath("m.bin");
  TMemoryStream s;
  s.WriteBuffer(kBytes, 10);
  s.SaveToFile(name);
  TMemoryStream t;
  t.LoadFromFile(name);
  EXPECT_EQ(t.Size(), 10);
  EXPECT_EQ(t.Position(), 0);
  EXPECT_EQ(0, std::memcmp(t.Memory(), kBytes, 10));
  EXPECT_THROW(t.LoadFromFile(dir.filePath("missing.bin")), EFOpenError);
}

TEST(ReadOnlyMemoryStreamTest, RefusesWritesAndSizeChanges) {
  TReadOnlyMemoryStream s(kBytes, sizeof kBytes);
  EXPECT_EQ(s.Write(kBytes, 1), 0);
  EXPECT_THROW(s.WriteBuffer(kBytes, 1), EWriteError);
  EXPECT_THROW(s.SetSize(2), EStreamError);
  TReadOnlyMemoryStream bogus(nullptr, 100);
  EXPECT_EQ(bogus.Size(), 0) << "no memory means no bytes";
  TReadOnlyMemoryStream negative(kBytes, -5);
  EXPECT_EQ(negative.Size(), 0);
}

// ---- File streams ----

class FileStreamTest : public ::testing::Test {
 protected:
  String Path(const char* Name) const { return fDir.filePath(Name); }
  QTemporaryDir fDir;
};

TEST_F(FileStreamTest, CreateTruncatesAndReopens) {
  {
    TFileStream s(Path("a.bin"), fmCreate);
    s.WriteBuffer(kBytes, 10);
    EXPECT_TRUE(s.FlushToDisk());
  }
  {
    TFileStream s(Path("a.bin"), fmCreate);
    EXPECT_EQ(s.Size(), 0) << "fmCreate truncates";
    s.WriteBuffer(kBytes, 3);
  }
  TFileStream r(Path("a.bin"), fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(r.Size(), 3);
  EXPECT_EQ(r.Write(kBytes, 1), 0) << "a read-only handle writes nothing";
  EXPECT_THROW(r.WriteBuffer(kBytes, 1), EWriteError);
}

TEST_F(FileStreamTest, OpenFailuresNameTheFile) {
  try {
    TFileStream s(Path("missing.bin"), fmOpenRead);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot open file \"" + Path("missing.bin") + "\"")) << e.what();
  }
  EXPECT_THROW(TFileStream(Path("no/such/folder/x.bin"), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(fDir.path(), fmOpenRead), EFOpenError) << "a folder is no file";
  EXPECT_THROW(TFileStream(String(), fmOpenRead), EFOpenError);
}

// A pipe with no writer would block the first read for ever: it is refused at
// once, by name, and a regular file still reads after the open without waiting.
TEST_F(FileStreamTest, PipeIsRefusedWithoutWaiting) {
  const String fifo = Path("pipe.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  try {
    TFileStream s(fifo, fmOpenRead);
    FAIL() << "a pipe opened as a file";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + fifo + "\": it is a pipe or socket, not a file");
  }
  {
    TFileStream w(Path("c.bin"), fmCreate);
    w.WriteBuffer(kBytes, 10);
  }
  TFileStream r(Path("c.bin"), fmOpenRead);
  uint8_t back[10] = {};
  EXPECT_EQ(r.Read(back, 10), 10);
  EXPECT_EQ(std::memcmp(back, kBytes, 10), 0);
}

TEST_F(FileStreamTest, SetSizeExtendsAndCuts) {
  TFileStream s(Path("b.bin"), fmCreate);
  s.WriteBuffer(kBytes, 10);
  s.SetSize(4);
  EXPECT_EQ(s.Size(), 4);
  EXPECT_EQ(s.Position(), 4);
  s.SetSize(8);
  EXPECT_EQ(s.Size(), 8);
  EXPECT_THROW(s.SetSize(-1), EStreamError);
  EXPECT_EQ(ReadFile(Path("b.bin")), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(FileStreamTest, FullDeviceReportsShortWrite) {
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TFileStream s("/dev/full", fmOpenWrite);
  EXPECT_EQ(s.Write(kBytes, 10), 0);
  try {
    s.WriteBuffer(kBytes, 10);
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error");
  }
}

TEST_F(FileStreamTest, ReadOnlyFileCannotBeOpenedForWriting) {
  {
    TFileStream s(Path("ro.bin"), fmCreate);
    s.WriteBuffer(kBytes, 2);
  }
  ::chmod(QFile::encodeName(Path("ro.bin")).constData(), 0444);
  if (::access(QFile::encodeName(Path("ro.bin")).constData(), W_OK) == 0) GTEST_SKIP() << "running with permission override (root)";
  EXPECT_THROW(TFileStream(Path("ro.bin"), fmOpenReadWrite), EFOpenError);
  EXPECT_THROW(TFileStream(Path("ro.bin"), fmCreate), EFCreateError);
}

}  // namespace
