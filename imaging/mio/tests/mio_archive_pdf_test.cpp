// The multi-image component's archive and PDF sources: one frame per image
// entry or page, with the parameters each frame carries, the end of the
// walk at the first entry that is no image, extraction and its progress.
#include "imaging/mio/vazuzad_mio.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/tests/mio_test_support.h"
#include "imaging/mio/tests/pdf_test_support.h"
#include "platform/rtl/streams.h"
#include "testsupport/one_shot_http_server.h"
#include "testsupport/outside_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace outside_tools;

namespace {

// A ZIP made by bsdtar from the named files of a folder, in that order;
// images are n x n pictures, "*.txt" a line of text.
QString MakeZip(const QTemporaryDir& Dir, const QString& Name, const QStringList& Files) {
  const QString src = Dir.filePath(Name + QStringLiteral(".src"));
  QStringList args{QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), Dir.filePath(Name),
                   QStringLiteral("-C"), src};
  int n = 4;
  for (const QString& f : Files) {
    QDir().mkpath(QFileInfo(src + QLatin1Char('/') + f).absolutePath());
    if (f.endsWith(QStringLiteral(".txt"))) {
      WriteFileBytes(src + QLatin1Char('/') + f, QByteArray("text"));
    } else {
      QImage img(n, n, QImage::Format_RGB32);
      img.fill(qRgb(10 * n, 0, 0));
      img.save(src + QLatin1Char('/') + f);
    }
    ++n;
    args << f;
  }
  return RunInstalledTool(QStringLiteral("bsdtar"), args).Ok() ? Dir.filePath(Name) : QString();
}

}  // namespace

TEST(MIOArchive, EveryImageEntryIsAFrame) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  QTemporaryDir dir;
  const QString zip = MakeZip(dir, QStringLiteral("three.zip"),
                              {QStringLiteral("a.png"), QStringLiteral("sub/b.bmp"), QStringLiteral("c.jpg")});
  ASSERT_FALSE(zip.isEmpty());
  TVazuzAdMIO mio;
  ASSERT_TRUE(mio.LoadFromFileZIP(zip, AnsiString())) << mio.LastError().toStdString();
  ASSERT_EQ(mio.IEMBitmap()->Count(), 3);
  const char* names[] = {"a.png", "sub/b.bmp", "c.jpg"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mio.Params(i)->Filename, QString::fromUtf8(names[i]));
    std::unique_ptr<TIEBitmap> frame = std::make_unique<TIEBitmap>();
    mio.CopyFrameTo(i, frame.get());
    EXPECT_EQ(frame->Width(), 4 + i) << names[i];
  }
  EXPECT_EQ(mio.Params(2)->FileType, ioJPEG);
  EXPECT_EQ(mio.IEMBitmap()->Filename(), zip);
  EXPECT_FALSE(mio.IEMBitmap()->Modified());

  // From a stream, added behind the frames there are.
  TMemoryStream m;
  m.LoadFromFile(zip);
  m.SetPosition(0);
  ASSERT_TRUE(mio.LoadFromStreamZIP(&m, AnsiString()));
  EXPECT_EQ(mio.IEMBitmap()->Count(), 6);
}

TEST(MIOArchive, TheWalkEndsAtTheFirstEntryThatIsNoImage) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  QTemporaryDir dir;
  const QString zip = MakeZip(dir, QStringLiteral("mixed.zip"),
                              {QStringLiteral("a.png"), QStringLiteral("notes.txt"), QStringLiteral("c.png")});
  ASSERT_FALSE(zip.isEmpty());
  TVazuzAdMIO mio;
  EXPECT_FALSE(mio.LoadFromFileZIP(zip, AnsiString()));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_EQ(mio.IEMBitmap()->Count(), 1);
  EXPECT_EQ(mio.LastError(), QStringLiteral("The archive entry is not an image that can be read: notes.txt"));

  TVazuzAdMIO broken;
  EXPECT_FALSE(broken.LoadFromFileZIP(dir.filePath(QStringLiteral("mixed.zip.src/a.png")), AnsiString()));
  EXPECT_TRUE(broken.LastError().startsWith(QStringLiteral("Not a readable archive")));
  EXPECT_EQ(broken.IEMBitmap()->Count(), 0);
}

