// Optimize GIF Image, Crop Visible Area and Frame Mask in the built Editor:
// gifsicle and ImageMagick judge the optimised animation, ImageMagick's own
// blend of the same mask judges the framed picture.
#include "editor/tests/photo_files.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using namespace photo_files;

class GifAndFrameCommands : public EditorFiles {};

QSize CaptionSize(const QString& Caption) {
  static const QRegularExpression size(QStringLiteral(" - \\((\\d+) x (\\d+)\\)"));
  const auto m = size.match(Caption);
  return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

TEST_F(GifAndFrameCommands, OptimizeGifWritesTheSameAnimationBesideItOrSaysWhyNot) {
  if (const QString m = MissingTool({QStringLiteral("convert"), QStringLiteral("gifsicle")}); !m.isEmpty())
    GTEST_SKIP() << m.toStdString() << " is not installed";
  const QString anim = Path(QStringLiteral("anim.gif"));
  // Two colours and a frame that changes only a corner.
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"),
                               {QStringLiteral("-size"), QStringLiteral("60x40"), QStringLiteral("xc:white"), QStringLiteral("("),
                                QStringLiteral("-clone"), QStringLiteral("0"), QStringLiteral("-fill"), QStringLiteral("red"),
                                QStringLiteral("-draw"), QStringLiteral("rectangle 5,5 15,15"), QStringLiteral(")"),
                                QStringLiteral("("), QStringLiteral("-clone"), QStringLiteral("1"), QStringLiteral("-fill"),
                                QStringLiteral("red"), QStringLiteral("-draw"), QStringLiteral("rectangle 40,20 55,35"),
                                QStringLiteral(")"), QStringLiteral("-delete"), QStringLiteral("0"), QStringLiteral("-set"),
                                QStringLiteral("delay"), QStringLiteral("15"), QStringLiteral("-loop"), QStringLiteral("0"), anim})
                  .Ok());
  // A picture that opens but is no GIF file, and a PNG the command leaves alone.
  const QString fake = Path(QStringLiteral("fake.gif")), png = Path(QStringLiteral("still.png"));
  ASSERT_TRUE(Pattern().save(fake, "PNG"));
  ASSERT_TRUE(Pattern().save(png, "PNG"));
  const QStringList script{QStringLiteral("click\tOptimizeGIFImage1"), QStringLiteral("wait\t500"),
                           QStringLiteral("click\tFileCloseItem"),     QStringLiteral("wait\t200"),
                           QStringLiteral("click\tOptimizeGIFImage1"), QStringLiteral("wait\t500"),
                           QStringLiteral("click\tFileCloseItem"),     QStringLiteral("wait\t200"),
                           QStringLiteral("click\tOptimizeGIFImage1"), QStringLiteral("wait\t300")};
  const QStringList log = Run({png, anim, fake}, script);
  EXPECT_EQ(TProgramRun::Messages(log),
            QStringList({QStringLiteral("The GIF image could not be optimized: Cannot read a frame of the GIF: the file is "
                                        "not a GIF image"),
                         QStringLiteral("GIF image is now optimized and result file is located in the source folder with "
                                        "_Optimized appended to the filename")}))
      << Text(log);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("fake_Optimized.gif"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("still_Optimized.png"))));
  const QString optimized = Path(QStringLiteral("anim_Optimized.gif"));
  const auto info = [](const QString& File) {
    QStringList frames;
    static const QRegularExpression delay(QStringLiteral("delay (\\S+)"));
    for (const QString& line : QString::fromUtf8(RunInstalledTool(QStringLiteral("gifsicle"), {QStringLiteral("--info"), File}).Out)
                                   .split(u'\n'))
      if (const auto m = delay.match(line); m.hasMatch()) frames << m.captured(1);
    return frames;
  };
  EXPECT_EQ(info(optimized), info(anim));
  EXPECT_EQ(info(anim).size(), 2);
  const auto composed = [](const QString& File) {
    return RunInstalledTool(QStringLiteral("convert"), {File, QStringLiteral("-coalesce"), QStringLiteral("rgba:-")}).Out;
  };
  EXPECT_FALSE(composed(anim).isEmpty());
  EXPECT_TRUE(composed(anim) == composed(optimized)) << "the optimised animation shows other pictures";
  EXPECT_LT(QFileInfo(optimized).size(), QFileInfo(anim).size());
}

