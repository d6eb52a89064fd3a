#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/one_shot_http_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

using namespace iotest;

// A format added at run time through the registry: "TST!" then width and
// height bytes; the reader fills a grey image of that size.
constexpr TIOFileType kTestFormat = 8301;
int gTestReads = 0;

void ReadTestFormat(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  ++gTestReads;
  uint8_t head[6] = {};
  if (Stream->Read(head, 6) != 6 || std::memcmp(head, "TST!", 4) != 0) {
    *Progress.Aborting = true;
    return;
  }
  Params->SetWidth(head[4]);
  Params->SetHeight(head[5]);
  if (!ParamsOnly) Bitmap->Allocate(head[4], head[5], ie8g, 128.0);
}

// Counts the work notifications of a component.
struct TWorkCounter {
  int Finished = 0;
  void Attach(TVazuzAdIO& IO) {
    IO.OnFinishWork = [this](TObject*) { ++Finished; };
  }
};

class LoadDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fTemp.isValid());
    fDir = QDir(fTemp.path());
    auto info = std::make_unique<TIEFileFormatInfo>(
        kTestFormat, QStringLiteral("Test format"), QStringLiteral("TSTFMT"), ReadTestFormat, TIEWriteImageStream{},
        [](std::span<const uint8_t> Head, TIOFileType) {
          return Head.size() >= 4 && std::memcmp(Head.data(), "TST!", 4) == 0;
        },
        TIECountImageStream{});
    TIEFileFormatInfo::AddToRegistry(std::move(info));
    gTestReads = 0;
  }
  void TearDown() override { IERemoveFileFormat(kTestFormat); }

  QString Write(const QString& Name, const QByteArray& Data) {
    const QString path = fDir.filePath(Name);
    EXPECT_TRUE(WriteAll(path, Data));
    return path;
  }

  QTemporaryDir fTemp;
  QDir fDir;
};

TEST_F(LoadDispatch, JpegByContentExtensionAndCode) {
  const QString jpeg = MakeJpeg(fDir, QStringLiteral("photo.jpg"), 40, 30);
  if (jpeg.isEmpty()) GTEST_SKIP() << "cjpeg is not installed";
  const QString renamed = fDir.filePath(QStringLiteral("photo.unknownext"));
  ASSERT_TRUE(QFile::copy(jpeg, renamed));

  struct {
    const char* Name;
    std::function<bool(TVazuzAdIO&)> Load;
  } cases[] = {
      {"by content", [&](TVazuzAdIO& io) { return io.LoadFromFile(jpeg, TIOFileType(0)); }},
      {"by caller's code", [&](TVazuzAdIO& io) { return io.LoadFromFile(jpeg, ioJPEG); }},
      {"by extension", [&](TVazuzAdIO& io) { return io.LoadFromFile(jpeg, false); }},
      {"unknown extension, content checked", [&](TVazuzAdIO& io) { return io.LoadFromFile(renamed, true); }},
      {"content with extension fallback", [&](TVazuzAdIO& io) { return io.LoadFromFileAuto(renamed); }},
      {"stream", [&](TVazuzAdIO& io) {
         TFileStream s(jpeg, fmOpenRead);
         return io.LoadFromStream(&s);
       }},
      {"buffer", [&](TVazuzAdIO& io) {
         const QByteArray data = ReadAll(jpeg);
         return io.LoadFromBuffer(data.constData(), int32_t(data.size()));
       }},
  };
  for (auto& c : cases) {
    TVazuzAdIO io;
    EXPECT_TRUE(c.Load(io)) << c.Name;
    EXPECT_FALSE(io.Aborting()) << c.Name;
    EXPECT_EQ(io.IEBitmap()->Width(), 40) << c.Name;
    EXPECT_EQ(io.IEBitmap()->Height(), 30) << c.Name;
    EXPECT_EQ(io.Params()->FileType, ioJPEG) << c.Name;
  }
}

