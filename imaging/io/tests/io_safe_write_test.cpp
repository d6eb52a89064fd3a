// Every kind of file write of the library (saves, EXIF injection into JPEG
// and TIFF, TIFF page deletion and insertion, layer files, documents built
// page by page, multi-page files) survives being killed, a full disk, a
// read-only file and another program's change, says why it failed, naming
// the file, and leaves no named temporary file behind.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/pixel/progress.h"
#include "imaging/jpeg/jpeg_file_transforms.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/tiff_page_handler.h"
#include "imaging/tiff/tiff_pages.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/child_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace iotest;

// A bitmap of noise, so that encoded files are large enough to be cut short.
void FillNoise(TIEBitmap* Bitmap, int Width, int Height, unsigned Seed) {
  ASSERT_TRUE(Bitmap->Allocate(Width, Height, ie24RGB, 0.0));
  std::mt19937 random(Seed);
  for (int y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
    for (int x = 0; x < Width * 3; ++x) row[x] = uint8_t(random());
  }
}

// What an operation reported: the IO object's LastError (or the platform's
// last save failure for functions that return a number) and the text of an
// exception it raised.
struct TOutcome {
  bool Ok = false;
  String LastError;
  String Raised;
};

struct TWriteKind {
  const char* Name;
  const char* FileName;
  std::function<void(const QString& Path)> MakeOriginal;
  std::function<TOutcome(const QString& Path)> Write;
  // The full disk takes this many bytes less than the file needs, where
  // a third of it would stop the write in a temporary file of its own
  // first (0: a third).
  rlim_t FullDiskShortBy = 0;
};

TOutcome SaveNoise(const QString& Path, TIOFileType Type, unsigned Seed) {
  TVazuzAdIO io;
  FillNoise(io.IEBitmap(), 160, 120, Seed);
  if (Type == ioTIFF) io.Params()->TIFF_Compression = ioTIFF_UNCOMPRESSED;
  TOutcome outcome;
  try {
    io.SaveToFile(Path, Type);
    outcome.Ok = !io.Aborting();
  } catch (const std::exception& e) {
    outcome.Raised = String::fromUtf8(e.what());
  }
  outcome.LastError = io.LastError();
  return outcome;
}

TOutcome InjectArtist(const QString& Path, bool Tiff) {
  TVazuzAdIO io;
  TOutcome outcome;
  try {
    if (!io.ParamsFromFile(Path, TIOFileType(0))) return outcome;
    io.Params()->EXIF_HasEXIFData = true;
    io.Params()->EXIF_Artist = "Somebody Else";
    outcome.Ok = Tiff ? io.InjectTIFFEXIF(Path, 0) : io.InjectJpegEXIF(Path);
  } catch (const std::exception& e) {
    outcome.Raised = String::fromUtf8(e.what());
  }
  outcome.LastError = io.LastError();
  return outcome;
}

TOutcome InsertPage(const QString& Path) {
  TIEBitmap page;
  FillNoise(&page, 120, 90, 7);
  TIOParams params;
  params.TIFF_Compression = ioTIFF_UNCOMPRESSED;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  TOutcome outcome;
  outcome.Ok = TIFFInsertPageFile(Path, &page, &params, progress) > 0 && !aborting;
  outcome.LastError = LastSafeSaveFailure();
  return outcome;
}

TOutcome DeleteFirstPage(const QString& Path) {
  TOutcome outcome;
  outcome.Ok = TIFFDeletePageFile(Path, 0) > 0;
  outcome.LastError = LastSafeSaveFailure();
  return outcome;
}

// The file forms that report through LastSafeSaveFailure: the EXIF block
// written by the JPEG codec's own injector, and the lossless rotation in place.
TOutcome InjectArtistByCodec(const QString& Path) {
  TVazuzAdIO io;
  TOutcome outcome;
  if (!io.ParamsFromFile(Path, TIOFileType(0))) return outcome;
  io.Params()->EXIF_HasEXIFData = true;
  io.Params()->EXIF_Artist = "Somebody Else";
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  outcome.Ok = InjectJPEGEXIFFile(Path, QString(), io.Params(), progress) && !aborting;
  outcome.LastError = LastSafeSaveFailure();
  if (!outcome.Ok) {
    EXPECT_EQ(ProgressTakeFailure(), outcome.LastError.toStdString()) << "the progress record says the same";
  }
  return outcome;
}

