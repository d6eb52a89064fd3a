// The thumbnail list over a temporary folder: what each kind of file shows
// (real JPEGs, a truncated one, a FIFO, a symlink loop, an image too large
// to decode), the eight styles and the thumbnail-draw hook, rectangle
// selection, custom items, and that work for a folder left behind is
// cancelled and never arrives.
#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "imaging/view/thumbnails/thumbnail_pool.h"
#include "imaging/view/tests/thumbnail_test_support.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/format_registry.h"
#include "testsupport/poster_jpeg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using thumbtest::WriteJpeg;

void PutBE32(std::vector<uint8_t>& B, uint32_t V) {
  for (int s = 24; s >= 0; s -= 8) B.push_back(uint8_t(V >> s));
}

void PutChunk(std::vector<uint8_t>& B, const char* Type, const std::vector<uint8_t>& Data) {
  PutBE32(B, uint32_t(Data.size()));
  std::vector<uint8_t> typed(Type, Type + 4);
  typed.insert(typed.end(), Data.begin(), Data.end());
  B.insert(B.end(), typed.begin(), typed.end());
  PutBE32(B, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

// A PNG whose header claims Side x Side RGB pixels, with a few rows of data:
// enough for a reader to learn the size and to start decoding.
std::vector<uint8_t> HugePng(uint32_t Side) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, Side);
  PutBE32(ihdr, Side);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PutChunk(png, "IHDR", ihdr);
  std::vector<uint8_t> raw(size_t(Side) * 3 + 1, 0);
  std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
  uLongf n = uLongf(packed.size());
  compress(packed.data(), &n, raw.data(), uLong(raw.size()));
  packed.resize(n);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

struct TFolderFixture {
  QTemporaryDir Dir;
  QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

  // photo1.jpg 640 x 480, photo2.jpg 300 x 900, cut.jpg (its first 200
  // bytes), pipe.jpg a FIFO, loop.jpg a symlink loop, huge.png 30000 x
  // 30000, notes.txt, and a sub-folder.
  void Fill() {
    ASSERT_TRUE(WriteJpeg(Path("photo1.jpg"), 640, 480));
    ASSERT_TRUE(WriteJpeg(Path("photo2.jpg"), 300, 900));
    std::vector<uint8_t> bytes = jpegtest::ReadFileBytes(Path("photo1.jpg"));
    bytes.resize(200);
    ASSERT_TRUE(jpegtest::WriteFileBytes(Path("cut.jpg"), bytes));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.jpg")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("loop2.jpg", QFile::encodeName(Path("loop.jpg")).constData()), 0);
    ASSERT_EQ(::symlink("loop.jpg", QFile::encodeName(Path("loop2.jpg")).constData()), 0);
    ASSERT_TRUE(jpegtest::WriteFileBytes(Path("huge.png"), HugePng(30000)));
    ASSERT_TRUE(jpegtest::WriteFileBytes(Path("notes.txt"), jpegtest::Bytes("not an image")));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("sub")));
  }
};

// A shown list of the fixture folder, read and with every thumbnail asked for.
std::unique_ptr<TVirtualExplorerEasyListview> ShownList(const QString& Folder, bool All = true) {
  auto v = std::make_unique<TVirtualExplorerEasyListview>();
  v->ThumbsManager().LoadAllAtOnce = All;
  v->resize(800, 600);
  v->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
  v->BrowseTo(Folder);
  return v;
}

// Waits until every file that wants a thumbnail has an answer.
bool WaitForThumbnails(TThumbnailPool* Pool) { return thumbtest::WaitForThumbnails(*Pool); }

TThumbnailPool* PoolOf(TVirtualExplorerEasyListview& V) { return &V.ThumbnailPool(); }

}  // namespace