TEST_F(LoadDispatch, UnknownContentAndNamesFailWithTheirNotifications) {
  const QString text = Write(QStringLiteral("notes.unknownext"), QByteArrayLiteral("just some words, no image"));
  struct {
    const char* Name;
    std::function<bool(TVazuzAdIO&)> Load;
    int Notifications;  // OnFinishWork calls: the aborted-work notice
  } cases[] = {
      {"empty name", [](TVazuzAdIO& io) { return io.LoadFromFile(QString(), TIOFileType(0)); }, 1},
      {"unrecognised content", [&](TVazuzAdIO& io) { return io.LoadFromFile(text, TIOFileType(0)); }, 1},
      {"unknown extension, no content check", [&](TVazuzAdIO& io) { return io.LoadFromFile(text, false); }, 1},
      {"unknown extension and content", [&](TVazuzAdIO& io) { return io.LoadFromFile(text, true); }, 1},
      {"code without registry entry", [&](TVazuzAdIO& io) { return io.LoadFromFile(text, TIOFileType(9999)); }, 1},
      {"format code 0", [&](TVazuzAdIO& io) { return io.LoadFromFileFormat(text, 0); }, 0},
      {"portable device path", [](TVazuzAdIO& io) { return io.LoadFromFile(QStringLiteral("WPD:/phone/DCIM/1.jpg"), false); }, 0},
      {"stream nobody recognises", [](TVazuzAdIO& io) {
         const char bytes[] = "plain words in a stream";
         TReadOnlyMemoryStream s(bytes, sizeof bytes);
         return io.LoadFromStream(&s);
       }, 0},
      {"empty buffer", [](TVazuzAdIO& io) { return io.LoadFromBuffer(nullptr, 0); }, 0},
  };
  for (auto& c : cases) {
    TVazuzAdIO io;
    TWorkCounter counter;
    counter.Attach(io);
    EXPECT_FALSE(c.Load(io)) << c.Name;
    EXPECT_TRUE(io.Aborting()) << c.Name;
    EXPECT_EQ(counter.Finished, c.Notifications) << c.Name;
    EXPECT_TRUE(io.IEBitmap()->IsEmpty()) << c.Name;
  }
}

// A program opens files by name: what no extension or content names fails
// with the reason the load by content gives, not with an empty one.
TEST_F(LoadDispatch, ExtensionDrivenLoadOfNothingKnownSaysWhy) {
  const QString text = Write(QStringLiteral("layers.xcf"), QByteArrayLiteral("gimp xcf v011 and more"));
  const QString missing = fDir.filePath(QStringLiteral("gone.xcf"));
  const struct {
    QString File;
    bool CheckUnknown;
    const char* Reason;
  } cases[] = {
      {text, true, "Unknown image type"},
      {text, false, "Unknown image type"},
      {missing, true, "File not found"},
  };
  for (const auto& c : cases) {
    TVazuzAdIO io;
    EXPECT_FALSE(io.LoadFromFile(c.File, c.CheckUnknown)) << c.Reason;
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.LastError(), QString::fromLatin1(c.Reason)) << c.CheckUnknown;
  }
}

TEST_F(LoadDispatch, PageSuffixSelectsThePage) {
  const QString tiffcp = Tool("tiffcp");
  const QString convert = Tool("convert");
  if (tiffcp.isEmpty() || convert.isEmpty()) GTEST_SKIP() << "tiffcp or ImageMagick missing";
  QStringList pages;
  for (int i = 0; i < 4; ++i) {
    const QString page = fDir.filePath(QStringLiteral("page%1.tif").arg(i));
    const TToolResult r = iotest::Run(convert, {QStringLiteral("ppm:-"), QStringLiteral("-compress"), QStringLiteral("none"),
                                        page}, MakePPM(10 + i, 5 + i, i));
    ASSERT_TRUE(r.Ran && r.ExitCode == 0) << r.Err.constData();
    pages << page;
  }
  const QString photo = fDir.filePath(QStringLiteral("photo.tif"));
  const TToolResult joined = iotest::Run(tiffcp, pages + QStringList{photo});
  ASSERT_TRUE(joined.Ran && joined.ExitCode == 0);

  TVazuzAdIO io;
  ASSERT_TRUE(io.LoadFromFile(photo + QStringLiteral("::3"), TIOFileType(0)));
  EXPECT_EQ(io.Params()->ImageIndex(), 3);
  EXPECT_EQ(io.IEBitmap()->Width(), 13);
  EXPECT_EQ(io.IEBitmap()->Height(), 8);
}

