// GIF reader: frames as stored against ImageMagick's own reading, the frame
// parameters (delay, disposal, position, transparency, comments), the GIF
// test suite of gdk-pixbuf (frame counts and screen sizes from its .conf
// files) and hostile files.
#include "imaging/codecs/gif_reader.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/codecs/tests/codec_test_support.h"
#include "imaging/container/ie_mask.h"
#include "platform/rtl/string_list.h"

#include <QSettings>
#include <QTemporaryDir>

#include <sstream>

namespace {

using namespace codectest;
using outside_tools::RunInstalledTool;
using outside_tools::ToolAvailable;
using outside_tools::ToVector;

// A stream that only forwards to another: the reader sees no memory
// behind it and walks it through stream calls.
class TForwardingStream : public TStream {
 public:
  explicit TForwardingStream(TStream* Inner) : fInner(Inner) {}
  int64_t Read(void* Buffer, int64_t Count) override { return fInner->Read(Buffer, Count); }
  int64_t Write(const void* Buffer, int64_t Count) override { return fInner->Write(Buffer, Count); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return fInner->Seek(Offset, Origin); }
  int64_t Size() override { return fInner->Size(); }

 private:
  TStream* fInner;
};

TLoadResult LoadFrame(const Bytes& Data, int32_t Index, TIEBitmap& Bitmap, TIOParams& Params, int32_t& Frames,
                      bool ParamsOnly = false, TGIFFrameIndex* FrameIndex = nullptr, bool ThroughCalls = false,
                      int64_t* EndPosition = nullptr) {
  Params.SetGIF_ImageIndex(Index);
  TReadOnlyMemoryStream memory(Data.data(), int64_t(Data.size()));
  TForwardingStream forwarding(&memory);
  TStream& s = ThroughCalls ? static_cast<TStream&>(forwarding) : memory;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  ProgressTakeFailure();
  std::unique_ptr<TIEMask> mask;
  LoadGIFStream(&s, &Bitmap, Frames, &Params, progress, ParamsOnly, mask, false, FrameIndex);
  if (EndPosition) *EndPosition = s.Position();
  if (mask) {
    Bitmap.AlphaChannel()->CopyFromTIEMask(mask.get());
    Bitmap.AlphaChannel()->SetFull(false);
  }
  return {aborting, ProgressTakeFailure()};
}

// A GIF built by hand: screen, optional global table, then frames.
struct TFrameSpec {
  int X = 0, Y = 0, W = 2, H = 2;
  std::vector<TRGB> Local;
  bool Interlaced = false;
  int Disposal = 0, Delay = 0, Transparent = -1;
  std::vector<uint8_t> Pixels;
};

Bytes MakeGif(int W, int H, const std::vector<TRGB>& Global, const std::vector<TFrameSpec>& Frames,
              const std::string& Comment = {}) {
  Bytes g = {'G', 'I', 'F', '8', '9', 'a', uint8_t(W), uint8_t(W >> 8), uint8_t(H), uint8_t(H >> 8)};
  auto bitsOf = [](size_t n) {
    int b = 1;
    while ((size_t(1) << b) < n) ++b;
    return b;
  };
  g.push_back(Global.empty() ? 0 : uint8_t(0x80 | (bitsOf(Global.size()) - 1)));
  g.push_back(0);
  g.push_back(0);
  auto table = [&](const std::vector<TRGB>& T) {
    const size_t n = size_t(1) << bitsOf(T.size());
    for (size_t i = 0; i < n; ++i) {
      const TRGB c = i < T.size() ? T[i] : TRGB{};
      g.push_back(c.r), g.push_back(c.g), g.push_back(c.b);
    }
  };
  table(Global);
  if (!Comment.empty()) {
    g.push_back(0x21), g.push_back(0xFE), g.push_back(uint8_t(Comment.size()));
    g.insert(g.end(), Comment.begin(), Comment.end());
    g.push_back(0);
  }
  for (const TFrameSpec& f : Frames) {
    g.insert(g.end(), {0x21, 0xF9, 4, uint8_t((f.Disposal << 2) | (f.Transparent >= 0 ? 1 : 0)), uint8_t(f.Delay),
                       uint8_t(f.Delay >> 8), uint8_t(std::max(f.Transparent, 0)), 0});
    g.insert(g.end(), {0x2C, uint8_t(f.X), uint8_t(f.X >> 8), uint8_t(f.Y), uint8_t(f.Y >> 8), uint8_t(f.W),
                       uint8_t(f.W >> 8), uint8_t(f.H), uint8_t(f.H >> 8)});
    const size_t tableSize = f.Local.empty() ? Global.size() : f.Local.size();
    g.push_back(uint8_t((f.Local.empty() ? 0 : 0x80 | (bitsOf(f.Local.size()) - 1)) | (f.Interlaced ? 0x40 : 0)));
    if (!f.Local.empty()) table(f.Local);
    TMemoryStream lzw;
    EncodeGIFLZWData(&lzw, f.H, f.W, f.Interlaced, f.Pixels.data(), bitsOf(tableSize));
    const size_t at = g.size();
    g.resize(at + size_t(lzw.Size()));
    lzw.SetPosition(0);
    lzw.ReadBuffer(g.data() + at, lzw.Size());
  }
  g.push_back(0x3B);
  return g;
}

const std::vector<TRGB> kGlobal = {TRGB{0, 0, 0}, TRGB{0, 0, 255}, TRGB{0, 255, 0}, TRGB{255, 0, 0}};

// A 3 x 2 frame in the global colours, shown for 7 hundredths, then cleared
// to the background.
TFrameSpec GlobalColoursFrame() {
  TFrameSpec f;
  f.W = 3, f.H = 2, f.Delay = 7, f.Disposal = 2, f.Pixels = {0, 1, 2, 3, 2, 1};
  return f;
}

// A 2 x 3 interlaced frame at (1, 1) in two colours of its own, colour 1
// transparent, the previous picture put back after it.
TFrameSpec LocalColoursInterlacedFrame() {
  TFrameSpec f;
  f.X = 1, f.Y = 1, f.W = 2, f.H = 3, f.Disposal = 3, f.Transparent = 1, f.Interlaced = true;
  f.Local = {TRGB{10, 20, 30}, TRGB{40, 50, 60}};
  f.Pixels = {0, 1, 1, 0, 0, 0};
  return f;
}

TEST(GifReader, FrameParametersAndPixels) {
  const TFrameSpec a = GlobalColoursFrame();
  const TFrameSpec b = LocalColoursInterlacedFrame();
  TFrameSpec c;  // transparency flag without transparent pixels
  c.Transparent = 3, c.Pixels = {0, 1, 2, 2};
  const Bytes gif = MakeGif(5, 6, kGlobal, {a, b, c}, "hello");

  TIEBitmap bm;
  TIOParams p;
  int32_t frames = 0;
  ASSERT_FALSE(LoadFrame(gif, 0, bm, p, frames).Aborted);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(p.ImageCount(), 3);
  EXPECT_EQ(p.GIF_WinWidth, 5);
  EXPECT_EQ(p.GIF_DelayTime, 7);
  EXPECT_EQ(p.GIF_Action, ioGIF_DrawBackground);
  EXPECT_EQ(bm.Width(), 3);
  EXPECT_EQ(bm.GetPixels(1, 0), kGlobal[1]);
  EXPECT_EQ(bm.GetPixels(0, 1), kGlobal[3]);
  ASSERT_EQ(p.GIF_Comments()->Count(), 1);
  EXPECT_EQ(p.GIF_Comments()->Strings(0), QStringLiteral("hello"));

  TIEBitmap bm1;
  TIOParams p1;
  ASSERT_FALSE(LoadFrame(gif, 1, bm1, p1, frames).Aborted);
  EXPECT_EQ(p1.GIF_XPos, 1);
  EXPECT_EQ(p1.GIF_YPos, 1);
  EXPECT_EQ(p1.GIF_Action, ioGIF_RestorePrev);
  EXPECT_TRUE(p1.GIF_FlagTranspColor);
  EXPECT_EQ(p1.GIF_TranspColor, (TRGB{40, 50, 60}));
  EXPECT_EQ(p1.GIF_DelayTime, 0);  // the first frame's control block is not this one's
  EXPECT_EQ(p1.ColorMapCount(), 2);
  EXPECT_EQ(bm1.GetPixels(0, 0), (TRGB{10, 20, 30}));
  ASSERT_TRUE(bm1.HasAlphaChannel(false));
  EXPECT_EQ(bm1.Alpha(1, 0), 0);
  EXPECT_EQ(bm1.Alpha(0, 0), 255);
  EXPECT_EQ(bm1.GetPixels(0, 2), (TRGB{10, 20, 30}));  // interlaced rows in place

  TIEBitmap bm2;
  TIOParams p2;
  ASSERT_FALSE(LoadFrame(gif, 2, bm2, p2, frames).Aborted);
  EXPECT_FALSE(bm2.HasAlphaChannel(false));

  // An index beyond the last frame loads nothing and still counts.
  TIEBitmap none;
  TIOParams pn;
  EXPECT_FALSE(LoadFrame(gif, 9, none, pn, frames).Aborted);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(none.Width(), 0);

  TReadOnlyMemoryStream s(gif.data(), int64_t(gif.size()));
  EXPECT_EQ(GIFFrameCount(&s), 3);
  EXPECT_EQ(s.Position(), 0);
}

TEST(GifReader, BlackAndWhiteAndNativeForms) {
  TFrameSpec f;
  f.W = 9, f.H = 1, f.Pixels = {1, 0, 0, 0, 0, 0, 0, 0, 1};
  {
    TIEBitmap b;
    TIOParams p;
    int32_t n = 0;
    ASSERT_FALSE(LoadFrame(MakeGif(9, 1, {TRGB{0, 0, 0}, TRGB{255, 255, 255}}, {f}), 0, b, p, n).Aborted);
    EXPECT_EQ(b.PixelFormat(), ie1g);
    EXPECT_TRUE(b.Pixels_ie1g(8, 0));  // the ninth pixel is kept
    EXPECT_FALSE(b.Pixels_ie1g(7, 0));
  }
  {
    TIEBitmap b;
    TIOParams p;
    p.NativePixelFormat = true;
    int32_t n = 0;
    ASSERT_FALSE(LoadFrame(MakeGif(9, 1, {TRGB{255, 255, 255}, TRGB{0, 0, 0}}, {f}), 0, b, p, n).Aborted);
    EXPECT_EQ(b.PixelFormat(), ie8p);
    EXPECT_EQ(b.Pixels_ie8(8, 0), 1);
    EXPECT_EQ(b.GetPixels(8, 0), (TRGB{0, 0, 0}));
  }
}

TEST(GifReader, HostileFilesFailWithAReason) {
  TFrameSpec f;
  f.Pixels = {0, 1, 2, 3};
  Bytes good = MakeGif(2, 2, kGlobal, {f});
  // A frame of 60000 x 60000 whose data is a few bytes.
  Bytes big = good;
  const size_t desc = 13 + 12 + 8;  // header, table, control block
  ASSERT_EQ(big[desc], 0x2C);
  big[desc + 5] = 0x60, big[desc + 6] = 0xEA, big[desc + 7] = 0x60, big[desc + 8] = 0xEA;
  // The smallest frame that even 12-bit codes of 4096 pixels each could not
  // fill from the bytes after its descriptor: 2,731 pixels a byte at most.
  Bytes beyond = good;
  const size_t left = good.size() - (desc + 10);
  const int fw = 2731, fh = int(left) + 1;
  beyond[desc + 5] = uint8_t(fw), beyond[desc + 6] = uint8_t(fw >> 8);
  beyond[desc + 7] = uint8_t(fh), beyond[desc + 8] = uint8_t(fh >> 8);
  Bytes badCode = good;
  badCode[desc + 10] = 12;  // minimum code size out of range
  struct TCase {
    const char* Name;
    Bytes File;
    const char* Reason;
  };
  const std::vector<TCase> cases = {
      {"not gif", Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "Not a GIF file"},
      {"header only", Bytes(good.begin(), good.begin() + 13 + 12), "GIF file has no image"},
      {"huge frame", big, "GIF frame larger than its data could hold"},
      {"frame just beyond its data", beyond, "GIF frame larger than its data could hold"},
      {"bad lzw", badCode, "GIF image data is damaged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIEBitmap b;
    TIOParams p;
    int32_t n = 0;
    const TLoadResult r = LoadFrame(c.File, 0, b, p, n);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.Reason, c.Reason);
  }
  // Cut anywhere: never a crash; the end of the stream counts as the trailer.
  for (size_t keep = 0; keep < good.size(); ++keep) {
    TIEBitmap b;
    TIOParams p;
    int32_t n = 0;
    LoadFrame(Bytes(good.begin(), good.begin() + std::ptrdiff_t(keep)), 0, b, p, n);
  }
}

// Everything a read reports, to compare a read through a frame index with
// a walk over the whole stream.
std::string Outcome(const Bytes& Data, int32_t Index, TGIFFrameIndex* FrameIndex, bool ThroughCalls = false,
                    int64_t* EndPosition = nullptr) {
  TIEBitmap b;
  TIOParams p;
  int32_t frames = -1;
  const TLoadResult r = LoadFrame(Data, Index, b, p, frames, false, FrameIndex, ThroughCalls, EndPosition);
  std::ostringstream o;
  o << "aborted " << r.Aborted << " (" << r.Reason << ") frames " << frames << " count " << p.ImageCount() << " at "
    << p.GIF_XPos << "," << p.GIF_YPos << " delay " << p.GIF_DelayTime << " action " << int(p.GIF_Action)
    << " transparent " << p.GIF_FlagTranspColor << " comments [" << p.GIF_Comments()->CommaText().toStdString()
    << "] size " << b.Width() << "x" << b.Height() << " pixels";
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) {
      const TRGB c = b.GetPixels(x, y);
      o << " " << int(c.r) << "/" << int(c.g) << "/" << int(c.b);
      if (b.HasAlphaChannel(false)) o << "/" << int(b.Alpha(x, y));
    }
  return o.str();
}