TEST_F(GifAndFrameCommands, CropVisibleAreaKeepsWhatTheWindowShows) {
  const QString png = Path(QStringLiteral("wide.png"));
  ASSERT_TRUE(Pattern(400, 300).save(png, "PNG"));
  const QStringList log = Run(
      {png}, {QStringLiteral("click\tZoom400Item"), QStringLiteral("wait\t200"), QStringLiteral("click\tCropVisibleArea1"),
              QStringLiteral("wait\t300"), QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("print\tUndo1\ttext"),
              QStringLiteral("click\tUndo1"), QStringLiteral("wait\t200"), QStringLiteral("click\tZoomFitItem"),
              QStringLiteral("wait\t200"), QStringLiteral("click\tCropVisibleArea1"), QStringLiteral("wait\t300"),
              QStringLiteral("print\tMainForm\tDocuments"), QStringLiteral("answer\tNo")});
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 2) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Crop Visible Area"));
  // Four times enlarged, the window shows a part of the picture.
  const QSize zoomed = CaptionSize(documents[0]);
  EXPECT_LT(zoomed.width(), 400) << documents[0].toStdString();
  EXPECT_LT(zoomed.height(), 300) << documents[0].toStdString();
  EXPECT_GT(zoomed.width(), 0);
  // Fitted, the window shows all of it and some background beside or below it.
  const QSize fitted = CaptionSize(documents[1]);
  EXPECT_GE(fitted.width(), 400) << documents[1].toStdString();
  EXPECT_GE(fitted.height(), 300) << documents[1].toStdString();
}

// A grey frame mask of the picture's size: white at the edges, black in
// the middle; Negative turns it over.
QImage Mask(int Width, int Height, bool Negative) {
  QImage m(Width, Height, QImage::Format_RGB32);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const double d = std::max(std::abs(x - (Width - 1) / 2.0) / ((Width - 1) / 2.0),
                                std::abs(y - (Height - 1) / 2.0) / ((Height - 1) / 2.0));
      const int v = int(std::lround(255 * d * d));
      m.setPixel(x, y, Negative ? qRgb(255 - v, 255 - v, 255 - v) : qRgb(v, v, v));
    }
  return m;
}

// The largest difference of any channel of any pixel; -1 for other sizes.
int Difference(const QImage& A, const QImage& B) {
  if (A.size() != B.size() || A.isNull()) return -1;
  int most = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
  return most;
}

