// The image operation commands of the built Editor, used through its menus
// and dialogs: each result saved as PNG is compared with what an independent
// computation on the source pixels predicts, and Undo gives the source back.
#include "editor/tests/editor_run_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString Exe = QStringLiteral(EDITOR_EXE);

QString L(const char* Text) { return QString::fromUtf8(Text); }

class EditorOperations : public EditorRunTest {
 protected:
  // Every pixel a colour of its own: red follows x, green y, blue both.
  QString Pattern(const QString& Name, int W = 24, int H = 16) {
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) img.setPixel(x, y, qRgb(10 + x * 9 % 240, 20 + y * 13 % 230, 200 - x * 5 % 150 - y * 2 % 40));
    const QString p = Path(Name);
    EXPECT_TRUE(img.save(p, "PNG"));
    return p;
  }
  // Four flat colours far from middle grey: dark left, light right.
  QString Blocks(const QString& Name) {
    QImage img(20, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x)
        img.setPixel(x, y, x < 10 ? (y < 5 ? qRgb(40, 40, 40) : qRgb(20, 10, 30))
                                  : (y < 5 ? qRgb(220, 220, 220) : qRgb(250, 240, 230)));
    const QString p = Path(Name);
    EXPECT_TRUE(img.save(p, "PNG"));
    return p;
  }
  static QStringList Save(const QString& To) {
    return {QStringLiteral("files\t") + To, QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300")};
  }
  static QImage Read(const QString& P) { return QImage(P).convertToFormat(QImage::Format_ARGB32); }
  // The first pixel where A and B differ, or an empty string.
  static std::string Difference(const QImage& A, const QImage& B) {
    if (A.size() != B.size())
      return "size " + std::to_string(A.width()) + "x" + std::to_string(A.height()) + " against " +
             std::to_string(B.width()) + "x" + std::to_string(B.height());
    for (int y = 0; y < A.height(); ++y)
      for (int x = 0; x < A.width(); ++x)
        if (A.pixel(x, y) != B.pixel(x, y))
          return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                 QString::number(A.pixel(x, y), 16).toStdString() + " against " +
                 QString::number(B.pixel(x, y), 16).toStdString();
    return {};
  }
  static QImage Map(const QImage& Source, const std::function<QRgb(QRgb)>& F) {
    QImage out = Source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, F(out.pixel(x, y)));
    return out;
  }
};

TEST_F(EditorOperations, ChannelSwapsDoWhatTheirCaptionsSayAndUndoGivesTheSourceBack) {
  const QString a = Pattern(QStringLiteral("a.png"));
  const QImage source = Read(a);
  struct TCase {
    const char* Item;
    const char* Undo;
    std::function<QRgb(QRgb)> Expected;
  };
  const auto rgb = [](int R, int G, int B) { return qRgb(R, G, B); };
  const TCase cases[] = {
      {"SwapChannelRtoG", "Swap Channels R<>G", [&](QRgb p) { return rgb(qGreen(p), qRed(p), qBlue(p)); }},
      {"SwapChannelGtoR", "Swap Channels G<>R", [&](QRgb p) { return rgb(qGreen(p), qRed(p), qBlue(p)); }},
      {"SwapChannelBtoR", "Swap Channels B<>R", [&](QRgb p) { return rgb(qBlue(p), qGreen(p), qRed(p)); }},
      {"SwapChannelBtoG", "Swap Channels B<>G", [&](QRgb p) { return rgb(qRed(p), qBlue(p), qGreen(p)); }},
      {"SwapChannelGtoB", "Swap Channels G<>B", [&](QRgb p) { return rgb(qRed(p), qBlue(p), qGreen(p)); }},
      {"SwapChannelRtoR", "Swap Channels R>R", [&](QRgb p) { return rgb(qRed(p), qRed(p), qRed(p)); }},
      {"SwapChannelGtoG", "Swap Channels G>G", [&](QRgb p) { return rgb(qGreen(p), qGreen(p), qGreen(p)); }},
      {"SwapChannelBtoB", "Swap Channels B>B", [&](QRgb p) { return rgb(qBlue(p), qBlue(p), qBlue(p)); }},
  };
  QStringList script{QStringLiteral("until\tFormTabsBar\tcount\t1")};
  for (const TCase& c : cases) {
    script << QStringLiteral("click\t") + L(c.Item) << QStringLiteral("wait\t200") << QStringLiteral("print\tUndo1\ttext");
    script << Save(Path(L(c.Item) + QStringLiteral(".png")));
    script << QStringLiteral("click\tUndo1") << QStringLiteral("wait\t200");
    script << Save(Path(L(c.Item) + QStringLiteral("-undone.png")));
  }
  script << QStringLiteral("quit");
  const QStringList log = fRun->Run(Exe, {a}, script);
  const QStringList undo = TProgramRun::Values(log, QStringLiteral("Undo1.text"));
  ASSERT_EQ(undo.size(), std::size(cases)) << Text(log);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Item);
    EXPECT_EQ(undo[qsizetype(i)], QStringLiteral("&Undo ") + L(c.Undo));
    EXPECT_EQ(Difference(Read(Path(L(c.Item) + QStringLiteral(".png"))), Map(source, c.Expected)), "");
    EXPECT_EQ(Difference(Read(Path(L(c.Item) + QStringLiteral("-undone.png"))), source), "");
  }
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
}

