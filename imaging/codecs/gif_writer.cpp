// GIF writer and frame editing. A frame is prepared once (bitmap, palette,
// index buffer, transparent index) and written either as the only image of
// a new file or as an inserted frame with its own colour table. The editing
// routines walk the blocks of the existing file in memory and copy them.
#include "imaging/codecs/gif_writer.h"


#include "imaging/codecs/gif_lzw.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/palette_quantizer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A frame ready to be written.
struct TFrame {
  int Bits = 8;
  int32_t W = 0, H = 0;
  std::vector<TRGB> Palette;  // 2^Bits entries
  Bytes Indices;              // W x H, rows from the top
  int Transparent = 0;
  int Background = 0;
};

int Nearest(const std::vector<TRGB>& Palette, const TRGB& C) {
  int best = 0, bestDist = 1 << 30;
  for (size_t i = 0; i < Palette.size(); ++i) {
    const int d = std::abs(Palette[i].r - C.r) + std::abs(Palette[i].g - C.g) + std::abs(Palette[i].b - C.b);
    if (d < bestDist) bestDist = d, best = int(i);
  }
  return best;
}

TFrame PrepareFrame(TIEBitmap* Bitmap, TIOParams* P) {
  TFrame f;
  if (P->BitsPerSample > 8) P->BitsPerSample = 8;
  f.Bits = std::clamp(P->BitsPerSample, 1, 8);
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* src = Bitmap;
  if (f.Bits == 1 ? src->PixelFormat() != ie1g : (src->PixelFormat() != ie8p && src->PixelFormat() != ie24RGB)) {
    copy = std::make_unique<TIEBitmap>(Bitmap);
    copy->SetPixelFormat(f.Bits == 1 ? ie1g : ie24RGB);
    src = copy.get();
  }
  f.W = src->Width(), f.H = src->Height();
  const int size = 1 << f.Bits;
  TIEBitmap* alpha = Bitmap->AlphaChannelOpt();
  int ncol = size;
  if (alpha) {
    ncol = size - 1;
    P->GIF_FlagTranspColor = true;
  }
  const int reserved = ncol;  // the last index, when there is an alpha channel
  f.Palette.assign(size_t(size), TRGB{});
  f.Indices.assign(size_t(f.W) * size_t(f.H), 0);
  std::unique_ptr<TIEMedianCutQuantizer> q;
  if (src->PixelFormat() == ie1g) {
    f.Palette[0] = TRGB{0, 0, 0};
    if (size > 1) f.Palette[1] = TRGB{255, 255, 255};
  } else {
    q = std::make_unique<TIEMedianCutQuantizer>(src, f.Palette.data(), std::max(ncol, 2), false);
    if (src->PixelFormat() == ie8p)
      for (int i = 0; i < size && i < 256; ++i) f.Palette[size_t(i)] = src->Palette(i);
  }
  for (int32_t y = 0; y < f.H; ++y) {
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    const uint8_t* a = alpha ? static_cast<const uint8_t*>(alpha->Scanline(y)) : nullptr;
    uint8_t* d = f.Indices.data() + size_t(y) * size_t(f.W);
    for (int32_t x = 0; x < f.W; ++x) {
      if (a && a[x] != 255) {
        d[x] = uint8_t(reserved);
      } else if (src->PixelFormat() == ie1g) {
        d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
      } else if (src->PixelFormat() == ie8p) {
        d[x] = uint8_t(std::min<int>(s[x], size - 1));
      } else {
        d[x] = uint8_t(std::clamp(q->GetRGBIndex(reinterpret_cast<const TRGB*>(s)[x]), 0, size - 1));
      }
    }
  }
  if (alpha) f.Transparent = reserved;
  else if (q && src->PixelFormat() == ie24RGB) f.Transparent = std::clamp(q->GetRGBIndex(P->GIF_TranspColor), 0, size - 1);
  else f.Transparent = Nearest(f.Palette, P->GIF_TranspColor);
  f.Background = q && src->PixelFormat() == ie24RGB ? std::clamp(q->GetRGBIndex(P->GIF_Background), 0, size - 1)
                                                    : Nearest(f.Palette, P->GIF_Background);
  return f;
}

