// The thumbnail view of the frames of one image: frames inserted, deleted and
// moved with their texts, the selection and its seeking, the animation, and
// a file loaded through its own multi-frame component.
#include "imaging/view/multi_view.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/mio/tests/pdf_test_support.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

// A W x H frame of one colour whose red channel is Tag.
void Frame(TIEBitmap& B, int W, int H, uint8_t Tag) {
  B.Allocate(W, H, ie24RGB);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B.SetPixels(x, y, TRGB{0, 0, Tag});
}

// The frames' tags in order, as the view holds them.
std::vector<int> Tags(TVazuzAdMView& V) {
  std::vector<int> tags;
  for (int i = 0; i < V.ImageCount(); ++i) tags.push_back(V.ImageBitmap(i)->Pixels(0, 0).r);
  return tags;
}

TEST(MultiView, FramesAreInsertedDeletedAndMovedWithTheirTexts) {
  TVazuzAdMView v;
  TIEBitmap b;
  for (uint8_t tag : {10, 20, 30}) {
    Frame(b, 8 + tag / 10, 6, tag);
    v.AppendImage(&b);
    v.SetImageTopText(v.ImageCount() - 1, QStringLiteral("f%1").arg(tag));
  }
  ASSERT_EQ(Tags(v), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(v.ImageWidth(1), 10);
  EXPECT_EQ(v.count(), 3);
  Frame(b, 4, 4, 5);
  v.InsertImage(0, &b);
  EXPECT_EQ(Tags(v), (std::vector<int>{5, 10, 20, 30}));
  EXPECT_EQ(v.ImageTopText(1), QStringLiteral("f10"));
  EXPECT_EQ(v.ImageTopText(0), QString());
  v.SetSelectedImage(3);
  v.MoveImage(3, 1);
  EXPECT_EQ(Tags(v), (std::vector<int>{5, 30, 10, 20}));
  EXPECT_EQ(v.ImageTopText(1), QStringLiteral("f30"));
  EXPECT_EQ(v.SelectedImage(), 1);  // the selection went with the frame
  v.DeleteFrame(1);
  EXPECT_EQ(Tags(v), (std::vector<int>{5, 10, 20}));
  EXPECT_EQ(v.ImageTopText(1), QStringLiteral("f10"));
  // Indexes out of range change nothing.
  v.DeleteFrame(7);
  v.DeleteFrame(-1);
  v.MoveImage(0, 9);
  v.InsertImage(9, &b);
  v.SetImageBottomText(9, QStringLiteral("x"));
  EXPECT_EQ(Tags(v), (std::vector<int>{5, 10, 20}));
  EXPECT_EQ(v.ImageBitmap(9), nullptr);
  EXPECT_EQ(v.ImageBottomText(9), QString());
  EXPECT_EQ(v.count(), 3);
}

// An archive packed from a folder lists the folder first: thumbnail i
// shows entry i + 1. Each thumbnail keeps its entry's path, size, dates and
// index, and extracting the selected thumbnail takes its own entry.
TEST(MultiView, ArchiveThumbnailsKeepTheirEntryAndExtractTheirOwn) {
  if (!outside_tools::ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  QTemporaryDir dir;
  const QString src = dir.filePath(QStringLiteral("src/pics"));
  ASSERT_TRUE(QDir().mkpath(src));
  for (int i = 0; i < 2; ++i) {
    QImage img(6 + i, 5, QImage::Format_RGB32);
    img.fill(qRgb(40 + 100 * i, 0, 0));
    ASSERT_TRUE(img.save(src + QStringLiteral("/%1.png").arg(QChar(u'a' + i))));
  }
  const QString zip = dir.filePath(QStringLiteral("pics.zip"));
  ASSERT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("bsdtar"),
                                              {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"),
                                               zip, QStringLiteral("-C"), dir.filePath(QStringLiteral("src")),
                                               QStringLiteral("pics/a.png"), QStringLiteral("pics/b.png")})
                  .Ok());
  TVazuzAdMView v;
  ASSERT_TRUE(v.LoadFromFile(zip)) << v.LastError().toStdString();
  ASSERT_EQ(v.ImageCount(), 2);
  const QString names[] = {QStringLiteral("pics/a.png"), QStringLiteral("pics/b.png")};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v.ImageTag(i), i);
    EXPECT_EQ(v.ImageFileName(i), names[i]);
    EXPECT_EQ(v.ImageFileSize(i), QFileInfo(src + QStringLiteral("/%1.png").arg(QChar(u'a' + i))).size());
    EXPECT_GT(v.ImageEditDate(i), 40000.0);  // a date after 2009
  }

  // Packed as a folder: the folder's own entry comes first.
  const QString tree = dir.filePath(QStringLiteral("tree.zip"));
  ASSERT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("bsdtar"),
                                              {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"),
                                               tree, QStringLiteral("-C"), dir.filePath(QStringLiteral("src")),
                                               QStringLiteral("pics")})
                  .Ok());
  ASSERT_TRUE(v.LoadFromFile(tree)) << v.LastError().toStdString();
  ASSERT_EQ(v.ImageCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v.ImageTag(i), i + 1);
    EXPECT_TRUE(v.ImageFileName(i).startsWith(QStringLiteral("pics/"))) << v.ImageFileName(i).toStdString();
  }
  for (int32_t pick = 0; pick < 2; ++pick) {
    SCOPED_TRACE(pick);
    v.SetSelectedImage(pick);
    const QString out = dir.filePath(QStringLiteral("out%1").arg(pick));
    ASSERT_TRUE(v.MIO()->ExtractFromFileZIP(tree, true, out, false, AnsiString())) << v.MIO()->LastError().toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QFileInfo(v.ImageFileName(pick)).fileName()});
  }
  // A frame moved takes its entry along.
  v.MoveImage(0, 1);
  EXPECT_EQ(v.ImageTag(0), 2);
  EXPECT_EQ(v.ImageTag(1), 1);
}