TEST(GifReader, AFrameIndexReadsWhatAWalkReads) {
  const TFrameSpec a = GlobalColoursFrame();
  const TFrameSpec b = LocalColoursInterlacedFrame();
  TFrameSpec c;
  c.Delay = 3, c.Pixels = {3, 3, 2, 1};
  Bytes gif = MakeGif(5, 6, kGlobal, {a, b, c}, "first");
  // A second comment after the last frame, before the trailer.
  const Bytes late = {0x21, 0xFE, 4, 'l', 'a', 't', 'e', 0};
  gif.insert(gif.end() - 1, late.begin(), late.end());
  // The second frame's data damaged: its minimum code size out of range.
  Bytes damaged = gif;
  size_t second = 0;
  for (size_t i = 0, seen = 0; i + 2 < damaged.size(); ++i)
    if (damaged[i] == 0x21 && damaged[i + 1] == 0xF9 && ++seen == 2) second = i + 8;
  ASSERT_EQ(damaged[second], 0x2C);
  damaged[second + 10 + 6] = 12;  // after the descriptor and the local table of two entries
  struct TCase {
    const char* Name;
    Bytes File;
  };
  std::vector<TCase> cases = {{"whole", gif}, {"damaged second frame", damaged}};
  for (size_t keep : {gif.size() - 3, gif.size() / 2, size_t(40)})
    cases.push_back({"cut", Bytes(gif.begin(), gif.begin() + std::ptrdiff_t(keep))});
  for (const TCase& k : cases) {
    // One index for all the reads of a file, first built by whichever read
    // comes first.
    for (int32_t firstRead : {0, 2, -1}) {
      TGIFFrameIndex index;
      for (int32_t i : {firstRead, 0, 1, 2, 3, -1}) {
        SCOPED_TRACE(std::string(k.Name) + ", first read " + std::to_string(firstRead) + ", frame " +
                     std::to_string(i));
        EXPECT_EQ(Outcome(k.File, i, &index), Outcome(k.File, i, nullptr));
      }
    }
  }
  // The index holds every frame and both comments.
  TGIFFrameIndex index;
  EXPECT_EQ(Outcome(gif, 1, &index), Outcome(gif, 1, nullptr));
  EXPECT_TRUE(index.Built);
  EXPECT_EQ(index.Frames.size(), 3u);
  EXPECT_EQ(index.Comments.size(), 2u);
  EXPECT_NE(Outcome(gif, 1, nullptr).find("comments [first,late]"), std::string::npos);
}

