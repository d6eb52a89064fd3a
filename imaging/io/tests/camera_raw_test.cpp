// Camera raw files through LibRaw: small DNG files made here are decoded
// and compared with LibRaw's own programs (dcraw_emu for the pixels,
// raw-identify for the size) and exiftool (the embedded preview's bytes);
// the preview paths, the fallback for undecodable raw data, the failure
// messages and the command-style argument list.
#include "imaging/io/camera_raw/camera_raw.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/jpeg/tests/jpeg_test_support.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"
#include "testsupport/dng_builder.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

namespace {

using namespace outside_tools;
using dng_builder::TDngSpec;

std::vector<uint8_t> PreviewJpeg(int32_t W, int32_t H) {
  TIEBitmap b;
  b.Allocate(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y) {
    auto* row = static_cast<uint8_t*>(b.Scanline(y));
    for (int32_t x = 0; x < W; ++x) {
      row[3 * x] = uint8_t(x * 255 / std::max(1, W - 1));
      row[3 * x + 1] = uint8_t(y * 255 / std::max(1, H - 1));
      row[3 * x + 2] = 128;
    }
  }
  return jpegtest::WriteOurJpeg(b);
}

// A 64 x 48 raw image with a 40 x 30 preview unless told otherwise.
TDngSpec Spec(int32_t PreviewW = 40, int32_t PreviewH = 30) {
  TDngSpec s;
  if (PreviewW > 0) {
    s.PreviewJpeg = PreviewJpeg(PreviewW, PreviewH);
    s.PreviewWidth = PreviewW;
    s.PreviewHeight = PreviewH;
  }
  return s;
}

class CameraRaw : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Write(const char* Name, const std::vector<uint8_t>& Bytes) {
    const QString path = fDir.filePath(QString::fromLatin1(Name));
    EXPECT_TRUE(WriteFileBytes(path, ToByteArray(Bytes)));
    return path;
  }
  QTemporaryDir fDir;
};

// A binary PPM of maxval 255 or 65535 as samples (16-bit ones big-endian).
bool ParsePpm(const QByteArray& Bytes, int& W, int& H, int& MaxVal, std::vector<uint16_t>& Samples) {
  QList<QByteArray> fields;
  int at = 0;
  while (fields.size() < 4 && at < Bytes.size()) {
    while (at < Bytes.size() && isspace(uint8_t(Bytes[at]))) ++at;
    const int from = at;
    while (at < Bytes.size() && !isspace(uint8_t(Bytes[at]))) ++at;
    fields.push_back(Bytes.mid(from, at - from));
  }
  if (fields.size() < 4 || fields[0] != "P6") return false;
  W = fields[1].toInt();
  H = fields[2].toInt();
  MaxVal = fields[3].toInt();
  ++at;
  const int bytesPer = MaxVal > 255 ? 2 : 1;
  const qsizetype need = qsizetype(W) * H * 3 * bytesPer;
  if (Bytes.size() - at < need) return false;
  Samples.resize(size_t(W) * H * 3);
  for (size_t i = 0; i < Samples.size(); ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(Bytes.constData()) + at + i * bytesPer;
    Samples[i] = bytesPer == 2 ? uint16_t(p[0] << 8 | p[1]) : p[0];
  }
  return true;
}

struct TDecodeCase {
  const char* Name;
  bool Native, HalfSize;
  QStringList DcrawArgs;
};