TEST_F(LoadDispatch, AddedFormatsGoThroughTheRegistryReader) {
  const QByteArray content = QByteArrayLiteral("TST!\x07\x05 and some more bytes");
  const QString path = Write(QStringLiteral("image.tstfmt"), content);
  {
    TVazuzAdIO io;
    TWorkCounter counter;
    counter.Attach(io);
    ASSERT_TRUE(io.LoadFromFile(path, TIOFileType(0)));
    EXPECT_EQ(io.IEBitmap()->Width(), 7);
    EXPECT_EQ(io.IEBitmap()->Height(), 5);
    EXPECT_EQ(io.Params()->FileType, kTestFormat);
    EXPECT_EQ(io.Params()->Filename, path);
    EXPECT_EQ(counter.Finished, 1);
  }
  {
    TVazuzAdIO io;
    TReadOnlyMemoryStream s(content.constData(), content.size());
    ASSERT_TRUE(io.LoadFromStream(&s));
    EXPECT_EQ(io.IEBitmap()->Width(), 7);
    EXPECT_EQ(io.Params()->FileType, kTestFormat);
  }
  {
    // A reader that gives up makes the load fail and still ends the work.
    const QString bad = Write(QStringLiteral("bad.tstfmt"), QByteArrayLiteral("TSX! nothing"));
    TVazuzAdIO io;
    TWorkCounter counter;
    counter.Attach(io);
    EXPECT_FALSE(io.LoadFromFile(bad, kTestFormat));
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(counter.Finished, 1);
  }
  EXPECT_EQ(gTestReads, 3);
}

TEST_F(LoadDispatch, AddedFormatsLoadInTheBackground) {
  const QByteArray content = QByteArrayLiteral("TST!\x09\x03");
  const QString path = Write(QStringLiteral("async.tstfmt"), content);
  TIEBitmap target;
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&target);
  io.SetAsyncMode(true);
  std::atomic<int> finished{0};
  io.OnFinishWork = [&](TObject*) { ++finished; };
  // The file road hands the work to a thread and answers false at once.
  EXPECT_FALSE(io.LoadFromFile(path, TIOFileType(0)));
  io.WaitThreads(false);
  EXPECT_EQ(target.Width(), 9);
  EXPECT_EQ(target.Height(), 3);
  EXPECT_EQ(finished.load(), 1);
  // The stream road answers true for a thread it started.
  TReadOnlyMemoryStream s(content.constData(), content.size());
  EXPECT_TRUE(io.LoadFromStream(&s, kTestFormat));
  io.WaitThreads(false);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(finished.load(), 2);
}

