// The single-image and the multi-image component read the same formats:
// every file one of them loads, the other loads too, with the same number
// of pages or frames; a file neither can read is refused by both with a
// reason. The files are made by the test (PDF documents written here, video
// clips by ffmpeg).
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/tests/mio_test_support.h"
#include "imaging/mio/tests/pdf_test_support.h"
#include "imaging/mio/vazuzad_mio.h"
#include "testsupport/dng_builder.h"
#include "testsupport/outside_tools.h"
#include "testsupport/wmf_builder.h"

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

// How a file is handed to a door without a format: by name (content when
// the name says nothing), by content alone (the extension for a format no
// signature tells), and by content with the extension as the fallback.
enum class TEntry { ByName, NoFormat, Auto };

const char* EntryName(TEntry Entry) {
  switch (Entry) {
    case TEntry::ByName: return "LoadFromFile(name, true)";
    case TEntry::NoFormat: return "LoadFromFile(name, 0)";
    case TEntry::Auto: return "LoadFromFileAuto";
  }
  return "";
}

TLoadOutcome LoadThrough(TDoor Door, TEntry Entry, const QString& File) {
  if (Entry == TEntry::ByName) return LoadThrough(Door, File);
  TLoadOutcome out;
  if (Door == TDoor::Single) {
    TVazuzAdIO io;
    out.Loaded = Entry == TEntry::Auto ? io.LoadFromFileAuto(File) : io.LoadFromFile(File, TIOFileType(ioUnknown));
    out.Count = io.Params()->ImageCount();
    out.Error = io.LastError();
  } else {
    TVazuzAdMIO mio;
    out.Loaded = Entry == TEntry::Auto ? mio.LoadFromFileAuto(File) : mio.LoadFromFile(File, TIOFileType(ioUnknown));
    out.Count = mio.IEMBitmap()->Count();
    out.Error = mio.LastError();
  }
  return out;
}

// A file of the format written by the single-image component's own writer.
QString SavedFile(const QTemporaryDir& Dir, const char* Name, TIOFileType Code) {
  const QString path = Dir.filePath(QString::fromLatin1(Name));
  TIEBitmap bitmap(24, 16, ie24RGB, 0.0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) bitmap.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 10), uint8_t(y * 15), 90});
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SaveToFile(path, Code);
  return io->Aborting() ? QString() : path;
}

QString BytesFile(const QTemporaryDir& Dir, const char* Name, const std::vector<uint8_t>& Bytes) {
  const QString path = Dir.filePath(QString::fromLatin1(Name));
  const bool written =
      WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size())));
  return written ? path : QString();
}

// An icon made a cursor: the directory's type 2, each image with a hot spot.
QString CursorFile(const QTemporaryDir& Dir) {
  const QString icon = SavedFile(Dir, "cursor.ico", ioICO);
  if (icon.isEmpty()) return {};
  QByteArray bytes = ReadFileBytes(icon);
  bytes[2] = 2;
  const QString path = Dir.filePath(QStringLiteral("arrow.cur"));
  return WriteFileBytes(path, bytes) ? path : QString();
}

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

TEST(FrontEnds, EveryReadableFormatLoadsThroughBothDoorsAlike) {
  QTemporaryDir dir;
  struct TCase {
    const char* Name;
    QString File;
    bool EveryEntry;  // false: only a load by name reads it (its content alone tells nothing here)
  };
  std::vector<TCase> cases;
  const struct {
    const char* Name;
    TIOFileType Code;
  } written[] = {{"a.tif", ioTIFF},   {"a.gif", ioGIF},    {"a.jpg", ioJPEG}, {"a.pcx", ioPCX},  {"a.bmp", ioBMP},
                 {"a.ico", ioICO},    {"a.png", ioPNG},    {"a.dcm", ioDICOM}, {"a.tga", ioTGA}, {"a.ppm", ioPXM},
                 {"a.wbmp", ioWBMP},  {"a.jp2", ioJP2},    {"a.j2k", ioJ2K},  {"a.pdf", ioPDF},  {"a.dcx", ioDCX},
                 {"a.psd", ioPSD},    {"a.lyr", ioLYR},    {"a.svg", ioSVG},  {"a.hdp", ioHDP},  {"a.webp", ioWEBP}};
  for (const auto& w : written) {
    const QString file = SavedFile(dir, w.Name, w.Code);
    ASSERT_FALSE(file.isEmpty()) << w.Name;
    cases.push_back({w.Name, file, true});
  }
  cases.push_back({"arrow.cur", CursorFile(dir), true});
  cases.push_back({"drawing.wmf", BytesFile(dir, "drawing.wmf", wmf_builder::TwoColourDrawing()), true});
  cases.push_back({"photo.dng", BytesFile(dir, "photo.dng", dng_builder::BuildDng({})), true});
  if (ToolAvailable("ffmpeg")) {
    cases.push_back({"clip.mp4", MakeClip(dir, QStringLiteral("clip.mp4"), QStringLiteral("mpeg4"), 3), true});
    cases.push_back({"clip.avi", MakeClip(dir, QStringLiteral("clip.avi"), QStringLiteral("mjpeg"), 3), true});
  }
  // The archive library tells an archive by its content only once it has
  // been loaded: until then only its name does.
  const QString inner = SavedFile(dir, "inner.png", ioPNG);
  const QString zip = miotest::MakeWithPython(
      dir, QStringLiteral("pictures.zip"),
      QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.write('%1', 'a.png')")
          .arg(inner));
  if (!zip.isEmpty()) cases.push_back({"pictures.zip", zip, false});
  for (const TCase& c : cases) {
    ASSERT_FALSE(c.File.isEmpty()) << c.Name;
    for (TEntry entry : {TEntry::ByName, TEntry::NoFormat, TEntry::Auto}) {
      if (entry != TEntry::ByName && !c.EveryEntry) continue;
      const TLoadOutcome single = LoadThrough(TDoor::Single, entry, c.File);
      const TLoadOutcome multi = LoadThrough(TDoor::Multi, entry, c.File);
      EXPECT_TRUE(single.Loaded) << c.Name << " " << EntryName(entry) << ": " << single.Error.toStdString();
      EXPECT_TRUE(multi.Loaded) << c.Name << " " << EntryName(entry) << ": " << multi.Error.toStdString();
      EXPECT_GE(multi.Count, 1) << c.Name << " " << EntryName(entry);
    }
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
