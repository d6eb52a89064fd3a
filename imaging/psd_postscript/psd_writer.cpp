// PSD and PSB writer: header, colour table, a fixed set of image resources,
// one record and PackBits channel data per layer (with its user mask when a
// mask layer follows it), and the merged image. Lengths are reserved and
// patched by seeking back, so the output stream must be seekable.
#include "imaging/psd_postscript/psd_codec.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kModeNone = 1000;
constexpr const char* kWriterName = "VazuzAd";
constexpr const char* kWriterVersion = "14.2.7";

class TPSDWriter {
 public:
  TPSDWriter(TStream* S, TIOParams* P, TProgressRec& Progress) : fS(S), fP(P), fProgress(Progress) {}

  bool PSB() const { return fP->PSD_LargeDocumentFormat; }
  bool Failed() const { return fWriteFailed; }

  void Bytes(const void* Data, int64_t Count) {
    if (Count > 0 && SafeStreamWrite(fS, fWriteFailed, Data, Count) != Count) fWriteFailed = true;
  }
  void U8(uint8_t V) { Bytes(&V, 1); }
  void U16(uint16_t V) {
    const uint8_t b[2] = {uint8_t(V >> 8), uint8_t(V)};
    Bytes(b, 2);
  }
  void U32(uint32_t V) {
    const uint8_t b[4] = {uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
    Bytes(b, 4);
  }
  void U64(uint64_t V) {
    U32(uint32_t(V >> 32));
    U32(uint32_t(V));
  }
  void Text(const char* T) { Bytes(T, int64_t(std::strlen(T))); }
  // A length field that PSB widens.
  void Length(uint64_t V) { PSB() ? U64(V) : U32(uint32_t(V)); }
  int LengthSize() const { return PSB() ? 8 : 4; }
  void RowCount(uint32_t V) { PSB() ? U32(V) : U16(uint16_t(std::min<uint32_t>(V, 0xFFFF))); }
  int RowCountSize() const { return PSB() ? 4 : 2; }

  int64_t Pos() { return fS->Position(); }
  // Writes V as a field of Size bytes at At and comes back.
  void Patch(int64_t At, uint64_t V, int Size) {
    const int64_t back = Pos();
    fS->SetPosition(At);
    if (Size == 8) U64(V);
    else if (Size == 4) U32(uint32_t(V));
    else U16(uint16_t(std::min<uint64_t>(V, 0xFFFF)));
    fS->SetPosition(back);
  }

  void UnicodeString(const String& S) {
    U32(uint32_t(S.size()));
    for (QChar c : S) U16(c.unicode());
  }

  TStream* fS;
  TIOParams* fP;
  TProgressRec& fProgress;
  bool fWriteFailed = false;
};

struct TDocFormat {
  int Mode = kModeNone;
  int Depth = 0;
};

TDocFormat FormatOf(TIEBitmap* B) {
  TDocFormat f;
  if (B == nullptr) return f;
  switch (B->PixelFormat()) {
    case ie1g: f.Mode = 0; break;
    case ie8p: f.Mode = 2; break;
    case ie8g: case ie16g: f.Mode = 1; break;
    case ie24RGB: case ie48RGB: case ie32RGB: f.Mode = 3; break;
    case ieCMYK: f.Mode = 4; break;
    case ieCIELab: f.Mode = 9; break;
    default: return f;
  }
  f.Depth = B->PixelFormat() == ie32RGB ? 8 : B->BitCount() / std::max(1, B->ChannelCount());
  return f;
}

// Colour channels of a bitmap as the document stores them (alpha apart).
int ColorChannels(TIEBitmap* B) { return B->PixelFormat() == ie32RGB ? 3 : B->ChannelCount(); }

void PrepareLayer(TIEDocImageLayer* L, TDocFormat& F) {
  TIEBitmap* b = L->GetBitmap();
  if (!L->IsMask) {
    auto want = [&]() -> TIEPixelFormat {
      switch (F.Mode) {
        case 0: F.Depth = 1; return ie1g;
        case 1: return F.Depth == 16 ? ie16g : ie8g;
        case 2: F.Depth = 8; return ie8p;
        case 3: return F.Depth == 16 ? ie48RGB : ie24RGB;
        case 4: F.Depth = 8; return ieCMYK;
        case 9: F.Depth = 8; return ieCIELab;
        default: return b->PixelFormat();
      }
    }();
    if (b->PixelFormat() != want && !b->IsEmpty()) b->SetPixelFormat(want);
  } else if (b->PixelFormat() != ie8g && !b->IsEmpty()) {
    b->SetPixelFormat(ie8g);
  }
  if (L->Width() != b->Width() || L->Height() != b->Height())
    b->Resample(L->Width(), L->Height(), L->UseResampleFilter ? L->ResampleFilter : rfNone);
  if (F.Mode != 0 && !b->IsEmpty()) (void)b->AlphaChannel();
}

void PreparePSDLayers(TIEDocLayerList& Layers, TIEBitmap* Merged) {
  TIEBitmap* ref = Merged;
  if (!ref && !Layers.empty())
    if (TIEDocImageLayer* first = Layers.front()->AsImageLayer()) ref = first->GetBitmap();
  TDocFormat f = FormatOf(ref);
  if (f.Mode == kModeNone) return;
  for (auto& l : Layers)
    if (TIEDocImageLayer* img = l->AsImageLayer()) PrepareLayer(img, f);
}

// PackBits: runs of 4 or more as a run, everything else as literals of up to
// 128 bytes; no end marker.
void PackBitsEncodePSD(const uint8_t* Src, size_t Len, std::vector<uint8_t>& Out) {
  Out.clear();
  size_t i = 0, litStart = 0;
  auto flush = [&](size_t end) {
    while (litStart < end) {
      const size_t n = std::min<size_t>(128, end - litStart);
      Out.push_back(uint8_t(n - 1));
      Out.insert(Out.end(), Src + litStart, Src + litStart + n);
      litStart += n;
    }
  };
  while (i < Len) {
    size_t run = 1;
    while (i + run < Len && run < 128 && Src[i + run] == Src[i]) ++run;
    if (run >= 4) {
      flush(i);
      Out.push_back(uint8_t(257 - run));
      Out.push_back(Src[i]);
      i += run;
      litStart = i;
    } else {
      ++i;
    }
  }
  flush(Len);
}

// One row of channel C of Bitmap in file form, for the document depth.
void BuildRow(TIEBitmap* B, int Depth, int C, int32_t Y, std::vector<uint8_t>& Row) {
  const int32_t W = B->Width();
  const auto* src = static_cast<const uint8_t*>(B->Scanline(Y));
  if (Depth == 1) {
    const int32_t n = (W + 7) / 8;
    Row.assign(src, src + n);
    for (uint8_t& v : Row) v = uint8_t(~v);
    return;
  }
  if (Depth == 16) {
    const int n = B->ChannelCount();
    const auto* s16 = reinterpret_cast<const uint16_t*>(src);
    Row.resize(size_t(W) * 2);
    for (int32_t x = 0; x < W; ++x) {
      const uint16_t v = s16[size_t(x) * n + C];
      Row[2 * x] = uint8_t(v >> 8), Row[2 * x + 1] = uint8_t(v);
    }
    return;
  }
  const TIEPixelFormat pf = B->PixelFormat();
  const int n = pf == ie32RGB ? 4 : B->ChannelCount();
  const int at = (pf == ie24RGB || pf == ie32RGB) && C < 3 ? 2 - C : C;
  const bool signedAB = pf == ieCIELab && C > 0;
  Row.resize(size_t(W));
  for (int32_t x = 0; x < W; ++x) {
    const uint8_t v = src[size_t(x) * n + at];
    Row[x] = signedAB ? uint8_t(v + 128) : v;
  }
}

void BuildAlphaRow(TIEBitmap* Alpha, int Depth, int32_t Y, std::vector<uint8_t>& Row) {
  const int32_t W = Alpha->Width();
  const auto* src = static_cast<const uint8_t*>(Alpha->Scanline(Y));
  if (Depth == 16) {
    Row.resize(size_t(W) * 2);
    for (int32_t x = 0; x < W; ++x) Row[2 * x] = Row[2 * x + 1] = src[x];  // a x 257, big-endian
  } else {
    Row.assign(src, src + W);
  }
}

// Which rows a channel is made of.
enum class TChannelKind { Color, Alpha, Mask };

// Writes the rows of one channel after its byte-count table at TableAt.
void WriteChannelRows(TPSDWriter& W, TIEBitmap* B, TChannelKind Kind, int C, int Depth, int64_t TableAt,
                      int64_t FirstIndex) {
  std::vector<uint8_t> row, packed;
  for (int32_t y = 0; y < B->Height(); ++y) {
    if (Kind == TChannelKind::Color) BuildRow(B, Depth, C, y, row);
    else if (Kind == TChannelKind::Alpha) BuildAlphaRow(B->AlphaChannel(), Depth, y, row);
    else BuildRow(B, 8, 0, y, row);
    PackBitsEncodePSD(row.data(), row.size(), packed);
    W.Bytes(packed.data(), int64_t(packed.size()));
    W.Patch(TableAt + (FirstIndex + y) * W.RowCountSize(), packed.size(), W.RowCountSize());
  }
}

void WriteMergedChannels(TPSDWriter& W, TIEBitmap* B, int Depth, bool Report) {
  const int n = ColorChannels(B);
  const int32_t H = B->Height();
  W.U16(1);
  const int64_t table = W.Pos();
  for (int64_t i = 0; i < int64_t(n) * H; ++i) W.RowCount(0);
  for (int c = 0; c < n; ++c) {
    WriteChannelRows(W, B, TChannelKind::Color, c, Depth, table, int64_t(c) * H);
    if (Report) ProgressReport(W.fProgress, int32_t(double(c) / n * 100.0));
  }
}

// One channel in layer form; returns its length (code, table and rows).
uint64_t WriteLayerChannel(TPSDWriter& W, TIEBitmap* B, TChannelKind Kind, int C, int Depth) {
  const int64_t start = W.Pos();
  W.U16(1);
  const int64_t table = W.Pos();
  for (int32_t y = 0; y < B->Height(); ++y) W.RowCount(0);
  WriteChannelRows(W, B, Kind, C, Depth, table, 0);
  return uint64_t(W.Pos() - start);
}

void WriteResource(TPSDWriter& W, uint16_t ID, const std::vector<uint8_t>& Data) {
  if (W.Pos() & 1) W.U8(0);
  W.Text("8BIM");
  W.U16(ID);
  W.U16(0);  // empty name
  W.U32(uint32_t(Data.size()));
  W.Bytes(Data.data(), int64_t(Data.size()));
}

// Big-endian pieces of a resource's data.
struct TBytes {
  std::vector<uint8_t> V;
  void U8(uint8_t x) { V.push_back(x); }
  void U16(uint16_t x) { V.push_back(uint8_t(x >> 8)), V.push_back(uint8_t(x)); }
  void U32(uint32_t x) { U16(uint16_t(x >> 16)), U16(uint16_t(x)); }
  void Unicode(const String& S) {
    U32(uint32_t(S.size()));
    for (QChar c : S) U16(c.unicode());
  }
};

void WriteImageResources(TPSDWriter& W, TIEBitmap* Merged) {
  TIOParams* P = W.fP;
  const int64_t lenAt = W.Pos();
  W.U32(0);
  {
    TBytes d;
    d.U32(uint32_t(P->DpiX()) * 65536u), d.U16(1), d.U16(1);
    d.U32(uint32_t(P->DpiY()) * 65536u), d.U16(1), d.U16(1);
    WriteResource(W, 1005, d.V);
  }
  if (Merged->PixelFormat() == ie8p) {
    TBytes d;
    d.U16(255);
    WriteResource(W, 1047, d.V);
  }
  if (P->IPTC_Info()) {
    std::vector<uint8_t> iptc;
    int32_t len = 0;
    P->IPTC_Info()->SaveToStandardBuffer(iptc, len, false);
    if (len > 0) {
      iptc.resize(size_t(len));
      WriteResource(W, 1028, iptc);
    }
  }
  if (TIEICC* icc = P->InputICCProfileOrNull(); icc && icc->RawLen() > 0)
    WriteResource(W, 1039, std::vector<uint8_t>(icc->Raw(), icc->Raw() + icc->RawLen()));
  if (TIEBitmap* thumb = P->EXIF_Bitmap(); thumb && !thumb->IsEmpty()) {
    TMemoryStream jpeg;
    TIOParams jp;
    bool aborting = false;
    TProgressRec own = ProgressInitAbortOnly(aborting, true);
    TIEBitmap copy(thumb);
    if (copy.PixelFormat() != ie24RGB) copy.SetPixelFormat(ie24RGB);
    SaveJPEGStream(&jpeg, &copy, &jp, own);
    (void)ProgressTakeFailure();
    if (!aborting) {
      TBytes d;
      const uint32_t w = uint32_t(copy.Width()), h = uint32_t(copy.Height());
      d.U32(1), d.U32(w), d.U32(h), d.U32(w * 3), d.U32(w * h * 3), d.U32(uint32_t(jpeg.Size())), d.U16(24), d.U16(1);
      const auto* bytes = static_cast<const uint8_t*>(jpeg.Memory());
      d.V.insert(d.V.end(), bytes, bytes + jpeg.Size());
      WriteResource(W, 1036, d.V);
    }
  }
  {
    TBytes d;
    const String writer = String::fromLatin1(kWriterName) + ' ' + String::fromLatin1(kWriterVersion);
    d.U32(1), d.U8(P->PSD_HasMergedImage ? 1 : 0);
    d.Unicode(writer), d.Unicode(writer + String::fromLatin1(" 2025"));
    d.U32(1);
    WriteResource(W, 1057, d.V);
  }
  if (!P->XMP_Info().empty()) {
    const AnsiString& x = P->XMP_Info();
    WriteResource(W, 1060, std::vector<uint8_t>(x.begin(), x.end()));
  }
  if (P->EXIF_HasEXIFData) {
    std::vector<uint8_t> block;
    IEWriteExifBlock(P, block, false);
    if (!block.empty()) WriteResource(W, 1058, block);
  }
  if (W.Pos() & 1) W.U8(0);
  W.Patch(lenAt, uint64_t(W.Pos() - lenAt - 4), 4);
}

// The image layer a list entry is written as: itself, or a rendering of it.
struct TLayerSource {
  TIEDocImageLayer* Layer = nullptr;
  std::unique_ptr<TIEDocImageLayer> Owned;
};

TLayerSource SourceOf(TIEDocLayer* L, TDocFormat F) {
  TLayerSource s;
  s.Layer = L->AsImageLayer();
  if (!s.Layer) {
    s.Owned = L->RenderAsImageLayer(2.0, true);
    if (s.Owned) PrepareLayer(s.Owned.get(), F);
    s.Layer = s.Owned.get();
  }
  return s;
}

TIEDocImageLayer* MaskAfter(TIEDocLayerList& Layers, size_t I) {
  if (I + 1 < Layers.size() && Layers[I + 1]->IsMask) return Layers[I + 1]->AsImageLayer();
  return nullptr;
}

void WriteLayerRecord(TPSDWriter& W, TIEDocImageLayer* L, TIEDocImageLayer* Mask, std::vector<int64_t>& ChannelSlots) {
  TIEBitmap* b = L->GetBitmap();
  W.U32(uint32_t(L->PosY)), W.U32(uint32_t(L->PosX));
  W.U32(uint32_t(L->PosY + b->Height())), W.U32(uint32_t(L->PosX + b->Width()));
  const bool alpha = b->HasAlphaChannel(false);
  const int colors = ColorChannels(b);
  W.U16(uint16_t(colors + (alpha ? 1 : 0) + (Mask ? 1 : 0)));
  auto channel = [&](int16_t ID) {
    W.U16(uint16_t(ID));
    ChannelSlots.push_back(W.Pos());
    W.Length(0);
  };
  if (alpha) channel(-1);
  for (int c = 0; c < colors; ++c) channel(int16_t(c));
  if (Mask) channel(-2);
  W.Text("8BIM");
  W.Text(BlendModeToPSDKey(L->Operation).c_str());
  W.U8(uint8_t(std::clamp(L->Opacity, 0.0, 1.0) * 255));
  W.U8(L->Cropped ? 0 : 1);
  W.U8(L->Visible ? 0 : 2);
  W.U8(0);
  const int64_t extraAt = W.Pos();
  W.U32(0);
  if (Mask) {
    TIEBitmap* m = Mask->GetBitmap();
    W.U32(20);
    W.U32(uint32_t(Mask->PosY)), W.U32(uint32_t(Mask->PosX));
    W.U32(uint32_t(Mask->PosY + m->Height())), W.U32(uint32_t(Mask->PosX + m->Width()));
    W.U8(0), W.U8(0), W.U16(0);
  } else {
    W.U32(0);
  }
  W.U32(0);  // blending ranges
  // The classic name holds at most 255 characters of the 8-bit code page;
  // the Unicode block after it keeps the whole name.
  AnsiString ansi = StringToAnsi(L->Name.left(255));
  W.U8(uint8_t(ansi.size()));
  W.Bytes(ansi.data(), int64_t(ansi.size()));
  for (size_t e = 1 + ansi.size(); e % 4 != 0; ++e) W.U8(1);
  const uint32_t units = uint32_t(L->Name.size());
  const uint32_t len = 4 + 2 * units + ((units % 2) ? 2 : 0);
  W.Text("8BIM"), W.Text("luni"), W.U32(len), W.U32(units);
  for (QChar c : L->Name) W.U16(c.unicode());
  if (units % 2) W.U16(0);
  W.Patch(extraAt, uint64_t(W.Pos() - extraAt - 4), 4);
}

void WriteLayerInfo(TPSDWriter& W, TIEDocLayerList& Layers, TDocFormat F) {
  const int64_t infoAt = W.Pos();
  W.Length(0);
  TIEDocImageLayer* first = Layers.front()->AsImageLayer();
  if (first && first->GetBitmap()->PixelFormat() == ie1g) return;  // 1-bit documents carry no layer records
  int count = 0;
  for (auto& l : Layers)
    if (!l->IsMask) ++count;
  W.U16(uint16_t(count));
  std::vector<std::vector<int64_t>> channelChannelSlots(Layers.size());
  for (size_t i = 0; i < Layers.size(); ++i) {
    if (Layers[i]->IsMask) continue;
    TLayerSource s = SourceOf(Layers[i].get(), F);
    if (s.Layer) WriteLayerRecord(W, s.Layer, MaskAfter(Layers, i), channelChannelSlots[i]);
  }
  for (size_t i = 0; i < Layers.size(); ++i) {
    if (!Layers[i]->IsMask) {
      TLayerSource s = SourceOf(Layers[i].get(), F);
      TIEDocImageLayer* mask = MaskAfter(Layers, i);
      if (s.Layer) {
        TIEBitmap* b = s.Layer->GetBitmap();
        size_t k = 0;
        auto patch = [&](uint64_t Length) {
          if (k < channelChannelSlots[i].size()) W.Patch(channelChannelSlots[i][k++], Length, W.LengthSize());
        };
        if (b->HasAlphaChannel(false)) patch(WriteLayerChannel(W, b, TChannelKind::Alpha, 0, F.Depth));
        for (int c = 0; c < ColorChannels(b); ++c) patch(WriteLayerChannel(W, b, TChannelKind::Color, c, F.Depth));
        if (mask) patch(WriteLayerChannel(W, mask->GetBitmap(), TChannelKind::Mask, 0, 8));
      }
    }
    ProgressReport(W.fProgress, int32_t(double(i) / Layers.size() * 100.0));
  }
  // The layer information is padded to an even length.
  if ((W.Pos() - infoAt) & 1) W.U8(0);
  W.Patch(infoAt, uint64_t(W.Pos() - infoAt - W.LengthSize()), W.LengthSize());
}

void WriteLayerAndMaskInfo(TPSDWriter& W, TIEDocLayerList& Layers, TDocFormat F) {
  const int64_t sectionAt = W.Pos();
  W.Length(0);
  if (Layers.empty()) return;
  WriteLayerInfo(W, Layers, F);
  W.U32(0);  // global layer mask information
  W.Patch(sectionAt, uint64_t(W.Pos() - sectionAt - W.LengthSize()), W.LengthSize());
}

}  // namespace