void Put16(Bytes& B, uint32_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }

void PutTable(Bytes& B, const std::vector<TRGB>& Palette) {
  for (const TRGB& c : Palette) B.push_back(c.r), B.push_back(c.g), B.push_back(c.b);
}

Bytes ControlBlock(const TIOParams* P, const TFrame& F) {
  Bytes b{0x21, 0xF9, 4, uint8_t((P->GIF_FlagTranspColor ? 1 : 0) | ((uint8_t(P->GIF_Action) & 7) << 2))};
  Put16(b, uint32_t(std::clamp(P->GIF_DelayTime, 0, 65535)));
  b.push_back(uint8_t(F.Transparent));
  b.push_back(0);
  return b;
}

Bytes Descriptor(const TIOParams* P, const TFrame& F, bool LocalTable) {
  Bytes b{0x2C};
  Put16(b, uint32_t(std::clamp(P->GIF_XPos, 0, 65535)));
  Put16(b, uint32_t(std::clamp(P->GIF_YPos, 0, 65535)));
  Put16(b, uint32_t(F.W));
  Put16(b, uint32_t(F.H));
  b.push_back(uint8_t((P->GIF_Interlaced ? 0x40 : 0) | (LocalTable ? 0x80 | (F.Bits - 1) : 0)));
  return b;
}

// Writes Bytes through the checked write.
void Out(TStream* S, bool& Aborting, const Bytes& B) { SafeStreamWrite(S, Aborting, B.data(), int64_t(B.size())); }

void ImageData(TStream* S, bool& Aborting, const TIOParams* P, const TFrame& F) {
  try {
    EncodeGIFLZWData(S, F.H, F.W, P->GIF_Interlaced, F.Indices.data(), F.Bits);
  } catch (const EStreamError&) {
    Aborting = true;
  }
}

void WriteInsertedFrame(TStream* S, bool& Aborting, const TIOParams* P, const TFrame& F) {
  Out(S, Aborting, ControlBlock(P, F));
  Out(S, Aborting, Descriptor(P, F, true));
  Bytes t;
  PutTable(t, F.Palette);
  Out(S, Aborting, t);
  ImageData(S, Aborting, P, F);
}

Bytes ReadWholeFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  Bytes b(size_t(std::max<int64_t>(f.Size(), 0)));
  if (!b.empty()) f.ReadBuffer(b.data(), int64_t(b.size()));
  return b;
}

Bytes StreamBytes(TMemoryStream& M) {
  Bytes b(size_t(M.Size()));
  M.SetPosition(0);
  if (!b.empty()) M.ReadBuffer(b.data(), int64_t(b.size()));
  return b;
}

// A walk over the blocks of a GIF held in memory.
class TBlockWalk {
 public:
  explicit TBlockWalk(const Bytes& In) : fIn(In) {}
  bool IsGif() const { return fIn.size() >= 13 && std::memcmp(fIn.data(), "GIF", 3) == 0; }
  // Header (version 89a) and global table; the walk then stands after them.
  Bytes Head() {
    const size_t table = (fIn[10] & 0x80) ? std::min(size_t(3) << ((fIn[10] & 7) + 1), fIn.size() - 13) : 0;
    fPos = 13 + table;
    Bytes h(fIn.begin(), fIn.begin() + std::ptrdiff_t(fPos));
    h[3] = '8', h[4] = '9', h[5] = 'a';
    return h;
  }
  size_t Pos() const { return fPos; }
  void SetPos(size_t P) { fPos = P; }
  bool AtEnd() const { return fPos >= fIn.size(); }
  int Byte() { return fPos < fIn.size() ? fIn[fPos++] : -1; }
  // Sub-blocks from the position up to and including the terminator; false
  // when one runs past the end (the rest is taken).
  bool SubBlocks(Bytes& Into) {
    for (;;) {
      if (fPos >= fIn.size()) return false;
      const size_t len = fIn[fPos];
      const size_t avail = fIn.size() - fPos;
      const size_t take = std::min(avail, len + 1);
      Into.insert(Into.end(), fIn.begin() + std::ptrdiff_t(fPos), fIn.begin() + std::ptrdiff_t(fPos + take));
      fPos += take;
      if (take < len + 1) return false;
      if (len == 0) return true;
    }
  }
  // The descriptor after 0x2C, its local table and the code-size byte.
  bool DescriptorAndTable(Bytes& Into) {
    if (fPos + 9 > fIn.size()) return false;
    const uint8_t packed = fIn[fPos + 8];
    size_t n = 9 + ((packed & 0x80) ? size_t(3) << ((packed & 7) + 1) : 0) + 1;
    if (fPos + n > fIn.size()) return false;
    Into.insert(Into.end(), fIn.begin() + std::ptrdiff_t(fPos), fIn.begin() + std::ptrdiff_t(fPos + n));
    fPos += n;
    return true;
  }

