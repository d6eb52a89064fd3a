// The GIF frame optimiser works on the file as it is stored, never on
// decoded colours: every frame's palette indices are decoded once, the
// pictures the animation shows are composed as a viewer composes them, and
// a frame that is drawn over what the frame before left is cut down to the
// rectangle where it changes that picture. Inside the rectangle, a pixel
// it leaves as it was becomes the frame's transparent index when it has
// one, which packs better. Palettes, delays, disposals, the loop count and
// every other block are copied as they stand, so no colour is quantised
// again and the animation composes to the same pictures frame by frame.
//
// A frame that disposes of itself (to the background or to the previous
// picture), or follows one that does, or reaches outside the logical
// screen, is copied whole: its rectangle matters for what comes after it.
//
// The pictures are composed on the part of the logical screen the frames
// cover, not on the whole screen: nothing is ever drawn or compared outside
// the frames, and a screen may claim far more than its frames use.
#include "imaging/processing/exchange/gif_optimize.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/codecs/gif_reader.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The largest part of the logical screen composed: 8192 x 8192 pixels, far
// beyond any animation, and small enough that the composed picture (four
// bytes a pixel) stays in memory.
constexpr int64_t kMaxCanvasPixels = int64_t(1) << 26;

constexpr uint32_t kTransparent = 0;  // a composed pixel nothing opaque was drawn on

struct TFrame {
  size_t Start = 0;       // the first extension block before the frame
  size_t Descriptor = 0;  // the image separator 0x2C
  size_t Palette = 0;     // the local colour table, when there is one
  size_t Data = 0, End = 0;  // the LZW data with its code size and terminator
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t Packed = 0;
  int32_t PaletteBits = 0;  // of the local table; 0 without one
  int32_t Disposal = 0;
  int32_t TransparentIndex = -1;
  size_t Control = 0;  // the graphic control block's packed byte; 0 without one
};

struct TGif {
  std::vector<uint8_t> Bytes;
  size_t HeaderEnd = 0;  // header, screen descriptor and global colour table
  int32_t ScreenWidth = 0, ScreenHeight = 0;
  // What the frames cover of the logical screen, where the pictures are
  // composed.
  int32_t CanvasLeft = 0, CanvasTop = 0, CanvasWidth = 0, CanvasHeight = 0;
  size_t GlobalPalette = 0;
  int32_t GlobalBits = 0;
  std::vector<TFrame> Frames;
  size_t Tail = 0;  // blocks after the last frame, up to the trailer
  size_t TailEnd = 0;
};

[[noreturn]] void ReadFailure(const char* Why) {
  throw EIEException(QStringLiteral("Cannot read a frame of the GIF: ") + QString::fromUtf8(Why));
}

void SkipSubBlocks(TByteReader& R) {
  for (uint8_t n = R.U8(); n != 0; n = R.U8()) R.Skip(n);
}