// The data sub-blocks of every frame put into blocks of 255 bytes, as most
// writers fill them (ours writes 254).
Bytes WithFullBlocks(const Bytes& Gif) {
  Bytes out(Gif.begin(), Gif.begin() + 13);
  size_t i = 13;
  if (Gif[10] & 0x80) {
    const size_t table = size_t(3) << ((Gif[10] & 7) + 1);
    out.insert(out.end(), Gif.begin() + 13, Gif.begin() + std::ptrdiff_t(13 + table));
    i += table;
  }
  auto copyBlocks = [&] {
    while (Gif[i] != 0) {
      out.insert(out.end(), Gif.begin() + std::ptrdiff_t(i), Gif.begin() + std::ptrdiff_t(i + 1 + Gif[i]));
      i += 1 + Gif[i];
    }
    out.push_back(Gif[i++]);
  };
  while (Gif[i] != 0x3B) {
    if (Gif[i] == 0x21) {
      out.push_back(Gif[i++]);
      out.push_back(Gif[i++]);
      copyBlocks();
      continue;
    }
    size_t head = 10;
    if (Gif[i + 9] & 0x80) head += size_t(3) << ((Gif[i + 9] & 7) + 1);
    out.insert(out.end(), Gif.begin() + std::ptrdiff_t(i), Gif.begin() + std::ptrdiff_t(i + head + 1));
    i += head + 1;
    Bytes data;
    for (; Gif[i] != 0; i += 1 + Gif[i]) data.insert(data.end(), Gif.begin() + std::ptrdiff_t(i + 1), Gif.begin() + std::ptrdiff_t(i + 1 + Gif[i]));
    ++i;
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      out.push_back(uint8_t(n));
      out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

// A stream in memory is walked there, others through stream calls: both
// read the same, also in long runs of full blocks and cut anywhere in them.
TEST(GifReader, MemoryAndStreamCallsReadTheSame) {
  std::vector<TFrameSpec> frames(3);
  uint32_t seed = 7;
  for (TFrameSpec& f : frames) {
    f.W = 200, f.H = 150;
    for (int k = 0; k < f.W * f.H; ++k) {
      seed = seed * 1103515245u + 12345u;
      f.Pixels.push_back(uint8_t((seed >> 16) & 3));
    }
  }
  const Bytes gif = WithFullBlocks(MakeGif(200, 150, kGlobal, frames, "noise"));
  ASSERT_GT(gif.size(), size_t(3 * 16 * 256));  // runs of sixteen full blocks and more
  for (size_t keep = gif.size(); keep > 800; keep -= std::min<size_t>(keep, 509)) {
    const Bytes cut(gif.begin(), gif.begin() + std::ptrdiff_t(keep));
    for (int32_t i : {0, 2}) {
      SCOPED_TRACE("first " + std::to_string(keep) + " bytes, frame " + std::to_string(i));
      int64_t memoryEnd = -1, callsEnd = -2;
      const std::string viaMemory = Outcome(cut, i, nullptr, false, &memoryEnd);
      EXPECT_EQ(viaMemory, Outcome(cut, i, nullptr, true, &callsEnd));
      EXPECT_EQ(memoryEnd, callsEnd);
      if (keep == gif.size()) {
        EXPECT_NE(viaMemory.find("frames 3 "), std::string::npos) << viaMemory.substr(0, 80);
      }
    }
  }
}

// ImageMagick's raw frames (each frame at its own size) are ours.
TEST(GifReader, FramesMatchImageMagick) {
  if (!ToolAvailable(QStringLiteral("convert"))) GTEST_SKIP() << "ImageMagick missing";
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("a.pam")), b = dir.filePath(QStringLiteral("b.pam"));
  outside_tools::WriteFileBytes(a, MakePAM(30, 20, false));
  outside_tools::WriteFileBytes(b, MakePAM(12, 9, true));
  const QString gif = dir.filePath(QStringLiteral("anim.gif"));
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("convert"),
                               {QStringLiteral("-delay"), QStringLiteral("12"), a, QStringLiteral("-dispose"), QStringLiteral("Previous"),
                                QStringLiteral("-page"), QStringLiteral("+5+4"), b, QStringLiteral("-interlace"), QStringLiteral("GIF"), gif})
                  .Ok());
  const Bytes data = ToVector(outside_tools::ReadFileBytes(gif));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TIEBitmap bm;
    TIOParams p;
    int32_t n = 0;
    const TLoadResult r = LoadFrame(data, i, bm, p, n);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(n, 2);
    const auto ref = RunInstalledTool(QStringLiteral("convert"), {gif + QStringLiteral("[%1]").arg(i), QStringLiteral("+repage"),
                                                                  QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
    ASSERT_TRUE(ref.Ok());
    // Transparent pixels: only the alpha is compared.
    QByteArray theirs = ref.Out;
    for (qsizetype k = 0; k + 3 < theirs.size(); k += 4)
      if (theirs[k + 3] == 0) {
        const int x = int((k / 4) % bm.Width()), y = int((k / 4) / bm.Width());
        uint8_t px[4];
        PixelRGBA(bm, x, y, px);
        theirs[k] = char(px[0]), theirs[k + 1] = char(px[1]), theirs[k + 2] = char(px[2]);
      }
    EXPECT_TRUE(SameRGBA(bm, theirs, bm.Width(), bm.Height()));
    if (i == 1) {
      EXPECT_EQ(p.GIF_XPos, 5);
      EXPECT_EQ(p.GIF_Action, ioGIF_RestorePrev);
      EXPECT_EQ(bm.Width(), 12);
    }
  }
}

