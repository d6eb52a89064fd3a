// GIF writer and frame editing: ImageMagick reads what we write (pixels,
// frames, looping), transparency reserves the last index, insertion and
// deletion keep the other frames, files that are not GIFs stay untouched.
#include "imaging/codecs/gif_writer.h"

#include "imaging/codecs/gif_reader.h"
#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_mask.h"
#include "platform/rtl/string_list.h"

#include <QTemporaryDir>

namespace {

using namespace codectest;
using outside_tools::RunInstalledTool;
using outside_tools::ToolAvailable;
using outside_tools::ToVector;

const TWriter kWrite = [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { SaveGIFStream(S, B, P, R); };

void Picture(TIEBitmap& B, int W, int H, int Seed, bool Alpha) {
  B.Allocate(W, H, ie24RGB);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      B.SetPixels(x, y, TRGB{uint8_t((x * 20 + Seed) & 0xF0), uint8_t((y * 30) & 0xF0), uint8_t(Seed * 40)});
      if (Alpha) B.SetAlpha(x, y, (x + y) % 3 == 0 ? 0 : 255);
    }
}

TLoadResult LoadFrame(const Bytes& Data, int32_t Index, TIEBitmap& B, TIOParams& P, int32_t& Frames) {
  P.SetGIF_ImageIndex(Index);
  TReadOnlyMemoryStream s(Data.data(), int64_t(Data.size()));
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  ProgressTakeFailure();
  std::unique_ptr<TIEMask> mask;
  LoadGIFStream(&s, &B, Frames, &P, progress, false, mask, false);
  if (mask) B.AlphaChannel()->CopyFromTIEMask(mask.get());
  return {aborting, ProgressTakeFailure()};
}

class GifFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
  QString Path(const QString& Name) const { return fDir.filePath(Name); }
  QTemporaryDir fDir;
};

TEST_F(GifFiles, SavedFramesDecodeWithImageMagick) {
  struct TCase {
    const char* Name;
    int Bits;
    bool Alpha;
  };
  for (const TCase& c : std::vector<TCase>{{"8 bit", 8, false}, {"4 bit", 4, false}, {"8 bit alpha", 8, true}, {"1 bit", 1, false}}) {
    SCOPED_TRACE(c.Name);
    TIEBitmap picture;
    Picture(picture, 21, 13, 3, c.Alpha);
    TIOParams params;
    params.BitsPerSample = c.Bits;
    params.GIF_DelayTime = 25;
    params.GIF_Comments()->Add(QStringLiteral("written by a test"));
    bool aborted = false;
    const Bytes gif = SaveBytes(kWrite, picture, params, &aborted);
    ASSERT_FALSE(aborted);
    EXPECT_EQ(params.GIF_FlagTranspColor, c.Alpha);
    TIEBitmap back;
    TIOParams bp;
    int32_t frames = 0;
    const TLoadResult r = LoadFrame(gif, 0, back, bp, frames);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(bp.GIF_DelayTime, 25);
    EXPECT_EQ(bp.ColorMapCount(), 1 << c.Bits);
    ASSERT_EQ(bp.GIF_Comments()->Count(), 1);
    if (c.Alpha) {
      EXPECT_EQ(bp.ColorMapCount() - 1, 255);
      EXPECT_TRUE(bp.GIF_FlagTranspColor);
      EXPECT_EQ(back.Alpha(0, 0), 0);
      EXPECT_EQ(back.Alpha(1, 0), 255);
    }
    // The picture has 16 levels per channel at most: 8-bit tables hold it whole.
    if (c.Bits == 8)
      for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 21; ++x)
          if (!c.Alpha || (x + y) % 3 != 0) {
            ASSERT_EQ(back.GetPixels(x, y), picture.GetPixels(x, y)) << x << "," << y;
          }
    if (!ToolAvailable(QStringLiteral("convert"))) continue;
    const QString file = Path(QString::fromLatin1(c.Name) + QStringLiteral(".gif"));
    outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(gif));
    QByteArray ref = MagickRGBA(file);
    ASSERT_FALSE(ref.isEmpty());
    for (qsizetype k = 0; k + 3 < ref.size(); k += 4)
      if (ref[k + 3] == 0) {
        uint8_t px[4];
        PixelRGBA(back, int((k / 4) % 21), int((k / 4) / 21), px);
        ref[k] = char(px[0]), ref[k + 1] = char(px[1]), ref[k + 2] = char(px[2]);
      }
    EXPECT_TRUE(SameRGBA(back, ref, 21, 13));
  }
}