TEST(ThumbnailMaker, RefusesWhatCannotBeReadSafelyWithItsReason) {
  TFolderFixture f;
  f.Fill();
  struct TCase {
    const char* Name;
    const char* Error;  // empty: a thumbnail comes
  };
  const TCase cases[] = {
      {"photo1.jpg", ""},
      {"pipe.jpg", "Not a regular file"},
      {"sub", "Not a regular file"},
      {"loop.jpg", "Too many levels of symbolic links"},
      {"missing.jpg", "No such file or directory"},
      {"huge.png", "Image too large for a thumbnail"},
      {"notes.txt", "Not a readable image"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TThumbnailInfo info;
    String error;
    const bool ok = IEMakeThumbnail(f.Path(c.Name), TThumbnailOptions(), nullptr, info, error);
    EXPECT_EQ(ok, std::strlen(c.Error) == 0);
    if (std::strlen(c.Error) != 0) {
      EXPECT_EQ(error, QString::fromLatin1(c.Error));
      EXPECT_TRUE(info.Image.isNull());
    }
  }
  // A truncated JPEG never crashes: it fails, or shows what it holds.
  TThumbnailInfo info;
  String error;
  if (!IEMakeThumbnail(f.Path("cut.jpg"), TThumbnailOptions(), nullptr, info, error)) {
    EXPECT_FALSE(error.isEmpty());
  }
}

// A poster-sized progressive JPEG, whose coefficients outgrow the codec's
// working memory in full, gets a thumbnail of its shape like any photo. The
// fixture is a small progressive photo whose frame claims 22500 x 16400.
TEST(ThumbnailMaker, DrawsAPosterSizedProgressiveJpeg) {
  QTemporaryDir dir;
  const QString poster = dir.filePath(QStringLiteral("poster.jpg"));
  ASSERT_TRUE(WritePosterSizedProgressiveJpeg(poster));
  TThumbnailOptions o;
  o.Width = 120;
  o.Height = 120;
  TThumbnailInfo info;
  String error;
  ASSERT_TRUE(IEMakeThumbnail(poster, o, nullptr, info, error)) << error.toStdString();
  EXPECT_EQ(info.Image.size(), QSize(120, 87));
  EXPECT_EQ(info.ImageWidth, 22500);
  EXPECT_EQ(info.ImageHeight, 16400);
}

TEST(ThumbnailMaker, FitsTheBoxKeepingTheAspectAndUsesDctScaling) {
  QTemporaryDir dir;
  const QString big = dir.filePath(QStringLiteral("big.jpg"));
  ASSERT_TRUE(WriteJpeg(big, 2400, 1200));
  TThumbnailOptions o;
  o.Width = 150;
  o.Height = 150;
  TThumbnailInfo info;
  String error;
  ASSERT_TRUE(IEMakeThumbnail(big, o, nullptr, info, error)) << error.toStdString();
  EXPECT_EQ(info.Image.size(), QSize(150, 75));
  EXPECT_EQ(info.ImageWidth, 2400);
  EXPECT_EQ(info.ImageHeight, 1200);
  EXPECT_EQ(info.Rating, -1);

  // Smaller than the box: kept as it is, unless stretched.
  const QString small = dir.filePath(QStringLiteral("small.jpg"));
  ASSERT_TRUE(WriteJpeg(small, 40, 20));
  ASSERT_TRUE(IEMakeThumbnail(small, o, nullptr, info, error));
  EXPECT_EQ(info.Image.size(), QSize(40, 20));
  o.Stretch = true;
  ASSERT_TRUE(IEMakeThumbnail(small, o, nullptr, info, error));
  EXPECT_EQ(info.Image.size(), QSize(150, 75));

  // A cancelled load gives nothing.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(IEMakeThumbnail(big, o, &cancel, info, error));
  EXPECT_EQ(error, QStringLiteral("Cancelled"));
}

// Files other viewers draw get a thumbnail too: a drawing at the cell's
// size, a JPEG whose full decode would be too large (decoded reduced even
// with subsampling off), and a JPEG with damaged bytes in the middle (what
// decodes is drawn, the damaged rest as the decoder fills it).
TEST(ThumbnailMaker, DrawsDrawingsHugeJpegsAndWhatADamagedJpegHolds) {
  QTemporaryDir dir;
  const QString svg = dir.filePath(QStringLiteral("drawing.svg"));
  ASSERT_TRUE(jpegtest::WriteFileBytes(
      svg, jpegtest::Bytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">"
                           "<rect width=\"300\" height=\"200\" fill=\"#ff0000\"/></svg>")));
  const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
  ASSERT_TRUE(WriteJpeg(huge, 8200, 8200));  // 67 megapixels, over the full-decode bound
  const QString whole = dir.filePath(QStringLiteral("whole.jpg"));
  ASSERT_TRUE(WriteJpeg(whole, 800, 600));
  std::vector<uint8_t> bytes = jpegtest::ReadFileBytes(whole);
  // Garbage two thirds into the entropy-coded data, the end marker kept.
  for (size_t i = bytes.size() * 2 / 3; i < bytes.size() * 2 / 3 + 300; ++i) bytes[i] = uint8_t(i * 7);
  const QString damaged = dir.filePath(QStringLiteral("damaged.jpg"));
  ASSERT_TRUE(jpegtest::WriteFileBytes(damaged, bytes));
  struct TCase {
    QString Path;
    bool Subsampling;
    QSize Size;     // the thumbnail's size in the 112 x 76 box
    QColor TopLeft; // what its first pixel shows
  };
  const TCase cases[] = {
      {svg, true, QSize(114, 76), QColor(255, 0, 0)},
      {huge, false, QSize(76, 76), QColor(128, 0, 0)},
      {huge, true, QSize(76, 76), QColor(128, 0, 0)},
      {damaged, true, QSize(101, 76), QColor(128, 0, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path.toStdString() + (c.Subsampling ? " subsampled" : " full decode"));
    TThumbnailOptions o;
    o.Width = 114;
    o.Height = 76;
    o.Subsampling = c.Subsampling;
    TThumbnailInfo info;
    String error;
    if (!IEMakeThumbnail(c.Path, o, nullptr, info, error)) {
      ADD_FAILURE() << error.toStdString();
      continue;
    }
    EXPECT_EQ(info.Image.size(), c.Size);
    const QColor first = info.Image.pixelColor(0, 0);
    EXPECT_NEAR(first.red(), c.TopLeft.red(), 24);
    EXPECT_NEAR(first.green(), c.TopLeft.green(), 24);
    EXPECT_NEAR(first.blue(), c.TopLeft.blue(), 24);
  }
}

TEST(ThumbnailMaker, ReadsTheRatingAndLabelWithTheThumbnail) {
  if (!jpegtest::ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool is not installed";
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
  ASSERT_TRUE(WriteJpeg(plain, 64, 48));
  const std::vector<uint8_t> tagged = jpegtest::ExifTool(
      jpegtest::ReadFileBytes(plain), {QStringLiteral("-IFD0:Rating=4"), QStringLiteral("-UserComment=Work")},
      dir.path());
  ASSERT_FALSE(tagged.empty());
  const QString path = dir.filePath(QStringLiteral("tagged.jpg"));
  ASSERT_TRUE(jpegtest::WriteFileBytes(path, tagged));
  TThumbnailInfo info;
  String error;
  ASSERT_TRUE(IEMakeThumbnail(path, TThumbnailOptions(), nullptr, info, error));
  EXPECT_EQ(info.Rating, 4);
  EXPECT_EQ(info.UserComment.trimmed(), QStringLiteral("Work"));
}

TEST(ThumbnailList, ShowsThumbnailsForImagesAndIconsForTheRest) {
  TFolderFixture f;
  f.Fill();
  auto v = ShownList(f.Dir.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
  EXPECT_EQ(v->Model().rowCount(), 9);  // the sub-folder and eight files
  ASSERT_TRUE(WaitForThumbnails(PoolOf(*v)));
  for (const char* name : {"photo1.jpg", "photo2.jpg"}) {
    SCOPED_TRACE(name);
    const TThumbnailInfo* t = v->Thumbnail(f.Path(name));
    ASSERT_NE(t, nullptr);
    EXPECT_LE(t->Image.width(), v->CellSize(elsThumbnail).width());
    EXPECT_LE(t->Image.height(), v->CellSize(elsThumbnail).height());
  }
  for (const char* name : {"pipe.jpg", "loop.jpg", "huge.png", "notes.txt", "sub"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(v->Thumbnail(f.Path(name)), nullptr);
  }
  // The window still paints, the placeholders included.
  EXPECT_FALSE(v->grab().isNull());
}

TEST(ThumbnailList, AsksForVisibleItemsOnlyUnlessAllAtOnce) {
  QTemporaryDir dir;
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(WriteJpeg(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), 32, 24));
  auto v = ShownList(dir.path(), false);
  v->resize(400, 200);  // two rows of two cells
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
  v->repaint();
  ASSERT_TRUE(WaitForThumbnails(PoolOf(*v)));
  int made = 0;
  for (int i = 0; i < 60; ++i)
    if (v->Thumbnail(dir.filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'))))) ++made;
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 20);
  EXPECT_NE(v->Thumbnail(dir.filePath(QStringLiteral("p00.jpg"))), nullptr);
  EXPECT_EQ(v->Thumbnail(dir.filePath(QStringLiteral("p59.jpg"))), nullptr);
}

// One worker, three waiting requests: the newest is made first, and a
// request moved ahead comes before the others.
TEST(ThumbnailPool, ServesTheNewestAndWhatIsMovedAheadFirst) {
  QTemporaryDir dir;
  QStringList files;
  for (const char* name : {"busy.jpg", "a.jpg", "b.jpg", "c.jpg"}) {
    files << dir.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(WriteJpeg(files.back(), files.size() == 1 ? 4000 : 64, files.size() == 1 ? 3000 : 48));
  }
  TThumbnailPool pool(1);
  QStringList order;
  pool.OnDone = [&](const String& FileName, bool, const TThumbnailInfo&, const String&) {
    order << QFileInfo(FileName).fileName();
  };
  // The worker is busy with a full decode while the others queue up.
  TThumbnailOptions whole;
  whole.Subsampling = false;
  pool.Request(files[0], whole);
  QTest::qWait(10);
  for (int i = 1; i < 4; ++i) pool.Request(files[i], TThumbnailOptions());
  EXPECT_TRUE(pool.Promote(files[1]));
  EXPECT_FALSE(pool.Promote(dir.filePath(QStringLiteral("none.jpg"))));
  ASSERT_TRUE(WaitForThumbnails(&pool));
  EXPECT_EQ(order, (QStringList{"busy.jpg", "a.jpg", "c.jpg", "b.jpg"})) << order.join(u' ').toStdString();
}

TEST(ThumbnailList, StaleWorkIsCancelledWhenTheFolderChanges) {
  QTemporaryDir a, b;
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(WriteJpeg(a.filePath(QStringLiteral("a%1.jpg").arg(i)), 1200, 900));
  ASSERT_TRUE(WriteJpeg(b.filePath(QStringLiteral("b.jpg")), 64, 48));

  // The pool alone: what was waiting or running when a new generation began
  // never reports, and the queue empties at once.
  {
    TThumbnailPool pool(1);
    std::map<std::string, int> done;
    pool.OnDone = [&](const String& FileName, bool, const TThumbnailInfo&, const String&) {
      ++done[QFileInfo(FileName).fileName().toStdString()];
    };
    for (int i = 0; i < 24; ++i) pool.Request(a.filePath(QStringLiteral("a%1.jpg").arg(i)), TThumbnailOptions());
    pool.NewGeneration();
    EXPECT_LE(pool.Pending(), 1);  // at most the one running, now cancelled
    pool.Request(b.filePath(QStringLiteral("b.jpg")), TThumbnailOptions());
    ASSERT_TRUE(WaitForThumbnails(&pool));
    EXPECT_EQ(done.size(), 1u);
    EXPECT_EQ(done["b.jpg"], 1);
  }

  // The list: browsing on drops the first folder's thumbnails.
  auto v = ShownList(a.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
  v->BrowseTo(b.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
  ASSERT_TRUE(WaitForThumbnails(PoolOf(*v)));
  EXPECT_NE(v->Thumbnail(b.filePath(QStringLiteral("b.jpg"))), nullptr);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(v->Thumbnail(a.filePath(QStringLiteral("a%1.jpg").arg(i))), nullptr);
}

TEST(ThumbnailList, EightStylesHaveTheirCellsAndThumbnailStylesCallTheHook) {
  TFolderFixture f;
  f.Fill();
  auto v = ShownList(f.Dir.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
  ASSERT_TRUE(WaitForThumbnails(PoolOf(*v)));
  std::map<std::string, QRect> drawn;
  v->OnItemThumbnailDraw = [&](TVirtualExplorerEasyListview*, const TShellEntry& Item, const TThumbnailInfo& Info,
                               QPainter& Canvas, const QRect& Rect) {
    drawn[Item.Name.toStdString()] = Rect;
    EXPECT_GT(Info.ImageWidth, 0);
    Canvas.fillRect(QRect(Rect.topLeft(), QSize(16, 16)), Qt::red);  // a glyph
  };
  struct TCase {
    TEasyListStyle Style;
    bool Thumbnails;
    bool FullWidth;
  };
  const TCase cases[] = {{elsIcon, false, false},     {elsSmallIcon, false, false}, {elsList, false, false},
                         {elsReport, false, true},    {elsThumbnail, true, false},  {elsTile, false, false},
                         {elsReportThumb, true, true}, {elsFilmStrip, true, false}};
  const int photo = v->Model().RowOf(f.Path("photo1.jpg"));
  ASSERT_GE(photo, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Style));
    drawn.clear();
    v->SetView(c.Style);
    // Report thumbnails are made for their own smaller cell, and again on the way back.
    if (c.Thumbnails) {
      v->repaint();
      ASSERT_TRUE(WaitForThumbnails(PoolOf(*v)));
    }
    const QModelIndex index = v->Model().index(photo, 0);
    v->scrollTo(index);
    const QRect cell = v->visualRect(index);
    if (c.Style == elsFilmStrip) {
      // One row as high as the view; the thumbnail stays within the cell's own height.
      EXPECT_GE(cell.height(), v->CellSize(c.Style).height());
    } else {
      EXPECT_EQ(cell.height(), v->CellSize(c.Style).height());
    }
    if (c.FullWidth) {
      EXPECT_GE(cell.width(), v->viewport()->width());
    } else {
      EXPECT_EQ(cell.width(), v->CellSize(c.Style).width());
    }
    const QImage shot = v->viewport()->grab().toImage();
    EXPECT_EQ(drawn.count("photo1.jpg"), c.Thumbnails ? 1u : 0u);
    if (c.Thumbnails && drawn.count("photo1.jpg")) {
      const QRect r = drawn["photo1.jpg"];
      EXPECT_TRUE(cell.contains(r));
      EXPECT_LE(r.height(), v->CellSize(c.Style).height());
      EXPECT_EQ(shot.pixelColor(r.topLeft() + QPoint(2, 2)), QColor(Qt::red));
    }
    EXPECT_EQ(drawn.count("notes.txt"), 0u);  // no thumbnail, no hook
  }
  // The film strip is one row.
  v->SetView(elsFilmStrip);
  EXPECT_EQ(v->visualRect(v->Model().index(0, 0)).top(), v->visualRect(v->Model().index(8, 0)).top());
}

TEST(ThumbnailList, RectangleSelectionAndSelectPath) {
  TFolderFixture f;
  f.Fill();
  auto v = ShownList(f.Dir.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v->Model().Enumerating(); }, 10000));
  int selectionEvents = 0;
  v->OnItemSelectionChanged = [&](TVirtualExplorerEasyListview*) { ++selectionEvents; };
  // Nine items in rows of five: a drag from the blank space below the second
  // row up into the first cell's middle selects the first cell of each row.
  const QRect first = v->visualRect(v->Model().index(0, 0));
  const QRect sixth = v->visualRect(v->Model().index(5, 0));
  ASSERT_EQ(sixth.left(), first.left());
  ASSERT_GT(sixth.top(), first.top());
  const QPoint from(first.left() + 5, sixth.bottom() + 30);
  const QPoint to(first.center());
  ASSERT_FALSE(v->indexAt(from).isValid());
  QWidget* vp = v->viewport();
  const auto send = [vp](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
    QMouseEvent e(Type, QPointF(At), vp->mapToGlobal(QPointF(At)), Button, Buttons, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step) {
    const QPoint at = from + (to - from) * step / 4;
    QMouseEvent move(QEvent::MouseMove, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
  }
  send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(v->SelectedPaths(), (QStringList{v->Model().Entry(0).Path, v->Model().Entry(5).Path}));
  EXPECT_GT(selectionEvents, 0);

  ASSERT_TRUE(v->SelectPath(f.Path("photo2.jpg")));
  EXPECT_EQ(v->SelectedPaths(), QStringList{f.Path("photo2.jpg")});
  EXPECT_EQ(v->SelectedPath(), f.Path("photo2.jpg"));
  EXPECT_FALSE(v->SelectPath(f.Path("missing.jpg")));
}

TEST(ThumbnailList, CustomItemsSkipMissingFilesAndKeysCanBeRefused) {
  TFolderFixture f;
  f.Fill();
  TVirtualExplorerEasyListview v;
  int finished = 0;
  v.OnEnumFinished = [&](TVirtualExplorerEasyListview*) { ++finished; };
  v.SetCustomItems({f.Path("photo2.jpg"), f.Path("gone.jpg"), f.Path("photo1.jpg")});
  EXPECT_EQ(finished, 1);
  ASSERT_EQ(v.Model().rowCount(), 2);
  EXPECT_EQ(v.Model().Entry(0).Name, QStringLiteral("photo1.jpg"));  // sorted by name
  EXPECT_TRUE(v.RootFolder().isEmpty());

  std::vector<int> keys;
  v.OnKeyAction = [&](TVirtualExplorerEasyListview*, int Key, Qt::KeyboardModifiers, bool& Handled) {
    keys.push_back(Key);
    Handled = true;
  };
  v.SelectPath(f.Path("photo1.jpg"));
  QTest::keyClick(&v, Qt::Key_Down);
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_Down});
  EXPECT_EQ(v.SelectedPath(), f.Path("photo1.jpg"));  // the list's own move was refused

  v.Clear();
  EXPECT_EQ(v.Model().rowCount(), 0);
}

TEST(ThumbnailMaker, CameraJpegsMatchAnOutsideReadersSize) {
  const QString dir = QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples");
  const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
  if (!QDir(dir).exists() || identify.isEmpty())
    GTEST_SKIP() << "the goexif camera JPEGs or ImageMagick's identify are not installed";
  const QStringList names = QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(names.isEmpty());
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString path = QDir(dir).filePath(name);
    QProcess p;
    p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"), path + QStringLiteral("[0]")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList wh = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '));
    TThumbnailOptions o;
    o.UseExifOrientation = false;  // identify reports the stored size
    TThumbnailInfo info;
    String error;
    const bool ok = IEMakeThumbnail(path, o, nullptr, info, error);
    if (p.exitCode() != 0 || wh.size() != 2) {
      // A file the outside reader refuses: ours refuses it too or shows what it holds.
      if (!ok) {
        EXPECT_FALSE(error.isEmpty());
      }
      continue;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(info.ImageWidth, wh[0].toInt());
    EXPECT_EQ(info.ImageHeight, wh[1].toInt());
    ASSERT_FALSE(info.Image.isNull());
    EXPECT_LE(info.Image.width(), o.Width);
    EXPECT_LE(info.Image.height(), o.Height);
    // The thumbnail keeps the picture's aspect (an EXIF thumbnail may differ by its own rounding).
    const double aspect = double(wh[0].toInt()) / wh[1].toInt();
    EXPECT_NEAR(double(info.Image.width()) / info.Image.height(), aspect, 0.1 * aspect);
  }
}

TEST(ThumbnailMaker, HostileFilesGiveAThumbnailOrAReason) {
  const QString root = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images");
  if (!QDir(root).exists()) GTEST_SKIP() << "gdk-pixbuf-tests is not installed";
  QStringList files;
  for (const QString& folder : {root, QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/corrupt")}) {
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
  }
  ASSERT_FALSE(files.isEmpty());
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    TThumbnailInfo info;
    String error;
    if (IEMakeThumbnail(path, TThumbnailOptions(), nullptr, info, error)) {
      EXPECT_FALSE(info.Image.isNull());
      EXPECT_LE(info.Image.width(), TThumbnailOptions().Width);
      EXPECT_LE(info.Image.height(), TThumbnailOptions().Height);
    } else {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_TRUE(info.Image.isNull());
    }
  }
}