TGif ParseGif(std::vector<uint8_t> Bytes) {
  TGif g;
  g.Bytes = std::move(Bytes);
  TByteReader r(g.Bytes);
  if (!r.Has(0, 13) || (std::memcmp(g.Bytes.data(), "GIF87a", 6) != 0 && std::memcmp(g.Bytes.data(), "GIF89a", 6) != 0))
    ReadFailure("the file is not a GIF image");
  try {
    r.Skip(6);
    g.ScreenWidth = r.U16();
    g.ScreenHeight = r.U16();
    const uint8_t packed = r.U8();
    r.Skip(2);
    if (packed & 0x80) {
      g.GlobalBits = (packed & 7) + 1;
      g.GlobalPalette = r.Position();
      r.Skip(size_t(3) << g.GlobalBits);
    }
    g.HeaderEnd = r.Position();
    size_t start = r.Position();
    int32_t disposal = 0, transparent = -1;
    size_t control = 0;
    // A file cut off after its last frame has lost only its trailer.
    while (r.Remaining() > 0) {
      const size_t at = r.Position();
      const uint8_t block = r.U8();
      if (block == 0x3B) {
        g.Tail = start;
        g.TailEnd = at;
        break;
      }
      if (block == 0x21) {
        const uint8_t label = r.U8();
        if (label == 0xF9 && r.Has(r.Position(), 5) && g.Bytes[r.Position()] >= 4) {
          const uint8_t flags = g.Bytes[r.Position() + 1];
          disposal = (flags >> 2) & 7;
          transparent = (flags & 1) ? g.Bytes[r.Position() + 4] : -1;
          control = r.Position() + 1;
        }
        SkipSubBlocks(r);
        continue;
      }
      if (block != 0x2C) ReadFailure("the file holds a block that is not part of a GIF image");
      TFrame f;
      f.Start = start;
      f.Descriptor = at;
      f.Left = r.U16();
      f.Top = r.U16();
      f.Width = r.U16();
      f.Height = r.U16();
      f.Packed = r.U8();
      if (f.Packed & 0x80) {
        f.PaletteBits = (f.Packed & 7) + 1;
        f.Palette = r.Position();
        r.Skip(size_t(3) << f.PaletteBits);
      }
      f.Data = r.Position();
      r.Skip(1);  // the minimum code size
      SkipSubBlocks(r);
      f.End = r.Position();
      // Checked before a pixel is decoded: a few bytes may not ask for gigabytes.
      if (int64_t(f.Width) * f.Height > kGIFMaxPixelsPerByte * int64_t(f.End - f.Data))
        ReadFailure("a frame is larger than its data could hold");
      f.Disposal = disposal;
      f.TransparentIndex = transparent;
      f.Control = control;
      g.Frames.push_back(f);
      start = g.Tail = g.TailEnd = r.Position();
      disposal = 0;
      transparent = -1;
      control = 0;
    }
  } catch (const EReadError&) {
    ReadFailure("the file ends inside a block");
  }
  if (g.Frames.empty()) ReadFailure("the file holds no frame");
  if (g.ScreenWidth == 0 || g.ScreenHeight == 0) ReadFailure("the logical screen is empty");
  int32_t left = g.ScreenWidth, top = g.ScreenHeight, right = 0, bottom = 0;
  for (const TFrame& f : g.Frames) {
    const int32_t r = std::min(f.Left + f.Width, g.ScreenWidth), b = std::min(f.Top + f.Height, g.ScreenHeight);
    if (r <= f.Left || b <= f.Top) continue;  // nothing of it on the screen
    left = std::min(left, f.Left);
    top = std::min(top, f.Top);
    right = std::max(right, r);
    bottom = std::max(bottom, b);
  }
  if (right > left && bottom > top) {
    g.CanvasLeft = left;
    g.CanvasTop = top;
    g.CanvasWidth = right - left;
    g.CanvasHeight = bottom - top;
  }
  if (int64_t(g.CanvasWidth) * g.CanvasHeight > kMaxCanvasPixels)
    ReadFailure("the frames cover too much of the logical screen to be composed");
  return g;
}

// Where screen pixel (X, Y), which a frame covers, lies on the canvas.
size_t CanvasAt(const TGif& G, int32_t X, int32_t Y) {
  return size_t(Y - G.CanvasTop) * size_t(G.CanvasWidth) + size_t(X - G.CanvasLeft);
}

// The colours of a frame's indices, opaque, 0xAARRGGBB.
std::vector<uint32_t> FrameColours(const TGif& G, const TFrame& F) {
  const size_t at = F.PaletteBits ? F.Palette : G.GlobalPalette;
  const int32_t bits = F.PaletteBits ? F.PaletteBits : G.GlobalBits;
  std::vector<uint32_t> colours(256, 0xFF000000u);
  for (int32_t i = 0; i < (bits ? 1 << bits : 256); ++i) {
    const uint32_t grey = uint32_t(i);
    colours[size_t(i)] = bits ? 0xFF000000u | uint32_t(G.Bytes[at + 3 * i]) << 16 | uint32_t(G.Bytes[at + 3 * i + 1]) << 8 |
                                    G.Bytes[at + 3 * i + 2]
                              : 0xFF000000u | grey << 16 | grey << 8 | grey;
  }
  if (F.TransparentIndex >= 0) colours[size_t(F.TransparentIndex)] = kTransparent;
  return colours;
}

std::vector<uint8_t> DecodeFrame(TMemoryStream& Stream, const TFrame& F) {
  std::vector<uint8_t> indices(size_t(F.Width) * size_t(F.Height), uint8_t(std::max(F.TransparentIndex, 0)));
  Stream.SetPosition(int64_t(F.Data));
  DecodeLZWData(&Stream, F.Height, F.Width, (F.Packed & 0x40) != 0, indices.data(), false);
  if (Stream.Position() == int64_t(F.Data)) ReadFailure("GIF image data is damaged");
  return indices;
}

