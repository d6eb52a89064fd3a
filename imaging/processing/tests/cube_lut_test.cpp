// Cube lookup tables: the reader's acceptance rules and messages (each
// hostile shape a table case), where the values land, the worker's
// rounding, corner blending and clamping, and the commands' undo entries
// and selections.
#include "imaging/processing/color/cube_lut.h"

#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "platform/rtl/exceptions.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void ReadText(const String& Text, TIE3DLutArray& Table) {
  TStringList l;
  l.SetText(Text);
  ReadCubeLUTLines(l, Table);
}

void SaveText(const String& Text, const String& FileName, TEncoding Encoding = TEncoding::Detect) {
  TStringList l;
  l.SetText(Text);
  l.SaveToFile(FileName, Encoding);
}

// The eight corners, red fastest, each entry R G B.
String CornerData(const char* Separator = " ") {
  String s;
  const String sep = QLatin1String(Separator);
  for (int k = 0; k < 8; ++k)
    s += QString::number(k & 1) + QStringLiteral(".0") + sep + QString::number((k >> 1) & 1) + QStringLiteral(".0") +
         sep + QString::number((k >> 2) & 1) + QStringLiteral(".0\n");
  return s;
}

TEST(CubeLUTReader, ReadsTheUsualFile) {
  const String text = QStringLiteral("TITLE \"test\"\n# made by hand\n  LUT_3D_SIZE 2\r\nDOMAIN_MIN 0.0 0.0 0.0\n"
                                     "DOMAIN_MAX 1.0 1.0 1.0\n\n") +
                      QStringLiteral("0 0 0\n0.25 0.5 -0.75\n# in between\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
  TIE3DLutArray t;
  ReadText(text, t);
  ASSERT_EQ(t.size(), 2u);
  ASSERT_EQ(t[1].size(), 2u);
  ASSERT_EQ(t[1][1].size(), 2u);
  EXPECT_DOUBLE_EQ(t[1][0][0].R, 0.25);
  EXPECT_DOUBLE_EQ(t[1][0][0].G, 0.5);
  EXPECT_DOUBLE_EQ(t[1][0][0].B, -0.75);
  // Entry 3 (red 1, green 1, blue 0) and entry 4 (blue 1).
  EXPECT_DOUBLE_EQ(t[1][1][0].G, 1);
  EXPECT_DOUBLE_EQ(t[0][0][1].B, 1);
  EXPECT_DOUBLE_EQ(t[1][1][1].R, 1);
}

TEST(CubeLUTReader, RefusesWithItsMessage) {
  struct {
    const char* Name;
    String Text;
    const char* Message;
    bool Conversion;
  } cases[] = {
      {"1D table", QStringLiteral("LUT_3D_SIZE 2\nLUT_1D_SIZE 4\n") + CornerData(), "1D Cube files are unsupported!", false},
      {"domain written long", QStringLiteral("DOMAIN_MAX 1.000000 1.000000 1.000000\nLUT_3D_SIZE 2\n") + CornerData(),
       "Variable range Cube files are unsupported!", false},
      {"domain min", QStringLiteral("DOMAIN_MIN 0 0 0.1\nLUT_3D_SIZE 2\n") + CornerData(),
       "Variable range Cube files are unsupported!", false},
      {"no size", CornerData(), "Invalid Cube File", false},
      {"size 0", QStringLiteral("LUT_3D_SIZE 0\n") + CornerData(), "Invalid Cube File", false},
      {"size negative", QStringLiteral("LUT_3D_SIZE -2\n") + CornerData(), "Invalid Cube File", false},
      {"size text", QStringLiteral("LUT_3D_SIZE two\n") + CornerData(), "Invalid Cube File", false},
      {"size beyond int", QStringLiteral("LUT_3D_SIZE 99999999999\n") + CornerData(), "Invalid Cube File", false},
      {"huge size, few lines", QStringLiteral("LUT_3D_SIZE 2000000000\n") + CornerData(), "Invalid Cube File", false},
      {"size the lines cannot back", QStringLiteral("LUT_3D_SIZE 256\n") + CornerData(), "Invalid Cube File", false},
      {"one line short", QStringLiteral("LUT_3D_SIZE 2\n") + CornerData().section(QChar(u'\n'), 0, 6),
       "Invalid Cube File", false},
      {"empty file", String(), "Invalid Cube File", false},
      {"two blanks", QStringLiteral("LUT_3D_SIZE 2\n") + CornerData("  "), "Not a float", true},
      {"two values", QStringLiteral("LUT_3D_SIZE 1\n0.5 0.5\n"), "Not a float", true},
      {"letters", QStringLiteral("LUT_3D_SIZE 1\n0.5 nan 0.5\n"), "Not a float", true},
      {"lone minus", QStringLiteral("LUT_3D_SIZE 1\n- 0 0\n"), "Not a float", true},
      {"two points", QStringLiteral("LUT_3D_SIZE 1\n0.5.1 0 0\n"), "Not a float", true},
      {"inner minus", QStringLiteral("LUT_3D_SIZE 1\n0-5 0 0\n"), "Not a float", true},
      {"overflow", QStringLiteral("LUT_3D_SIZE 1\n") + String(400, QChar(u'9')) + QStringLiteral(" 0 0\n"), "Not a float",
       true},
  };
  for (const auto& c : cases) {
    TIE3DLutArray t;
    try {
      ReadText(c.Text, t);
      ADD_FAILURE() << c.Name << ": accepted";
    } catch (const EIEException& e) {
      EXPECT_FALSE(c.Conversion) << c.Name;
      EXPECT_STREQ(e.what(), c.Message) << c.Name;
    } catch (const EConvertError& e) {
      EXPECT_TRUE(c.Conversion) << c.Name;
      EXPECT_STREQ(e.what(), c.Message) << c.Name;
    }
    EXPECT_TRUE(t.empty()) << c.Name;
  }
}

TEST(CubeLUTReader, OddButAcceptedShapes) {
  TIE3DLutArray t;
  // An exponent ends the number at the 'e': 1, then -05 as the next value.
  ReadText(QStringLiteral("LUT_3D_SIZE 1\n1e-05 0.5 0.25\n"), t);
  EXPECT_DOUBLE_EQ(t[0][0][0].R, 1);
  EXPECT_DOUBLE_EQ(t[0][0][0].G, -5);
  EXPECT_DOUBLE_EQ(t[0][0][0].B, 0.5);
  // Tabs separate, trailing text is ignored, "5." and ".5" are numbers, a
  // value too small to hold is zero.
  ReadText(QStringLiteral("LUT_3D_SIZE 1\n5.\t.5\t-0 trailing words\n"), t);
  EXPECT_DOUBLE_EQ(t[0][0][0].R, 5);
  EXPECT_DOUBLE_EQ(t[0][0][0].G, 0.5);
  ReadText(QStringLiteral("LUT_3D_SIZE 1\n0.") + String(400, QChar(u'0')) + QStringLiteral("1 1 1\n"), t);
  EXPECT_DOUBLE_EQ(t[0][0][0].R, 0);
  // Keywords after line 21 are not looked at once the size is known; the
  // last size line examined wins.
  String late = QStringLiteral("LUT_3D_SIZE 3\nLUT_3D_SIZE 1\n");
  for (int i = 0; i < 25; ++i) late += QStringLiteral("# comment\n");
  late += QStringLiteral("0.1 0.2 0.3\nLUT_1D_SIZE 4\nDOMAIN_MAX 2 2 2\n");
  ReadText(late, t);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_DOUBLE_EQ(t[0][0][0].B, 0.3);
  // A locale with a decimal comma still reads points.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ReadText(QStringLiteral("LUT_3D_SIZE 1\n0.5 1.000 0\n"), t);
  QLocale::setDefault(saved);
  EXPECT_DOUBLE_EQ(t[0][0][0].R, 0.5);
  EXPECT_DOUBLE_EQ(t[0][0][0].G, 1);
}

TEST(CubeLUTReader, FilesAndEncodings) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const String name = dir.filePath(QStringLiteral("t.cube"));
  SaveText(QStringLiteral("LUT_3D_SIZE 2\n") + CornerData(), name, TEncoding::Unicode);
  TIE3DLutArray t;
  ReadCubeLUTFile(name, t);
  EXPECT_DOUBLE_EQ(t[1][1][1].G, 1);
  EXPECT_THROW(ReadCubeLUTFile(dir.filePath(QStringLiteral("missing.cube")), t), EFOpenError);
}