TEST(MIOArchive, AnEntryWhoseHeadIsNoImageIsNotInflated) {
  // A real PNG and a real GIF, each larger than the head that is judged,
  // then 8 MiB of a GIF header and zeros (a few kilobytes packed), then an
  // image never reached.
  QTemporaryDir dir;
  {
    TVazuzAdIO gif;
    TIEBitmap* b = gif.IEBitmap();
    ASSERT_TRUE(b->Allocate(700, 700, ie24RGB));
    uint32_t seed = 3;
    for (int y = 0; y < 700; ++y)
      for (int x = 0; x < 700; ++x) {
        seed = seed * 1103515245u + 12345u;
        const uint8_t v = uint8_t(seed >> 16);
        b->SetPixels(x, y, TRGB{v, v, v});
      }
    gif.SaveToFile(dir.filePath(QStringLiteral("bomb.zip.gif")));
    ASSERT_FALSE(gif.Aborting()) << gif.LastError().toStdString();
    ASSERT_GT(QFileInfo(dir.filePath(QStringLiteral("bomb.zip.gif"))).size(), 300000);
  }
  const QString zip = miotest::MakeWithPython(dir, QStringLiteral("bomb.zip"), QStringLiteral(R"(
import random, struct, sys, zipfile, zlib
def png(w, h):
    rnd = random.Random(7)
    raw = b''.join(b'\0' + bytes(rnd.getrandbits(8) for _ in range(3 * w)) for _ in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('big.png', png(320, 320))
    z.write(sys.argv[1] + '.gif', 'big.gif')
    z.writestr('bomb.gif', b'GIF89a\x10\x00\x10\x00\x00\x00\x00' + bytes(8 << 20))
    z.writestr('after.png', png(4, 4))
)"));
  if (zip.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  ASSERT_LT(QFileInfo(zip).size(), 1500000);
  // Inflating the bomb would meet this limit first and say so.
  miotest::ArchiveLimitGuard limit(4 << 20);
  TVazuzAdMIO mio;
  EXPECT_FALSE(mio.LoadFromFileZIP(zip, AnsiString()));
  ASSERT_EQ(mio.IEMBitmap()->Count(), 2);
  EXPECT_EQ(mio.IEMBitmap()->GetImageWidth(0), 320);
  EXPECT_EQ(mio.IEMBitmap()->GetImageWidth(1), 700);
  EXPECT_EQ(mio.LastError(), QStringLiteral("The archive entry is not an image that can be read: bomb.gif"));

  TVazuzAdIO io;
  EXPECT_FALSE(io.LoadFromFileZIP(zip + QStringLiteral("/bomb.gif"), 0, AnsiString()));
  EXPECT_EQ(io.LastError(), QStringLiteral("The archive item is not an image that can be read: bomb.gif"));
  ASSERT_TRUE(io.LoadFromFileZIP(zip + QStringLiteral("/big.png"), 0, AnsiString())) << io.LastError().toStdString();
  EXPECT_EQ(io.IEBitmap()->Width(), 320);
}

TEST(MIOArchive, ExtractionOfOneEntryAListOrAllWithProgress) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  QTemporaryDir dir;
  const QString zip = MakeZip(dir, QStringLiteral("x.zip"),
                              {QStringLiteral("a.png"), QStringLiteral("sub/b.png"), QStringLiteral("c.png"),
                               QStringLiteral("d.png"), QStringLiteral("e.png"), QStringLiteral("f.png")});
  ASSERT_FALSE(zip.isEmpty());
  TVazuzAdMIO mio;
  // The inner path names the entry, not the index.
  const QString one = dir.filePath(QStringLiteral("one"));
  ASSERT_TRUE(mio.ExtractFromFileZIP(zip + QStringLiteral("/sub/b.png"), 5, one, false, AnsiString()))
      << mio.LastError().toStdString();
  EXPECT_EQ(QDir(one).entryList(QDir::Files), QStringList{QStringLiteral("b.png")});

  TCardinalArray list{};
  list[0] = 4;
  list[1] = 0;
  const QString two = dir.filePath(QStringLiteral("two"));
  ASSERT_TRUE(mio.ExtractFromFileZIP(zip, list, 2, two, true, AnsiString()));
  EXPECT_EQ(QDir(two).entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("a.png"), QStringLiteral("e.png")}));

  const QString all = dir.filePath(QStringLiteral("all"));
  int last = -1;
  mio.OnProgress = [&](TObject*, int32_t per) { last = per; };
  ASSERT_TRUE(mio.ExtractFromFileZIP(zip, false, all, true, AnsiString()));
  EXPECT_TRUE(QFile::exists(all + QStringLiteral("/sub/b.png")));
  EXPECT_EQ(last, 100);

  // The relay: after a total of 200, position 50 is 25 per cent.
  mio.RelayArchiveProgress(true, 200);
  mio.RelayArchiveProgress(false, 50);
  EXPECT_EQ(last, 25);

  list[0] = 99;
  EXPECT_FALSE(mio.ExtractFromFileZIP(zip, list, 1, two, true, AnsiString()));
  EXPECT_TRUE(mio.LastError().startsWith(QStringLiteral("Archive entry index out of range")));
}