TOutcome RotateInPlace(const QString& Path) {
  TOutcome outcome;
  outcome.Ok = IEJpegTransformFileInPlace(Path, 7, 0, 2, TRect(), false, false);
  outcome.LastError = LastSafeSaveFailure();
  return outcome;
}

TOutcome ReplaceFirstPage(const QString& Path) {
  TVazuzAdIO io;
  FillNoise(io.IEBitmap(), 120, 90, 9);
  io.Params()->TIFF_Compression = ioTIFF_UNCOMPRESSED;
  TOutcome outcome;
  try {
    outcome.Ok = io.ReplaceFileTIFF(Path) > 0 && !io.Aborting();
  } catch (const std::exception& e) {
    outcome.Raised = String::fromUtf8(e.what());
  }
  outcome.LastError = io.LastError();
  return outcome;
}

void TwoPageTiff(const QString& Path) {
  ASSERT_TRUE(SaveNoise(Path, ioTIFF, 1).Ok);
  ASSERT_TRUE(InsertPage(Path).Ok);
}

// A PDF document of four noise pages added one by one, each page's image
// kept in a temporary file until the document is closed.
TOutcome PageByPagePDF(const QString& Path, unsigned Seed) {
  TVazuzAdIO io;
  TOutcome outcome;
  try {
    io.CreatePDFFile(Path);
    for (unsigned page = 0; page < 4; ++page) {
      FillNoise(io.IEBitmap(), 120, 90, Seed * 10 + page);
      io.SaveToPDF();
    }
    io.ClosePDFFile();
    outcome.Ok = !io.Aborting();
  } catch (const std::exception& e) {
    outcome.Raised = String::fromUtf8(e.what());
  }
  outcome.LastError = io.LastError();
  return outcome;
}

// A multi-page TIFF of three noise pages written from a frame container.
TOutcome MultiPageTiff(const QString& Path, unsigned Seed) {
  // The frames in memory: only the written file meets the full disk.
  TIEMultiBitmap frames(false);
  for (unsigned page = 0; page < 3; ++page) {
    TIEBitmap b;
    FillNoise(&b, 120, 90, Seed * 10 + page);
    frames.AppendImage(&b);
  }
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  for (int i = 0; i < frames.Count(); ++i) mio->Params(i)->TIFF_Compression = ioTIFF_UNCOMPRESSED;
  TOutcome outcome;
  try {
    mio->SaveToFileTIFF(Path);
    outcome.Ok = !mio->Aborting();
  } catch (const std::exception& e) {
    outcome.Raised = String::fromUtf8(e.what());
  }
  outcome.LastError = mio->LastError();
  return outcome;
}

const TWriteKind kKinds[] = {
    {"JPEG save", "a.jpg", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioJPEG, 1).Ok); },
     [](const QString& p) { return SaveNoise(p, ioJPEG, 2); }},
    {"TIFF save", "a.tif", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioTIFF, 1).Ok); },
     [](const QString& p) { return SaveNoise(p, ioTIFF, 2); }},
    {"EXIF into JPEG", "a.jpg", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioJPEG, 1).Ok); },
     [](const QString& p) { return InjectArtist(p, false); }},
    {"EXIF into TIFF", "a.tif", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioTIFF, 1).Ok); },
     [](const QString& p) { return InjectArtist(p, true); }},
    {"TIFF page insertion", "a.tif", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioTIFF, 1).Ok); }, InsertPage},
    {"TIFF page deletion", "a.tif", TwoPageTiff, DeleteFirstPage},
    {"TIFF page replacement", "a.tif", TwoPageTiff, ReplaceFirstPage},
    {"EXIF by the JPEG codec", "a.jpg", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioJPEG, 1).Ok); },
     InjectArtistByCodec},
    {"lossless rotation in place", "a.jpg", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioJPEG, 1).Ok); },
     RotateInPlace},
    {"layer file save", "a.lyr", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioLYR, 1).Ok); },
     [](const QString& p) { return SaveNoise(p, ioLYR, 2); }},
    // The one page's image is most of the document.
    {"PDF save", "a.pdf", [](const QString& p) { ASSERT_TRUE(SaveNoise(p, ioPDF, 1).Ok); },
     [](const QString& p) { return SaveNoise(p, ioPDF, 2); }, 200},
    {"PDF built page by page", "a.pdf", [](const QString& p) { ASSERT_TRUE(PageByPagePDF(p, 1).Ok); },
     [](const QString& p) { return PageByPagePDF(p, 2); }},
    {"multi-page TIFF", "a.tif", [](const QString& p) { ASSERT_TRUE(MultiPageTiff(p, 1).Ok); },
     [](const QString& p) { return MultiPageTiff(p, 2); }},
};