TEST_F(EditorOperations, GeometryCommandsThroughTheirDialogsGiveThePredictedPixels) {
  const QString a = Pattern(QStringLiteral("a.png"));
  const QImage source = Read(a);
  const QStringList log = fRun->Run(
      Exe, {a},
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t1"),
                  // A quarter turn typed as 90 is clockwise.
                  QStringLiteral("click\tRotate1"), QStringLiteral("until\tfRotate\tvisible\ttrue"),
                  QStringLiteral("key\tfRotate/AngleEdit\tCtrl+A"), QStringLiteral("type\tfRotate/AngleEdit\t9x0"),
                  QStringLiteral("click\tfRotate/OkButton"), QStringLiteral("wait\t300"),
                  QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("rotated.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
                      // The canvas 10 pixels wider on each side and 6 higher, the new area transparent.
                      QStringLiteral("click\tResize1"), QStringLiteral("until\tfResize\tvisible\ttrue"),
                      QStringLiteral("click\tfResize/AspectRatioCheckBox"),
                      QStringLiteral("key\tfResize/WidthEdit\tCtrl+A"), QStringLiteral("type\tfResize/WidthEdit\t44"),
                      QStringLiteral("key\tfResize/HeightEdit\tCtrl+A"), QStringLiteral("type\tfResize/HeightEdit\t28"),
                      QStringLiteral("choose\tfResize/HorizontalComboBox\tCenter"),
                      QStringLiteral("choose\tfResize/VerticalComboBox\tCenter"),
                      QStringLiteral("click\tfResize/TransparentCheckBox"), QStringLiteral("click\tfResize/OkButton"),
                      QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext"),
                      QStringLiteral("print\tMainForm\tDocuments")} +
          Save(Path(QStringLiteral("canvas.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
                      // Twice the size with the nearest pixel: every pixel becomes a 2 x 2 block.
                      QStringLiteral("click\tResample1"), QStringLiteral("until\tfResize\tvisible\ttrue"),
                      QStringLiteral("print\tfResize/TransparentGroupBox\tvisible"),
                      QStringLiteral("click\tfResize/AspectRatioCheckBox"),
                      QStringLiteral("choose\tfResize/WidthComboBox\tpercent"),
                      QStringLiteral("choose\tfResize/HeightComboBox\tpercent"),
                      QStringLiteral("key\tfResize/WidthEdit\tCtrl+A"), QStringLiteral("type\tfResize/WidthEdit\t200"),
                      QStringLiteral("print\tfResize/HeightEdit\ttext"),
                      QStringLiteral("choose\tfResize/FilterComboBox\tNearest"), QStringLiteral("click\tfResize/OkButton"),
                      QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("resampled.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200")} + Save(Path(QStringLiteral("undone.png"))) +
          QStringList{QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")),
            QStringList({"&Undo Rotate: 90", "&Undo Resize Canvas", "&Undo Resize Image"}))
      << Text(log);
  EXPECT_EQ(Difference(Read(Path(QStringLiteral("rotated.png"))), source.transformed(QTransform().rotate(90))), "");

  const QImage canvas = Read(Path(QStringLiteral("canvas.png")));
  ASSERT_EQ(canvas.size(), QSize(44, 28));
  QImage expected(44, 28, QImage::Format_ARGB32);
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 44; ++x) {
      const bool inside = x >= 10 && x < 34 && y >= 6 && y < 22;
      expected.setPixel(x, y, inside ? source.pixel(x - 10, y - 6) : qAlpha(canvas.pixel(x, y)) == 0 ? canvas.pixel(x, y) : 0);
    }
  EXPECT_EQ(Difference(canvas, expected), "") << "the old image is not centred in a transparent border";
  EXPECT_TRUE(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")).contains(QStringLiteral(" - (44 x 28) @ ")));

  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("fResize/TransparentGroupBox.visible")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("fResize/HeightEdit.text")), QStringLiteral("200"));
  const QImage resampled = Read(Path(QStringLiteral("resampled.png")));
  QImage doubled(48, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) doubled.setPixel(x, y, source.pixel(x / 2, y / 2));
  EXPECT_EQ(Difference(resampled, doubled), "");
  EXPECT_EQ(Difference(Read(Path(QStringLiteral("undone.png"))), source), "");
}

TEST_F(EditorOperations, ColourCommandsGiveThePredictedImagesAndNameTheirUndoSteps) {
  const QString blocks = Blocks(QStringLiteral("blocks.png"));
  const QImage source = Read(blocks);
  const QStringList log = fRun->Run(
      Exe, {blocks},
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tCalccolornumber1"),
                  QStringLiteral("wait\t300"),
                  // A typed threshold of 128.
                  QStringLiteral("click\tConverttoBW1"), QStringLiteral("until\tfConvBW\tvisible\ttrue"),
                  QStringLiteral("type\tfConvBW/ThresholdvalueEdit\t1a28"), QStringLiteral("click\tfConvBW/OkButton"),
                  QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("bw.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
                      // Cancel converts nothing.
                      QStringLiteral("click\tConverttoBW1"), QStringLiteral("until\tfConvBW\tvisible\ttrue"),
                      QStringLiteral("click\tfConvBW/OrderedRadioButton"),
                      QStringLiteral("print\tfConvBW/ThresholdParametersGroupBox\tenabled"),
                      QStringLiteral("click\tfConvBW/CancelButton"), QStringLiteral("wait\t200"),
                      QStringLiteral("print\tUndo1\tenabled"),
                      // A cancelled colour count leaves the image too.
                      QStringLiteral("input\t<cancel>"), QStringLiteral("click\tReducecolors1"), QStringLiteral("wait\t200"),
                      QStringLiteral("print\tUndo1\tenabled"), QStringLiteral("input\t2"),
                      QStringLiteral("click\tReducecolors1"), QStringLiteral("wait\t300"),
                      QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("two.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
                      // The dialog keeps "Ordered" from its last showing.
                      QStringLiteral("click\tConverttoBW1"), QStringLiteral("until\tfConvBW\tvisible\ttrue"),
                      QStringLiteral("click\tfConvBW/OkButton"), QStringLiteral("wait\t300"),
                      QStringLiteral("print\tUndo1\ttext"), QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
                      QStringLiteral("click\tConverttoBW1"), QStringLiteral("until\tfConvBW\tvisible\ttrue"),
                      QStringLiteral("click\tfConvBW/ThresholdRadioButton"),
                      QStringLiteral("click\tfConvBW/ThresholdvalueButton"), QStringLiteral("click\tfConvBW/OkButton"),
                      QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("auto.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
                      QStringLiteral("click\tGetHSVchannels1"), QStringLiteral("wait\t400"),
                      QStringLiteral("print\tMainForm\tDocuments")} +
          Save(Path(QStringLiteral("value.png"))) +
          QStringList{QStringLiteral("answer\tNo"), QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_GE(messages.size(), 1) << Text(log);
  EXPECT_EQ(messages[0], QStringLiteral("The active image has 4 color(s)."));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.text")),
            QStringList({"&Undo Convert To BW (Threshold): 128", "&Undo Reduce Colors to: 2",
                         "&Undo Convert To BW (Ordered)", "&Undo Convert To BW (Threshold): Auto"}))
      << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("fConvBW/ThresholdParametersGroupBox.enabled")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Undo1.enabled")), QStringList({"false", "false"}));
  // Dark blocks black, light blocks white.
  const QImage bw = Map(source, [](QRgb p) { return qRed(p) > 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
  EXPECT_EQ(Difference(Read(Path(QStringLiteral("bw.png"))), bw), "");
  // The automatic threshold falls between the dark and the light blocks.
  EXPECT_EQ(Difference(Read(Path(QStringLiteral("auto.png"))), bw), "");
  const QImage two = Read(Path(QStringLiteral("two.png")));
  ASSERT_EQ(two.size(), source.size());
  for (int y = 0; y < two.height(); ++y)
    for (int x = 0; x < two.width(); ++x)
      ASSERT_TRUE(two.pixel(x, y) == qRgb(0, 0, 0) || two.pixel(x, y) == qRgb(255, 255, 255)) << x << "," << y;
  // The value channel is the largest of red, green and blue, kept in a
  // hundred steps (one step is 2.6 levels).
  const QImage value = Read(Path(QStringLiteral("value.png")));
  ASSERT_EQ(value.size(), source.size());
  for (int y = 0; y < value.height(); ++y)
    for (int x = 0; x < value.width(); ++x) {
      const QRgb s = source.pixel(x, y), v = value.pixel(x, y);
      ASSERT_LE(std::abs(qRed(v) - std::max({qRed(s), qGreen(s), qBlue(s)})), 3) << x << "," << y;
      ASSERT_TRUE(qRed(v) == qGreen(v) && qGreen(v) == qBlue(v)) << x << "," << y;
    }
  const QString documents = TProgramRun::Value(log, QStringLiteral("MainForm.Documents"));
  for (const char* name : {"Hue - (20 x 10) @ ", "Saturation - (20 x 10) @ ", "Value - (20 x 10) @ "})
    EXPECT_TRUE(documents.contains(L(name))) << documents.toStdString();
}

TEST_F(EditorOperations, CountedColoursAgreeWithImageMagick) {
  const QString a = Pattern(QStringLiteral("a.png"), 37, 23);
  QProcess identify;
  identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%k"), a});
  if (!identify.waitForFinished(30000) || identify.exitCode() != 0) GTEST_SKIP() << "identify (imagemagick) is not installed";
  const QString count = QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
  const QStringList log = fRun->Run(Exe, {a},
                                    {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tCalccolornumber1"),
                                     QStringLiteral("wait\t300"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{QStringLiteral("The active image has ") + count + QStringLiteral(" color(s).")});
}

TEST_F(EditorOperations, SoftShadowsAppliedAgainReplaceTheirOwnStepOnly) {
  const QString a = Blocks(QStringLiteral("a.png"));
  const QImage source = Read(a);
  const auto shadow = [](const char* Offset) {
    return QStringList{QStringLiteral("click\tSoftShadows1"), QStringLiteral("until\tSoftShadowsForm\tvisible\ttrue"),
                       QStringLiteral("key\tSoftShadowsForm/HorizOffSetEdit\tCtrl+A"),
                       QStringLiteral("type\tSoftShadowsForm/HorizOffSetEdit\t") + L(Offset),
                       QStringLiteral("click\tSoftShadowsForm/ApplyButton"), QStringLiteral("wait\t300")};
  };
  // Once with the second values alone; then twice in a row after a flip,
  // which must stay.
  const QStringList once =
      fRun->Run(Exe, {a},
                QStringList{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tHorizontalflip1"),
                            QStringLiteral("wait\t200")} +
                    shadow("5") + Save(Path(QStringLiteral("once.png"))) + QStringList{QStringLiteral("quit")},
                QStringLiteral("once"));
  const QStringList twice = fRun->Run(
      Exe, {a},
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tHorizontalflip1"),
                  QStringLiteral("wait\t200")} +
          shadow("2") + shadow("5") + QStringList{QStringLiteral("print\tUndo1\ttext")} + Save(Path(QStringLiteral("twice.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"), QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("undone.png"))) + QStringList{QStringLiteral("quit")},
      QStringLiteral("twice"));
  const QImage result = Read(Path(QStringLiteral("twice.png")));
  EXPECT_GT(result.width(), source.width()) << "the image is not enlarged to hold the shadow";
  EXPECT_EQ(Difference(result, Read(Path(QStringLiteral("once.png")))), "") << "the first shadow stayed under the second";
  EXPECT_EQ(TProgramRun::Values(twice, QStringLiteral("Undo1.text")),
            QStringList({"&Undo Soft Shadows", "&Undo Horizontal flip"}))
      << Text(twice);
  EXPECT_EQ(Difference(Read(Path(QStringLiteral("undone.png"))), source.mirrored(true, false)), "");
  EXPECT_TRUE(TProgramRun::Messages(once).isEmpty()) << Text(once);

  // A typed radius beyond the arrows' range is held to it: the image does
  // not grow by thousands of pixels (it grows by about 2.5 radii a side).
  const QStringList huge = fRun->Run(
      Exe, {a},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tSoftShadows1"),
       QStringLiteral("until\tSoftShadowsForm\tvisible\ttrue"), QStringLiteral("key\tSoftShadowsForm/RadiusEdit\tCtrl+A"),
       QStringLiteral("type\tSoftShadowsForm/RadiusEdit\t5000"), QStringLiteral("click\tSoftShadowsForm/ApplyButton"),
       QStringLiteral("wait\t400"), QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("answer\tNo"),
       QStringLiteral("quit")},
      QStringLiteral("huge"));
  const QString caption = TProgramRun::Value(huge, QStringLiteral("MainForm.Documents"));
  const int width = caption.section(QStringLiteral(" - ("), 1).section(u' ', 0, 0).toInt();
  EXPECT_GT(width, source.width()) << caption.toStdString();
  EXPECT_LE(width, source.width() + 2 * (3 * 100 + 30)) << caption.toStdString();
}

TEST_F(EditorOperations, TwoDocumentCommandsMergeAndCompareAndRefuseOtherCounts) {
  const QString a = Pattern(QStringLiteral("a.png"));
  const QString b = Blocks(QStringLiteral("b.png"));
  const QImage pa = Read(a), pb = Read(b);
  const QStringList log = fRun->Run(
      Exe, {a, b},
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t2"),
                  // The pattern merged into the blocks with a 70 % share.
                  QStringLiteral("click\tMerge1"), QStringLiteral("until\tfMergeDialog\tvisible\ttrue"),
                  QStringLiteral("key\tfMergeDialog/MergeTrackBar\tPgUp"),
                  QStringLiteral("key\tfMergeDialog/MergeTrackBar\tPgUp"),
                  QStringLiteral("print\tfMergeDialog/MergeGroupBox\ttitle"),
                  QStringLiteral("pick\tfMergeDialog/SourceImageListBox\t0"),
                  QStringLiteral("click\tfMergeDialog/MergeButton"), QStringLiteral("wait\t300")} +
          Save(Path(QStringLiteral("merged.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"),
                      QStringLiteral("click\tVisualCompare2"), QStringLiteral("wait\t400"),
                      QStringLiteral("print\tMainForm\tDocuments"),
                      // Three documents: nothing happens.
                      QStringLiteral("click\tVisualCompare1"), QStringLiteral("wait\t300"),
                      QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("answer\tNo"),
                      QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("fMergeDialog/MergeGroupBox.title")), QStringLiteral(" Merge 30%"));
  // Each channel round(0.3 x current + 0.7 x source), the source stretched over the blocks.
  const QImage stretched = pa.scaled(pb.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  const QImage merged = Read(Path(QStringLiteral("merged.png")));
  ASSERT_EQ(merged.size(), pb.size());
  int worst = 0;
  for (int y = 0; y < pb.height(); ++y)
    for (int x = 0; x < pb.width(); ++x) {
      const QRgb c = pb.pixel(x, y), s = stretched.pixel(x, y), m = merged.pixel(x, y);
      const auto blend = [](int C, int S) { return int(std::lround(0.3 * C + 0.7 * S)); };
      worst = std::max({worst, std::abs(qRed(m) - blend(qRed(c), qRed(s))), std::abs(qGreen(m) - blend(qGreen(c), qGreen(s))),
                        std::abs(qBlue(m) - blend(qBlue(c), qBlue(s)))});
    }
  // The stretch of the source may pick its neighbour pixel: the pattern's
  // steps are at most 13 levels, 70 % of which is 10.
  EXPECT_LE(worst, 10);
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 2) << Text(log);
  EXPECT_EQ(documents[0].count(u'|'), 2);
  EXPECT_TRUE(documents[0].section(u'|', 2).startsWith(QStringLiteral("New - ("))) << documents[0].toStdString();
  EXPECT_EQ(documents[1], documents[0]) << "Visual Compare acted on three documents";
  // The one message: whether to keep the merged document's changes.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 1) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Save changes to ") + Path(QStringLiteral("merged.png"))));
}

TEST_F(EditorOperations, VisualComparesOfAnImageWithItselfAreFlat) {
  const QString a = Pattern(QStringLiteral("a.png"));
  const QString b = Pattern(QStringLiteral("b.png"));
  const QStringList log = fRun->Run(
      Exe, {a, b},
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t2"), QStringLiteral("click\tVisualCompare2"),
                  QStringLiteral("wait\t400")} +
          Save(Path(QStringLiteral("black.png"))) +
          QStringList{QStringLiteral("click\tFileCloseItem"), QStringLiteral("wait\t300"), QStringLiteral("input\t50"),
                      QStringLiteral("click\tVisualCompare1"), QStringLiteral("wait\t400"),
                      QStringLiteral("print\tMainForm\tDocuments")} +
          Save(Path(QStringLiteral("grey.png"))) + QStringList{QStringLiteral("quit")});
  const QImage black = Read(Path(QStringLiteral("black.png")));
  const QImage grey = Read(Path(QStringLiteral("grey.png")));
  ASSERT_FALSE(black.isNull()) << Text(log);
  ASSERT_FALSE(grey.isNull()) << Text(log);
  QSet<QRgb> blackColours, greyColours;
  for (int y = 0; y < black.height(); ++y)
    for (int x = 0; x < black.width(); ++x) blackColours.insert(black.pixel(x, y));
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) greyColours.insert(grey.pixel(x, y));
  EXPECT_EQ(blackColours, QSet<QRgb>{qRgb(0, 0, 0)});
  ASSERT_EQ(greyColours.size(), 1);
  const QRgb g = *greyColours.begin();
  EXPECT_TRUE(qRed(g) >= 127 && qRed(g) <= 128 && qRed(g) == qGreen(g) && qGreen(g) == qBlue(g));
  const QString documents = TProgramRun::Value(log, QStringLiteral("MainForm.Documents"));
  EXPECT_EQ(documents.count(u'|'), 0) << "the second document is not closed: " << documents.toStdString();
  EXPECT_TRUE(documents.startsWith(QStringLiteral("New - (24 x 16) @ "))) << documents.toStdString();
}

TEST_F(EditorOperations, CommandsThatNeedASelectionOrADialogSaySoOrStartFresh) {
  const QString a = Blocks(QStringLiteral("a.png"));
  const QStringList log = fRun->Run(
      Exe, {a},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tRemoveRedEyes1"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tUndo1\tenabled"), QStringLiteral("click\tHistogram1"),
       QStringLiteral("until\tfHistogram\tvisible\ttrue"), QStringLiteral("print\tfHistogram/ChannelComboBox\tcurrentText"),
       QStringLiteral("print\tfHistogram/StyleComboBox\tcurrentText"),
       QStringLiteral("choose\tfHistogram/ChannelComboBox\tRed"), QStringLiteral("choose\tfHistogram/StyleComboBox\tBars"),
       QStringLiteral("click\tfHistogram/CloseButton"), QStringLiteral("wait\t200"), QStringLiteral("click\tHistogram1"),
       QStringLiteral("until\tfHistogram\tvisible\ttrue"), QStringLiteral("print\tfHistogram/ChannelComboBox\tcurrentText"),
       QStringLiteral("print\tfHistogram/StyleComboBox\tcurrentText"), QStringLiteral("click\tfHistogram/CloseButton"),
       QStringLiteral("wait\t200"), QStringLiteral("click\tAutoequalize1"), QStringLiteral("wait\t300"),
       QStringLiteral("print\tAutoequalize1\tshortcut"),
       QStringLiteral("print\tUndo1\ttext"), QStringLiteral("answer\tNo"), QStringLiteral("quit")});
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_FALSE(messages.isEmpty()) << Text(log);
  EXPECT_EQ(messages[0], QStringLiteral("Please select an area first"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Auto Equalize"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Autoequalize1.shortcut")), QStringLiteral("Ctrl+Shift+E"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("fHistogram/ChannelComboBox.currentText")), QStringList({"All", "All"}));
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("fHistogram/StyleComboBox.currentText")), QStringList({"Lines", "Lines"}));
}