TEST_F(GifFiles, InsertDeleteAndLoop) {
  const QString file = Path(QStringLiteral("anim.gif"));
  TIEBitmap a, b, c;
  Picture(a, 16, 10, 1, false);
  Picture(b, 8, 6, 2, false);
  Picture(c, 16, 10, 5, true);
  TIOParams params;
  outside_tools::WriteFileBytes(file, outside_tools::ToByteArray(SaveBytes(kWrite, a, params)));
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  // Append, then insert before the first frame, then beyond the end.
  params.SetGIF_ImageIndex(1);
  params.GIF_XPos = 4;
  EXPECT_EQ(InsertGIFFrameInFile(file, &b, &params, progress), 2);
  params.SetGIF_ImageIndex(0);
  params.GIF_XPos = 0;
  EXPECT_EQ(InsertGIFFrameInFile(file, &c, &params, progress), 3);
  params.SetGIF_ImageIndex(9);
  EXPECT_EQ(InsertGIFFrameInFile(file, &b, &params, progress), 3);
  ASSERT_FALSE(aborting);
  const Bytes data = ToVector(outside_tools::ReadFileBytes(file));
  TIEBitmap f;
  TIOParams fp;
  int32_t frames = 0;
  ASSERT_FALSE(LoadFrame(data, 0, f, fp, frames).Aborted);
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(f.HasAlphaChannel(false));  // c came first
  TIOParams f2p;
  ASSERT_FALSE(LoadFrame(data, 2, f, f2p, frames).Aborted);
  EXPECT_EQ(f.Width(), 8);
  EXPECT_EQ(f2p.GIF_XPos, 4);

  UpdateGIFFileHeader(file, 0, 20, 12);
  UpdateGIFFileHeader(file, 0, 0, 0);
  const QByteArray looped = outside_tools::ReadFileBytes(file);
  EXPECT_EQ(looped.count("NETSCAPE2.0"), 1);
  EXPECT_EQ(looped.mid(0, 6), QByteArray("GIF89a"));
  EXPECT_EQ(uint8_t(looped[6]), 20);
  EXPECT_EQ(DeleteGIFFrameInFile(file, -1, false), 3);
  if (ToolAvailable(QStringLiteral("identify"))) {
    const auto id = RunInstalledTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %T;"), file});
    ASSERT_TRUE(id.Ok()) << id.Err.constData();
    EXPECT_EQ(id.Out.count(';'), 3) << id.Out.constData();
    const auto loop = RunInstalledTool(QStringLiteral("identify"), {QStringLiteral("-verbose"), file + QStringLiteral("[0]")});
    EXPECT_TRUE(loop.Out.contains("Iterations: 0")) << loop.Out.left(2000).constData();
  }
  // Deleting frame 1 keeps two, and the next frame moves up.
  EXPECT_EQ(DeleteGIFFrameInFile(file, 1, true), 2);
  const Bytes after = ToVector(outside_tools::ReadFileBytes(file));
  TIOParams ap;
  ASSERT_FALSE(LoadFrame(after, 1, f, ap, frames).Aborted);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(f.Width(), 8);
  EXPECT_EQ(ap.GIF_XPos, 4);
}

TEST_F(GifFiles, FilesThatAreNotGifsStayUntouched) {
  const QString file = Path(QStringLiteral("not.gif"));
  const QByteArray content("PNG? no, just text that is longer than a header");
  outside_tools::WriteFileBytes(file, content);
  TIEBitmap b;
  Picture(b, 4, 4, 1, false);
  TIOParams params;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  EXPECT_EQ(InsertGIFFrameInFile(file, &b, &params, progress), 0);
  EXPECT_EQ(DeleteGIFFrameInFile(file, 0, true), 0);
  UpdateGIFFileHeader(file, 0, 10, 10);
  EXPECT_EQ(outside_tools::ReadFileBytes(file), content);
  EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files).size(), 1);  // no temporary file left
}

}  // namespace