class SafeWrite : public ::testing::Test {
 protected:
  // The library's temporary files go to a folder of the test's own, so a
  // test can tell what a write left there.
  void SetUp() override {
    fSavedTempPath = IEGetGlobalSettings()->TempPath();
    IEGetGlobalSettings()->SetTempPath(fTemp.path());
  }
  void TearDown() override {
    SetSafeSaveTestHook(nullptr);
    IEGetGlobalSettings()->SetTempPath(fSavedTempPath);
  }
  QStringList TemporaryFiles() const {
    return QDir(fTemp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }
  QStringList Entries() const {
    return QDir(fDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }
  QString Message(const QString& Path, const char* Reason) const {
    return QStringLiteral("Cannot write file \"%1\": %2").arg(Path, QString::fromLatin1(Reason));
  }
  // Body(kind, path, before) for every kind of write, on an original file
  // of that kind made first (before: its bytes) and removed afterwards.
  void ForEachKind(const std::function<void(const TWriteKind&, const QString&, const QByteArray&)>& Body) {
    for (const TWriteKind& kind : kKinds) {
      SCOPED_TRACE(kind.Name);
      const QString path = fDir.filePath(QString::fromLatin1(kind.FileName));
      kind.MakeOriginal(path);
      Body(kind, path, ReadAll(path));
      if (HasFatalFailure()) return;
      QFile::remove(path);
    }
  }
  QTemporaryDir fDir;
  QTemporaryDir fTemp;
  String fSavedTempPath;
};

TEST_F(SafeWrite, KilledWriteLeavesTheOldOrTheNewFileAndNoCopy) {
  ForEachKind([&](const TWriteKind& kind, const QString& path, const QByteArray& before) {
    int stops = 0;
    SetSafeSaveTestHook([&](TSafeSaveStage, const String&) { ++stops; });
    ASSERT_TRUE(kind.Write(path).Ok);
    SetSafeSaveTestHook(nullptr);
    const QByteArray after = ReadAll(path);
    ASSERT_NE(after, before);
    ASSERT_GE(stops, 3);
    std::mt19937 random(stops);
    for (const int point : {1, int(std::uniform_int_distribution<int>(2, stops - 1)(random)), stops}) {
      SCOPED_TRACE(testing::Message() << "killed at stop " << point << " of " << stops);
      ASSERT_TRUE(WriteAll(path, before));
      InChild([&] {
        int seen = 0;
        SetSafeSaveTestHook([&](TSafeSaveStage, const String&) {
          if (++seen == point) ::kill(::getpid(), SIGKILL);
        });
        kind.Write(path);
        return QByteArray();
      });
      const QByteArray now = ReadAll(path);
      EXPECT_TRUE(now == before || now == after) << "a mixture of old and new";
      // A copy given a name just before the rename is removed by the next
      // write in the folder; before that the copy has no name at all.
      if (point < stops) {
        EXPECT_EQ(Entries(), QStringList{QString::fromLatin1(kind.FileName)});
      }
      // What the write kept on the side had no name either.
      EXPECT_EQ(TemporaryFiles(), QStringList());
      ASSERT_TRUE(SafeSaveToFile(fDir.filePath(QStringLiteral("next.txt")), "x", 1));
      EXPECT_EQ(Entries(), (QStringList{QString::fromLatin1(kind.FileName), QStringLiteral("next.txt")}));
      QFile::remove(fDir.filePath(QStringLiteral("next.txt")));
    }
  });
}

TEST_F(SafeWrite, FullDiskGivesOneMessageNamingTheFile) {
  ForEachKind([&](const TWriteKind& kind, const QString& path, const QByteArray& before) {
    // The limit cuts the new file short, wherever its bytes come from.
    const rlim_t limit = kind.FullDiskShortBy > 0 ? rlim_t(before.size()) - kind.FullDiskShortBy : rlim_t(before.size() / 3);
    const QByteArray reported = InChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &small);
      const TOutcome outcome = kind.Write(path);
      return (outcome.Ok ? QByteArray("ok") : QByteArray("failed")) + '\n' + outcome.LastError.toUtf8() + '\n' +
             outcome.Raised.toUtf8();
    });
    const QList<QByteArray> lines = reported.split('\n');
    ASSERT_EQ(lines.size(), 3) << reported.constData();
    EXPECT_EQ(lines[0], "failed");
    EXPECT_EQ(lines[1].toStdString(), Message(path, "disk full").toStdString());
    if (!lines[2].isEmpty()) {
      EXPECT_EQ(lines[2].toStdString(), Message(path, "disk full").toStdString());
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(Entries(), QStringList{QString::fromLatin1(kind.FileName)});
  });
}