TEST(MIOPdf, EveryPageIsAFrameWithTheDocumentInformation) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
  ASSERT_TRUE(WriteFileBytes(pdf, pdf_test::MakePdf({{72, 36}, {144, 72}, {36, 36}}, "Three pages")));
  TVazuzAdMIO mio;
  ASSERT_TRUE(mio.LoadFromFilePDF(pdf, -1, -1, AnsiString())) << mio.LastError().toStdString();
  ASSERT_EQ(mio.IEMBitmap()->Count(), 3);
  const int widths[] = {150, 300, 75};
  for (int i = 0; i < 3; ++i) {
    TIOParams* p = mio.Params(i);
    EXPECT_EQ(p->ImageCount(), 3);
    EXPECT_EQ(p->PDF_Title, QStringLiteral("Three pages"));
    EXPECT_EQ(p->FileType, ioPDF);
    EXPECT_EQ(p->Filename, pdf);
    EXPECT_EQ(p->Width(), widths[i]);
    EXPECT_EQ(p->DpiX(), 150);
    EXPECT_EQ(p->ImageIndex(), i);
  }
  EXPECT_EQ(mio.IEMBitmap()->Filename(), pdf);

  TMemoryStream m;
  m.LoadFromFile(pdf);
  m.SetPosition(0);
  TVazuzAdMIO sized;
  ASSERT_TRUE(sized.LoadFromStreamPDF(&m, 40, 30, AnsiString()));
  std::unique_ptr<TIEBitmap> frame = std::make_unique<TIEBitmap>();
  sized.CopyFrameTo(1, frame.get());
  EXPECT_EQ(frame->Width(), 40);
  EXPECT_EQ(frame->Height(), 30);

  TMemoryStream bad;
  bad.WriteBuffer("%PDF-1.4\n", 9);
  bad.SetPosition(0);
  TVazuzAdMIO broken;
  EXPECT_FALSE(broken.LoadFromStreamPDF(&bad, -1, -1, AnsiString()));
  EXPECT_EQ(broken.LastError(), QStringLiteral("The PDF document is damaged and cannot be read"));
  EXPECT_EQ(broken.IEMBitmap()->Count(), 0);
}