// A reader added through the registry that fails says why in LastError with
// the codec's own words, whichever road it was reached by; one that says
// nothing gets the general reason on the file road.
TEST_F(LoadDispatch, AddedReadersKeepTheCodecsReason) {
  constexpr TIOFileType kAdded = 8304;
  struct Case {
    const char* name;
    TIOFileType codec;  // the built-in code whose reader the added format borrows; 0: the test reader
    QByteArray content;
    const char* fileMessage;
    const char* streamMessage;  // nullptr: the stream road has no general reason to check
  } cases[] = {
      {"truncated PCX", ioPCX, QByteArray(10, '\x0a'), "Truncated PCX file", "Truncated PCX file"},
      {"PNG without its signature", ioPNG, QByteArray(40, 'x'), "Not a PNG file", "Not a PNG file"},
      {"BMP header cut short", ioBMP, QByteArray("BM\0\0\0\0\0\0\0\0\0\0\0\0", 14), "BMP header ends early",
       "BMP header ends early"},
      {"reader that gives no reason", 0, QByteArrayLiteral("TSX! nothing"), "Added format file could not be read", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEReadImageStream reader = ReadTestFormat;
    if (c.codec != 0) {
      const TIEFileFormatInfo* builtIn = IEFormatInfoFromType(c.codec);
      ASSERT_NE(builtIn, nullptr);
      ASSERT_TRUE(builtIn->ReadFunction);
      reader = builtIn->ReadFunction;
    }
    TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
        kAdded, QStringLiteral("Added format"), QStringLiteral("TSTADD"), reader, TIEWriteImageStream{},
        TIETryImageStream{}, TIECountImageStream{}));
    const QString path = Write(QStringLiteral("damaged.tstadd"), c.content);
    {
      TVazuzAdIO io;
      EXPECT_FALSE(io.LoadFromFile(path, kAdded));
      EXPECT_TRUE(io.Aborting());
      EXPECT_EQ(io.LastError(), QString::fromLatin1(c.fileMessage));
    }
    {
      TVazuzAdIO io;
      TReadOnlyMemoryStream s(c.content.constData(), c.content.size());
      EXPECT_FALSE(io.LoadFromStream(&s, kAdded));
      EXPECT_TRUE(io.Aborting());
      if (c.streamMessage != nullptr) {
        EXPECT_EQ(io.LastError(), QString::fromLatin1(c.streamMessage));
      }
    }
    IERemoveFileFormat(kAdded);
  }
}

// A reader that raises: the caller gets the exception, LastError its message.
TEST_F(LoadDispatch, AddedReaderThatRaisesLeavesItsMessage) {
  constexpr TIOFileType kRaising = 8305;
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      kRaising, QStringLiteral("Raising format"), QStringLiteral("TSTRAI"),
      [](TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) { throw EIEException("Raising format is damaged"); },
      TIEWriteImageStream{}, TIETryImageStream{}, TIECountImageStream{}));
  const QByteArray content = QByteArrayLiteral("anything");
  const QString path = Write(QStringLiteral("raise.tstrai"), content);
  {
    TVazuzAdIO io;
    EXPECT_THROW(io.LoadFromFile(path, kRaising), EIEException);
    EXPECT_EQ(io.LastError(), QStringLiteral("Raising format is damaged"));
  }
  {
    TVazuzAdIO io;
    TReadOnlyMemoryStream s(content.constData(), content.size());
    EXPECT_THROW(io.LoadFromStream(&s, kRaising), EIEException);
    EXPECT_EQ(io.LastError(), QStringLiteral("Raising format is damaged"));
  }
  IERemoveFileFormat(kRaising);
}

static_assert(std::is_nothrow_destructible_v<TIEFinishWorkGuard>, "the end of a work scope must never throw");

// An OnFinishWork handler that raises: after a good load its exception
// reaches the caller; while the reader's own exception is on its way out, the
// reader's is the one the caller sees (and the program is not ended).
TEST_F(LoadDispatch, FinishWorkHandlerThatRaises) {
  constexpr TIOFileType kRaising = 8306;
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      kRaising, QStringLiteral("Raising format"), QStringLiteral("TSTRAF"),
      [](TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool) { throw EIEException("The reader raised"); },
      TIEWriteImageStream{}, TIETryImageStream{}, TIECountImageStream{}));
  const QByteArray good = QByteArrayLiteral("TST!\x03\x02");
  const QString goodPath = Write(QStringLiteral("good.tstfmt"), good);
  const QString badPath = Write(QStringLiteral("bad.tstraf"), good);
  struct Case {
    const char* name;
    std::function<bool(TVazuzAdIO&)> load;
    const char* expected;
  } cases[] = {
      {"good file", [&](TVazuzAdIO& io) { return io.LoadFromFile(goodPath, kTestFormat); }, "The handler raised"},
      {"good stream",
       [&](TVazuzAdIO& io) {
         TReadOnlyMemoryStream s(good.constData(), good.size());
         return io.LoadFromStream(&s, kTestFormat);
       },
       "The handler raised"},
      {"raising reader, file", [&](TVazuzAdIO& io) { return io.LoadFromFile(badPath, kRaising); }, "The reader raised"},
      {"raising reader, stream",
       [&](TVazuzAdIO& io) {
         TReadOnlyMemoryStream s(good.constData(), good.size());
         return io.LoadFromStream(&s, kRaising);
       },
       "The reader raised"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVazuzAdIO io;
    int finished = 0;
    io.OnFinishWork = [&](TObject*) {
      ++finished;
      throw EIEException("The handler raised");
    };
    try {
      c.load(io);
      ADD_FAILURE() << "no exception reached the caller";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.expected);
    }
    EXPECT_EQ(finished, 1);
  }
  IERemoveFileFormat(kRaising);
}