TEST_F(SafeWrite, ReadOnlyFileIsKeptAndSaysSo) {
  ForEachKind([&](const TWriteKind& kind, const QString& path, const QByteArray& before) {
    ::chmod(QFile::encodeName(path).constData(), 0444);
    const TOutcome outcome = kind.Write(path);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.LastError.toStdString(), Message(path, "file is read-only").toStdString());
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(Entries().join(' ').toStdString(), kind.FileName);
    ::chmod(QFile::encodeName(path).constData(), 0644);
  });
}

TEST_F(SafeWrite, AnotherProgramsChangeWinsAndIsReported) {
  ForEachKind([&](const TWriteKind& kind, const QString& path, const QByteArray&) {
    QByteArray theirs;
    SetSafeSaveTestHook([&](TSafeSaveStage Stage, const String& Target) {
      if (Stage != TSafeSaveStage::BeforeRename) return;
      const int fd = ::open(QFile::encodeName(Target).constData(), O_WRONLY | O_APPEND);
      (void)!::write(fd, "their change", 12);
      ::close(fd);
      theirs = ReadAll(Target);
    });
    const TOutcome outcome = kind.Write(path);
    SetSafeSaveTestHook(nullptr);
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.LastError.toStdString(),
              Message(path, "the file was changed by another program since it was read; its change is kept").toStdString());
    EXPECT_EQ(ReadAll(path), theirs);
    EXPECT_EQ(Entries(), QStringList{QString::fromLatin1(kind.FileName)});
  });
}

// A document built page by page whose page images cannot be kept (the
// temporary folder missing, or full) says why, is dropped, and leaves its
// target as it was; closing it afterwards, or destroying the component, has
// nothing left to do.
TEST_F(SafeWrite, APageDocumentWhoseImagesCannotBeKeptIsDroppedAndSaysWhy) {
  const QString path = fDir.filePath(QStringLiteral("a.pdf"));
  ASSERT_TRUE(PageByPagePDF(path, 1).Ok);
  const QByteArray before = ReadAll(path);
  const QString temp = QDir::cleanPath(fTemp.path());
  struct {
    const char* Name;
    QString TempFolder;
    rlim_t Limit;  // 0: none
    QString Said;
  } const cases[] = {
      {"temporary folder missing", temp + QStringLiteral("/gone"), 0,
       QStringLiteral("Cannot create file \"%1/gone\". No such file or directory").arg(temp)},
      {"temporary folder full", temp, 8000, QStringLiteral("Cannot write file \"%1\": disk full").arg(temp)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray reported = InChild([&] {
      IEGetGlobalSettings()->SetTempPath(c.TempFolder);
      if (c.Limit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{c.Limit, c.Limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
      }
      QByteArray said;
      {
        TVazuzAdIO io;
        io.CreatePDFFile(path);
        FillNoise(io.IEBitmap(), 120, 90, 5);
        try {
          io.SaveToPDF();
          said = "no failure";
        } catch (const std::exception& e) {
          said = QByteArray(e.what()) + '\n' + io.LastError().toUtf8() + '\n' + (io.Aborting() ? "aborting" : "");
        }
        // The document is gone: adding to it or closing it does nothing more.
        try {
          io.SaveToPDF();
        } catch (const EIEException& e) {
          said += QByteArray("\n") + e.what();
        }
        io.ClosePDFFile();
      }  // the destructor closes nothing either
      return said;
    });
    const QList<QByteArray> lines = reported.split('\n');
    ASSERT_EQ(lines.size(), 4) << reported.constData();
    EXPECT_EQ(String::fromUtf8(lines[0]), c.Said);
    EXPECT_EQ(String::fromUtf8(lines[1]), c.Said);
    EXPECT_EQ(lines[2], "aborting");
    EXPECT_EQ(lines[3], "No PDF document in progress");
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("a.pdf")});
    EXPECT_EQ(TemporaryFiles(), QStringList());
  }
}