 private:
  const Bytes& fIn;
  size_t fPos = 0;
};

}  // namespace

void SaveGIFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as GIF");
  if (Bitmap->Width() > 65535 || Bitmap->Height() > 65535) return ProgressFail(Progress, "Image too large for a GIF");
  // A short write is told apart from the caller's stop: only the first is
  // a failure with a reason.
  bool shortWrite = false;
  int32_t last = kProgressNoLast;
  if (!ProgressReportChanged(Progress, 0, last)) return;
  const TFrame f = PrepareFrame(Bitmap, Params);
  if (!ProgressReportChanged(Progress, 30, last)) return;
  std::string version = Params->GIF_Version;
  version.resize(6, ' ');
  Bytes head(version.begin(), version.end());
  Put16(head, uint32_t(f.W));
  Put16(head, uint32_t(f.H));
  head.push_back(uint8_t(0x80 | ((f.Bits - 1) << 4) | (f.Bits - 1)));
  head.push_back(uint8_t(f.Background));
  head.push_back(0);
  PutTable(head, f.Palette);
  Out(Stream, shortWrite, head);
  Out(Stream, shortWrite, ControlBlock(Params, f));
  Out(Stream, shortWrite, Descriptor(Params, f, false));
  if (!ProgressReportChanged(Progress, 70, last)) return;
  ImageData(Stream, shortWrite, Params, f);
  if (Params->GIF_Comments()->Count() > 0) {
    Bytes c{0x21, 0xFE};
    for (int i = 0; i < Params->GIF_Comments()->Count(); ++i) {
      const std::string line = StringToAnsi(Params->GIF_Comments()->Strings(i));
      for (size_t k = 0; k < line.size(); k += 255) {
        const size_t n = std::min<size_t>(255, line.size() - k);
        c.push_back(uint8_t(n));
        c.insert(c.end(), line.begin() + std::ptrdiff_t(k), line.begin() + std::ptrdiff_t(k + n));
      }
    }
    c.push_back(0);
    Out(Stream, shortWrite, c);
  }
  Out(Stream, shortWrite, Bytes{0x3B});
  if (shortWrite) return ProgressFail(Progress, "Could not write the whole GIF file");
  ProgressReportChanged(Progress, 100, last);
}

