// The single-image and the multi-image component read the same formats:
// every file one of them loads, the other loads too, with the same number
// of pages or frames; a file neither can read is refused by both with a
// reason. The files are made by the test (PDF documents written here, video
// clips by ffmpeg).
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/tests/pdf_test_support.h"
#include "imaging/mio/vazuzad_mio.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <iostream>

namespace {

using namespace outside_tools;

enum class TDoor { Single, Multi };

const char* DoorName(TDoor Door) { return Door == TDoor::Single ? "TVazuzAdIO" : "TVazuzAdMIO"; }

struct TLoadOutcome {
  bool Loaded = false;
  int Count = 0;  // the single image's ImageCount, the multi-image's frames
  QString Error;
};

TLoadOutcome LoadThrough(TDoor Door, const QString& File) {
  TLoadOutcome out;
  if (Door == TDoor::Single) {
    TVazuzAdIO io;
    out.Loaded = io.LoadFromFile(File, true);
    out.Count = io.Params()->ImageCount();
    out.Error = io.LastError();
  } else {
    TVazuzAdMIO mio;
    out.Loaded = mio.LoadFromFile(File, true);
    out.Count = mio.IEMBitmap()->Count();
    out.Error = mio.LastError();
  }
  return out;
}

// A clip of Frames frames of 32 x 24 in the codec and container ffmpeg
// chooses for the name's extension; empty when ffmpeg fails.
QString MakeClip(const QTemporaryDir& Dir, const QString& Name, const QString& Codec, int Frames) {
  const QString path = Dir.filePath(Name);
  const QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("testsrc=size=32x24:rate=25:duration=%1").arg(Frames / 25.0), "-c:v",
                            Codec, path};
  return RunInstalledTool("ffmpeg", args).Ok() ? path : QString();
}

struct TFileCase {
  const char* Name;
  int Count;
};

TEST(FrontEnds, EachReadsWhatTheOtherReads) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
  ASSERT_TRUE(WriteFileBytes(pdf, pdf_test::MakePdf({{200, 100, 1, 0, 0}, {144, 72, 0, 0, 1}, {50, 50, 0, 1, 0}})));
  std::vector<std::pair<QString, int>> files = {{pdf, 3}};
  if (ToolAvailable("ffmpeg")) {
    const struct {
      const char* Name;
      const char* Codec;
      int Frames;
    } clips[] = {{"clip.mp4", "mpeg4", 10}, {"clip.mpg", "mpeg1video", 10}, {"clip.mpeg", "mpeg2video", 5}};
    for (const auto& c : clips) {
      const QString clip = MakeClip(dir, QString::fromLatin1(c.Name), QString::fromLatin1(c.Codec), c.Frames);
      ASSERT_FALSE(clip.isEmpty()) << c.Name;
      files.emplace_back(clip, c.Frames);
    }
  } else {
    std::cout << "ffmpeg is not installed: only the PDF document is loaded\n";
  }
  for (const auto& [file, count] : files)
    for (TDoor door : {TDoor::Single, TDoor::Multi}) {
      const TLoadOutcome out = LoadThrough(door, file);
      EXPECT_TRUE(out.Loaded) << DoorName(door) << " " << file.toStdString() << ": " << out.Error.toStdString();
      EXPECT_EQ(out.Count, count) << DoorName(door) << " " << file.toStdString();
    }
}

TEST(FrontEnds, BothRefuseWhatNeitherCanReadWithOneReason) {
  QTemporaryDir dir;
  const struct {
    const char* Name;
    QByteArray Bytes;
    const char* Reason;  // the start of the message, %1 the file's path
  } cases[] = {
      {"broken.pdf", "%PDF-1.5\nthis is no document\n", "The PDF document is damaged and cannot be read"},
      {"broken.mp4", QByteArray(600, 'q'), "The file \"%1\" is not a video that can be read"},
  };
  for (const auto& c : cases) {
    const QString file = dir.filePath(QString::fromLatin1(c.Name));
    ASSERT_TRUE(WriteFileBytes(file, c.Bytes));
    const QString reason = QString::fromLatin1(c.Reason).replace(QStringLiteral("%1"), file);
    for (TDoor door : {TDoor::Single, TDoor::Multi}) {
      const TLoadOutcome out = LoadThrough(door, file);
      EXPECT_FALSE(out.Loaded) << DoorName(door) << " " << c.Name;
      EXPECT_TRUE(out.Error.startsWith(reason)) << DoorName(door) << " " << c.Name << ": " << out.Error.toStdString();
    }
  }
}

}  // namespace