void SavePSDStream(TStream* Stream, TIOParams* Params, TProgressRec& Progress, TIEBitmap* MergedBitmap,
                   TIEDocLayerList& Layers) {
  if (Layers.empty()) Params->PSD_HasMergedImage = true;
  PreparePSDLayers(Layers, MergedBitmap);
  const TDocFormat F = FormatOf(MergedBitmap);
  if (F.Mode == kModeNone) return ProgressFail(Progress, "PSD cannot store this pixel format");
  if (MergedBitmap->Width() > 30000 && !Params->PSD_LargeDocumentFormat)
    return ProgressFail(Progress, "PSD image wider than 30000 pixels needs the large document format");
  if (MergedBitmap->Height() > 30000 && !Params->PSD_LargeDocumentFormat)
    return ProgressFail(Progress, "PSD image higher than 30000 pixels needs the large document format");

  TPSDWriter W(Stream, Params, Progress);
  W.Text("8BPS");
  W.U16(Params->PSD_LargeDocumentFormat ? 2 : 1);
  W.U32(0), W.U16(0);
  W.U16(uint16_t(ColorChannels(MergedBitmap)));
  W.U32(uint32_t(MergedBitmap->Height()));
  W.U32(uint32_t(MergedBitmap->Width()));
  W.U16(uint16_t(F.Depth));
  W.U16(uint16_t(F.Mode));
  if (MergedBitmap->PixelFormat() == ie8p) {
    W.U32(768);
    uint8_t table[768];
    for (int i = 0; i < 256; ++i) {
      const TRGB c = MergedBitmap->Palette(i);
      table[i] = c.r, table[256 + i] = c.g, table[512 + i] = c.b;
    }
    W.Bytes(table, 768);
  } else {
    W.U32(0);
  }
  WriteImageResources(W, MergedBitmap);
  WriteLayerAndMaskInfo(W, Layers, F);
  if (Params->PSD_HasMergedImage) {
    WriteMergedChannels(W, MergedBitmap, F.Depth, !Layers.empty());
  } else {
    TIEBitmap white(MergedBitmap->Width(), MergedBitmap->Height(), MergedBitmap->PixelFormat(), 16777215.0, 255);
    WriteMergedChannels(W, &white, F.Depth, true);
  }
  if (W.Failed()) ProgressFail(Progress, "Could not write the whole PSD file");
}

void IEWritePSDStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  TIEDocLayerList none;
  SavePSDStream(Stream, Params, Progress, Bitmap, none);
}