// A document read from a file keeps no page drawn until its frame is asked
// for: a frame then shows its own page, at the size its parameters gave.
TEST(MIOPdf, PagesOfAFileAreDrawnWhenTheirFrameIsAskedFor) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("colours.pdf"));
  ASSERT_TRUE(WriteFileBytes(pdf, pdf_test::MakePdf({{72, 36, 1, 0, 0}, {144, 72, 0, 1, 0}, {36, 36, 0, 0, 1}})));
  TVazuzAdMIO mio;
  ASSERT_TRUE(mio.LoadFromFilePDF(pdf, -1, -1, AnsiString())) << mio.LastError().toStdString();
  TIECustomMultiBitmap* frames = mio.IEMBitmap();
  ASSERT_EQ(frames->Count(), 3);
  EXPECT_EQ(frames->ImageList()->ImageCount(), 0);
  EXPECT_EQ(mio.Params(1)->Width(), 300);
  EXPECT_EQ(mio.Params(1)->Height(), 150);

  TIEBitmap* page = frames->GetTIEBitmap(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Width(), 300);
  EXPECT_EQ(page->Height(), 150);
  // The middle of the second page's green field.
  EXPECT_EQ(page->GetPixels_ie24RGB(150, 75), (TRGB{0, 255, 0}));
  frames->ReleaseBitmap(1, false);
  EXPECT_EQ(frames->ImageList()->ImageCount(), 1);
  EXPECT_EQ(frames->ImageWidth(2), 75);

  // A download is read from a temporary file that is gone afterwards, and
  // from a stream there is no file at all: every page is drawn at load.
  TOneShotServer server(HttpResponse("200 OK", ReadFileBytes(pdf)));
  TVazuzAdMIO downloaded;
  ASSERT_TRUE(downloaded.LoadFromURL(server.Url("/colours.pdf"))) << downloaded.LastError().toStdString();
  ASSERT_EQ(downloaded.IEMBitmap()->Count(), 3);
  EXPECT_EQ(downloaded.IEMBitmap()->ImageList()->ImageCount(), 3);
  std::unique_ptr<TIEBitmap> second = std::make_unique<TIEBitmap>();
  downloaded.CopyFrameTo(1, second.get());
  EXPECT_EQ(second->GetPixels_ie24RGB(150, 75), (TRGB{0, 255, 0}));
  TMemoryStream m;
  m.LoadFromFile(pdf);
  m.SetPosition(0);
  TVazuzAdMIO fromStream;
  ASSERT_TRUE(fromStream.LoadFromStreamPDF(&m, -1, -1, AnsiString()));
  EXPECT_EQ(fromStream.IEMBitmap()->ImageList()->ImageCount(), 3);
}

namespace {

// A thumbnail view that keeps what an archive load tells it of each entry.
class TArchiveMView : public miotest::TRecordingMView {
 public:
  void SetImageFileSize(int32_t idx, int64_t Value) override { Sizes[idx] = Value; }
  void SetImageEditDate(int32_t idx, TDateTime Value) override { Edited[idx] = Value; }
  void SetImageTag(int32_t idx, int32_t Value) override { Tags[idx] = Value; }
  int32_t ImageTag(int32_t idx) const override { return Tags.at(idx); }
  std::map<int32_t, int64_t> Sizes;
  std::map<int32_t, TDateTime> Edited;
  std::map<int32_t, int32_t> Tags;
};

}  // namespace

TEST(MIOArchive, ThumbnailsCarryTheirEntryAndSelectedOnlyExtractsThoseEntries) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  QTemporaryDir dir;
  // Packed as a folder: the folder's own entry comes first, so thumbnail i
  // shows entry i + 1.
  const QString src = dir.filePath(QStringLiteral("src/sub"));
  QDir().mkpath(src);
  for (int i = 0; i < 5; ++i) {
    QImage img(4 + i, 4, QImage::Format_RGB32);
    img.fill(qRgb(i * 40, 0, 0));
    img.save(src + QStringLiteral("/%1.png").arg(QChar(u'a' + i)));
  }
  const QString zip = dir.filePath(QStringLiteral("tree.zip"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("bsdtar"), {QStringLiteral("--format"), QStringLiteral("zip"),
                                                          QStringLiteral("-cf"), zip, QStringLiteral("-C"),
                                                          dir.filePath(QStringLiteral("src")), QStringLiteral("sub")})
                  .Ok());
  TArchiveMView view;
  TVazuzAdMIO mio;
  mio.SetAttachedMView(&view);
  ASSERT_TRUE(mio.LoadFromFileZIP(zip, AnsiString())) << mio.LastError().toStdString();
  ASSERT_EQ(view.Frames.Count(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(view.Tags.at(i), i + 1);
    EXPECT_GT(view.Sizes.at(i), 0);
    EXPECT_GT(view.Edited.at(i), 40000.0);
  }
  ASSERT_EQ(view.FileNames.size(), 5u);
  EXPECT_TRUE(view.FileNames[1].second.startsWith(QStringLiteral("sub/")));

  view.Selection = {4, 1};
  const QString out = dir.filePath(QStringLiteral("picked"));
  ASSERT_TRUE(mio.ExtractFromFileZIP(zip, true, out, false, AnsiString())) << mio.LastError().toStdString();
  QStringList want{QFileInfo(view.FileNames[1].second).fileName(), QFileInfo(view.FileNames[4].second).fileName()};
  want.sort();
  EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), want);
  mio.SetAttachedMView(nullptr);
}
