// The curve editor worked with the mouse and the keys: points added,
// dragged, dragged away and moved, the preview following every change, and
// a preset file that does not read refused with a message.
#include "imaging/view/color_curve.h"

#include "imaging/view/previews_dialog.h"
#include "imaging/view/vazuzad_view.h"
#include "testsupport/message_recorder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

// Where a level lands in a 260 x 260 editor: the square is 248 pixels a
// side, 6 from each edge, output rising upwards.
QPoint At(int X, int Y) { return QPoint(6 + X * 248 / 255, 254 - Y * 248 / 255); }

bool Near(const TIECurvePoint& P, int X, int Y) { return std::abs(P.X - X) <= 2 && std::abs(P.Y - Y) <= 2; }

TEST(ColorCurve, PointsAreAddedDraggedAndDraggedAwayAndThePreviewFollows) {
  TIEBitmap source;
  ASSERT_TRUE(source.Allocate(600, 400, ie24RGB));
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 600; ++x) source.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x % 256), uint8_t(y % 256), 90});
  TVazuzAdView preview;
  TIEColorCurve editor;
  editor.resize(260, 260);
  int changes = 0;
  editor.OnChange = [&] { ++changes; };
  editor.AssignSource(&source, &preview);
  TIEBitmap* shown = preview.IEBitmap();
  EXPECT_EQ(shown->Width(), kPreviewEdge);
  EXPECT_EQ(shown->Height(), 320);
  TIEBitmap small;
  small.Assign(shown);  // straight curves: the shrunk copy itself

  // A click off the line adds a point there, which the mouse then holds.
  QTest::mouseClick(&editor, Qt::LeftButton, {}, At(128, 200));
  const TIECurve& all = editor.Curves().Curves[ieccRGB];
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(Near(all[1], 128, 200)) << all[1].X << "," << all[1].Y;
  EXPECT_EQ(editor.CurrentPoint(), 1);
  TIEBitmap want;
  want.Assign(&small);
  IEApplyColorCurves(&want, editor.Curves());
  EXPECT_EQ(shown->GetPixels_ie24RGB(100, 50), want.GetPixels_ie24RGB(100, 50));
  EXPECT_NE(shown->GetPixels_ie24RGB(100, 50), small.GetPixels_ie24RGB(100, 50));

  // The end point is dragged up; it stays on its level of input.
  QTest::mousePress(&editor, Qt::LeftButton, {}, At(0, 0));
  QTest::mouseMove(&editor, At(40, 60));
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, At(40, 60));
  EXPECT_TRUE(Near(all.front(), 40, 60)) << all.front().X << "," << all.front().Y;
  // Keys move the point held last; an inner point cannot pass its neighbours.
  QTest::keyClick(&editor, Qt::Key_PageUp);
  EXPECT_TRUE(Near(all.front(), 40, 70));

  // The inner point dragged well out of the square goes; an end point never.
  QTest::mousePress(&editor, Qt::LeftButton, {}, At(all[1].X, all[1].Y));
  QTest::mouseMove(&editor, QPoint(130, -80));
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(130, -80));
  EXPECT_EQ(all.size(), 2u);
  QTest::mousePress(&editor, Qt::LeftButton, {}, At(255, 255));
  QTest::mouseMove(&editor, QPoint(400, 300));
  QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(400, 300));
  EXPECT_EQ(all.size(), 2u);
  EXPECT_GT(changes, 4);

  // Channels keep their own curves; resetting one leaves the others.
  editor.SetChannel(ieccBlue);
  QTest::keyClick(&editor, Qt::Key_PageUp);
  EXPECT_EQ(editor.Curves().Curves[ieccBlue].front(), (TIECurvePoint{0, 10}));
  editor.ResetChannelCurve();
  EXPECT_EQ(editor.Curves().Curves[ieccBlue].front(), (TIECurvePoint{0, 0}));
  EXPECT_FALSE(editor.Curves().IsIdentity());
  editor.ResetAllCurves();
  EXPECT_TRUE(editor.Curves().IsIdentity());
  EXPECT_EQ(shown->GetPixels_ie24RGB(100, 50), small.GetPixels_ie24RGB(100, 50));
}

TEST(ColorCurve, APresetThatDoesNotReadIsRefusedWithAMessage) {
  QTemporaryDir dir;
  const QString bad = dir.filePath(QStringLiteral("bad.acv"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::fromHex("0001 0001 0005 0000"));  // five points promised, none there
  f.close();
  TIEColorCurve editor;
  editor.SetChannel(ieccRed);
  QTest::keyClick(&editor, Qt::Key_Up);
  const TIEColorCurves before = editor.Curves();
  TMessageRecorder messages;
  EXPECT_FALSE(editor.LoadCurveFromFile(bad));
  EXPECT_EQ(editor.Curves(), before);
  ASSERT_EQ(messages.Messages.size(), 1);
  EXPECT_EQ(messages.Messages[0], QStringLiteral("The curves preset ") + bad + QStringLiteral(" could not be read: Not a curves file"));
}

}  // namespace
