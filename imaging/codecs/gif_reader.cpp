// GIF reader: a walk over the blocks of the stream that counts the frames,
// collects the comments and decodes the selected frame with the GIF LZW
// decoder.
#include "imaging/codecs/gif_reader.h"

#include "imaging/codecs/gif_lzw.h"
#include "imaging/codecs/stream_memory.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The most pixels one byte of LZW data can give. A code's string is at most
// one byte longer than the table entries defined before it allow, so a code
// of w bits yields fewer than 2^w pixels; the yield per bit, 2^w / w, is
// largest at the widest codes: 4096 pixels for 12 bits, 2,731 pixels a byte
// (rounded up). A frame needing more pixels than its remaining bytes could
// give is refused before its buffer is allocated.
constexpr int64_t kMaxCodePixels = 4096;
constexpr int64_t kMaxCodeBits = 12;
constexpr int64_t kMaxPixelsPerByte = (kMaxCodePixels * 8 + kMaxCodeBits - 1) / kMaxCodeBits;
static_assert(kMaxPixelsPerByte == kGIFMaxPixelsPerByte);

// The walk's view of the stream. A stream that lives in memory is read
// there directly (its position is handed over around the calls that read
// the stream themselves): a large animation has many thousands of data
// sub-blocks to skip.
struct TWalker {
  static constexpr int kFullRun = 16;
  static constexpr int kPrefetchRuns = 4;
  explicit TWalker(TStream* Stream) : S(Stream) {
    int64_t memSize = 0;
    Mem = StreamMemory(Stream, memSize);
    Size = Mem ? memSize : Stream->Size();
    if (Mem) Pos = Stream->Position();
  }
  TStream* S;
  int64_t Size = 0;
  const uint8_t* Mem = nullptr;
  int64_t Pos = 0;  // the position while Mem is used

  int64_t Position() { return Mem ? Pos : S->Position(); }
  void SetPosition(int64_t P) {
    if (Mem) Pos = P;
    else S->SetPosition(P);
  }
  // The position to the stream, before a call that reads it.
  void Hand() {
    if (Mem) S->SetPosition(Pos);
  }
  // The position back from the stream, after such a call.
  void Take() {
    if (Mem) Pos = S->Position();
  }
  bool AtEnd() { return Position() >= Size; }
  int Byte() {
    if (Mem) return Pos >= 0 && Pos < Size ? Mem[Pos++] : -1;
    uint8_t b;
    return S->Read(&b, 1) == 1 ? b : -1;
  }
  bool Read(void* Buf, int64_t N) {
    if (!Mem) return S->Read(Buf, N) == N;
    const int64_t n = std::clamp<int64_t>(Size - Pos, 0, N);
    if (n > 0) std::memcpy(Buf, Mem + Pos, size_t(n));
    Pos += n;
    return n == N;
  }
  // Skips data sub-blocks up to their terminator or the end of the stream.
  void SkipSubBlocks() {
    if (Mem) {
      while (Pos >= 0 && Pos < Size) {
        // Each length byte says where the next one is, so a plain walk
        // waits for memory at every block. Writers fill blocks to 255
        // bytes: a run of full blocks is checked with loads that do not
        // wait for each other, and the walk goes on from the first block
        // that is not full.
        while (Pos + kFullRun * 256 <= Size) {
          // The runs after this one, on their way meanwhile.
          if (Pos + (kPrefetchRuns + 1) * kFullRun * 256 <= Size)
            for (int k = 0; k < kFullRun; ++k) __builtin_prefetch(Mem + Pos + (kPrefetchRuns * kFullRun + k) * 256);
          uint8_t lengths[kFullRun];
          for (int k = 0; k < kFullRun; ++k) lengths[k] = Mem[Pos + k * 256];
          int full = 0;
          while (full < kFullRun && lengths[full] == 255) ++full;
          Pos += full * 256;
          if (full < kFullRun) break;
        }
        if (Pos >= Size) return;
        const int len = Mem[Pos++];
        if (len == 0) return;
        if (Pos + len > Size) {
          Pos = Size;
          return;
        }
        Pos += len;
      }
      return;
    }
    for (;;) {
      const int len = Byte();
      if (len <= 0) return;
      if (S->Position() + len > Size) {
        S->SetPosition(Size);
        return;
      }
      S->Seek(len, soCurrent);
    }
  }
};

std::vector<TRGB> ReadTable(TWalker& W, int Count) {
  std::vector<uint8_t> raw(size_t(Count) * 3);
  if (!W.Read(raw.data(), int64_t(raw.size()))) return {};
  std::vector<TRGB> t(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) t[size_t(i)] = TRGB{raw[size_t(3 * i + 2)], raw[size_t(3 * i + 1)], raw[size_t(3 * i)]};
  return t;
}

}  // namespace