void Put16(TStream& Out, int32_t Value) {
  const uint8_t b[2] = {uint8_t(Value), uint8_t(Value >> 8)};
  Out.WriteBuffer(b, 2);
}

struct TBox {
  int32_t Left, Top, Right, Bottom;  // inclusive; Right < Left when nothing changed
};

// Where the frame changes the composed picture Screen.
TBox ChangedBox(const TGif& G, const TFrame& F, const std::vector<uint8_t>& Indices,
                const std::vector<uint32_t>& Colours, const std::vector<uint32_t>& Screen) {
  TBox box{F.Width, F.Height, -1, -1};
  for (int32_t y = 0; y < F.Height; ++y) {
    const uint8_t* row = Indices.data() + size_t(y) * size_t(F.Width);
    const uint32_t* shown = Screen.data() + CanvasAt(G, F.Left, F.Top + y);
    for (int32_t x = 0; x < F.Width; ++x) {
      const uint32_t c = Colours[row[x]];
      // A transparent pixel leaves the picture as it is.
      if (c == kTransparent || c == shown[x]) continue;
      box.Left = std::min(box.Left, x);
      box.Right = std::max(box.Right, x);
      box.Top = std::min(box.Top, y);
      box.Bottom = std::max(box.Bottom, y);
    }
  }
  return box;
}

bool KeepsWhatItDraws(const TFrame& F) { return F.Disposal == 0 || F.Disposal == 1; }

// An index of the frame's palette that none of its pixels in Box uses, to
// mark the pixels it leaves as they were; -1 when every index is taken.
int32_t FreeIndex(const TFrame& F, const std::vector<uint8_t>& Indices, const TBox& Box, int32_t Bits) {
  bool used[256] = {};
  for (int32_t y = Box.Top; y <= Box.Bottom; ++y) {
    const uint8_t* row = Indices.data() + size_t(y) * size_t(F.Width);
    for (int32_t x = Box.Left; x <= Box.Right; ++x) used[row[x]] = true;
  }
  for (int32_t i = (1 << Bits) - 1; i >= 0; --i)
    if (!used[i]) return i;
  return -1;
}

int32_t PaletteBitsOf(const TGif& G, const TFrame& F) { return F.PaletteBits ? F.PaletteBits : G.GlobalBits ? G.GlobalBits : 8; }

// What one frame becomes: its own rectangle, or the part it changes.
struct TPlan {
  bool Whole = true;
  TBox Box{0, 0, -1, -1};  // frame coordinates of what is written
  int32_t Transparent = -1;  // the transparent index written
  std::vector<uint8_t> Pixels;  // the indices written, Box's size
};

TPlan PlanFrame(const TGif& G, size_t K, const std::vector<uint8_t>& Indices, const std::vector<uint32_t>& Colours,
                const std::vector<uint32_t>& Screen) {
  const TFrame& f = G.Frames[K];
  TPlan plan;
  plan.Transparent = f.TransparentIndex;
  const bool inside = f.Width > 0 && f.Height > 0 && f.Left + f.Width <= G.ScreenWidth && f.Top + f.Height <= G.ScreenHeight;
  if (K == 0 || !inside || !KeepsWhatItDraws(f) || !KeepsWhatItDraws(G.Frames[K - 1])) {
    plan.Box = TBox{0, 0, f.Width - 1, f.Height - 1};
    plan.Pixels = Indices;
    return plan;
  }
  plan.Whole = false;
  plan.Box = ChangedBox(G, f, Indices, Colours, Screen);
  if (plan.Box.Right < plan.Box.Left) plan.Box = TBox{0, 0, 0, 0};  // nothing changed: one pixel that changes nothing
  // Pixels left as they were become transparent: runs of one index pack
  // far better than the picture they would repeat.
  if (plan.Transparent < 0) plan.Transparent = FreeIndex(f, Indices, plan.Box, PaletteBitsOf(G, f));
  const int32_t w = plan.Box.Right - plan.Box.Left + 1, h = plan.Box.Bottom - plan.Box.Top + 1;
  plan.Pixels.resize(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = Indices.data() + size_t(plan.Box.Top + y) * size_t(f.Width) + size_t(plan.Box.Left);
    const uint32_t* shown = Screen.data() + CanvasAt(G, f.Left + plan.Box.Left, f.Top + plan.Box.Top + y);
    uint8_t* dst = plan.Pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x)
      dst[x] = plan.Transparent >= 0 && Colours[row[x]] == shown[x] ? uint8_t(plan.Transparent) : row[x];
  }
  return plan;
}

