// Shared helpers of the codec tests: running a reader or writer on bytes,
// comparing our pixels with an outside tool's RGBA output, test patterns,
// and the sample files of Debian's gdk-pixbuf-tests.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace codectest {

using Bytes = std::vector<uint8_t>;
using TReader = std::function<void(TStream*, TIEBitmap*, TIOParams*, TProgressRec&, bool)>;
using TWriter = std::function<void(TStream*, TIEBitmap*, TIOParams*, TProgressRec&)>;

// The outside tools every codec test may check our output with.
using outside_tools::RunInstalledTool;
using outside_tools::ToolAvailable;
using outside_tools::ToVector;

// The reader or writer of a stream function; what it returns is dropped, the
// tests look at the progress record and the pixels.
template <auto Read>
TReader ReaderOf() {
  return [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R, bool Only) { Read(S, B, P, R, Only); };
}
template <auto Write>
TWriter WriterOf() {
  return [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { Write(S, B, P, R); };
}

struct TLoadResult {
  bool Aborted = false;
  std::string Reason;
};

inline TLoadResult LoadBytes(const TReader& Reader, const Bytes& Data, TIEBitmap& Bitmap, TIOParams& Params,
                             bool ParamsOnly = false) {
  TReadOnlyMemoryStream s(Data.data(), int64_t(Data.size()));
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  ProgressTakeFailure();
  Reader(&s, &Bitmap, &Params, progress, ParamsOnly);
  return {aborting, ProgressTakeFailure()};
}

// Reading Data fails with Reason, or with some reason when Reason is null.
inline void ExpectFailsWithReason(const TReader& Reader, const Bytes& Data, const char* Reason = nullptr) {
  TIEBitmap b;
  TIOParams p;
  const TLoadResult r = LoadBytes(Reader, Data, b, p);
  EXPECT_TRUE(r.Aborted);
  if (Reason)
    EXPECT_EQ(r.Reason, Reason);
  else
    EXPECT_FALSE(r.Reason.empty());
}

inline Bytes SaveBytes(const TWriter& Writer, TIEBitmap& Bitmap, TIOParams& Params, bool* Aborted = nullptr) {
  TMemoryStream s;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  Writer(&s, &Bitmap, &Params, progress);
  if (Aborted) *Aborted = aborting;
  Bytes out(size_t(s.Size()));
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), int64_t(out.size()));
  return out;
}

// RGBA of pixel (x, y) as our container holds it (no alpha channel: 255).
inline void PixelRGBA(TIEBitmap& B, int32_t x, int32_t y, uint8_t Out[4]) {
  const TRGB c = B.GetPixels(x, y);
  Out[0] = c.r, Out[1] = c.g, Out[2] = c.b;
  TIEBitmap* a = B.AlphaChannelOpt();
  Out[3] = a ? static_cast<const uint8_t*>(a->Scanline(y))[x] : 255;
}

// Compares the whole image with W x H RGBA bytes; reports the first mismatch.
// Tolerance: the largest difference allowed per sample (rounding of 16-bit
// samples to 8 bits differs between decoders by one).
inline ::testing::AssertionResult SameRGBA(TIEBitmap& B, const QByteArray& RGBA, int32_t W, int32_t H,
                                           int Tolerance = 0) {
  if (B.Width() != W || B.Height() != H)
    return ::testing::AssertionFailure() << "size " << B.Width() << "x" << B.Height() << " instead of " << W << "x" << H;
  if (RGBA.size() != qsizetype(W) * H * 4) return ::testing::AssertionFailure() << "reference has " << RGBA.size() << " bytes";
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      uint8_t p[4];
      PixelRGBA(B, x, y, p);
      const auto* r = reinterpret_cast<const uint8_t*>(RGBA.constData()) + (size_t(y) * W + x) * 4;
      for (int k = 0; k < 4; ++k)
        if (std::abs(int(p[k]) - int(r[k])) > Tolerance)
          return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") channel " << k << ": ours "
                                               << int(p[k]) << ", reference " << int(r[k]);
    }
  return ::testing::AssertionSuccess();
}

// ImageMagick's RGBA decoding of a file (8 bits per sample); empty on failure.
inline QByteArray MagickRGBA(const QString& File) {
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("convert"),
                                                 {File, QStringLiteral("-depth"), QStringLiteral("8"),
                                                  QStringLiteral("rgba:-")});
  return r.Ok() ? r.Out : QByteArray();
}