namespace {

// What the walk over the blocks does with one image descriptor.
enum class TImageStep { Next, Stop };

// The image whose descriptor byte (0x2C) was just read: its fields, and its
// pixels when it is the wanted one. Gce holds the control block that came
// before it (zeros without one).
TImageStep ReadImage(TWalker& W, int32_t Frame, int32_t Wanted, const uint8_t Gce[4], const std::vector<TRGB>& Global,
                     int GlobalBits, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly,
                     std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha, int32_t& Last) {
  uint8_t d[9];
  if (!W.Read(d, 9)) return TImageStep::Stop;
  const bool hasLocal = (d[8] & 0x80) != 0;
  const bool interlaced = (d[8] & 0x40) != 0;
  const int localBits = (d[8] & 7) + 1;
  std::vector<TRGB> local;
  if (hasLocal) {
    local = ReadTable(W, 1 << localBits);
    if (local.empty()) return TImageStep::Stop;
  }
  if (Frame != Wanted) {
    W.Byte();  // code size
    W.SkipSubBlocks();
    return TImageStep::Next;
  }
  // The selected frame.
  if (!ProgressReportChanged(Progress, 30, Last)) return TImageStep::Stop;
  const int32_t fx = d[0] | d[1] << 8, fy = d[2] | d[3] << 8, fw = d[4] | d[5] << 8, fh = d[6] | d[7] << 8;
  const std::vector<TRGB>& table = hasLocal ? local : Global;
  const int bits = hasLocal ? localBits : GlobalBits;
  const uint8_t transparent = Gce[3];
  Params->GIF_TranspColor = transparent < table.size() ? table[transparent] : TRGB{};
  Params->GIF_XPos = fx;
  Params->GIF_YPos = fy;
  Params->SetWidth(fw);
  Params->SetHeight(fh);
  Params->OriginalWidth = fw;
  Params->OriginalHeight = fh;
  Params->GIF_DelayTime = Gce[1] | Gce[2] << 8;
  Params->GIF_FlagTranspColor = (Gce[0] & 1) != 0;
  Params->GIF_Interlaced = interlaced;
  Params->GIF_Action = TIEGIFAction((Gce[0] >> 2) & 7);
  std::vector<TRGB> map = table;
  map.resize(size_t(1) << bits);  // a frame without any table: black entries
  Params->FreeColorMap();
  Params->InitColorMap(int32_t(map.size()), map.data());
  Params->BitsPerSample = bits;
  if (ParamsOnly || fw == 0 || fh == 0) {
    W.Byte();
    W.SkipSubBlocks();
    return TImageStep::Next;
  }
  const int64_t pixels = int64_t(fw) * fh;
  if (pixels / kMaxPixelsPerByte > W.Size - W.Position() || pixels > IEImageBlockLimit()) {
    ProgressFail(Progress, "GIF frame larger than its data could hold");
    return TImageStep::Stop;
  }
  std::vector<uint8_t> idx(size_t(pixels), 0);
  const int64_t before = W.Position();
  int64_t decoded = 0;
  W.Hand();
  DecodeLZWData(W.S, fh, fw, interlaced, idx.data(), false, &decoded);
  W.Take();
  if (W.Position() == before) {
    ProgressFail(Progress, "GIF image data is damaged");
    return TImageStep::Stop;
  }
  // A frame whose data stops short keeps what it had (the rest index 0).
  if (decoded < pixels) ProgressWarn("GIF image data ends early");
  if (!ProgressReportChanged(Progress, 70, Last)) return TImageStep::Stop;
  const bool bw = bits == 1 && map[0] == TRGB{0, 0, 0} && map[1] == TRGB{255, 255, 255};
  const TIEPixelFormat pf = bw ? ie1g : (Params->NativePixelFormat ? ie8p : ie24RGB);
  if (!Bitmap->Allocate(fw, fh, pf)) {
    ProgressFail(Progress, "GIF frame too large to load");
    return TImageStep::Stop;
  }
  // The index each decoded value stands for. Data whose minimum code size
  // exceeds the table's depth can hold values past the table: like
  // ImageMagick we take them as index 0, for the colour and for the
  // transparency test alike, so a transparent index past the table matches
  // no pixel.
  uint8_t indexOf[256];
  // Each colour as 4 bytes (blue, green, red, 0), stored with one 4-byte
  // write that the next pixel's overwrites in part.
  uint32_t colourOf[256];
  for (int v = 0; v < 256; ++v) {
    indexOf[v] = size_t(v) < map.size() ? uint8_t(v) : 0;
    const TRGB c = map[indexOf[v]];
    uint8_t b4[4] = {0, 0, 0, 0};
    std::memcpy(b4, &c, 3);
    std::memcpy(&colourOf[v], b4, 4);
  }
  for (int32_t y = 0; y < fh; ++y) {
    const uint8_t* s = idx.data() + size_t(y) * size_t(fw);
    auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
    if (pf == ie1g) {
      std::memset(row, 0, size_t((fw + 7) / 8));
      for (int32_t x = 0; x < fw; ++x)
        if (indexOf[s[x]] & 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    } else if (pf == ie8p) {
      for (int32_t x = 0; x < fw; ++x) row[x] = indexOf[s[x]];
    } else {
      int32_t x = 0;
      for (; x + 1 < fw; ++x) std::memcpy(row + 3 * x, &colourOf[s[x]], 4);
      std::memcpy(row + 3 * x, &colourOf[s[x]], 3);  // the last pixel ends the row
    }
  }
  if (pf == ie8p) {
    for (size_t i = 0; i < map.size(); ++i) Bitmap->SetPalette(int32_t(i), map[i]);
    Bitmap->SetPaletteUsed(int32_t(map.size()));
  }
  if (!IgnoreAlpha && Params->GIF_FlagTranspColor) {
    if (!AlphaMask) AlphaMask = std::make_unique<TIEMask>();
    AlphaMask->AllocateBits(fw, fh, 8, 255, true);
    uint8_t alphaOf[256];
    for (int v = 0; v < 256; ++v) alphaOf[v] = indexOf[v] == transparent ? 0 : 255;
    uint8_t all = 255;
    for (int32_t y = 0; y < fh; ++y) {
      uint8_t* m = AlphaMask->GetScanline(y);
      const uint8_t* s = idx.data() + size_t(y) * size_t(fw);
      for (int32_t x = 0; x < fw; ++x) all &= (m[x] = alphaOf[s[x]]);
    }
    const bool any = all == 0;
    if (!any) AlphaMask.reset();
    else AlphaMask->SetFull(false);
  }
  return TImageStep::Next;
}

// Reads the header and the global colour table into Params; false (after
// ProgressFail) when the stream is no GIF.
bool ReadHeader(TWalker& W, TIOParams* Params, TProgressRec& Progress, std::vector<TRGB>& Global, int& GlobalBits) {
  uint8_t h[13];
  if (!W.Read(h, 13) || std::memcmp(h, "GIF", 3) != 0) {
    ProgressFail(Progress, "Not a GIF file");
    return false;
  }
  Params->GIF_Version = std::string(reinterpret_cast<const char*>(h), 6);
  Params->GIF_WinWidth = h[6] | h[7] << 8;
  Params->GIF_WinHeight = h[8] | h[9] << 8;
  Params->GIF_Ratio = h[12];
  Params->UpdateDpi(dpiResetToDefault);
  Params->SamplesPerPixel = 1;
  const bool hasGlobal = (h[10] & 0x80) != 0;
  GlobalBits = (h[10] & 7) + 1;
  if (hasGlobal) {
    Global = ReadTable(W, 1 << GlobalBits);
    if (Global.empty()) {
      ProgressFail(Progress, "GIF colour table ends early");
      return false;
    }
    if (h[11] < Global.size()) Params->GIF_Background = Global[h[11]];
  }
  if (W.AtEnd()) {
    ProgressFail(Progress, "GIF file has no image");
    return false;
  }
  return true;
}

// The walk over the blocks after the header: counts the frames, collects
// the comments and reads frame Wanted; Index, when given, records where
// every frame starts and the comments on the way.
int32_t WalkBlocks(TWalker& W, int32_t Wanted, const std::vector<TRGB>& Global, int GlobalBits, TIEBitmap* Bitmap,
                   TIOParams* Params, TProgressRec& Progress, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask,
                   bool IgnoreAlpha, int32_t& Last, TGIFFrameIndex* Index) {
  uint8_t gce[4] = {};  // packed, delay (2), transparent index
  int32_t frame = 0;
  while (!ProgressAborted(Progress)) {
    const int b = W.Byte();
    if (b < 0 || b == 0x3B || W.AtEnd()) break;
    if (b == 0x21) {
      const int label = W.Byte();
      if (label == 0xF9 && (frame == Wanted || Index)) {
        // A block of (normally) 4 bytes, then the terminator.
        const int len = W.Byte();
        if (len < 0) break;
        uint8_t g[255] = {};
        if (!W.Read(g, len)) break;
        std::memcpy(gce, g, 4);
        W.SkipSubBlocks();
      } else if (label == 0xFE) {
        for (;;) {
          const int len = W.Byte();
          if (len <= 0) break;
          std::string text(size_t(len), '\0');
          if (!W.Read(text.data(), len)) break;
          if (text[0] != 0) {
            Params->GIF_Comments()->Add(AnsiToString(text));
            if (Index) Index->Comments.push_back({frame, AnsiToString(text)});
          }
        }
      } else {
        W.SkipSubBlocks();
      }
      continue;
    }
    if (b != 0x2C) continue;
    uint8_t frameGce[4];
    std::memcpy(frameGce, gce, 4);
    if (Index) {
      // Every frame has the control block since the image before it.
      TGIFFrameIndex::TFrame f;
      f.Position = W.Position();
      std::memcpy(f.Gce, gce, 4);
      Index->Frames.push_back(f);
      std::memset(gce, 0, 4);
    }
    if (ReadImage(W, frame, Wanted, frameGce, Global, GlobalBits, Bitmap, Params, Progress, ParamsOnly, AlphaMask,
                  IgnoreAlpha, Last) == TImageStep::Stop) {
      if (Index) Index->Frames.pop_back();
      break;
    }
    ++frame;
  }
  return frame;
}

void Finish(TIOParams* Params, TProgressRec& Progress, int32_t Frames, int32_t& FrameCount, int32_t& Last) {
  Params->SetImageCount(Frames);
  Params->SetGIF_ImageCount(Frames);
  FrameCount = Frames;
  if (Progress.OnProgress && !ProgressAborted(Progress)) ProgressReportChanged(Progress, 100, Last);
}

}  // namespace

void LoadGIFStream(TStream* Stream, TIEBitmap* Bitmap, int32_t& FrameCount, TIOParams* Params, TProgressRec& Progress,
                   bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha, TGIFFrameIndex* Index) {
  FrameCount = 0;
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the GIF into");
  int32_t last = kProgressNoLast;
  if (!ProgressReportChanged(Progress, 0, last)) return;
  const int64_t start = Stream->Position();
  TWalker w(Stream);
  const int32_t wanted = Params->GIF_ImageIndex();
  std::vector<TRGB> global;
  int globalBits = 1;
  const bool header = ReadHeader(w, Params, Progress, global, globalBits);
  w.Hand();
  if (!header) return;

  if (Index && Index->Built && Index->Start == start && Index->Size == w.Size) {
    // The walk was made before: straight to the wanted frame.
    const int32_t count = int32_t(Index->Frames.size());
    int32_t frames = count;
    if (wanted >= 0 && wanted < count) {
      const TGIFFrameIndex::TFrame& f = Index->Frames[size_t(wanted)];
      w.SetPosition(f.Position);
      if (ReadImage(w, wanted, wanted, f.Gce, global, globalBits, Bitmap, Params, Progress, ParamsOnly, AlphaMask,
                    IgnoreAlpha, last) == TImageStep::Stop || ProgressAborted(Progress))
        frames = wanted;  // the walk would have stopped at this frame
    }
    for (const auto& [before, text] : Index->Comments)
      if (before <= frames || frames == count) Params->GIF_Comments()->Add(text);
    w.SetPosition(frames == count ? Index->End : w.Size);
    w.Hand();
    return Finish(Params, Progress, frames, FrameCount, last);
  }
  TGIFFrameIndex* record = Index && !Index->Built ? Index : nullptr;
  if (record) {
    *record = TGIFFrameIndex();
    record->Start = start;
    record->Size = w.Size;
  }
  const int32_t frames = WalkBlocks(w, wanted, global, globalBits, Bitmap, Params, Progress, ParamsOnly, AlphaMask,
                                    IgnoreAlpha, last, record);
  w.Hand();
  // Only a walk that went to the end knows every frame.
  if (record) {
    record->End = w.Position();
    record->Built = !ProgressAborted(Progress);
  }
  Finish(Params, Progress, frames, FrameCount, last);
}

void IEReadGIFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  std::unique_ptr<TIEMask> mask;
  int32_t frames = 0;
  LoadGIFStream(Stream, Bitmap, frames, Params, Progress, ParamsOnly, mask, false);
  if (mask && Bitmap && !ParamsOnly && !ProgressAborted(Progress)) {
    if (TIEBitmap* alpha = Bitmap->AlphaChannel()) {
      alpha->CopyFromTIEMask(mask.get());
      alpha->SetFull(false);
    }
  }
}

int32_t GIFFrameCount(TStream* Stream) {
  if (!Stream) return 0;
  const TStreamPositionGuard guard(Stream);
  TIOParams params;
  params.SetGIF_ImageIndex(-1);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  std::unique_ptr<TIEMask> mask;
  int32_t frames = 0;
  LoadGIFStream(Stream, nullptr, frames, &params, progress, true, mask, true);
  ProgressTakeFailure();
  return aborting && frames == 0 ? 0 : frames;
}