TEST_F(CameraRaw, FullDecodeMatchesDcrawEmuPixelForPixel) {
  if (!ToolAvailable(QStringLiteral("dcraw_emu"))) GTEST_SKIP() << "dcraw_emu missing";
  const QString file = Write("scene.dng", dng_builder::BuildDng(Spec()));
  // Our defaults are quick interpolation, no rotation and gamma 2.222 with
  // toe slope 4.5: dcraw's -q 0 -t 0 -g 2.222 4.5.
  const QStringList defaults = {"-q", "0", "-t", "0", "-g", "2.222", "4.5"};
  const std::vector<TDecodeCase> cases = {
      {"8-bit", false, false, defaults},
      {"16-bit", true, false, defaults + QStringList{"-6"}},
      {"half size", false, true, defaults + QStringList{"-h"}},
  };
  for (const TDecodeCase& c : cases) {
    const QString ppm = fDir.filePath(QStringLiteral("out.ppm"));
    QStringList args = c.DcrawArgs;
    args << QStringLiteral("-Z") << ppm << file;
    ASSERT_TRUE(RunInstalledTool(QStringLiteral("dcraw_emu"), args).Ok()) << c.Name;
    int w = 0, h = 0, maxVal = 0;
    std::vector<uint16_t> want;
    ASSERT_TRUE(ParsePpm(ReadFileBytes(ppm), w, h, maxVal, want)) << c.Name;

    TVazuzAdIO io;
    io.GetParams()->NativePixelFormat = c.Native;
    io.GetParams()->RAW_HalfSize = c.HalfSize;
    ASSERT_TRUE(io.LoadFromFileRAW(file)) << c.Name << ": " << io.LastError().toStdString();
    TIEBitmap* b = io.IEBitmap();
    ASSERT_EQ(b->Width(), w) << c.Name;
    ASSERT_EQ(b->Height(), h) << c.Name;
    ASSERT_EQ(b->PixelFormat(), c.Native ? ie48RGB : ie24RGB) << c.Name;
    EXPECT_EQ(io.GetParams()->FileType, ioRAW);
    int differing = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint16_t* d = &want[(size_t(y) * w + x) * 3];
        uint16_t got[3];
        if (c.Native) {
          const auto* row = static_cast<const uint16_t*>(b->Scanline(y)) + 3 * x;
          got[0] = row[0], got[1] = row[1], got[2] = row[2];
        } else {
          const auto* row = static_cast<const uint8_t*>(b->Scanline(y)) + 3 * x;
          got[0] = row[2], got[1] = row[1], got[2] = row[0];
        }
        differing += got[0] != d[0] || got[1] != d[1] || got[2] != d[2];
      }
    }
    EXPECT_EQ(differing, 0) << c.Name;
  }
}

TEST_F(CameraRaw, ParametersAndProbeAgreeWithRawIdentify) {
  if (!ToolAvailable(QStringLiteral("raw-identify"))) GTEST_SKIP() << "raw-identify missing";
  TDngSpec spec = Spec();
  spec.Width = 72;
  spec.Height = 50;
  const QString file = Write("size.dng", dng_builder::BuildDng(spec));
  const TToolResult r = RunInstalledTool(QStringLiteral("raw-identify"), {QStringLiteral("-v"), file});
  ASSERT_TRUE(r.Ok());
  EXPECT_TRUE(r.Out.contains("Image size:    72 x 50")) << r.Out.toStdString();
  EXPECT_TRUE(r.Out.contains("Output size:   72 x 50")) << r.Out.toStdString();

  TVazuzAdIO io;
  ASSERT_TRUE(io.ParamsFromFile(file, ioRAW)) << io.LastError().toStdString();
  EXPECT_EQ(io.GetParams()->Width(), 72);
  EXPECT_EQ(io.GetParams()->Height(), 50);
  EXPECT_EQ(io.GetParams()->RAW_Camera, "Test Model ");
  EXPECT_EQ(io.GetParams()->EXIF_Make, "Test");
  EXPECT_TRUE(io.GetParams()->EXIF_GPSVersionID.empty());  // no position, no GPS version
  EXPECT_EQ(io.GetParams()->OriginalWidth, 72);

  TFileStream s(file, fmOpenRead);
  s.SetPosition(3);
  EXPECT_FALSE(ProbeRAWStream(&s));  // not at a file start
  EXPECT_EQ(s.Position(), 3);
  s.SetPosition(0);
  EXPECT_TRUE(ProbeRAWStream(&s));
  EXPECT_EQ(s.Position(), 0);
  TMemoryStream text;
  text.WriteBuffer("not a camera raw file at all, just words", 40);
  text.SetPosition(0);
  EXPECT_FALSE(ProbeRAWStream(&text));
}