TEST_F(EditorOperations, TheNavigatorFramesThePartTheDocumentShowsAndUnchecksWhenClosed) {
  const QString a = Pattern(QStringLiteral("big.png"), 2000, 1500);
  const QStringList log = fRun->Run(
      Exe, {a},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tNavigator1"),
       QStringLiteral("until\tfnav\tvisible\ttrue"), QStringLiteral("print\tNavigator1\tchecked"),
       QStringLiteral("print\tfnav\tFrame"), QStringLiteral("click\tZoom100Item"), QStringLiteral("wait\t400"),
       QStringLiteral("print\tfnav\tFrame"), QStringLiteral("click\tNavigator1"), QStringLiteral("wait\t200"),
       QStringLiteral("print\tfnav\tvisible"), QStringLiteral("print\tNavigator1\tchecked"), QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Navigator1.checked")), QStringList({"true", "false"})) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("fnav.visible")), QStringLiteral("false"));
  const QStringList frames = TProgramRun::Values(log, QStringLiteral("fnav.Frame"));
  ASSERT_EQ(frames.size(), 2) << Text(log);
  EXPECT_EQ(frames[0], QStringLiteral("0,0,2000,1500")) << "the fitted document shows the whole image";
  // At 100 % the window shows a part of the image as large as its client area.
  const QStringList part = frames[1].split(u',');
  ASSERT_EQ(part.size(), 4);
  EXPECT_GT(part[2].toInt(), 100);
  EXPECT_LT(part[2].toInt(), 2000);
  EXPECT_LT(part[3].toInt(), 1500);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
}

TEST_F(EditorOperations, ConversionsAndChannelImagesKeepOrSplitThePixelsAsPredicted) {
  // A black-and-white image: its conversion to true colour keeps every
  // pixel, and the document is saved in true colour.
  QImage mono(16, 8, QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) mono.setPixel(x, y, uint((x / 4 + y) % 2));
  const QString p = Path(QStringLiteral("mono.png"));
  ASSERT_TRUE(mono.save(p, "PNG"));
  // A white square on black for the edges.
  QImage square(60, 60, QImage::Format_RGB32);
  square.fill(Qt::black);
  for (int y = 20; y < 40; ++y)
    for (int x = 20; x < 40; ++x) square.setPixel(x, y, qRgb(255, 255, 255));
  const QString q = Path(QStringLiteral("square.png"));
  ASSERT_TRUE(square.save(q, "PNG"));
  const QString a = Pattern(QStringLiteral("a.png"));
  const QImage source = Read(a);

  const QStringList first = fRun->Run(
      Exe, {p},
      // Two colours make a 1-bit image, which the conversion widens.
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("input\t2"),
                  QStringLiteral("click\tReducecolors1"), QStringLiteral("wait\t300"), QStringLiteral("click\tConverttoTruecolor1"),
                  QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("true.png"))) + QStringList{QStringLiteral("quit")},
      QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(first, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Convert To True Color"));
  EXPECT_EQ(Difference(Read(Path(QStringLiteral("true.png"))), Read(p)), "");
  QFile written(Path(QStringLiteral("true.png")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // The colour type in the PNG header: 2 is RGB, 6 RGB with alpha, 3 a palette.
  const QByteArray header = written.read(26);
  ASSERT_EQ(header.size(), 26);
  EXPECT_TRUE(header[25] == 2 || header[25] == 6) << "colour type " << int(header[25]);

  const QStringList second = fRun->Run(
      Exe, {q},
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tEdgedetection1"),
                  QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("edges.png"))) + QStringList{QStringLiteral("quit")},
      QStringLiteral("edges"));
  EXPECT_EQ(TProgramRun::Value(second, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Edge Detection"));
  const QImage edges = Read(Path(QStringLiteral("edges.png")));
  ASSERT_EQ(edges.size(), square.size());
  // The corner pixel is far from any edge: its colour is the background.
  const QRgb background = edges.pixel(0, 0);
  int onSides[4] = {0, 0, 0, 0};
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      const QRgb c = edges.pixel(x, y);
      ASSERT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255)) << x << "," << y;
      // Distance to the square's outline, in whole pixels.
      const int dx = x < 20 ? 20 - x : x >= 40 ? x - 39 : 0, dy = y < 20 ? 20 - y : y >= 40 ? y - 39 : 0;
      const int outside = std::max(dx, dy);
      const int inside = (dx == 0 && dy == 0) ? std::min({x - 20, 39 - x, y - 20, 39 - y}) : 0;
      if (outside > 3 || inside > 3) {
        ASSERT_EQ(c, background) << "an edge far from the square at " << x << "," << y;
      } else if (c != background) {
        if (std::abs(x - 20) <= 2 || std::abs(x - 39) <= 2) ++onSides[std::abs(x - 20) <= 2 ? 0 : 1];
        if (std::abs(y - 20) <= 2 || std::abs(y - 39) <= 2) ++onSides[std::abs(y - 20) <= 2 ? 2 : 3];
      }
    }
  for (int side : onSides) EXPECT_GE(side, 10) << "a side of the square has no edge";

  const QStringList third = fRun->Run(
      Exe, {a},
      QStringList{QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("input\t16"),
                  QStringLiteral("click\tReducecolors1"), QStringLiteral("wait\t300"), QStringLiteral("print\tUndo1\ttext")} +
          Save(Path(QStringLiteral("sixteen.png"))) +
          QStringList{QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"), QStringLiteral("click\tGetRGBchannels1"),
                      QStringLiteral("wait\t400"), QStringLiteral("print\tMainForm\tDocuments")} +
          Save(Path(QStringLiteral("blue.png"))) +
          QStringList{QStringLiteral("answer\tNo"), QStringLiteral("answer\tNo"), QStringLiteral("quit")},
      QStringLiteral("channels"));
  EXPECT_EQ(TProgramRun::Value(third, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Reduce Colors to: 16"));
  QSet<QRgb> colours;
  const QImage sixteen = Read(Path(QStringLiteral("sixteen.png")));
  for (int y = 0; y < sixteen.height(); ++y)
    for (int x = 0; x < sixteen.width(); ++x) colours.insert(sixteen.pixel(x, y));
  EXPECT_LE(colours.size(), 16);
  EXPECT_GT(colours.size(), 2);
  EXPECT_EQ(Difference(Read(Path(QStringLiteral("blue.png"))), Map(source, [](QRgb c) { return qRgb(qBlue(c), qBlue(c), qBlue(c)); })),
            "");
  const QString documents = TProgramRun::Value(third, QStringLiteral("MainForm.Documents"));
  EXPECT_TRUE(documents.contains(QStringLiteral("|Red - (24 x 16) @ 100 %|"))) << documents.toStdString();
  EXPECT_TRUE(documents.contains(QStringLiteral("|Green - (24 x 16) @ "))) << documents.toStdString();
  EXPECT_TRUE(documents.endsWith(QStringLiteral("|Blue - (24 x 16) @ 100 %")) ||
              documents.contains(QStringLiteral("|Blue - (24 x 16) @ ")))
      << documents.toStdString();
}

TEST_F(EditorOperations, AnOddAngleEnlargesTheImageAndAZeroSizeSkipsTheResizeButEmptiesRedo) {
  const QString a = Pattern(QStringLiteral("a.png"));
  const QStringList log = fRun->Run(
      Exe, {a},
      {QStringLiteral("until\tFormTabsBar\tcount\t1"), QStringLiteral("click\tRotate1"),
       QStringLiteral("until\tfRotate\tvisible\ttrue"), QStringLiteral("key\tfRotate/AngleEdit\tCtrl+A"),
       QStringLiteral("type\tfRotate/AngleEdit\t-45"), QStringLiteral("click\tfRotate/OkButton"), QStringLiteral("wait\t300"),
       QStringLiteral("print\tUndo1\ttext"), QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("click\tUndo1"),
       QStringLiteral("wait\t200"), QStringLiteral("print\tRedo1\tenabled"), QStringLiteral("click\tResample1"),
       QStringLiteral("until\tfResize\tvisible\ttrue"), QStringLiteral("click\tfResize/AspectRatioCheckBox"),
       QStringLiteral("key\tfResize/HeightEdit\tCtrl+A"), QStringLiteral("type\tfResize/HeightEdit\t0"),
       QStringLiteral("click\tfResize/OkButton"), QStringLiteral("wait\t300"), QStringLiteral("print\tRedo1\tenabled"),
       QStringLiteral("print\tUndo1\tenabled"), QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("answer\tNo"),
       QStringLiteral("quit")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Rotate: -45")) << Text(log);
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 2) << Text(log);
  // 24 x 16 turned by 45 degrees needs (24 + 16) x cos 45 = 28.3 pixels both ways.
  const QString size = documents[0].section(QStringLiteral(" - ("), 1).section(u')', 0, 0);
  const QStringList wh = size.split(QStringLiteral(" x "));
  ASSERT_EQ(wh.size(), 2) << documents[0].toStdString();
  for (const QString& side : wh) EXPECT_TRUE(side.toInt() >= 28 && side.toInt() <= 30) << size.toStdString();
  EXPECT_EQ(TProgramRun::Values(log, QStringLiteral("Redo1.enabled")), QStringList({"true", "false"}));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.enabled")), QStringLiteral("false")) << "a skipped resize left a step";
  EXPECT_TRUE(documents[1].contains(QStringLiteral(" - (24 x 16) @ "))) << documents[1].toStdString();
}

}  // namespace