TIE3DLutArray Identity2() {
  TIE3DLutArray t;
  ReadText(QStringLiteral("LUT_3D_SIZE 2\n") + CornerData(), t);
  return t;
}

TEST(CubeLUTApply, IdentityRoundingAndClamping) {
  TIEBitmap b(256, 1, ie24RGB, 0.0);
  for (int32_t x = 0; x < 256; ++x) b.SetPixels_ie24RGB(x, 0, TRGB{uint8_t(x), uint8_t(255 - x), uint8_t(x)});
  ApplyCubeLUTBitmap(&b, Identity2(), true, 0, 0, 256, 1, nullptr, nullptr);
  for (int32_t x = 0; x < 256; ++x) {
    const TRGB p = b.GetPixels_ie24RGB(x, 0);
    ASSERT_EQ(p.r, x);
    ASSERT_EQ(p.g, 255 - x);
    ASSERT_EQ(p.b, x);
  }
  // Nearest entry: values up to 127 go to 0, from 128 on to 255.
  ApplyCubeLUTBitmap(&b, Identity2(), false, 0, 0, 256, 1, nullptr, nullptr);
  for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(b.GetPixels_ie24RGB(x, 0).r, x < 128 ? 0 : 255) << x;

  // Size 1: every pixel takes the entry; 1.2 clamps to 255, -0.1 to 0, a
  // value that is no number writes 0.
  TIE3DLutArray one(1, std::vector<std::vector<TRGBDouble>>(1, std::vector<TRGBDouble>(1)));
  one[0][0][0] = TRGBDouble{1.2, 0.5, -0.1};
  for (bool interpolate : {false, true}) {
    TIEBitmap c(3, 2, ie24RGB, double(TColor(0x336699)));
    ApplyCubeLUTBitmap(&c, one, interpolate, 0, 0, 3, 2, nullptr, nullptr);
    const TRGB p = c.GetPixels_ie24RGB(2, 1);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 128);  // 127.5 rounds to even
    EXPECT_EQ(p.b, 0);
  }
  one[0][0][0] = TRGBDouble{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.5};
  TIEBitmap d(1, 1, ie24RGB, 0.0);
  ApplyCubeLUTBitmap(&d, one, true, 0, 0, 1, 1, nullptr, nullptr);
  EXPECT_EQ(d.GetPixels_ie24RGB(0, 0).r, 0);
  EXPECT_EQ(d.GetPixels_ie24RGB(0, 0).g, 0);  // inf - inf is no number either
  EXPECT_EQ(d.GetPixels_ie24RGB(0, 0).b, 128);
}