// The frame as planned, its indices through Map (global-palette frames of
// a compacted table), after the blocks that precede it.
void WriteFrame(TStream& Out, const TGif& G, const TFrame& F, TPlan& Plan, const uint8_t* Map, int32_t Bits) {
  std::vector<uint8_t> blocks(G.Bytes.begin() + std::ptrdiff_t(F.Start), G.Bytes.begin() + std::ptrdiff_t(F.Descriptor));
  if (Plan.Transparent >= 0) {
    const uint8_t index = Map ? Map[Plan.Transparent] : uint8_t(Plan.Transparent);
    if (F.Control) {
      // The frame's own control block takes the index.
      blocks[F.Control - F.Start] |= 1;
      blocks[F.Control - F.Start + 3] = index;
    } else {
      const uint8_t control[8] = {0x21, 0xF9, 4, 1, 0, 0, index, 0};
      blocks.insert(blocks.end(), control, control + 8);
    }
  }
  if (Map)
    for (uint8_t& p : Plan.Pixels) p = Map[p];
  Out.WriteBuffer(blocks.data(), int64_t(blocks.size()));
  const uint8_t separator = 0x2C;
  Out.WriteBuffer(&separator, 1);
  const int32_t w = Plan.Box.Right - Plan.Box.Left + 1, h = Plan.Box.Bottom - Plan.Box.Top + 1;
  Put16(Out, F.Left + Plan.Box.Left);
  Put16(Out, F.Top + Plan.Box.Top);
  Put16(Out, w);
  Put16(Out, h);
  const uint8_t packed = uint8_t(F.Packed & ~0x40);  // written in plain row order
  Out.WriteBuffer(&packed, 1);
  if (F.PaletteBits) Out.WriteBuffer(G.Bytes.data() + F.Palette, int64_t(size_t(3) << F.PaletteBits));
  EncodeGIFLZWData(&Out, h, w, false, Plan.Pixels.data(), Bits);
}

// Draws the frame's opaque pixels onto Screen.
void Compose(const TGif& G, const TFrame& F, const std::vector<uint8_t>& Indices, const std::vector<uint32_t>& Colours,
             std::vector<uint32_t>& Screen) {
  for (int32_t y = 0; y < F.Height && F.Top + y < G.ScreenHeight; ++y)
    for (int32_t x = 0; x < F.Width && F.Left + x < G.ScreenWidth; ++x) {
      const uint32_t c = Colours[Indices[size_t(y) * size_t(F.Width) + size_t(x)]];
      if (c != kTransparent) Screen[CanvasAt(G, F.Left + x, F.Top + y)] = c;
    }
}

// The part of Screen under the frame, row by row; Restore puts it back.
std::vector<uint32_t> Under(const TGif& G, const TFrame& F, const std::vector<uint32_t>& Screen) {
  std::vector<uint32_t> kept;
  for (int32_t y = F.Top; y < std::min(F.Top + F.Height, G.ScreenHeight); ++y)
    for (int32_t x = F.Left; x < std::min(F.Left + F.Width, G.ScreenWidth); ++x)
      kept.push_back(Screen[CanvasAt(G, x, y)]);
  return kept;
}

void Dispose(const TGif& G, const TFrame& F, const std::vector<uint32_t>& Before, std::vector<uint32_t>& Screen) {
  if (F.Disposal != 2 && F.Disposal != 3) return;
  size_t i = 0;
  for (int32_t y = F.Top; y < std::min(F.Top + F.Height, G.ScreenHeight); ++y)
    for (int32_t x = F.Left; x < std::min(F.Left + F.Width, G.ScreenWidth); ++x)
      Screen[CanvasAt(G, x, y)] = F.Disposal == 3 ? Before[i++] : kTransparent;
}

}  // namespace