int32_t InsertGIFFrameStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1) return 0;
  int32_t last = kProgressNoLast;
  if (!ProgressReportChanged(Progress, 0, last)) return 0;
  const int64_t start = Stream->Position();
  Bytes in(size_t(std::max<int64_t>(Stream->Size() - start, 0)));
  if (!in.empty()) Stream->ReadBuffer(in.data(), int64_t(in.size()));
  Stream->SetPosition(start);
  TBlockWalk walk(in);
  if (!walk.IsGif()) {
    // Not a GIF: nothing was done, which is no failure.
    ProgressClearAbort(Progress);
    return 0;
  }
  TMemoryStream out;
  bool outAbort = false;
  Out(&out, outAbort, walk.Head());
  const TFrame frame = PrepareFrame(Bitmap, Params);
  if (!ProgressReportChanged(Progress, 30, last)) return 0;
  int32_t insertAt = Params->GIF_ImageIndex();
  int32_t counter = 0;
  auto insert = [&] {
    WriteInsertedFrame(&out, outAbort, Params, frame);
    insertAt = -1;
    ++counter;
  };
  for (;;) {
    const int b = walk.Byte();
    if (b < 0 || b == 0x3B || walk.AtEnd()) {
      if (counter == insertAt) insert();
      Out(&out, outAbort, Bytes{0x3B});
      break;
    }
    if (b == 0x21) {
      const int label = walk.Byte();
      if (label == 0xF9 && counter == insertAt) insert();
      Bytes block{0x21, uint8_t(std::max(label, 0))};
      walk.SubBlocks(block);
      Out(&out, outAbort, block);
    } else if (b == 0x2C) {
      if (counter == insertAt) insert();
      Bytes block{0x2C};
      if (!walk.DescriptorAndTable(block) || !walk.SubBlocks(block)) {
        ProgressFail(Progress, "GIF frame data runs past the end of the file");
        return 0;
      }
      Out(&out, outAbort, block);
      ++counter;
      if (counter == insertAt) {
        if (!ProgressReportChanged(Progress, 70, last)) return 0;
        insert();
      }
    }
  }
  if (outAbort) {
    ProgressFail(Progress, "Could not build the GIF with the new frame");
    return 0;
  }
  const Bytes content = StreamBytes(out);
  Stream->SetPosition(start);
  bool shortWrite = false;
  SafeStreamWrite(Stream, shortWrite, content.data(), int64_t(content.size()));
  Stream->SetSize(start + int64_t(content.size()));
  if (shortWrite) {
    ProgressFail(Progress, "Could not write the whole GIF file");
    return 0;
  }
  if (Progress.OnProgress) ProgressReportChanged(Progress, 100, last);
  return counter;
}

int32_t InsertGIFFrameInFile(const String& FileName, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  TMemoryStream m;
  {
    const Bytes file = ReadWholeFile(FileName);
    if (!file.empty()) m.WriteBuffer(file.data(), int64_t(file.size()));
  }
  m.SetPosition(0);
  const int32_t frames = InsertGIFFrameStream(&m, Bitmap, Params, Progress);
  if (frames == 0 || ProgressAborted(Progress)) return frames;
  // The file is replaced only by complete content.
  const Bytes content = StreamBytes(m);
  String error;
  if (!SafeSaveToFile(FileName, content, &error)) {
    ProgressFail(Progress, "Could not replace the GIF file");
    return 0;
  }
  return frames;
}