TEST_F(LoadDispatch, SeekNextOnTheLastFrameStays) {
  const QString path = Write(QStringLiteral("one.tstfmt"), QByteArrayLiteral("TST!\x02\x02"));
  TVazuzAdIO io;
  ASSERT_TRUE(io.LoadFromFile(path, TIOFileType(0)));
  io.Params()->SetImageCount(1);
  const int reads = gTestReads;
  EXPECT_EQ(io.Seek(ieioSeekNext), 0);
  EXPECT_EQ(gTestReads, reads);  // not loaded again
  EXPECT_EQ(io.Seek(ieioSeekFirst, path), 0);
  EXPECT_EQ(gTestReads, reads + 1);
}

TEST_F(LoadDispatch, UrlDownloadsThroughQtNetwork) {
  const QString jpeg = MakeJpeg(fDir, QStringLiteral("served.jpg"), 16, 12);
  if (jpeg.isEmpty()) GTEST_SKIP() << "cjpeg is not installed";
  TOneShotServer server(HttpResponse("200 OK", ReadAll(jpeg)));
  TVazuzAdIO io;
  int progressCalls = 0;
  io.OnProgress = [&](TObject*, int32_t) { ++progressCalls; };
  ASSERT_TRUE(io.LoadFromFile(server.Url("/photos/served.jpg"), TIOFileType(0)));
  EXPECT_EQ(io.IEBitmap()->Width(), 16);
  EXPECT_EQ(io.IEBitmap()->Height(), 12);
  EXPECT_TRUE(server.Request().startsWith("GET /photos/served.jpg"));
  EXPECT_GT(progressCalls, 0);
}

TEST_F(LoadDispatch, UrlLoadsInTheBackground) {
  const QString jpeg = MakeJpeg(fDir, QStringLiteral("served.jpg"), 10, 8);
  if (jpeg.isEmpty()) GTEST_SKIP() << "cjpeg is not installed";
  TOneShotServer server(HttpResponse("200 OK", ReadAll(jpeg)));
  TIEBitmap target;
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&target);
  io.SetAsyncMode(true);
  EXPECT_TRUE(io.LoadFromURL(server.Url("/served.jpg")));
  // The server answers from this thread's event loop while the download waits.
  while (io.ThreadsCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  io.WaitThreads(false);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(target.Width(), 10);
  EXPECT_EQ(target.Height(), 8);
}

TEST_F(LoadDispatch, UrlContentNobodyRecognisesIsTypedByTheExtension) {
  // A format without a content test: only the URL's extension names it.
  constexpr TIOFileType kByName = 8303;
  IERemoveFileFormat(kTestFormat);  // its content test would claim the bytes
  TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
      kByName, QStringLiteral("Named only"), QStringLiteral("TSTURL"), ReadTestFormat, TIEWriteImageStream{},
      TIETryImageStream{}, TIECountImageStream{}));
  TOneShotServer server(HttpResponse("200 OK", QByteArrayLiteral("TST!\x04\x06")));
  TVazuzAdIO io;
  const bool loaded = io.LoadFromURL(server.Url("/pictures/a.TSTURL?size=big"));
  IERemoveFileFormat(kByName);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(io.IEBitmap()->Width(), 4);
  EXPECT_EQ(io.Params()->FileType, kByName);
}