// Every write through a symbolic link to a missing file says that, rather
// than that another program changed the file or that it cannot be opened,
// and leaves the link as it was.
TEST_F(SafeWrite, DanglingLinkGivesTheRealReason) {
  const QString link = fDir.filePath(QStringLiteral("link.jpg"));
  const QString missing = fDir.filePath(QStringLiteral("gone/photo.jpg"));
  ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(link).constData()), 0);
  const QString reason = QStringLiteral("it is a symbolic link to \"%1\", which does not exist").arg(missing);
  auto viaIO = [](const std::function<void(TVazuzAdIO&)>& Write) {
    TVazuzAdIO io;
    FillNoise(io.IEBitmap(), 16, 16, 1);
    io.Params()->EXIF_HasEXIFData = true;
    io.Params()->EXIF_Artist = "Somebody";
    String raised;
    try {
      Write(io);
    } catch (const std::exception& e) {
      raised = String::fromUtf8(e.what());
    }
    return io.LastError() + QLatin1Char('|') + raised;
  };
  const std::pair<const char*, std::function<String()>> writes[] = {
      {"save", [&] { return viaIO([&](TVazuzAdIO& io) { io.SaveToFile(link, ioJPEG); }); }},
      {"EXIF injection", [&] { return viaIO([&](TVazuzAdIO& io) { io.InjectJpegEXIF(link); }); }},
      {"EXIF by the codec",
       [&] {
         TIOParams params;
         bool aborting = false;
         TProgressRec progress = ProgressInitAbortOnly(aborting, true);
         EXPECT_FALSE(InjectJPEGEXIFFile(link, QString(), &params, progress));
         return LastSafeSaveFailure();
       }},
      {"lossless rotation", [&] {
         EXPECT_FALSE(IEJpegTransformFileInPlace(link, 7, 0, 2, TRect(), false, false));
         return LastSafeSaveFailure();
       }},
      {"TIFF page insertion", [&] { return InsertPage(link).LastError; }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    const String said = write();
    EXPECT_TRUE(said.contains(reason)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("another program"))) << said.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), missing);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("link.jpg")});
  }
}

// The state a save expects is the one the file had when the image was
// loaded: another program's edit made in between is kept and the save says
// why; the component's own writes in between do not count.
TEST_F(SafeWrite, EditBetweenLoadAndSaveIsKept) {
  const QString path = fDir.filePath(QStringLiteral("a.jpg"));
  const QString other = fDir.filePath(QStringLiteral("b.jpg"));
  ASSERT_TRUE(SaveNoise(path, ioJPEG, 1).Ok);
  const QByteArray theirs = [&] {
    EXPECT_TRUE(SaveNoise(other, ioJPEG, 3).Ok);
    return ReadAll(other);
  }();
  TVazuzAdIO io;
  ASSERT_TRUE(io.LoadFromFile(path, ioJPEG));
  ASSERT_TRUE(WriteAll(path, theirs));  // another program's edit
  EXPECT_THROW(io.SaveToFile(path, ioJPEG), EFCreateError);
  EXPECT_EQ(io.LastError().toStdString(),
            Message(path, "the file was changed by another program since it was read; its change is kept").toStdString());
  EXPECT_EQ(ReadAll(path), theirs);
  // Another name needs no check, and saving twice over it is no conflict.
  const QString copy = fDir.filePath(QStringLiteral("copy.jpg"));
  io.SaveToFile(copy, ioJPEG);
  EXPECT_FALSE(io.Aborting());
  io.SaveToFile(copy, ioJPEG);
  EXPECT_FALSE(io.Aborting()) << io.LastError().toStdString();

  // Loaded, a rating written into the file by the same component, saved.
  TVazuzAdIO again;
  ASSERT_TRUE(again.LoadFromFile(path, ioJPEG));
  again.Params()->EXIF_HasEXIFData = true;
  again.Params()->EXIF_XPRating = 2;
  ASSERT_TRUE(again.InjectJpegEXIF(path));
  again.SaveToFile(path, ioJPEG);
  EXPECT_FALSE(again.Aborting()) << again.LastError().toStdString();
  EXPECT_NE(ReadAll(path), theirs);
}