// A python3 that has PIL, as the judge of formats ImageMagick reads or
// writes in its own way; empty when there is none. The python3 on PATH may
// be one of its own, without the system's PIL.
inline QString PythonWithPil() {
  for (const QString& p : {outside_tools::FindTool(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")})
    if (!p.isEmpty() && outside_tools::RunTool(p, {QStringLiteral("-c"), QStringLiteral("import PIL")}).Ok()) return p;
  return QString();
}

// A PAM (P7) RGBA test pattern: gradients, a few exact colours, an alpha ramp.
inline QByteArray MakePAM(int W, int H, bool Alpha) {
  QByteArray pam = "P7\nWIDTH " + QByteArray::number(W) + "\nHEIGHT " + QByteArray::number(H) + "\nDEPTH " +
                   (Alpha ? "4" : "3") + "\nMAXVAL 255\nTUPLTYPE " + (Alpha ? "RGB_ALPHA" : "RGB") + "\nENDHDR\n";
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      pam.append(char(x * 255 / std::max(1, W - 1)));
      pam.append(char(y * 255 / std::max(1, H - 1)));
      pam.append(char((x * 7 + y * 13) & 0xFF));
      if (Alpha) pam.append(char(((x + y) % 5 == 0) ? 0 : ((x * 37 + y) & 0xFF)));
    }
  return pam;
}

// Files of the gdk-pixbuf test images (valid, failing and randomly
// modified) whose extension is one of Exts.
inline QStringList SampleFiles(const QStringList& Exts) {
  QStringList files;
  const QString root = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images");
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    if (Exts.contains(QFileInfo(f).suffix().toLower())) files << f;
  }
  files.sort();
  return files;
}

// Writes Original to Dir/Name, has exiftool tag it as ExpectExiftoolTags
// expects (plus ExtraTags) and returns the tagged bytes; Profile receives
// the ICC profile written, empty where none is available. Fails the test
// when exiftool does.
inline Bytes TagWithExiftool(const QString& Dir, const QString& Name, const Bytes& Original, QByteArray& Profile,
                             const QStringList& ExtraTags = {}) {
  const QString file = QDir(Dir).filePath(Name);
  EXPECT_TRUE(outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(Original)));
  const QString icc = IEICCBuiltInProfilePath(TIEICCBuiltIn::sRGB);
  Profile = outside_tools::ReadFileBytes(icc);
  QStringList args = {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=Ada Lovelace"),
                      QStringLiteral("-Make=Camco")};
  args << ExtraTags << QStringLiteral("-XMP-dc:Title=Harbour at dusk");
  if (!Profile.isEmpty()) args << QStringLiteral("-ICC_Profile<=") + icc;
  args << file;
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("exiftool"), args);
  EXPECT_TRUE(r.Ok()) << r.Err.toStdString();
  return outside_tools::ToVector(outside_tools::ReadFileBytes(file));
}

// What the metadata tests have exiftool write (Artist, Make, an XMP title
// and, when given, an ICC profile of Profile's bytes) read back from a
// 12-pixel-wide tagged file, in either mode; the pixels stay as written.
inline void ExpectExiftoolTags(TIOParams& p, TIEBitmap& b, bool paramsOnly, const QByteArray& Profile) {
  EXPECT_TRUE(p.EXIF_HasEXIFData) << paramsOnly;
  EXPECT_EQ(p.EXIF_Artist, "Ada Lovelace") << paramsOnly;
  EXPECT_EQ(p.EXIF_Make, "Camco") << paramsOnly;
  EXPECT_NE(p.XMP_Info().find("Harbour at dusk"), std::string::npos) << paramsOnly;
  if (!Profile.isEmpty()) {
    ASSERT_NE(p.InputICCProfileOrNull(), nullptr);
    EXPECT_EQ(p.InputICCProfile()->RawLength(), Profile.size()) << paramsOnly;
    EXPECT_TRUE(p.InputICCProfile()->IsValid()) << paramsOnly;
  }
  if (!paramsOnly) {
    EXPECT_EQ(b.Width(), 12);
    EXPECT_EQ(b.GetPixels_ie24RGB(3, 2).b, 27) << "the pixels are untouched by the metadata";
  }
}

}  // namespace codectest