TEST(CubeLUTApply, CornersBlendChannelByChannel) {
  // Size 3, every entry 0 but the far corner of the first cell: a pixel in
  // that cell blends each channel between entry [0][0][0] and [1][1][1].
  TIE3DLutArray t(3, std::vector<std::vector<TRGBDouble>>(3, std::vector<TRGBDouble>(3)));
  t[1][1][1] = TRGBDouble{1, 1, 1};
  t[1][0][0] = TRGBDouble{1, 1, 1};  // an edge corner, never used
  TIEBitmap b(1, 1, ie24RGB, 0.0);
  b.SetPixels_ie24RGB(0, 0, TRGB{102, 51, 64});  // blue, green, red
  ApplyCubeLUTBitmap(&b, t, true, 0, 0, 1, 1, nullptr, nullptr);
  const double s = 2 * 0.00392156862745098;
  const TRGB p = b.GetPixels_ie24RGB(0, 0);
  EXPECT_EQ(p.r, uint8_t(std::nearbyint(255 * (64 * s))));
  EXPECT_EQ(p.g, uint8_t(std::nearbyint(255 * (51 * s))));
  EXPECT_EQ(p.b, uint8_t(std::nearbyint(255 * (102 * s))));
  // Rectangle bounds are exclusive; progress never passes 100.
  TIEBitmap r(4, 4, ie24RGB, 0.0);
  std::vector<int32_t> reports;
  ApplyCubeLUTBitmap(&r, t, true, 1, 1, 3, 9, [&](TObject*, int32_t v) { reports.push_back(v); }, nullptr);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), 100);
  TIE3DLutArray white(1, std::vector<std::vector<TRGBDouble>>(1, std::vector<TRGBDouble>(1, TRGBDouble{1, 1, 1})));
  ApplyCubeLUTBitmap(&r, white, false, 1, 1, 3, 3, nullptr, nullptr);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(r.GetPixels_ie24RGB(x, y).g, x >= 1 && x < 3 && y >= 1 && y < 3 ? 255 : 0) << x << "," << y;
  // Other formats and tables that are no cube are refused.
  TIEBitmap g(2, 2, ie8g, 0.0);
  try {
    ApplyCubeLUTBitmap(&g, white, false, 0, 0, 2, 2, nullptr, nullptr);
    ADD_FAILURE();
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "Invalid Pixel Format");
  }
  TIE3DLutArray ragged(2, std::vector<std::vector<TRGBDouble>>(2, std::vector<TRGBDouble>(1)));
  for (const TIE3DLutArray& bad : {TIE3DLutArray(), ragged}) {
    try {
      ApplyCubeLUTBitmap(&r, bad, false, 0, 0, 2, 2, nullptr, nullptr);
      ADD_FAILURE();
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), "Invalid 3D LUT");
    }
  }
}