// Image data coded with 8-bit literals under a table of four entries: values
// past the table stand for index 0, for the colour and for the transparency
// alike, so a transparent index past the table makes nothing transparent.
// Such a file is invalid, so the pixels are stated here: outside decoders
// differ on it (some refuse it outright) and change with their updates.
TEST(GifReader, ValuesPastTheTableAreIndexZero) {
  std::vector<TRGB> wide = kGlobal;
  wide.resize(256, TRGB{9, 9, 9});
  struct TCase {
    int Transparent;
    std::vector<uint8_t> Alpha;  // per pixel; empty: no alpha channel
  };
  for (const TCase& c : {TCase{200, {}}, TCase{0, {0, 0, 0, 255}}, TCase{3, {255, 255, 255, 0}}}) {
    SCOPED_TRACE(c.Transparent);
    TFrameSpec f;
    f.W = 4, f.H = 1, f.Transparent = c.Transparent, f.Pixels = {0, 200, 17, 3};
    Bytes gif = MakeGif(4, 1, wide, {f});
    // The global table cut to its first four entries; the data keeps its
    // minimum code size of 8.
    gif.erase(gif.begin() + 13 + 12, gif.begin() + 13 + 768);
    gif[10] = 0x81;
    TIEBitmap bm;
    TIOParams p;
    int32_t n = 0;
    const TLoadResult r = LoadFrame(gif, 0, bm, p, n);
    ASSERT_FALSE(r.Aborted) << r.Reason;
    EXPECT_EQ(bm.GetPixels(0, 0), kGlobal[0]);
    EXPECT_EQ(bm.GetPixels(1, 0), kGlobal[0]);
    EXPECT_EQ(bm.GetPixels(2, 0), kGlobal[0]);
    EXPECT_EQ(bm.GetPixels(3, 0), kGlobal[3]);
    EXPECT_TRUE(p.GIF_FlagTranspColor);
    ASSERT_EQ(bm.HasAlphaChannel(false), !c.Alpha.empty());
    for (int x = 0; x < int(c.Alpha.size()); ++x) EXPECT_EQ(bm.Alpha(x, 0), c.Alpha[size_t(x)]) << x;
  }
}

