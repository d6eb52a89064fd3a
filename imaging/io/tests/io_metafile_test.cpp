// Metafile import and merge: WMF drawings made here, drawn by libwmf at the
// size the import rules give, with the empty area transparent or filled;
// EMF and damaged files fail with their reasons.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"
#include "testsupport/wmf_builder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <utility>

namespace {

bool Import(TVazuzAdIO& IO, const std::vector<uint8_t>& Bytes, int32_t W, int32_t H, bool WithAlpha, TColor Fill,
            bool MaintainAR) {
  TReadOnlyMemoryStream s(Bytes.data(), int64_t(Bytes.size()));
  return IO.ImportMetafile(&s, W, H, WithAlpha, Fill, MaintainAR);
}

QString WriteFile(const QTemporaryDir& Dir, const char* Name, const std::vector<uint8_t>& Bytes) {
  const QString path = Dir.filePath(QString::fromLatin1(Name));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(reinterpret_cast<const char*>(Bytes.data()), qint64(Bytes.size()));
  return path;
}

TEST(IOMetafile, ImportSizeFollowsTheRequestAndTheLimits) {
  const std::vector<uint8_t> wmf = wmf_builder::TwoColourDrawing();
  struct Case {
    int32_t W, H;
    bool MaintainAR;
    int32_t ExpectW, ExpectH;
  } cases[] = {
      {0, 0, true, 0, 0},            // nothing asked: nothing done
      {-1, -1, true, 100, 50},       // the drawing's own size
      {400, 400, true, 400, 200},    // fitted inside
      {400, 400, false, 400, 400},   // stretched
      {-1, 300, true, 600, 300},     // width follows the proportions
      {300, -1, true, 300, 150},     // height follows
      {20000, 10000, false, 8000, 3999},  // pixel limit first, then the side limit
  };
  for (const Case& c : cases) {
    TIEBitmap bitmap(3, 3, ie24RGB, 0.0);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    const bool ok = Import(*io, wmf, c.W, c.H, false, clNone, c.MaintainAR);
    EXPECT_EQ(ok, c.ExpectW != 0) << c.W << " x " << c.H << ": " << io->LastError().toStdString();
    EXPECT_FALSE(io->Aborting()) << c.W << " x " << c.H;
    EXPECT_EQ(bitmap.Width(), c.ExpectW == 0 ? 3 : c.ExpectW) << c.W << " x " << c.H;
    EXPECT_EQ(bitmap.Height(), c.ExpectH == 0 ? 3 : c.ExpectH) << c.W << " x " << c.H;
    if (ok) {
      EXPECT_EQ(io->GetParams()->FileType, ioWMF);
      EXPECT_EQ(io->GetParams()->Width(), c.ExpectW);
    }
  }
}

TEST(IOMetafile, EmptyAreaIsTransparentOrFilled) {
  const std::vector<uint8_t> wmf = wmf_builder::TwoColourDrawing();
  const TRGB red{0, 0, 255}, blue{255, 0, 0}, green{0, 255, 0};
  {
    TIEBitmap bitmap;
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    ASSERT_TRUE(Import(*io, wmf, -1, -1, true, clLime, true)) << io->LastError().toStdString();
    ASSERT_TRUE(bitmap.HasAlphaChannel(false));
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(10, 10), red);
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(80, 40), blue);
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(80, 10), green);  // the background under the empty area
    EXPECT_EQ(bitmap.AlphaChannel()->GetPixels_ie8(10, 10), 255);
    EXPECT_EQ(bitmap.AlphaChannel()->GetPixels_ie8(80, 40), 255);
    EXPECT_EQ(bitmap.AlphaChannel()->GetPixels_ie8(80, 10), 0);
  }
  {
    TIEBitmap bitmap;
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    ASSERT_TRUE(Import(*io, wmf, -1, -1, false, clLime, true)) << io->LastError().toStdString();
    EXPECT_FALSE(bitmap.HasAlphaChannel(false));
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(80, 10), green);
    EXPECT_EQ(bitmap.GetPixels_ie24RGB(10, 40), red);
  }
}

