// The album file on its own (what survives a round trip, which damage is
// refused and why), and the list keeping a folder's album: written when the
// folder is left, read when it is shown again so that nothing is decoded,
// a changed file made again, a damaged album replaced.
#include "imaging/view/thumbnails/thumbnail_album.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/thumbnails/thumbnail_pool.h"
#include "imaging/view/tests/thumbnail_test_support.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/format_registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>
#include <zlib.h>

#include <functional>

namespace {

QImage Swatch(int W, int H) {
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(200, 40, 10));
  QPainter p(&img);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(0, 0, W / 2, H / 2, QColor(0, 0, 255, 128));
  return img;
}

TThumbnailAlbum SampleAlbum() {
  TThumbnailAlbum a;
  a.Box = QSize(148, 145);
  a.Options = 1 | 8;
  TThumbnailAlbumEntry ok;
  ok.Path = QStringLiteral("/photos/Ärger & 日本.jpg");
  ok.Size = 123456789012;
  ok.ModifiedMs = 1700000000123;
  ok.Ok = true;
  ok.ImageWidth = 4000;
  ok.ImageHeight = 3000;
  ok.Rating = 4;
  ok.UserComment = QStringLiteral("Work\nline two");
  ok.Encoded = IEEncodeThumbnail(Swatch(40, 30), false);
  TThumbnailAlbumEntry refused;
  refused.Path = QStringLiteral("/photos/huge.png");
  refused.Size = 99;
  refused.ModifiedMs = -5;  // before 1970
  a.Entries = {ok, refused};
  return a;
}

void PutLE32(QByteArray& B, qsizetype At, uint32_t V) {
  for (int i = 0; i < 4; ++i) B[At + i] = char(uint8_t(V >> (8 * i)));
}

// Sets the trailing checksum right again after a change, so that the change
// itself is what the reader meets.
void Reseal(QByteArray& B) {
  B.chop(4);
  uLong crc = crc32(0, nullptr, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(B.constData()), uInt(B.size()));
  B.append(4, '\0');
  PutLE32(B, B.size() - 4, uint32_t(crc));
}

}  // namespace

TEST(ThumbnailAlbum, RoundTripKeepsEveryField) {
  const TThumbnailAlbum a = SampleAlbum();
  const QByteArray bytes = IEBuildThumbnailAlbum(a);
  TThumbnailAlbum b;
  String error;
  ASSERT_TRUE(IEParseThumbnailAlbum(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), b,
                                    error))
      << error.toStdString();
  EXPECT_EQ(b.Box, a.Box);
  EXPECT_EQ(b.Options, a.Options);
  ASSERT_EQ(b.Entries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const TThumbnailAlbumEntry &x = a.Entries[i], &y = b.Entries[i];
    EXPECT_EQ(y.Path, x.Path);
    EXPECT_EQ(y.Size, x.Size);
    EXPECT_EQ(y.ModifiedMs, x.ModifiedMs);
    EXPECT_EQ(y.Ok, x.Ok);
    EXPECT_EQ(y.ImageWidth, x.ImageWidth);
    EXPECT_EQ(y.ImageHeight, x.ImageHeight);
    EXPECT_EQ(y.Rating, x.Rating);
    EXPECT_EQ(y.UserComment, x.UserComment);
    EXPECT_EQ(y.Encoded, x.Encoded);
  }
  // What the reader would refuse is not written, so it cannot cost the album.
  TThumbnailAlbum withBad = a;
  TThumbnailAlbumEntry noPath = a.Entries[0];
  noPath.Path.clear();
  TThumbnailAlbumEntry okWithoutImage = a.Entries[0];
  okWithoutImage.Encoded.clear();
  TThumbnailAlbumEntry longComment = a.Entries[1];
  longComment.UserComment = QString(int(kMaxAlbumCommentBytes), QChar(0x00e9));  // two bytes each in UTF-8
  withBad.Entries = {noPath, a.Entries[0], okWithoutImage, longComment};
  const QByteArray badBytes = IEBuildThumbnailAlbum(withBad);
  TThumbnailAlbum c;
  ASSERT_TRUE(IEParseThumbnailAlbum(reinterpret_cast<const uint8_t*>(badBytes.constData()), size_t(badBytes.size()),
                                    c, error))
      << error.toStdString();
  ASSERT_EQ(c.Entries.size(), 2u);
  EXPECT_EQ(c.Entries[0].Path, a.Entries[0].Path);
  EXPECT_LE(c.Entries[1].UserComment.toUtf8().size(), qsizetype(kMaxAlbumCommentBytes));
  EXPECT_TRUE(withBad.Entries[3].UserComment.startsWith(c.Entries[1].UserComment));

  const QImage back = IEDecodeThumbnail(b.Entries[0].Encoded);
  ASSERT_EQ(back.size(), QSize(40, 30));
  EXPECT_EQ(back.pixelColor(30, 20), QColor(200, 40, 10));
  EXPECT_EQ(back.pixelColor(5, 5).alpha(), 128);
}