namespace {

// The GIF In without frame FrameIndex (-1: none) into Out; the frames kept.
// Intact is false when frame data runs past the end.
int32_t DeleteFrameBytes(const Bytes& In, int32_t FrameIndex, Bytes& Out, bool& Intact) {
  TBlockWalk walk(In);
  Intact = true;
  if (!walk.IsGif()) return 0;
  Out = walk.Head();
  int32_t counter = 0, kept = 0;
  for (;;) {
    const int b = walk.Byte();
    if (b < 0 || b == 0x3B || walk.AtEnd()) {
      Out.push_back(0x3B);
      break;
    }
    if (b == 0x21) {
      const int label = walk.Byte();
      Bytes block{0x21, uint8_t(std::max(label, 0))};
      Intact &= walk.SubBlocks(block);
      if (!(label == 0xF9 && counter == FrameIndex)) Out.insert(Out.end(), block.begin(), block.end());
    } else if (b == 0x2C) {
      Bytes block{0x2C};
      const bool whole = walk.DescriptorAndTable(block) && walk.SubBlocks(block);
      if (counter != FrameIndex) {
        Out.insert(Out.end(), block.begin(), block.end());
        ++kept;
      }
      ++counter;
      if (!whole) {
        Intact = false;
        Out.push_back(0x3B);
        break;
      }
    }
  }
  return kept;
}

// The GIF In as GIF89a with the larger screen and one looping block; false
// (Out untouched) when In is not a GIF.
bool UpdateHeaderBytes(const Bytes& In, uint16_t LoopCount, int32_t Width, int32_t Height, Bytes& Out) {
  TBlockWalk walk(In);
  if (!walk.IsGif()) return false;
  Bytes out = walk.Head();
  const int32_t w = std::max<int32_t>(out[6] | out[7] << 8, std::clamp(Width, 0, 65535));
  const int32_t h = std::max<int32_t>(out[8] | out[9] << 8, std::clamp(Height, 0, 65535));
  out[6] = uint8_t(w), out[7] = uint8_t(w >> 8), out[8] = uint8_t(h), out[9] = uint8_t(h >> 8);
  size_t pos = walk.Pos();
  static const char kNetscape[] = "NETSCAPE2.0";
  if (pos + 19 <= In.size() && In[pos] == 0x21 && In[pos + 1] == 0xFF && In[pos + 2] == 11 &&
      std::memcmp(In.data() + pos + 3, kNetscape, 11) == 0)
    pos += 19;
  const uint8_t loop[19] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                            3,    1,    uint8_t(LoopCount), uint8_t(LoopCount >> 8), 0};
  out.insert(out.end(), loop, loop + 19);
  out.insert(out.end(), In.begin() + std::ptrdiff_t(std::min(pos, In.size())), In.end());
  Out = std::move(out);
  return true;
}

Bytes RestOfStream(TStream* Stream, int64_t Start) {
  Bytes in(size_t(std::max<int64_t>(Stream->Size() - Start, 0)));
  Stream->SetPosition(Start);
  if (!in.empty()) Stream->ReadBuffer(in.data(), int64_t(in.size()));
  return in;
}

void ReplaceRestOfStream(TStream* Stream, int64_t Start, const Bytes& Content) {
  Stream->SetPosition(Start);
  if (!Content.empty()) Stream->WriteBuffer(Content.data(), int64_t(Content.size()));
  Stream->SetSize(Start + int64_t(Content.size()));
  Stream->SetPosition(Start);
}

}  // namespace

int32_t DeleteGIFFrameInFile(const String& FileName, int32_t FrameIndex, bool WriteBack) {
  const Bytes in = ReadWholeFile(FileName);
  Bytes out;
  bool intact = true;
  const int32_t kept = DeleteFrameBytes(in, FrameIndex, out, intact);
  // A file whose frame data runs past its end is counted, never rewritten.
  if (WriteBack && intact && !out.empty()) SafeSaveToFile(FileName, out);
  return kept;
}

int32_t DeleteGIFFrameStream(TStream* Stream, int32_t FrameIndex) {
  const int64_t start = Stream->Position();
  const Bytes in = RestOfStream(Stream, start);
  Stream->SetPosition(start);
  Bytes out;
  bool intact = true;
  const int32_t kept = DeleteFrameBytes(in, FrameIndex, out, intact);
  if (out.empty()) return 0;
  if (!intact) return -1;
  ReplaceRestOfStream(Stream, start, out);
  return kept;
}

void UpdateGIFFileHeader(const String& FileName, uint16_t LoopCount, int32_t Width, int32_t Height) {
  const Bytes in = ReadWholeFile(FileName);
  Bytes out;
  if (UpdateHeaderBytes(in, LoopCount, Width, Height, out)) SafeSaveToFile(FileName, out);
}

void UpdateGIFStreamHeader(TStream* Stream, uint16_t LoopCount, int32_t Width, int32_t Height) {
  const int64_t start = Stream->Position();
  const Bytes in = RestOfStream(Stream, start);
  Bytes out;
  if (UpdateHeaderBytes(in, LoopCount, Width, Height, out))
    ReplaceRestOfStream(Stream, start, out);
  else
    Stream->SetPosition(start);
}

int32_t IEDeleteGIFFrameFromFile(const String& FileName, int32_t Index) { return DeleteGIFFrameInFile(FileName, Index, true); }