TEST_F(CameraRaw, EmbeddedPreviewIsTheBytesExiftoolExtracts) {
  if (!ToolAvailable(QStringLiteral("exiftool"))) GTEST_SKIP() << "exiftool missing";
  const TDngSpec spec = Spec(40, 30);
  const QString file = Write("preview.dng", dng_builder::BuildDng(spec));
  const TToolResult r =
      RunInstalledTool(QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-PreviewImage"), file});
  ASSERT_TRUE(r.Ok());
  TFileStream s(file, fmOpenRead);
  const std::vector<uint8_t> ours = IERAWEmbeddedJpeg(&s);
  EXPECT_EQ(ToByteArray(ours), r.Out);
  EXPECT_EQ(ours, spec.PreviewJpeg);
  EXPECT_EQ(s.Position(), 0);
}

struct TPreviewCase {
  const char* Name;
  int32_t MinW, MinH;
  bool UsesPreview;
};

TEST_F(CameraRaw, EmbeddedJpegReplacesTheDecodeOnlyAtTheMinimumSize) {
  const QString file = Write("min.dng", dng_builder::BuildDng(Spec(40, 30)));
  const std::vector<TPreviewCase> cases = {
      {"exactly at both minimums", 40, 30, true},
      {"one pixel short in height", 40, 31, false},
      {"one pixel short in width", 41, 30, false},
      {"below both", 10, 10, true},
  };
  for (const TPreviewCase& c : cases) {
    TVazuzAdIO io;
    io.GetParams()->RAW_GetEmbeddedJpeg = true;
    io.GetParams()->RAW_EmbeddedJpegMinWidth = c.MinW;
    io.GetParams()->RAW_EmbeddedJpegMinHeight = c.MinH;
    ASSERT_TRUE(io.LoadFromFileRAW(file)) << c.Name << ": " << io.LastError().toStdString();
    EXPECT_EQ(io.IEBitmap()->Width(), c.UsesPreview ? 40 : 64) << c.Name;
    EXPECT_EQ(io.IEBitmap()->Height(), c.UsesPreview ? 30 : 48) << c.Name;
  }
}

struct TUprightCase {
  uint16_t Orientation;
  bool Adjust;
  int32_t W, H;
};

TEST_F(CameraRaw, PreviewIsTurnedUprightByTheCamerasOrientation) {
  const std::vector<TUprightCase> cases = {
      {1, true, 40, 30}, {3, true, 40, 30}, {6, true, 30, 40}, {8, true, 30, 40}, {6, false, 40, 30},
  };
  for (const TUprightCase& c : cases) {
    TDngSpec spec = Spec(40, 30);
    spec.Orientation = c.Orientation;
    const QString file = Write("turned.dng", dng_builder::BuildDng(spec));
    TVazuzAdIO io;
    io.GetParams()->SetEnableAdjustOrientation(c.Adjust);
    io.GetParams()->RAW_GetEmbeddedJpeg = true;
    io.GetParams()->RAW_EmbeddedJpegMinWidth = 10;
    io.GetParams()->RAW_EmbeddedJpegMinHeight = 10;
    ASSERT_TRUE(io.LoadFromFileRAW(file)) << io.LastError().toStdString();
    EXPECT_EQ(io.IEBitmap()->Width(), c.W) << c.Orientation << " " << c.Adjust;
    EXPECT_EQ(io.IEBitmap()->Height(), c.H) << c.Orientation << " " << c.Adjust;
  }
  // A 180-degree turn keeps the size but moves the first pixel to the end.
  TDngSpec spec = Spec(40, 30);
  spec.Orientation = 3;
  const QString file = Write("upside.dng", dng_builder::BuildDng(spec));
  TVazuzAdIO plain, turned;
  for (TVazuzAdIO* io : {&plain, &turned}) {
    io->GetParams()->SetEnableAdjustOrientation(io == &turned);
    io->GetParams()->RAW_GetEmbeddedJpeg = true;
    io->GetParams()->RAW_EmbeddedJpegMinWidth = 10;
    io->GetParams()->RAW_EmbeddedJpegMinHeight = 10;
    ASSERT_TRUE(io->LoadFromFileRAW(file));
  }
  const auto* first = static_cast<const uint8_t*>(plain.IEBitmap()->Scanline(0));
  const auto* last = static_cast<const uint8_t*>(turned.IEBitmap()->Scanline(29)) + 3 * 39;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(first[i], last[i], 2) << i;
}

TEST_F(CameraRaw, ExifThumbnailShortcutGivesThePreviewDirectory) {
  // The first directory's JPEG is the small image the EXIF reader finds.
  const QString file = Write("thumb.dng", dng_builder::BuildDng(Spec(40, 30)));
  TVazuzAdIO io;
  io.GetParams()->RAW_GetExifThumbnail = true;
  ASSERT_TRUE(io.LoadFromFileRAW(file)) << io.LastError().toStdString();
  EXPECT_EQ(io.IEBitmap()->Width(), 40);
  EXPECT_EQ(io.IEBitmap()->Height(), 30);
  EXPECT_TRUE(io.GetParams()->RAW_GetExifThumbnail);  // restored
}

struct TFallbackCase {
  const char* Name;
  int32_t PreviewW, PreviewH;
  bool Fallback;
  bool Loads;
};

TEST_F(CameraRaw, UndecodableRawFallsBackToThePreviewUnlessItIsTooSmall) {
  const std::vector<TFallbackCase> cases = {
      {"wide enough", 900, 100, true, true},
      {"high enough", 100, 900, true, true},
      {"too small both ways", 100, 100, true, false},
      {"fallback off", 900, 900, false, false},
  };
  for (const TFallbackCase& c : cases) {
    TDngSpec spec = Spec(c.PreviewW, c.PreviewH);
    spec.RawOffset = 50'000'000;  // opens, but the raw data cannot be read
    const QString file = Write("broken.dng", dng_builder::BuildDng(spec));
    TVazuzAdIO io;
    io.GetParams()->RAW_FallbackToEmbeddedJpeg = c.Fallback;
    io.GetParams()->RAW_EmbeddedJpegMinWidth = 800;
    io.GetParams()->RAW_EmbeddedJpegMinHeight = 800;
    const bool ok = io.LoadFromFileRAW(file);
    EXPECT_EQ(ok, c.Loads) << c.Name;
    if (c.Loads) {
      EXPECT_EQ(io.IEBitmap()->Width(), c.PreviewW) << c.Name;
      EXPECT_FALSE(io.GetParams()->RAW_GetEmbeddedJpeg) << c.Name;
      EXPECT_EQ(io.GetParams()->RAW_EmbeddedJpegMinWidth, 800) << c.Name;
    } else {
      EXPECT_TRUE(io.LastError().contains(QStringLiteral("Camera raw data could not be unpacked")))
          << c.Name << ": " << io.LastError().toStdString();
      if (c.Fallback) {
        EXPECT_TRUE(io.LastError().contains(QStringLiteral("smaller than the minimum size"))) << c.Name;
      }
    }
  }
}

TEST_F(CameraRaw, BadFilesFailWithLibRawsReason) {
  const std::vector<uint8_t> good = dng_builder::BuildDng(Spec());
  struct TBad {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
  };
  std::vector<uint8_t> text(200, 'x');
  std::vector<uint8_t> cut(good.begin(), good.begin() + 300);
  const std::vector<TBad> cases = {
      {"not raw", text, "Camera raw file could not be opened: Unsupported file format or not RAW file"},
      {"cut short", cut, "Camera raw file could not be opened"},
      {"empty", {}, "Camera raw file is empty"},
  };
  for (const TBad& c : cases) {
    TMemoryStream s;
    if (!c.Bytes.empty()) s.WriteBuffer(c.Bytes.data(), int64_t(c.Bytes.size()));
    s.SetPosition(0);
    TVazuzAdIO io;
    EXPECT_FALSE(io.LoadFromStreamRAW(&s)) << c.Name;
    EXPECT_TRUE(io.Aborting()) << c.Name;
    EXPECT_TRUE(io.LastError().startsWith(QString::fromLatin1(c.Message))) << c.Name << ": "
                                                                              << io.LastError().toStdString();
  }
}

TEST_F(CameraRaw, LegacyEngineDecodesTheSameImage) {
  const QString file = Write("legacy.dng", dng_builder::BuildDng(Spec()));
  TVazuzAdIO lib;
  ASSERT_TRUE(lib.LoadFromFileRAW(file)) << lib.LastError().toStdString();
  TIEGlobalSettings* g = IEGetGlobalSettings();
  const TIEImagingEngine was = g->CameraRawEngine();
  g->SetCameraRawEngine(ieenLegacy);
  TVazuzAdIO legacy;
  const bool ok = legacy.LoadFromFileRAW(file);
  TFileStream s(file, fmOpenRead);
  const bool probed = ProbeRAWStream(&s);
  g->SetCameraRawEngine(was);
  ASSERT_TRUE(ok) << legacy.LastError().toStdString();
  EXPECT_TRUE(probed);
  ASSERT_EQ(legacy.IEBitmap()->Width(), lib.IEBitmap()->Width());
  ASSERT_EQ(legacy.IEBitmap()->Height(), lib.IEBitmap()->Height());
  // The command-style path leaves the default gamma to LibRaw (0.45) where
  // the processor path passes 1 / 2.222: a level apart at most.
  int far = 0;
  for (int y = 0; y < lib.IEBitmap()->Height(); ++y) {
    const auto* a = static_cast<const uint8_t*>(legacy.IEBitmap()->Scanline(y));
    const auto* b = static_cast<const uint8_t*>(lib.IEBitmap()->Scanline(y));
    for (int i = 0; i < 3 * lib.IEBitmap()->Width(); ++i) far += std::abs(int(a[i]) - int(b[i])) > 1;
  }
  EXPECT_EQ(far, 0);
}

// Mean of byte Channel (0 blue, 1 green, 2 red) over an ie24RGB image.
double ChannelMean(TIEBitmap* b, int Channel) {
  double sum = 0;
  for (int32_t y = 0; y < b->Height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b->Scanline(y));
    for (int32_t x = 0; x < b->Width(); ++x) sum += row[3 * x + Channel];
  }
  return sum / (double(b->Width()) * b->Height());
}