// The image descriptors a plain walk over a file's blocks finds, up to the
// trailer or the first block that does not fit. The suite holds invalid
// files on purpose, and how outside decoders treat those changes with their
// updates, so the count is taken from the file itself.
int32_t ImageDescriptors(const Bytes& Gif) {
  if (Gif.size() < 13) return 0;
  size_t at = 13;
  if (Gif[10] & 0x80) at += size_t(3) << ((Gif[10] & 7) + 1);
  const auto skipSubBlocks = [&] {
    while (at < Gif.size()) {
      const uint8_t length = Gif[at++];
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  int32_t count = 0;
  while (at < Gif.size()) {
    const uint8_t kind = Gif[at++];
    if (kind == 0x21) {
      if (at >= Gif.size()) break;
      ++at;  // the label
      if (!skipSubBlocks()) break;
      continue;
    }
    if (kind != 0x2C || at + 9 > Gif.size()) break;
    const uint8_t flags = Gif[at + 8];
    at += 9;
    if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1);
    ++count;
    ++at;  // the minimum code size
    if (!skipSubBlocks()) break;
  }
  return count;
}

// The GIF test suite of gdk-pixbuf: every file reads frame by frame without
// a sanitizer report; screen sizes are those of its .conf, frame counts
// those of its image descriptors.
TEST(GifSamples, GdkPixbufSuiteFrameCountsAndSizes) {
  const QString suite = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf/test-images/gif-test-suite");
  const QStringList confs = QDir(suite).entryList({QStringLiteral("*.conf")});
  if (confs.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  int checked = 0;
  for (const QString& name : confs) {
    SCOPED_TRACE(name.toStdString());
    QSettings conf(QDir(suite).filePath(name), QSettings::IniFormat);
    const QString input = conf.value(QStringLiteral("config/input")).toString();
    const Bytes data = ToVector(outside_tools::ReadFileBytes(QDir(suite).filePath(input)));
    TIEBitmap probe;
    TIOParams p;
    int32_t n = 0;
    const TLoadResult r = LoadFrame(data, -1, probe, p, n, true);
    if (r.Aborted) {
      EXPECT_FALSE(r.Reason.empty());
      continue;
    }
    if (!conf.value(QStringLiteral("config/width")).isNull()) {
      EXPECT_EQ(p.GIF_WinWidth, conf.value(QStringLiteral("config/width")).toInt());
      EXPECT_EQ(p.GIF_WinHeight, conf.value(QStringLiteral("config/height")).toInt());
    }
    // Images of no pixels are counted as the reader sees fit.
    if (!name.startsWith(QStringLiteral("image-zero"))) {
      EXPECT_EQ(n, ImageDescriptors(data));
      ++checked;
    }
    for (int32_t i = 0; i < n; ++i) {
      TIEBitmap bm;
      TIOParams fp;
      int32_t m = 0;
      const TLoadResult fr = LoadFrame(data, i, bm, fp, m);
      if (fr.Aborted) {
        EXPECT_FALSE(fr.Reason.empty());
      }
    }
  }
  EXPECT_GT(checked, 20);
}

TEST(GifSamples, GdkPixbufHostileFilesFailCleanly) {
  const QStringList files = SampleFiles({QStringLiteral("gif")});
  if (files.isEmpty()) GTEST_SKIP() << "gdk-pixbuf-tests not installed";
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    const Bytes data = ToVector(outside_tools::ReadFileBytes(f));
    for (int32_t i : {0, 1, 5}) {
      TIEBitmap bm;
      TIOParams p;
      int32_t n = 0;
      const TLoadResult r = LoadFrame(data, i, bm, p, n);
      if (r.Aborted) {
        EXPECT_FALSE(r.Reason.empty());
      }
    }
  }
}

}  // namespace