TEST(IOMetafile, DrawingMatchesImageMagick) {
  // ImageMagick draws WMF files through libwmf as well, but with its own
  // size and canvas handling: the same pixels at 96 dots per inch.
  using namespace outside_tools;
  if (!ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick is not installed";
  QTemporaryDir dir;
  const QString path = WriteFile(dir, "drawing.wmf", wmf_builder::TwoColourDrawing());
  const TToolResult r = RunInstalledTool(QStringLiteral("convert"), {QStringLiteral("-density"), QStringLiteral("96"),
                                                                      path, QStringLiteral("-depth"), QStringLiteral("8"),
                                                                      QStringLiteral("ppm:-")});
  TPnm theirs;
  ASSERT_TRUE(r.Ok() && ParsePnm(r.Out, theirs) && theirs.Channels == 3);
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  ASSERT_TRUE(io->ImportMetafile(path, -1, -1, false, clWhite, true)) << io->LastError().toStdString();
  ASSERT_EQ(bitmap.Width(), theirs.Width);
  ASSERT_EQ(bitmap.Height(), theirs.Height);
  int differing = 0;
  for (int32_t y = 0; y < theirs.Height; ++y)
    for (int32_t x = 0; x < theirs.Width; ++x) {
      const TRGB c = bitmap.GetPixels_ie24RGB(x, y);
      const uint8_t* t = theirs.Row(y) + size_t(x) * 3;
      if (c.r != t[0] || c.g != t[1] || c.b != t[2]) ++differing;
    }
  // The two map the drawing's bounds to pixels with their own rounding: an
  // edge row or column of a shape may land one pixel apart, nothing more.
  EXPECT_LE(differing, 2 * (theirs.Width + theirs.Height));
  for (const auto& [x, y] : {std::pair{10, 10}, std::pair{80, 40}, std::pair{80, 10}, std::pair{10, 40}}) {
    const TRGB c = bitmap.GetPixels_ie24RGB(x, y);
    const uint8_t* t = theirs.Row(y) + size_t(x) * 3;
    EXPECT_TRUE(c.r == t[0] && c.g == t[1] && c.b == t[2]) << x << ", " << y;
  }
}

TEST(IOMetafile, FileImportWithTheDefaultsIsTransparentOnWhite) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir, "drawing.wmf", wmf_builder::TwoColourDrawing());
  ASSERT_EQ(IEGetGlobalSettings()->EMFBackgroundColor(), clNone);
  TIEBitmap bitmap;
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  ASSERT_TRUE(io->ImportMetafile(path, 200, 100, true)) << io->LastError().toStdString();
  EXPECT_EQ(bitmap.Width(), 200);
  EXPECT_EQ(io->GetParams()->Filename, path);
  EXPECT_EQ(bitmap.GetPixels_ie24RGB(160, 20), (TRGB{255, 255, 255}));
  EXPECT_EQ(bitmap.AlphaChannel()->GetPixels_ie8(160, 20), 0);
  // The load front door takes the same road.
  TIEBitmap loaded;
  auto front = TVazuzAdIO::CreateFromBitmap(&loaded);
  ASSERT_TRUE(front->LoadFromFile(path)) << front->LastError().toStdString();
  EXPECT_EQ(loaded.Width(), 100);
  EXPECT_EQ(loaded.GetPixels_ie24RGB(10, 10), (TRGB{0, 0, 255}));
}

TEST(IOMetafile, FailuresSayWhy) {
  std::vector<uint8_t> emf(88, 0);
  emf[0] = 1;
  emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
  // Damaged record streams that libwmf refuses outright (22 bytes of
  // placeable header, 18 of metafile header, then the first record).
  constexpr size_t kFirstRecord = 22 + 18;
  std::vector<uint8_t> cut = wmf_builder::TwoColourDrawing();
  cut.resize(kFirstRecord + 10);  // the headers and part of a record, promising records that are not there
  std::vector<uint8_t> empty = wmf_builder::TwoColourDrawing();
  empty[kFirstRecord] = empty[kFirstRecord + 1] = empty[kFirstRecord + 2] = empty[kFirstRecord + 3] = 0;
  std::vector<uint8_t> lying = wmf_builder::TwoColourDrawing();
  lying[kFirstRecord] = lying[kFirstRecord + 1] = lying[kFirstRecord + 2] = 0xFF;  // a record far past the end
  lying[kFirstRecord + 3] = 0x0F;
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  struct Case {
    const char* Name;
    const std::vector<uint8_t>* Bytes;
    const char* Message;
  } cases[] = {{"EMF", &emf, "EMF import is not available"},
               {"text", &text, "Not a Windows metafile"},
               {"cut", &cut, "Metafile is damaged or not supported"},
               {"empty record", &empty, "Metafile is damaged or not supported"},
               {"lying record size", &lying, "Metafile is damaged or not supported"}};
  for (const Case& c : cases) {
    TIEBitmap bitmap(3, 3, ie24RGB, 0.0);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    EXPECT_FALSE(Import(*io, *c.Bytes, 50, 50, false, clNone, true)) << c.Name;
    EXPECT_TRUE(io->Aborting()) << c.Name;
    EXPECT_TRUE(io->LastError().startsWith(String::fromLatin1(c.Message))) << c.Name << ": "
                                                                           << io->LastError().toStdString();
    EXPECT_EQ(bitmap.Width(), 3) << c.Name;
  }
}

TEST(IOMetafile, MergeDrawsOverTheImageOnePixelShort) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir, "drawing.wmf", wmf_builder::TwoColourDrawing());
  TIEBitmap bitmap(200, 100, ie24RGB, 0.0);
  bitmap.Fill(clWhite);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  int finished = 0;
  io->OnFinishWork = [&](TObject*) { ++finished; };
  io->MergeMetafile(path, 10, 20, 100, 50);
  EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
  EXPECT_EQ(finished, 1);
  const TRGB white{255, 255, 255};
  EXPECT_EQ(bitmap.GetPixels_ie24RGB(15, 25), (TRGB{0, 0, 255}));     // red drawn
  EXPECT_EQ(bitmap.GetPixels_ie24RGB(100, 65), (TRGB{255, 0, 0}));    // blue drawn
  EXPECT_EQ(bitmap.GetPixels_ie24RGB(90, 25), white);                 // the empty area keeps the image
  EXPECT_EQ(bitmap.GetPixels_ie24RGB(109, 65), white);                // the drawing's last column falls outside
  EXPECT_EQ(bitmap.GetPixels_ie24RGB(5, 5), white);
  io->MergeMetafile(path, 0, 0, 0, 10);
  EXPECT_EQ(finished, 2);  // nothing to draw, but the end is still heard
}

}  // namespace