TEST_F(GifAndFrameCommands, FrameMaskLaysTheLightSideOfTheMaskOverThePictureAsImageMagickBlendsIt) {
  if (const QString m = MissingTool({QStringLiteral("convert")}); !m.isEmpty())
    GTEST_SKIP() << m.toStdString() << " is not installed";
  const QString picture = Path(QStringLiteral("picture.png"));
  ASSERT_TRUE(Pattern(64, 48).save(picture, "PNG"));
  const QString masks = Path(QStringLiteral("masks"));
  ASSERT_TRUE(QDir().mkpath(masks));
  const QString light = masks + QStringLiteral("/a-light-corners.png"), dark = masks + QStringLiteral("/b-dark-corners.png");
  ASSERT_TRUE(Mask(64, 48, false).save(light, "PNG"));
  ASSERT_TRUE(Mask(64, 48, true).save(dark, "PNG"));
  ASSERT_TRUE(WriteFileBytes(masks + QStringLiteral("/c-broken.png"), QByteArray("\x89PNG\r\n\x1a\n broken")));
  const QStringList open{QStringLiteral("click\tFrameMask1"), QStringLiteral("until\tFrameForm1\tvisible\ttrue"),
                         QStringLiteral("wait\t300")};
  // A mask laid over the preview, waited for.
  const QStringList applied{QStringLiteral("until\tFrameForm1\tApplied\ttrue"), QStringLiteral("wait\t100")};
  const auto save = [this](int N) {
    return QStringList{QStringLiteral("files\t") + Path(QStringLiteral("framed%1.png").arg(N)),
                       QStringLiteral("click\tFileSaveAsItem"), QStringLiteral("wait\t300")};
  };
  QStringList script;
  // Three masks chosen one after another: only the last one shows.
  script << open << QStringLiteral("files\t") + masks << QStringLiteral("click\tBrowseButton")
         << QStringLiteral("until\tFrameForm1/VazuzAdMView1\tcount\t2") << QStringLiteral("wait\t300")
         << QStringLiteral("print\tFrameForm1\tMasks") << QStringLiteral("pick\tFrameForm1/VazuzAdMView1\t1") << applied
         << QStringLiteral("pick\tFrameForm1/VazuzAdMView1\t0") << QStringLiteral("wait\t300") << QStringLiteral("click\tOkButton")
         << QStringLiteral("wait\t300") << QStringLiteral("print\tUndo1\ttext") << save(1);
  // The dark-cornered mask is turned over: the same frame.
  script << QStringLiteral("click\tUndo1") << QStringLiteral("wait\t200") << open << QStringLiteral("pick\tFrameForm1/VazuzAdMView1\t1") << applied
         << QStringLiteral("click\tOkButton") << QStringLiteral("wait\t300") << save(2);
  // Inverted by the user: light and dark swap.
  script << QStringLiteral("click\tUndo1") << QStringLiteral("wait\t200") << open << QStringLiteral("click\tInvertCheckBox")
         << QStringLiteral("wait\t200") << QStringLiteral("pick\tFrameForm1/VazuzAdMView1\t0") << applied
         << QStringLiteral("click\tOkButton") << QStringLiteral("wait\t300") << save(3);
  // Cancel leaves the document as it is.
  script << QStringLiteral("click\tUndo1") << QStringLiteral("wait\t200") << open << QStringLiteral("pick\tFrameForm1/VazuzAdMView1\t1") << applied
         << QStringLiteral("click\tCancelButton") << QStringLiteral("wait\t300") << save(4)
         << QStringLiteral("answer\tNo");
  const QStringList log = Run({picture}, script);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("FrameForm1.Masks")),
            QStringLiteral("a-light-corners.png|b-dark-corners.png"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("Undo1.text")), QStringLiteral("&Undo Frame Mask")) << Text(log);
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_FALSE(messages.isEmpty()) << Text(log);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("This mask cannot be used:\\nc-broken.png: "))) << messages[0].toStdString();

  // ImageMagick's blend: the mask's own grey laid over the picture with
  // the grey as its opacity.
  const auto blend = [&](const QString& MaskFile, const QString& Result, const QString& Fx) {
    EXPECT_TRUE(RunInstalledTool(QStringLiteral("convert"), {picture, MaskFile, QStringLiteral("-fx"), Fx, Result}).Ok());
    return QImage(Result);
  };
  const QImage expected = blend(light, Path(QStringLiteral("im1.png")), QStringLiteral("v*v+u*(1-v)"));
  const QImage inverted = blend(light, Path(QStringLiteral("im3.png")), QStringLiteral("(1-v)*(1-v)+u*v"));
  EXPECT_LE(Difference(QImage(Path(QStringLiteral("framed1.png"))), expected), 1);
  EXPECT_LE(Difference(QImage(Path(QStringLiteral("framed2.png"))), expected), 1);
  EXPECT_LE(Difference(QImage(Path(QStringLiteral("framed3.png"))), inverted), 1);
  EXPECT_EQ(Difference(QImage(Path(QStringLiteral("framed4.png"))), QImage(picture)), 0);
  // The frame is there: the corner is the mask's white, the middle the picture's.
  EXPECT_EQ(QImage(Path(QStringLiteral("framed1.png"))).pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