TEST_F(SafeWrite, TiffHandlerKeepsAnEditMadeAfterItsRead) {
  const QString path = fDir.filePath(QStringLiteral("a.tif"));
  TwoPageTiff(path);
  TIETIFFHandler handler;
  ASSERT_TRUE(handler.ReadFile(path));
  handler.DeletePage(0);
  QByteArray theirs = ReadAll(path);
  theirs.append("their change");
  ASSERT_TRUE(WriteAll(path, theirs));
  try {
    handler.WriteFile(path);
    ADD_FAILURE() << "the edited file was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().toStdString(),
              Message(path, "the file was changed by another program since it was read; its change is kept").toStdString());
  }
  EXPECT_EQ(ReadAll(path), theirs);
  // Read again: its own writes one after another go through.
  ASSERT_TRUE(handler.ReadFile(path));
  handler.WriteFile(path);
  handler.WriteFile(path);
  EXPECT_NE(ReadAll(path), theirs);
  TIETIFFHandler check;
  ASSERT_TRUE(check.ReadFile(path));
  EXPECT_EQ(check.PageCount(), 2);
}

// A metadata injection writes values read from the file earlier: a tag or a
// keyword another program added in between must not be lost under them.
TEST_F(SafeWrite, InjectionKeepsAnEditMadeAfterTheParametersRead) {
  const QString path = fDir.filePath(QStringLiteral("a.jpg"));
  struct TCase {
    const char* Name;
    std::function<void(TVazuzAdIO&)> Edit;
    std::function<bool(TVazuzAdIO&)> Inject;
  } cases[] = {
      {"EXIF", [](TVazuzAdIO& io) { io.Params()->EXIF_Copyright = "theirs"; },
       [&](TVazuzAdIO& io) { return io.InjectJpegEXIF(path); }},
      {"IPTC", [](TVazuzAdIO& io) { io.Params()->IPTC_Info()->AddStringItem(2, 25, "their keyword"); },
       [&](TVazuzAdIO& io) { return io.InjectJpegIPTC(path); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(SaveNoise(path, ioJPEG, 1).Ok);
    TVazuzAdIO mine;
    ASSERT_TRUE(mine.ParamsFromFile(path));
    mine.Params()->EXIF_HasEXIFData = true;
    mine.Params()->EXIF_Artist = "mine";
    {
      TVazuzAdIO theirs;  // another program's edit between the read and the write
      ASSERT_TRUE(theirs.ParamsFromFile(path));
      theirs.Params()->EXIF_HasEXIFData = true;
      c.Edit(theirs);
      ASSERT_TRUE(c.Inject(theirs));
    }
    const QByteArray edited = ReadAll(path);
    EXPECT_THROW(c.Inject(mine), Exception);
    EXPECT_EQ(mine.LastError().toStdString(),
              Message(path, "the file was changed by another program since it was read; its change is kept").toStdString());
    EXPECT_EQ(ReadAll(path), edited);
    // Read again, the component's own writes one after another go through.
    ASSERT_TRUE(mine.ParamsFromFile(path));
    mine.Params()->EXIF_Artist = "mine";
    EXPECT_TRUE(c.Inject(mine));
    EXPECT_TRUE(c.Inject(mine));
    TVazuzAdIO check;
    ASSERT_TRUE(check.ParamsFromFile(path));
    if (std::string(c.Name) == "EXIF") EXPECT_EQ(check.Params()->EXIF_Copyright, "theirs");
    else EXPECT_GE(check.Params()->IPTC_Info()->IndexOf(2, 25), 0);
    QFile::remove(path);
  }
}

}  // namespace
