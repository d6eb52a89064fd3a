// Mapped file streams: a regular file reads as its bytes; what cannot be
// mapped reads as an empty stream that says so, for the caller to read the
// file another way.
#include "platform/rtl/mapped_file_stream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

String WriteFile(const QTemporaryDir& Dir, const char* Name, const std::vector<uint8_t>& Bytes) {
  const String path = Dir.filePath(QString::fromLatin1(Name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(Bytes.data()), qint64(Bytes.size()));
  return path;
}

TEST(MappedFileStream, ReadsTheFileAsMemory) {
  QTemporaryDir dir;
  std::vector<uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 256);
  TFileStream file(WriteFile(dir, "data", bytes), fmOpenRead);
  TMappedFileStream mapped(file.Handle(), file.Size());
  ASSERT_TRUE(mapped.Mapped());
  EXPECT_EQ(mapped.Size(), int64_t(bytes.size()));
  EXPECT_EQ(std::vector<uint8_t>(mapped.Memory(), mapped.Memory() + bytes.size()), bytes);
  mapped.SetPosition(69990);
  uint8_t tail[20] = {};
  EXPECT_EQ(mapped.Read(tail, 20), 10);  // a short read at the end, as for any memory stream
  EXPECT_EQ(tail[9], bytes.back());
}

TEST(MappedFileStream, WhatCannotBeMappedIsEmpty) {
  QTemporaryDir dir;
  TFileStream empty(WriteFile(dir, "empty", {}), fmOpenRead);
  TFileStream small(WriteFile(dir, "small", {1, 2, 3}), fmOpenRead);
  const std::string fifo = dir.filePath(QStringLiteral("fifo")).toStdString();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int pipe = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  struct TCase {
    const char* Name;
    int Handle;
    int64_t Size;
  } cases[] = {
      {"empty file", empty.Handle(), 0},
      {"more than the file holds", small.Handle(), 4},
      {"a pipe", pipe, 100},
      {"a closed handle", -1, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMappedFileStream mapped(c.Handle, c.Size);
    EXPECT_FALSE(mapped.Mapped());
    EXPECT_EQ(mapped.Size(), 0);
  }
  close(pipe);
}

}  // namespace