namespace {

// Decodes and composes the frames in order, handing each one's plan to Each.
template <class TEach>
void WalkFrames(const TGif& G, TMemoryStream& Source, TEach&& Each) {
  std::vector<uint32_t> screen(size_t(G.CanvasWidth) * size_t(G.CanvasHeight), kTransparent), before;
  for (size_t k = 0; k < G.Frames.size(); ++k) {
    const TFrame& f = G.Frames[k];
    const std::vector<uint8_t> indices = DecodeFrame(Source, f);
    const std::vector<uint32_t> colours = FrameColours(G, f);
    TPlan plan = PlanFrame(G, k, indices, colours, screen);
    Each(k, plan);
    if (f.Disposal == 3) before = Under(G, f, screen);
    Compose(G, f, indices, colours, screen);
    Dispose(G, f, before, screen);
  }
}

}  // namespace

void IEOptimizeGifFrames(const String& SourceFileName, const String& DestFileName) {
  TMemoryStream source;
  try {
    source.LoadFromFile(SourceFileName);
  } catch (const Exception& e) {
    ReadFailure(e.Message().toUtf8().constData());
  }
  const TGif gif = ParseGif(source.Bytes());

  // The global colour table keeps only the entries the written frames use
  // (and the background), when that makes it smaller: every code of the
  // frames on it is then a bit shorter.
  bool used[256] = {};
  if (gif.GlobalBits) used[gif.Bytes[11]] = true;
  WalkFrames(gif, source, [&](size_t K, const TPlan& Plan) {
    if (gif.Frames[K].PaletteBits) return;
    for (uint8_t p : Plan.Pixels) used[p] = true;
    if (Plan.Transparent >= 0) used[Plan.Transparent] = true;
  });
  uint8_t map[256] = {};
  int32_t count = 0;
  const int32_t entries = gif.GlobalBits ? 1 << gif.GlobalBits : 0;
  // Indices beyond the table (a transparent index of its own choosing, or
  // damaged data) count too, so that they never meet a colour's new index.
  for (int32_t i = 0; i < 256; ++i)
    if (used[i]) map[i] = uint8_t(count++);
  int32_t compactBits = 1;
  while ((1 << compactBits) < count) ++compactBits;
  const bool compact = gif.GlobalBits && compactBits < gif.GlobalBits;

  TMemoryStream out;
  if (compact) {
    std::vector<uint8_t> header(gif.Bytes.begin(), gif.Bytes.begin() + 13);
    header[10] = uint8_t((header[10] & ~7) | (compactBits - 1));
    header[11] = map[header[11]];
    std::vector<uint8_t> table(size_t(3) << compactBits, 0);
    for (int32_t i = 0; i < entries; ++i)
      if (used[i] && map[i] < (1 << compactBits))
        std::memcpy(table.data() + 3 * map[i], gif.Bytes.data() + gif.GlobalPalette + 3 * i, 3);
    out.WriteBuffer(header.data(), int64_t(header.size()));
    out.WriteBuffer(table.data(), int64_t(table.size()));
  } else {
    out.WriteBuffer(gif.Bytes.data(), int64_t(gif.HeaderEnd));
  }
  WalkFrames(gif, source, [&](size_t K, TPlan& Plan) {
    const TFrame& f = gif.Frames[K];
    const bool global = f.PaletteBits == 0 && compact;
    // A frame without pixels has nothing to write again.
    if ((Plan.Whole && !global) || f.Width == 0 || f.Height == 0)
      out.WriteBuffer(gif.Bytes.data() + f.Start, int64_t(f.End - f.Start));
    else
      WriteFrame(out, gif, f, Plan, global ? map : nullptr, global ? compactBits : PaletteBitsOf(gif, f));
  });
  out.WriteBuffer(gif.Bytes.data() + gif.Tail, int64_t(gif.TailEnd - gif.Tail));
  const uint8_t trailer = 0x3B;
  out.WriteBuffer(&trailer, 1);

  String why;
  try {
    TSafeSaveStream file(DestFileName);
    file.WriteBuffer(out.Memory(), out.Size());
    if (file.Commit(&why)) return;
  } catch (const Exception& e) {
    why = e.Message();
  }
  throw EIEException(QStringLiteral("Cannot write the optimised GIF: ") + why);
}