TEST_F(LoadDispatch, UrlFailuresAreCleanAborts) {
  struct {
    const char* Name;
    QByteArray Response;
  } cases[] = {
      {"not found", HttpResponse("404 Not Found", "no such image")},
      {"larger than the limit", HttpResponse("200 OK", "x", qint64(2) << 30)},
      {"not an image", HttpResponse("200 OK", "plain text that no reader takes")},
  };
  for (auto& c : cases) {
    TOneShotServer server(c.Response);
    TVazuzAdIO io;
    TWorkCounter counter;
    counter.Attach(io);
    EXPECT_FALSE(io.LoadFromURL(server.Url("/x.unknownext"))) << c.Name;
    EXPECT_TRUE(io.Aborting()) << c.Name;
    EXPECT_GE(counter.Finished, 1) << c.Name;
  }
  // The debug log tells why, without the address's credentials.
  {
    TOneShotServer server(HttpResponse("404 Not Found", "no"));
    const QString log = fDir.filePath(QStringLiteral("debug.log"));
    TVazuzAdIO::SetPrintLogFile(log);
    TVazuzAdIO io;
    String url = server.Url("/secret.jpg");
    url.replace(QStringLiteral("http://"), QStringLiteral("http://someone:hunter2@"));
    EXPECT_FALSE(io.LoadFromURL(url));
    TVazuzAdIO::SetPrintLogFile(QString());
    const QByteArray text = ReadAll(log);
    EXPECT_TRUE(text.contains("Download failed")) << text.constData();
    EXPECT_TRUE(text.contains("/secret.jpg"));
    EXPECT_FALSE(text.contains("hunter2"));
    EXPECT_FALSE(text.contains("someone"));
  }
  TVazuzAdIO io;
  EXPECT_FALSE(io.LoadFromURL(QStringLiteral("ftp://127.0.0.1:1/x.jpg")));
  EXPECT_FALSE(io.LoadFromURL(QStringLiteral("http://127.0.0.1:1/x.jpg")));  // nothing listens there
}

// FTP cannot be served here: the load fails at once and says so, through
// every door that takes an address.
TEST(LoadDispatchUrl, FtpAddressesFailNamingFtp) {
  struct TCase {
    const char* Name;
    const char* Url;
    bool ThroughLoadFromFile;
  };
  const TCase cases[] = {
      {"LoadFromURL", "ftp://127.0.0.1:1/x.jpg", false},
      {"upper case", "FTP://example.invalid/x.jpg", false},
      {"no host", "ftp:///x.jpg", false},
      {"LoadFromFile", "ftp://127.0.0.1:1/x.jpg", true},
  };
  for (const TCase& c : cases) {
    TVazuzAdIO io;
    const String url = QString::fromLatin1(c.Url);
    const bool ok = c.ThroughLoadFromFile ? io.LoadFromFile(url, TIOFileType(0)) : io.LoadFromURL(url);
    EXPECT_FALSE(ok) << c.Name;
    EXPECT_TRUE(io.Aborting()) << c.Name;
    EXPECT_EQ(io.LastError(),
              QStringLiteral("FTP addresses (ftp://) cannot be loaded on this system: only http:// and https:// are"))
        << c.Name;
  }
}

// Hostile files through the whole load road: failing or loading are both
// fine, nothing may overread, leak or hang.
TEST(LoadDispatchSamples, HostileJpegAndTiffFiles) {
  const QStringList files = HostileSamples({QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                            QStringLiteral("tiff")});
  if (files.isEmpty()) GTEST_SKIP() << "no hostile samples installed";
  for (const QString& file : files) {
    TVazuzAdIO io;
    try {
      io.LoadFromFile(file, TIOFileType(0));
    } catch (const std::exception&) {
      // A refused file may raise the library's exception; that is a clean end.
    }
    TVazuzAdIO params;
    try {
      params.ParamsFromFile(file, TIOFileType(0));
    } catch (const std::exception&) {
    }
  }
}