TEST(CubeLUTApply, CommandsKeepUndoAndSelectionHonest) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TFakeView view;
  view.Image.Allocate(6, 4, ie24RGB, double(TColor(0x404040)));
  TVazuzAdProc proc;
  proc.SetAttachedVazuzAd(&view);
  // Files that fail leave the image and the undo store as they were.
  const String bad = dir.filePath(QStringLiteral("bad.cube"));
  SaveText(QStringLiteral("LUT_3D_SIZE 2\n0 0 0\n"), bad);
  EXPECT_THROW(proc.ApplyCubeLUT(bad, true), EIEException);
  EXPECT_THROW(proc.ApplyCubeLUT(dir.filePath(QStringLiteral("none.cube")), true), EFOpenError);
  EXPECT_THROW(proc.ApplyCubeLUT(TIE3DLutArray(), true), EIEException);
  EXPECT_EQ(proc.UndoCount(), 0);
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(0, 0).r, 0x40);
  // A selection: only its pixels change.
  const String good = dir.filePath(QStringLiteral("good.cube"));
  SaveText(QStringLiteral("LUT_3D_SIZE 1\n1 0.5 0\n"), good);
  view.Select(1, 1, 2, 2);
  proc.ApplyCubeLUT(good, false);
  EXPECT_EQ(proc.UndoCount(), 1);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(view.Image.GetPixels_ie24RGB(x, y).r, inside ? 255 : 0x40) << x << "," << y;
    }
  proc.Undo();
  EXPECT_EQ(view.Image.GetPixels_ie24RGB(1, 1).r, 0x40);
}

}  // namespace