TEST(MultiView, SeekingStopsAtTheEndsAndEverySelectionIsReported) {
  TVazuzAdMView v;
  std::vector<int> selected;
  v.OnImageSelect = [&selected](TVazuzAdMView*, int32_t idx) { selected.push_back(idx); };
  v.SeekBy(1);  // nothing to select
  TIEBitmap b;
  for (uint8_t tag : {1, 2, 3}) {
    Frame(b, 4, 4, tag);
    v.AppendImage(&b);
  }
  EXPECT_EQ(v.SelectedImage(), -1);
  const std::pair<int, int> steps[] = {{1, 0}, {1, 1}, {1, 2}, {1, 2}, {-5, 0}, {-1, 0}, {2, 2}};
  for (const auto& s : steps) {
    v.SeekBy(s.first);
    EXPECT_EQ(v.SelectedImage(), s.second) << s.first;
  }
  EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 2, 0, 0, 2}));
}

TEST(MultiView, PlayingWalksTheFramesAndStopsWhenAsked) {
  TVazuzAdMView v;
  TIEBitmap b;
  Frame(b, 4, 4, 1);
  v.AppendImage(&b);
  v.SetPlaying(true);
  EXPECT_FALSE(v.Playing());  // one frame does not play
  for (uint8_t tag : {2, 3}) {
    Frame(b, 4, 4, tag);
    v.AppendImage(&b);
  }
  std::vector<int> seen;
  v.OnImageSelect = [&seen](TVazuzAdMView*, int32_t idx) { seen.push_back(idx); };
  v.SetPlaying(true);
  ASSERT_TRUE(v.Playing());
  ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen.size() >= 4; }, 10000));
  v.SetPlaying(false);
  EXPECT_FALSE(v.Playing());
  // Round and round: after the last frame comes the first.
  EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 4), (std::vector<int>{0, 1, 2, 0}));
  const size_t stopped = seen.size();
  QTest::qWait(300);
  EXPECT_EQ(seen.size(), stopped);
}

TEST(MultiView, AFileThatIsNoImageLeavesTheViewEmptyWithTheReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("no.gif"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("GIF89a\x01");
  f.close();
  TVazuzAdMView v;
  TIEBitmap b;
  Frame(b, 4, 4, 1);
  v.AppendImage(&b);
  EXPECT_FALSE(v.LoadFromFile(path));
  EXPECT_EQ(v.ImageCount(), 0);
  EXPECT_EQ(v.count(), 0);
  EXPECT_FALSE(v.LastError().isEmpty());
  EXPECT_FALSE(v.LoadFromFile(dir.filePath(QStringLiteral("missing.tif"))));
  EXPECT_FALSE(v.LastError().isEmpty());
}

// A document of many pages shows its thumbnails at once but draws only the
// pages in sight: the others are drawn when they are scrolled to.
TEST(MultiView, OnlyThePagesInSightOfADocumentAreDrawn) {
  constexpr int kPages = 80;
  std::vector<pdf_test::TPage> pages;
  for (int i = 0; i < kPages; ++i) pages.push_back({72, 36, i % 2 == 0 ? 1.0 : 0.0, i % 2 == 0 ? 0.0 : 1.0, 0});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("pages.pdf"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(pdf_test::MakePdf(pages));
  f.close();

  TVazuzAdMView v;
  v.SetThumbWidth(64);
  v.SetThumbHeight(64);
  v.resize(400, 300);
  v.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
  ASSERT_TRUE(v.LoadFromFile(path)) << v.LastError().toStdString();
  ASSERT_EQ(v.ImageCount(), kPages);
  ASSERT_EQ(v.count(), kPages);
  auto drawn = [&] { return v.Frames().ImageList()->ImageCount(); };
  // The colour in the middle of frame idx's thumbnail.
  auto middle = [&](int idx) {
    const QImage thumb = v.item(idx)->icon().pixmap(QSize(64, 64)).toImage();
    return thumb.pixelColor(thumb.width() / 2, thumb.height() / 2);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return drawn() > 0; }));
  QTest::qWait(50);
  const int inSight = drawn();
  EXPECT_LT(inSight, kPages / 2);
  EXPECT_EQ(middle(0), QColor(Qt::red));
  EXPECT_EQ(middle(1), QColor(Qt::green));
  EXPECT_EQ(middle(kPages - 1), QColor(Qt::lightGray));  // not drawn yet

  v.scrollToItem(v.item(kPages - 1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return middle(kPages - 1) == QColor(Qt::green); }))
      << qPrintable(middle(kPages - 1).name());
  EXPECT_EQ(middle(kPages - 2), QColor(Qt::red));
  EXPECT_LT(drawn(), kPages / 2 + inSight);
  // A page selected out of sight is read whole for the caller.
  EXPECT_EQ(v.ImageWidth(kPages / 2), 150);
}

}  // namespace