TEST(ThumbnailAlbum, DamageIsRefusedWithItsReason) {
  const QByteArray good = IEBuildThumbnailAlbum(SampleAlbum());
  constexpr qsizetype kCount = 8 + 4 + 4 + 4 + 4;  // magic, version, box, options
  constexpr qsizetype kFirstPath = kCount + 4;
  struct TCase {
    const char* Name;
    std::function<void(QByteArray&)> Damage;
    const char* Reason;
  };
  const TCase cases[] = {
      {"empty", [](QByteArray& B) { B.clear(); }, "not an album"},
      {"other magic", [](QByteArray& B) { B[0] = 'X'; }, "not an album"},
      {"cut short", [](QByteArray& B) { B.chop(10); }, "checksum mismatch"},
      {"one byte flipped", [](QByteArray& B) { B[B.size() / 2] = char(B[B.size() / 2] ^ 0x40); }, "checksum mismatch"},
      {"newer version", [](QByteArray& B) { PutLE32(B, 8, 2); Reseal(B); }, "unknown version"},
      {"box of zero", [](QByteArray& B) { PutLE32(B, 12, 0); Reseal(B); }, "bad thumbnail size"},
      {"box too large", [](QByteArray& B) { PutLE32(B, 16, 5000); Reseal(B); }, "bad thumbnail size"},
      {"count beyond the data", [](QByteArray& B) { PutLE32(B, kCount, 0x7fffffff); Reseal(B); },
       "entry count too large"},
      {"path longer than allowed", [](QByteArray& B) { PutLE32(B, kFirstPath, kMaxAlbumPathBytes + 1); Reseal(B); },
       "path too long"},
      {"path beyond the data", [](QByteArray& B) { PutLE32(B, kFirstPath, 9000); Reseal(B); },
       "Read beyond the end of the data"},
      {"one entry fewer", [](QByteArray& B) { PutLE32(B, kCount, 1); Reseal(B); }, "trailing bytes"},
      {"one entry more", [](QByteArray& B) { PutLE32(B, kCount, 3); Reseal(B); }, "Read beyond the end of the data"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QByteArray bytes = good;
    c.Damage(bytes);
    TThumbnailAlbum album = SampleAlbum();
    String error;
    EXPECT_FALSE(IEParseThumbnailAlbum(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                       album, error));
    EXPECT_EQ(error, QStringLiteral("Thumbnail album damaged: ") + QString::fromLatin1(c.Reason));
    EXPECT_TRUE(album.Entries.empty());
  }
}

// The PNG form gives back every pixel, translucent ones included; an opaque
// thumbnail is stored without an alpha channel and so in fewer bytes.
TEST(ThumbnailAlbum, PngThumbnailsKeepTheirPixels) {
  QImage opaque(37, 23, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < opaque.height(); ++y)
    for (int x = 0; x < opaque.width(); ++x) opaque.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) & 0xFF));
  const struct {
    const char* Name;
    QImage Image;
    bool Alpha;
  } cases[] = {{"translucent", Swatch(20, 10), true}, {"opaque", opaque, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QByteArray bytes = IEEncodeThumbnail(c.Image, false);
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    EXPECT_EQ(reader.imageFormat() != QImage::Format_RGB32, c.Alpha);
    const QImage back = IEDecodeThumbnail(bytes);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back, c.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
}

TEST(ThumbnailAlbum, DecodingRefusesWhatNoThumbnailIs) {
  struct TCase {
    const char* Name;
    QByteArray Bytes;
    bool Decodes;
  };
  QByteArray bmp;
  {
    QBuffer b(&bmp);
    b.open(QIODevice::WriteOnly);
    Swatch(8, 8).save(&b, "BMP");
  }
  const TCase cases[] = {
      {"png", IEEncodeThumbnail(Swatch(20, 10), false), true},
      {"jpeg", IEEncodeThumbnail(Swatch(20, 10), true), true},
      {"side beyond a box", IEEncodeThumbnail(QImage(kMaxAlbumBoxSide + 1, 1, QImage::Format_RGB32), false), false},
      {"another format", bmp, false},
      {"garbage", QByteArray("\x89PNG\r\n\x1a\nxxxx", 12), false},
      {"nothing", QByteArray(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(!IEDecodeThumbnail(c.Bytes).isNull(), c.Decodes);
  }
  // The JPEG form is a JPEG another program reads.
  const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
  if (djpeg.isEmpty()) GTEST_SKIP() << "djpeg is not installed";
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("t.jpg")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(IEEncodeThumbnail(Swatch(20, 10), true));
  f.close();
  QProcess p;
  p.start(djpeg, {f.fileName()});
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().startsWith("P6\n20 10\n"));
}

namespace {

using thumbtest::WriteJpeg;

bool Settle(TThumbnailPool& Pool) { return thumbtest::WaitForThumbnails(Pool); }

struct TAlbumFixture {
  QTemporaryDir Photos, Cache;
  QString Photo(int I) const { return Photos.filePath(QStringLiteral("p%1.jpg").arg(I)); }

  std::unique_ptr<TVirtualExplorerEasyListview> Show() {
    auto v = std::make_unique<TVirtualExplorerEasyListview>();
    TThumbsManager& m = v->ThumbsManager();
    m.AutoLoad = m.AutoSave = m.LoadAllAtOnce = true;
    m.StorageRepositoryFolder = Cache.filePath(QStringLiteral("Orlenta Viewer/Cache"));
    v->resize(700, 500);
    v->show();
    v->BrowseTo(Photos.path());
    return v;
  }
  QStringList CacheFiles() const {
    return QDir(Cache.filePath(QStringLiteral("Orlenta Viewer/Cache"))).entryList(QDir::Files | QDir::Hidden);
  }
};

// Whether the list asked its workers for anything while the folder was shown.
bool ShownWithoutWork(TVirtualExplorerEasyListview& V) {
  QElapsedTimer t;
  t.start();
  while (V.Model().Enumerating() && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  V.repaint();
  return V.ThumbnailPool().Pending() == 0;
}

}  // namespace

TEST(ThumbnailAlbum, AFolderShownAgainComesFromItsAlbum) {
  TAlbumFixture f;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(WriteJpeg(f.Photo(i), 400 + 100 * i, 300));
  {
    auto v = f.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
    ASSERT_TRUE(Settle(v->ThumbnailPool()));
    ASSERT_NE(v->Thumbnail(f.Photo(2)), nullptr);
    v->BrowseTo(f.Cache.path());  // leaving the folder writes its album
    EXPECT_TRUE(v->AlbumError().isEmpty()) << v->AlbumError().toStdString();
  }
  // One album, named for the folder, and no temporary copy beside it.
  const String album = IEThumbnailAlbumPath(f.Cache.filePath(QStringLiteral("Orlenta Viewer/Cache")), f.Photos.path(),
                                            QStringLiteral("Thumbnails.album"));
  EXPECT_EQ(f.CacheFiles(), QStringList{QFileInfo(album).fileName()});
  TThumbnailAlbum read;
  String error;
  ASSERT_TRUE(IELoadThumbnailAlbum(album, read, error)) << error.toStdString();
  EXPECT_EQ(read.Entries.size(), 3u);

  // Shown again: every thumbnail at once, with its size, and no work queued.
  {
    auto v = f.Show();
    EXPECT_TRUE(ShownWithoutWork(*v));
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const TThumbnailInfo* t = v->Thumbnail(f.Photo(i));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->ImageWidth, 400 + 100 * i);
      EXPECT_FALSE(t->Image.isNull());
    }
  }

  // A file changed since (new size and time) is made again; the others are not.
  ASSERT_TRUE(WriteJpeg(f.Photo(1), 120, 90));
  const struct utimbuf later {
    2000000000, 2000000000
  };
  ASSERT_EQ(::utime(QFile::encodeName(f.Photo(1)).constData(), &later), 0);
  {
    auto v = f.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
    ASSERT_TRUE(Settle(v->ThumbnailPool()));
    const TThumbnailInfo* t = v->Thumbnail(f.Photo(1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ImageWidth, 120);
  }
}

TEST(ThumbnailAlbum, ADamagedAlbumIsReportedAndWrittenAfresh) {
  TAlbumFixture f;
  ASSERT_TRUE(WriteJpeg(f.Photo(0), 200, 100));
  const String album = IEThumbnailAlbumPath(f.Cache.filePath(QStringLiteral("Orlenta Viewer/Cache")), f.Photos.path(),
                                            QStringLiteral("Thumbnails.album"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(album).path()));
  ASSERT_TRUE(jpegtest::WriteFileBytes(album, jpegtest::Bytes("OVTALBUM and then nonsense")));
  {
    auto v = f.Show();
    EXPECT_EQ(v->AlbumError(), QStringLiteral("Thumbnail album damaged: checksum mismatch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
    ASSERT_TRUE(Settle(v->ThumbnailPool()));
    EXPECT_NE(v->Thumbnail(f.Photo(0)), nullptr);
  }
  TThumbnailAlbum read;
  String error;
  ASSERT_TRUE(IELoadThumbnailAlbum(album, read, error)) << error.toStdString();
  ASSERT_EQ(read.Entries.size(), 1u);
  EXPECT_EQ(read.Entries[0].Path, f.Photo(0));

  // Clearing removes that one file and nothing else of the cache folder.
  const QString other = QFileInfo(album).dir().filePath(QStringLiteral("keep.txt"));
  ASSERT_TRUE(jpegtest::WriteFileBytes(other, jpegtest::Bytes("mine")));
  auto v = f.Show();
  String clearError;
  EXPECT_TRUE(v->ClearAlbum(clearError)) << clearError.toStdString();
  EXPECT_FALSE(QFileInfo::exists(album));
  EXPECT_TRUE(QFileInfo::exists(other));
}