TEST_F(CameraRaw, AutoAdjustColorsMatchesTheDecodeToThePreview) {
  // The preview is a red-green ramp over a constant blue of 128; matched to
  // it, the decoded scene takes its tones: blue near 128, red and green
  // spread over the whole range with the ramps' mean. Both engines do it.
  const QString file = Write("adjust.dng", dng_builder::BuildDng(Spec()));
  const QString bare = Write("bare.dng", dng_builder::BuildDng(Spec(0, 0)));
  TIEGlobalSettings* g = IEGetGlobalSettings();
  const TIEImagingEngine was = g->CameraRawEngine();
  // Without the metadata read there is no EXIF thumbnail: the processor
  // path then reads the preview on its own as the reference.
  struct {
    TIEImagingEngine Engine;
    bool MetaData;
  } engines[] = {{ieenDLL, true}, {ieenDLL, false}, {ieenLegacy, true}};
  for (const auto& e : engines) {
    g->SetCameraRawEngine(e.Engine);
    TVazuzAdIO plain, io;
    io.GetParams()->RAW_AutoAdjustColors = true;
    io.GetParams()->GetMetaData = e.MetaData;
    const bool ok = plain.LoadFromFileRAW(file) && io.LoadFromFileRAW(file);
    g->SetCameraRawEngine(was);
    ASSERT_TRUE(ok) << e.Engine << ": " << io.LastError().toStdString();
    TIEBitmap* exif = io.GetParams()->EXIF_Bitmap();
    EXPECT_EQ(exif != nullptr && !exif->IsEmpty(), e.MetaData) << e.Engine;
    TIEBitmap* b = io.IEBitmap();
    ASSERT_EQ(b->Width(), 64);
    ASSERT_EQ(b->PixelFormat(), ie24RGB);
    EXPECT_NEAR(ChannelMean(b, 0), 128, 3) << e.Engine << e.MetaData;
    EXPECT_NEAR(ChannelMean(b, 1), 127.5, 8) << e.Engine << e.MetaData;
    EXPECT_NEAR(ChannelMean(b, 2), 127.5, 8) << e.Engine << e.MetaData;
    EXPECT_GT(std::abs(ChannelMean(plain.IEBitmap(), 0) - 128), 5) << "the scene alone is not like the preview";
  }

  // 16-bit decodes, and files without a preview, stay as decoded.
  struct {
    const char* Name;
    QString File;
    bool Native;
  } untouched[] = {{"16-bit", file, true}, {"no preview", bare, false}};
  for (const auto& c : untouched) {
    TVazuzAdIO a, d;
    a.GetParams()->NativePixelFormat = d.GetParams()->NativePixelFormat = c.Native;
    a.GetParams()->RAW_AutoAdjustColors = true;
    ASSERT_TRUE(a.LoadFromFileRAW(c.File) && d.LoadFromFileRAW(c.File)) << c.Name;
    ASSERT_EQ(a.IEBitmap()->Height(), d.IEBitmap()->Height());
    bool same = true;
    for (int32_t y = 0; y < a.IEBitmap()->Height(); ++y)
      same = same && std::memcmp(a.IEBitmap()->Scanline(y), d.IEBitmap()->Scanline(y), size_t(a.IEBitmap()->RowLen())) == 0;
    EXPECT_TRUE(same) << c.Name;
  }
}