// The everyday raster formats through the whole load road: hostile files
// fail with a reason or load; gdk-pixbuf's reference files are detected as
// their format and load at the size of their reference rendering.
TEST(LoadDispatchSamples, HostileRasterFiles) {
  const QStringList files = HostileSamples({QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("bmp"),
                                            QStringLiteral("ico"), QStringLiteral("cur"), QStringLiteral("ppm"),
                                            QStringLiteral("pgm"), QStringLiteral("pbm"), QStringLiteral("pnm"),
                                            QStringLiteral("tga"), QStringLiteral("pcx")});
  if (files.isEmpty()) GTEST_SKIP() << "no hostile samples installed";
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    TVazuzAdIO io;
    bool loaded = false;
    try {
      loaded = io.LoadFromFile(file, TIOFileType(0));
    } catch (const EIEException&) {
      loaded = true;  // a refusal by exception is a clean end too
    }
    if (!loaded) {
      EXPECT_FALSE(io.LastError().isEmpty());
    }
    TVazuzAdIO params;
    try {
      params.ParamsFromFile(file, TIOFileType(0));
    } catch (const EIEException&) {
    }
  }
}

TEST(LoadDispatchSamples, ReferenceRasterFilesLoadAtTheirSize) {
  const QDir refs(QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/reftests"));
  const QStringList files = refs.entryList({QStringLiteral("*.png"), QStringLiteral("*.bmp"), QStringLiteral("*.ico")}, QDir::Files);
  if (files.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  int checked = 0;
  for (const QString& name : files) {
    if (name.endsWith(QStringLiteral(".ref.png"))) continue;
    SCOPED_TRACE(name.toStdString());
    const QString file = refs.filePath(name);
    const QString suffix = QFileInfo(name).suffix().toLower();
    const TIOFileType expected = suffix == QStringLiteral("png") ? ioPNG : suffix == QStringLiteral("bmp") ? ioBMP : ioICO;
    EXPECT_EQ(IEDetectFileType(file, iedmContent), expected);
    TVazuzAdIO io;
    if (name == QStringLiteral("bug696331.png")) {
      // Cut inside its image data: a failure, not a half image.
      EXPECT_FALSE(io.LoadFromFile(file, TIOFileType(0)));
      EXPECT_EQ(io.LastError(), QStringLiteral("Truncated PNG file"));
      continue;
    }
    ASSERT_TRUE(io.LoadFromFile(file, TIOFileType(0))) << io.LastError().toStdString();
    TVazuzAdIO ref;
    ASSERT_TRUE(ref.LoadFromFile(file + QStringLiteral(".ref.png"), TIOFileType(0))) << ref.LastError().toStdString();
    if (expected == ioICO) {
      // The reference shows the largest image; we load the first one, and
      // the directory lists the reference's size among its images.
      bool listed = false;
      for (const TIOICOSize& size : io.GetParams()->ICO_Sizes)
        listed |= size.Width == ref.IEBitmap()->Width() && size.Height == ref.IEBitmap()->Height();
      EXPECT_TRUE(listed);
    } else {
      EXPECT_EQ(io.IEBitmap()->Width(), ref.IEBitmap()->Width());
      EXPECT_EQ(io.IEBitmap()->Height(), ref.IEBitmap()->Height());
    }
    EXPECT_EQ(io.GetParams()->FileType, expected);
    ++checked;
  }
  EXPECT_GT(checked, 2);
}

}  // namespace

namespace {

// Every failed load says why, whichever road it took.
TEST(LoadFailures, SayWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("sub"));
  ASSERT_TRUE(QDir().mkpath(folder));
  auto write = [&](const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(WriteAll(path, bytes));
    return path;
  };
  // A TIFF header whose first directory lies far beyond the end of the file.
  const QString badTiff = write("bad.tif", QByteArray("II*\0\xff\xff\xff\x0f", 8));
  const QString noise = write("noise.xyz", QByteArray(300, '\x5a'));
  struct Case {
    QString file;
    const char* message;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.jpg")), "File not found"},
      {folder, "A folder is not an image file"},
      {noise, "Unknown image type"},
      {badTiff, "TIFF file could not be read: it is damaged, truncated or of a kind the reader does not know"},
      {write("empty.jpg", QByteArray()), "JPEG file could not be read: it is damaged, truncated or of a kind the reader does not know"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    TIEBitmap bitmap;
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    EXPECT_FALSE(io->LoadFromFile(c.file));
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->LastError(), QString::fromLatin1(c.message));
  }
}

// Formats whose codec is not in the library are recognised (by content or by
// name) and refused with the reason, by file and by stream.
TEST(LoadFailures, FormatsWithoutACodecAreNamed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray dicom(128, '\0');
  dicom += QByteArray("DICM\x02\0\0\0UL\x04\0\0\0\0\0", 16);
  QByteArray wmf(40, '\0');
  wmf[0] = 1;
  wmf[2] = 9;
  QByteArray psd("8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x02\0\0\0\x02\0\x08\0\x03", 26);
  psd += QByteArray(20, '\0');
  QByteArray pcx(200, '\0');
  pcx[0] = 0x0A;
  pcx[1] = 5;
  struct Case {
    const char* name;
    QByteArray bytes;
    TIOFileType code;
    const char* message;
  } cases[] = {
      {"scan.bin", dicom, ioDICOM, "DICOM loading is not supported yet: the library has no codec for it"},
      {"drawing.bin", wmf, ioWMF, "Windows metafile loading is not supported yet: the library has no codec for it"},
      {"layers.bin", psd, ioPSD, "Photoshop loading is not supported yet: the library has no codec for it"},
      {"paint.pcx", pcx, ioPCX, "PCX loading is not supported yet: the library has no codec for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (IEHasStandardCodec(c.code)) continue;  // the codec exists now
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    ASSERT_TRUE(WriteAll(path, c.bytes));
    EXPECT_EQ(IEDetectFileType(path, iedmContent), c.code);
    TIEBitmap bitmap(3, 2, ie24RGB, 0.0);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    EXPECT_FALSE(io->LoadFromFile(path));
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->LastError(), QString::fromLatin1(c.message));
    EXPECT_EQ(bitmap.Width(), 3);

    io->SetAborting(false);
    io->SetLastError(String());
    TReadOnlyMemoryStream stream(reinterpret_cast<const uint8_t*>(c.bytes.constData()), c.bytes.size());
    EXPECT_FALSE(io->LoadFromStream(&stream));
    EXPECT_TRUE(io->Aborting());
    EXPECT_EQ(io->LastError(), QString::fromLatin1(c.message));
  }
}

// A JPEG header claiming more pixels than a load may take says so, with the limit.
TEST(LoadFailures, OversizedJpegNamesTheLimit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = MakeJpeg(QDir(dir.path()), QStringLiteral("huge.jpg"), 16, 16);
  if (path.isEmpty()) GTEST_SKIP() << "cjpeg is missing";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  // 60000 x 60000 pixels.
  bytes[sof + 5] = char(0xEA);
  bytes[sof + 6] = char(0x60);
  bytes[sof + 7] = char(0xEA);
  bytes[sof + 8] = char(0x60);
  f.seek(0);
  f.write(bytes);
  f.close();

  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  EXPECT_FALSE(io->LoadFromFile(path));
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->LastError(),
            QStringLiteral("JPEG image too large: 60000 x 60000 pixels, more than the limit of 2000000000 pixels"));
  EXPECT_TRUE(bitmap.IsEmpty() || bitmap.Width() < 60000);
  // Its size is still reported without decoding.
  EXPECT_TRUE(io->ParamsFromFile(path));
  EXPECT_EQ(io->GetParams()->Width(), 60000);
  EXPECT_EQ(io->GetParams()->Height(), 60000);
}

}  // namespace