struct TArgsCase {
  const char* Name;
  std::function<void(TIOParams&)> Set;
  std::vector<std::string> Expected;  // between "par.000" and "par.111"
};

TEST(CameraRawLegacyArguments, FollowTheOptions) {
  // Defaults: quick interpolation on, orientation off.
  const std::vector<TArgsCase> cases = {
      {"defaults", [](TIOParams&) {}, {"-q", "0", "-t", "0"}},
      {"gamma 2.222 adds nothing", [](TIOParams& p) { p.RAW_Gamma = 2.222; }, {"-q", "0", "-t", "0"}},
      {"other gamma", [](TIOParams& p) { p.RAW_Gamma = 1.8; }, {"-q", "0", "-g", "1.8", "4.5", "-t", "0"}},
      {"two words", [](TIOParams& p) { p.RAW_ExtraParams = "-n 100"; }, {"-q", "0", "-t", "0", "-n", "100"}},
      {"two blanks", [](TIOParams& p) { p.RAW_ExtraParams = "-n  100"; }, {"-q", "0", "-t", "0", "-n", "", "100"}},
      {"everything",
       [](TIOParams& p) {
         p.NativePixelFormat = true;
         p.RAW_HalfSize = true;
         p.RAW_QuickInterpolate = false;
         p.RAW_UseAutoWB = true;
         p.RAW_UseCameraWB = true;
         p.RAW_Bright = 1.5;
         p.RAW_RedScale = 1.25;
         p.RAW_FourColorRGB = true;
         p.RAW_OutputColorSpace = iercsADOBE;
         p.SetRAW_UserWhiteBalance(2, 0.5);
         p.SetEnableAdjustOrientation(true);
       },
       {"-6", "-h", "-a", "-w", "-b", "1.5", "-C", "1.25", "1", "-f", "-o", "2", "-r", "0", "0", "0.5", "0"}},
  };
  for (const TArgsCase& c : cases) {
    TIOParams p;
    p.SetEnableAdjustOrientation(false);
    c.Set(p);
    std::vector<std::string> want{"par.000"};
    want.insert(want.end(), c.Expected.begin(), c.Expected.end());
    want.push_back("par.111");
    EXPECT_EQ(IERAWLegacyArguments(&p, false), want) << c.Name;
  }
  TIOParams p;
  EXPECT_EQ(IERAWLegacyArguments(&p, true), (std::vector<std::string>{"par.000", "-i", "par.111"}));
}

}  // namespace
