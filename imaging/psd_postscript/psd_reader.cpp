// PSD and PSB reader. Every section is read with its declared length checked
// against the bytes the stream still has; each layer channel is taken into
// memory whole (its recorded length, already checked) and decoded from there,
// and the stream then moves to the channel's end whatever the decoding made
// of it, so later channels never slip out of step.
#include "imaging/psd_postscript/psd_codec.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/blend_modes.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kHeaderSize = 26;
// Photoshop's own limits: 300,000 pixels a side (PSB), 56 channels a layer.
constexpr int64_t kMaxSide = 300000;
constexpr int kMaxLayerChannels = 56;
// Decoded bytes one compressed byte may stand for: PackBits gives at most
// 128 from 2, zip far more; beyond this a rectangle is not backed by its data.
constexpr int64_t kPackBitsExpansion = 128;
constexpr int64_t kZipExpansion = 1100;

struct TPSDHeader {
  uint16_t Version = 0;
  uint16_t Channels = 0;
  uint32_t Rows = 0, Columns = 0;
  uint16_t Depth = 0, Mode = 0;
};

bool ParseHeader(const uint8_t* H, TPSDHeader& Out) {
  if (std::memcmp(H, "8BPS", 4) != 0) return false;
  const TByteReader r(H, kHeaderSize, false);
  Out.Version = r.U16At(4);
  Out.Channels = r.U16At(12);
  Out.Rows = r.U32At(14);
  Out.Columns = r.U32At(18);
  Out.Depth = r.U16At(22);
  Out.Mode = r.U16At(24);
  return (Out.Version == 1 || Out.Version == 2) && Out.Channels >= 1 && Out.Channels <= 24 &&
         ((Out.Depth >= 1 && Out.Depth <= 16) || Out.Depth == 32) && Out.Mode <= 9;
}

// Why a load stops; thrown inside the reader and turned into ProgressFail.
struct TPSDFailure {
  const char* Reason;
};

struct TChannelInfo {
  int16_t ID = 0;
  uint64_t Length = 0;
};

struct TLayerRecord {
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  std::vector<TChannelInfo> Channels;
  std::string Key;
  uint8_t Opacity = 255, Flags = 0;
  int32_t MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
  AnsiString Name;
  String UnicodeName;
  bool HasUnicodeName = false;
  int64_t Width() const { return int64_t(Right) - Left; }
  int64_t Height() const { return int64_t(Bottom) - Top; }
  int64_t MaskWidth() const { return int64_t(MaskRight) - MaskLeft; }
  int64_t MaskHeight() const { return int64_t(MaskBottom) - MaskTop; }
};

class TPSDReaderContext {
 public:
  TPSDReaderContext(TStream* S, TIOParams* P, TProgressRec& Progress) : Stream(S), IOParams(P), XProgress(Progress) {}

  TStream* Stream;
  TIOParams* IOParams;
  TPSDHeader header;
  std::vector<uint8_t> colormap;  // 768 bytes or empty
  int32_t transpindex = -1;
  TIEDocLayerList* layers = nullptr;
  bool LoadLayers = false;
  TProgressRec XProgress;
  TIEBitmap* MergedBitmap = nullptr;
  bool thumbnailLoaded = false, hasICC = false;
  int64_t StreamSize = 0;

  bool IsPSB() const { return header.Version == 2; }
  int64_t Position() { return Stream->Position(); }
  int64_t Remaining() { return std::max<int64_t>(0, StreamSize - Position()); }

  void Need(int64_t Count, const char* Reason) {
    if (Count < 0 || Count > Remaining()) throw TPSDFailure{Reason};
  }
  void ReadExact(void* Buffer, int64_t Count, const char* Reason) {
    Need(Count, Reason);
    if (Stream->Read(Buffer, Count) != Count) throw TPSDFailure{Reason};
  }
  std::vector<uint8_t> ReadBlock(int64_t Count, const char* Reason) {
    Need(Count, Reason);
    std::vector<uint8_t> data(static_cast<size_t>(Count));
    if (Count > 0 && Stream->Read(data.data(), Count) != Count) throw TPSDFailure{Reason};
    return data;
  }
  uint8_t U8(const char* Reason) {
    uint8_t b = 0;
    ReadExact(&b, 1, Reason);
    return b;
  }
  uint16_t U16(const char* Reason) {
    uint8_t b[2];
    ReadExact(b, 2, Reason);
    return TByteReader::Load16(b, false);
  }
  uint32_t U32(const char* Reason) {
    uint8_t b[4];
    ReadExact(b, 4, Reason);
    return TByteReader::Load32(b, false);
  }
  uint64_t U64(const char* Reason) {
    uint8_t b[8];
    ReadExact(b, 8, Reason);
    return TByteReader::Load64(b, false);
  }
  // The fields PSB widens to 64 bits.
  uint64_t Length(const char* Reason) { return IsPSB() ? U64(Reason) : U32(Reason); }
  void SeekTo(int64_t Pos) { Stream->SetPosition(std::clamp<int64_t>(Pos, 0, StreamSize)); }
  void Skip(int64_t Count, const char* Reason) {
    Need(Count, Reason);
    Stream->Seek(Count, soCurrent);
  }

  void ReportRow() {
    if (XProgress.OnProgress && XProgress.tot > 0) {
      XProgress.per2 = double(XProgress.val) / XProgress.tot * 100.0;
      if (int32_t(XProgress.per2) != int32_t(XProgress.per1)) {
        XProgress.per1 = XProgress.per2;
        ProgressReport(XProgress, int32_t(XProgress.per2));
      }
    }
    ++XProgress.val;
  }
};

// ---- Blend keys ----

struct TBlendKey {
  const char* Key;
  TIERenderOperation Mode;
};
constexpr TBlendKey kBlendKeys[] = {
    {"diff", ielSub},        {"fdiv", ielDiv},         {"mul ", ielMul},        {"lite", ielMAX},
    {"dark", ielMIN},        {"scrn", ielScreen},      {"smud", ielExclusion},  {"over", ielOverlay},
    {"hLit", ielHardLight},  {"sLit", ielXFader},      {"div ", ielColorEdge},  {"idiv", ielColorBurn},
    {"vLit", ielGlow},       {"pLit", ielEat},         {"lLit", ielStamp},      {"hue ", ielHue},
    {"sat ", ielSaturation}, {"colr", ielColor},       {"lum ", ielLuminosity},
};

// ---- Row decoding ----

// PackBits into Row (RowLen bytes); a run past the row's end is cut there.
void UnpackBits(const uint8_t* Src, size_t SrcLen, uint8_t* Row, size_t RowLen) {
  size_t s = 0, d = 0;
  while (s < SrcLen && d < RowLen) {
    const uint8_t n = Src[s++];
    if (n < 128) {
      size_t count = size_t(n) + 1;
      count = std::min({count, SrcLen - s, RowLen - d});
      std::memcpy(Row + d, Src + s, count);
      s += size_t(n) + 1;
      d += count;
    } else {
      if (s >= SrcLen) break;
      const uint8_t v = Src[s++];
      const size_t count = std::min<size_t>(257 - n, RowLen - d);
      std::memset(Row + d, v, count);
      d += count;
    }
  }
}

// Inflates into exactly Expected bytes at most; a damaged stream leaves the
// rest zero.
std::vector<uint8_t> InflateCapped(const uint8_t* Src, size_t SrcLen, size_t Expected) {
  std::vector<uint8_t> out(Expected, 0);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(Src);
  z.avail_in = uInt(std::min<size_t>(SrcLen, 0x7FFFFFFF));
  z.next_out = out.data();
  z.avail_out = uInt(std::min<size_t>(Expected, 0x7FFFFFFF));
  while (z.avail_out > 0) {
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  return out;
}

// The colour layout of a (depth, mode) pair: the pixel format and the
// channel IDs that go to colour samples and to alpha.
struct TChannelLayout {
  TIEPixelFormat Format = ieNull;
  int ColorChannels = 0;  // IDs 0 .. ColorChannels-1
  int AlphaID = -100;     // the colour-numbered alpha channel, or none
};

TChannelLayout LayoutOf(int Depth, int Mode) {
  TChannelLayout l;
  auto set = [&](TIEPixelFormat f, int colors, int alphaId) {
    l.Format = f, l.ColorChannels = colors, l.AlphaID = alphaId;
  };
  if (Depth == 1 && Mode == 0) set(ie1g, 1, -100);
  else if (Depth == 8 && (Mode == 1 || Mode == 7 || Mode == 8)) set(ie8g, 1, 1);
  else if (Depth == 8 && Mode == 2) set(ie8p, 1, -100);
  else if (Depth == 8 && Mode == 3) set(ie24RGB, 3, 3);
  else if (Depth == 8 && Mode == 4) set(ieCMYK, 4, 4);
  else if (Depth == 8 && Mode == 9) set(ieCIELab, 3, 3);
  else if (Depth == 16 && (Mode == 1 || Mode == 8)) set(ie16g, 1, 1);
  else if (Depth == 16 && Mode == 3) set(ie48RGB, 3, 3);
  else if (Depth == 16 && Mode == 4) set(ieCMYK, 4, 4);
  else if (Depth == 16 && Mode == 9) set(ieCIELab, 3, 3);
  else if (Depth == 32 && Mode == 3) set(ie48RGB, 3, 3);
  return l;
}

double FloatSample(const uint8_t* P) {
  uint32_t bits = TByteReader::Load32(P, false);
  float v;
  std::memcpy(&v, &bits, 4);
  // The transfer assumes 0..1; anything outside (and NaN) is clamped there.
  if (!(v > 0.0f)) return 0.0;
  if (v > 1.0f) return 1.0;
  return std::pow(double(v), 256.0 / 563.0);
}

// Places one decoded row of channel ID into row y of Bitmap.
void PlaceRow(TIEBitmap* Bitmap, const TChannelLayout& Layout, int Depth, int ID, int32_t y, const uint8_t* Row,
              int32_t Width, int32_t TranspIndex) {
  const bool isAlpha = ID == -1 || ID == Layout.AlphaID;
  if (isAlpha) {
    TIEBitmap* alpha = Bitmap->GetAlphaChannel();
    auto* dst = static_cast<uint8_t*>(alpha->Scanline(y));
    for (int32_t x = 0; x < Width; ++x) {
      if (Depth == 8) dst[x] = Row[x];
      else if (Depth == 16) dst[x] = Row[2 * x];
      else dst[x] = uint8_t(FloatSample(Row + 4 * x) * 255.0);
    }
    alpha->SetFull(false);
    return;
  }
  void* line = Bitmap->Scanline(y);
  switch (Layout.Format) {
    case ie1g: {
      auto* dst = static_cast<uint8_t*>(line);
      const int32_t n = (Width + 7) / 8;
      for (int32_t i = 0; i < n; ++i) dst[i] = uint8_t(~Row[i]);
      break;
    }
    case ie8g:
      std::memcpy(line, Row, size_t(Width));
      break;
    case ie8p: {
      std::memcpy(line, Row, size_t(Width));
      if (TranspIndex >= 0) {
        auto* a = static_cast<uint8_t*>(Bitmap->GetAlphaChannel()->Scanline(y));
        for (int32_t x = 0; x < Width; ++x) a[x] = Row[x] == TranspIndex ? 0 : 255;
        Bitmap->GetAlphaChannel()->SetFull(false);
      }
      break;
    }
    case ie16g: {
      auto* dst = static_cast<uint16_t*>(line);
      for (int32_t x = 0; x < Width; ++x) dst[x] = TByteReader::Load16(Row + 2 * x, false);
      break;
    }
    case ie24RGB: {
      // Memory order is blue, green, red.
      auto* dst = static_cast<uint8_t*>(line) + (2 - ID);
      for (int32_t x = 0; x < Width; ++x) dst[3 * x] = Row[x];
      break;
    }
    case ieCMYK: {
      auto* dst = static_cast<uint8_t*>(line) + ID;
      const int step = Depth == 16 ? 2 : 1;
      for (int32_t x = 0; x < Width; ++x) dst[4 * x] = Row[step * x];
      break;
    }
    case ieCIELab: {
      auto* dst = static_cast<uint8_t*>(line) + ID;
      const int step = Depth == 16 ? 2 : 1;
      for (int32_t x = 0; x < Width; ++x) dst[3 * x] = uint8_t(ID == 0 ? Row[step * x] : Row[step * x] - 128);
      break;
    }
    case ie48RGB: {
      auto* dst = static_cast<uint16_t*>(line) + ID;
      for (int32_t x = 0; x < Width; ++x)
        dst[3 * x] = Depth == 16 ? TByteReader::Load16(Row + 2 * x, false)
                                 : uint16_t(FloatSample(Row + 4 * x) * 65535.0);
      break;
    }
    default:
      break;
  }
}

bool WantedChannel(const TChannelLayout& Layout, int ID) {
  if (Layout.Format == ieNull) return false;
  if (ID >= 0 && ID < Layout.ColorChannels) return true;
  if (Layout.Format == ie1g || Layout.Format == ie8p) return false;
  return ID == -1 || ID == Layout.AlphaID;
}

// Undoes the per-row difference coding of zip-with-prediction data.
void UnpredictRows(std::vector<uint8_t>& Data, int64_t RowBytes, int32_t Height, int Depth) {
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t* row = Data.data() + y * RowBytes;
    if (Depth == 8) {
      for (int64_t i = 1; i < RowBytes; ++i) row[i] = uint8_t(row[i] + row[i - 1]);
    } else if (Depth == 16) {
      for (int64_t i = 2; i + 1 < RowBytes; i += 2) {
        const uint16_t v = uint16_t(TByteReader::Load16(row + i, false) + TByteReader::Load16(row + i - 2, false));
        row[i] = uint8_t(v >> 8), row[i + 1] = uint8_t(v);
      }
    }
  }
}

// Decodes one channel held wholly in Data (compression code included) into
// Bitmap at Width x Height. RawRowBytes is the row length of uncompressed
// data. False, with the bitmap unchanged, for a channel that is not backed
// by its bytes or whose compression is unknown.
struct TChannelTarget {
  TIEBitmap* Bitmap;
  int32_t Width, Height;
  int Depth, Mode, ID;
  int64_t RawRowBytes;
  int32_t TranspIndex;
};

const char* DecodeChannel(TPSDReaderContext& C, const TChannelTarget& T, const uint8_t* Data, size_t Size) {
  const TChannelLayout layout = LayoutOf(T.Depth, T.Mode);
  if (!WantedChannel(layout, T.ID) || T.Width <= 0 || T.Height <= 0) return nullptr;
  if (Size < 2) return "PSD channel without its compression code";
  const uint16_t compression = TByteReader::Load16(Data, false);
  Data += 2, Size -= 2;
  const int64_t rowLen = (int64_t(T.Width) * T.Depth + 7) / 8;
  const int64_t decoded = rowLen * T.Height;
  if (compression == 0 && T.RawRowBytes * T.Height > int64_t(Size)) return "PSD channel shorter than its rectangle";
  if (compression == 1 && decoded > (int64_t(Size) + 2) * kPackBitsExpansion)
    return "PSD layer larger than its compressed data";
  if ((compression == 2 || compression == 3) && decoded > (int64_t(Size) + 64) * kZipExpansion)
    return "PSD layer larger than its compressed data";
  if (compression > 3) return "PSD channel with an unknown compression";
  if (compression == 3 && T.Depth == 32) return "PSD 32-bit zip prediction is not supported";

  if (T.Bitmap->Width() != T.Width || T.Bitmap->Height() != T.Height || T.Bitmap->PixelFormat() != layout.Format) {
    if (!T.Bitmap->Allocate(T.Width, T.Height, layout.Format, 0.0)) return "PSD image too large to allocate";
    if (layout.Format == ie8p) {
      for (int i = 0; i < 256; ++i) {
        if (C.colormap.size() == 768)
          T.Bitmap->SetPalette(i, TRGB{C.colormap[512 + i], C.colormap[256 + i], C.colormap[i]});
        else
          T.Bitmap->SetPalette(i, TRGB{uint8_t(i), uint8_t(i), uint8_t(i)});  // no table: a grey ramp
      }
    }
  }

  std::vector<uint8_t> row(static_cast<size_t>(rowLen), 0);
  if (compression == 0) {
    for (int32_t y = 0; y < T.Height; ++y) {
      std::memcpy(row.data(), Data + y * T.RawRowBytes, size_t(std::min(rowLen, T.RawRowBytes)));
      PlaceRow(T.Bitmap, layout, T.Depth, T.ID, y, row.data(), T.Width, T.TranspIndex);
      C.ReportRow();
    }
  } else if (compression == 1) {
    const size_t entry = C.IsPSB() ? 4 : 2;
    if (size_t(T.Height) * entry > Size) return "PSD row table past the channel's data";
    const uint8_t* table = Data;
    size_t at = size_t(T.Height) * entry;
    for (int32_t y = 0; y < T.Height; ++y) {
      const uint64_t count = entry == 4 ? TByteReader::Load32(table + y * 4, false) : TByteReader::Load16(table + y * 2, false);
      std::fill(row.begin(), row.end(), 0);
      const size_t avail = Size - std::min(at, Size);
      const size_t take = size_t(std::min<uint64_t>(count, avail));
      if (take < count) ProgressWarn("PSD image data ends early");
      UnpackBits(Data + at, take, row.data(), row.size());
      at += take;
      PlaceRow(T.Bitmap, layout, T.Depth, T.ID, y, row.data(), T.Width, T.TranspIndex);
      C.ReportRow();
    }
  } else {
    std::vector<uint8_t> plain = InflateCapped(Data, Size, size_t(decoded));
    if (compression == 3) UnpredictRows(plain, rowLen, T.Height, T.Depth);
    for (int32_t y = 0; y < T.Height; ++y) {
      PlaceRow(T.Bitmap, layout, T.Depth, T.ID, y, plain.data() + y * rowLen, T.Width, T.TranspIndex);
      C.ReportRow();
    }
  }
  return nullptr;
}

// ---- Image resources ----

void HandleResource(TPSDReaderContext& C, uint16_t ID, const std::vector<uint8_t>& D) {
  TIOParams* P = C.IOParams;
  const TByteReader r(D, false);
  switch (ID) {
    case 1005:
      if (D.size() > 15) P->SetDpiAsRead(int32_t(r.U32At(0)) / 65536, int32_t(r.U32At(8)) / 65536);
      break;
    case 1028:
      P->IPTC_Info()->LoadFromStandardBuffer(D.data(), int32_t(D.size()));
      break;
    case 1036:
      if (D.size() > 27) {
        if (!P->EXIF_Bitmap()) P->SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
        TReadOnlyMemoryStream jpeg(D.data() + 28, int64_t(D.size() - 28));
        TIOParams thumbParams;
        bool aborting = false;
        TProgressRec own = ProgressInitAbortOnly(aborting, true);
        try {
          LoadJPEGStream(&jpeg, P->EXIF_Bitmap(), &thumbParams, own, TJPEGReadOptions());
        } catch (const std::exception&) {
          aborting = true;  // a damaged thumbnail is no reason to refuse the document
        }
        // The thumbnail's own troubles are not the document's.
        (void)ProgressTakeFailure();
        (void)ProgressTakeWarning();
        if (aborting) {
          P->EXIF_Bitmap()->Clear();
          break;
        }
        if (P->GetThumbnail() && C.MergedBitmap) {
          C.LoadLayers = false;
          C.MergedBitmap->AssignEx(P->EXIF_Bitmap(), false);
          C.thumbnailLoaded = true;
        }
      }
      break;
    case 1039:
      P->InputICCProfile()->LoadFromBuffer(D.data(), int32_t(D.size()));
      C.hasICC = true;
      break;
    case 1047:
      if (D.size() >= 2) C.transpindex = r.U16At(0);
      break;
    case 1057:
      if (D.size() > 4) P->PSD_HasMergedImage = D[4] != 0;
      break;
    case 1058:
      if (P->GetMetaData) {
        const int32_t dx = P->DpiX(), dy = P->DpiY();
        if (IEReadExifBlock(D.data(), int64_t(D.size()), P, false)) P->SetDpiAsRead(dx, dy);
      }
      break;
    case 1060:
      P->SetXMP_Info(AnsiString(reinterpret_cast<const char*>(D.data()), D.size()));
      break;
    default:
      break;
  }
}

void ReadResources(TPSDReaderContext& C) {
  const int64_t S = C.U32("Truncated PSD resource section");
  const int64_t start = C.Position();
  const int64_t end = start + std::min<int64_t>(S, C.Remaining());
  while (C.Position() < end) {
    if (C.Position() & 1) C.Stream->Seek(1, soCurrent);
    if (end - C.Position() < 12) break;
    char sig[4];
    C.ReadExact(sig, 4, "Truncated PSD resource");
    if (std::memcmp(sig, "8BIM", 4) != 0) break;
    const uint16_t id = C.U16("Truncated PSD resource");
    const uint8_t n = C.U8("Truncated PSD resource");
    if (n > C.Remaining()) break;
    C.Stream->Seek(n + ((n % 2 == 0) ? 1 : 0), soCurrent);
    if (C.Remaining() < 4) break;
    const int32_t D = int32_t(C.U32("Truncated PSD resource"));
    if (D <= 0 || D > C.Remaining()) break;
    HandleResource(C, id, C.ReadBlock(D, "Truncated PSD resource"));
  }
  C.SeekTo(start + S);
  if (start + S > C.StreamSize) throw TPSDFailure{"PSD resource section past the end of the file"};
}

// ---- Layers ----

String NameOf(const TLayerRecord& R) { return R.HasUnicodeName ? R.UnicodeName : AnsiToString(R.Name); }

void ReadExtraBlocks(const uint8_t* P, size_t Size, TLayerRecord& R) {
  size_t at = 0;
  while (at + 12 <= Size) {
    const bool sigOK = std::memcmp(P + at, "8BIM", 4) == 0 || std::memcmp(P + at, "8B64", 4) == 0;
    if (!sigOK) break;
    const std::string key(reinterpret_cast<const char*>(P + at + 4), 4);
    const uint64_t len = TByteReader::Load32(P + at + 8, false);
    at += 12;
    if (len > Size - at) break;
    if (key == "luni" && len >= 4) {
      const uint64_t count = TByteReader::Load32(P + at, false);
      if (count <= (len - 4) / 2) {
        String name;
        for (uint64_t i = 0; i < count; ++i) {
          const char16_t ch = char16_t(TByteReader::Load16(P + at + 4 + 2 * i, false));
          if (ch == 0) break;
          name.append(QChar(ch));
        }
        R.UnicodeName = name;
        R.HasUnicodeName = true;
      }
    }
    at += size_t(len);
  }
}

TLayerRecord ReadLayerRecord(TPSDReaderContext& C, int64_t SectionEnd) {
  const char* cut = "Truncated PSD layer record";
  TLayerRecord R;
  R.Top = int32_t(C.U32(cut)), R.Left = int32_t(C.U32(cut));
  R.Bottom = int32_t(C.U32(cut)), R.Right = int32_t(C.U32(cut));
  const uint16_t nch = C.U16(cut);
  if (nch > kMaxLayerChannels) throw TPSDFailure{"PSD layer with too many channels"};
  for (uint16_t i = 0; i < nch; ++i) {
    TChannelInfo ch;
    ch.ID = int16_t(C.U16(cut));
    ch.Length = C.Length(cut);
    R.Channels.push_back(ch);
  }
  char sig[4], key[4];
  C.ReadExact(sig, 4, cut);
  C.ReadExact(key, 4, cut);
  R.Key.assign(key, 4);
  R.Opacity = C.U8(cut);
  (void)C.U8(cut);  // clipping
  R.Flags = C.U8(cut);
  (void)C.U8(cut);  // filler
  const int64_t E = C.U32(cut);
  const int64_t extraStart = C.Position();
  if (extraStart + E > SectionEnd) throw TPSDFailure{"PSD layer record past the layer section"};
  const int64_t extraEnd = extraStart + E;
  const int64_t M = C.U32(cut);
  if (C.Position() + M > extraEnd) throw TPSDFailure{"PSD layer mask past its record"};
  const int64_t maskStart = C.Position();
  if (M >= 16) {
    R.MaskTop = int32_t(C.U32(cut)), R.MaskLeft = int32_t(C.U32(cut));
    R.MaskBottom = int32_t(C.U32(cut)), R.MaskRight = int32_t(C.U32(cut));
  }
  C.SeekTo(maskStart + M);
  const int64_t B = C.U32(cut);
  if (C.Position() + B > extraEnd) throw TPSDFailure{"PSD blending ranges past their record"};
  C.Stream->Seek(B, soCurrent);
  if (C.Position() < extraEnd) {
    const uint8_t n = C.U8(cut);
    if (C.Position() + n > extraEnd) throw TPSDFailure{"PSD layer name past its record"};
    std::vector<uint8_t> name = C.ReadBlock(n, cut);
    R.Name.assign(reinterpret_cast<const char*>(name.data()), name.size());
    // The name field is padded to a multiple of 4 (count byte included).
    const int64_t pad = (4 - (1 + n) % 4) % 4;
    C.Stream->Seek(std::min<int64_t>(pad, extraEnd - C.Position()), soCurrent);
  }
  if (C.Position() < extraEnd) {
    std::vector<uint8_t> blocks = C.ReadBlock(extraEnd - C.Position(), cut);
    ReadExtraBlocks(blocks.data(), blocks.size(), R);
  }
  C.SeekTo(extraEnd);
  return R;
}

bool CheckRect(int64_t W, int64_t H) { return W >= 0 && H >= 0 && W <= kMaxSide && H <= kMaxSide; }

void ReadLayers(TPSDReaderContext& C, const String& SelectLayer) {
  const char* cut = "Truncated PSD layer section";
  const int64_t L = int64_t(std::min<uint64_t>(C.Length(cut), uint64_t(INT64_MAX / 2)));
  const int64_t P = C.Position();
  if (L <= 0) return;
  if (L > C.Remaining()) throw TPSDFailure{"PSD layer section past the end of the file"};
  const int64_t sectionEnd = P + L;
  const int64_t infoLen = int64_t(std::min<uint64_t>(C.Length(cut), uint64_t(INT64_MAX / 2)));
  if (infoLen < 2 || C.Position() + infoLen > sectionEnd) return C.SeekTo(sectionEnd);
  const int64_t infoEnd = C.Position() + infoLen;
  int32_t count = int16_t(C.U16(cut));
  C.IOParams->PSD_HasPremultipliedAlpha = count < 0;
  count = std::abs(count);
  if ((count > 1 && !C.LoadLayers) || C.layers == nullptr) return C.SeekTo(sectionEnd);

  std::vector<TLayerRecord> records;
  for (int32_t i = 0; i < count; ++i) records.push_back(ReadLayerRecord(C, infoEnd));
  // Every channel's data must lie inside the layer information.
  uint64_t total = 0;
  for (const TLayerRecord& r : records)
    for (const TChannelInfo& ch : r.Channels) {
      if (ch.Length > uint64_t(infoEnd)) throw TPSDFailure{"PSD layer channel data past the layer section"};
      total += ch.Length;
    }
  if (total > uint64_t(infoEnd - C.Position())) throw TPSDFailure{"PSD layer channel data past the layer section"};

  TIEDocLayerList& list = *C.layers;
  const size_t base = list.size();
  for (const TLayerRecord& r : records) {
    auto layer = std::make_unique<TIEDocImageLayer>();
    layer->PosX = r.Left, layer->PosY = r.Top;
    layer->Operation = PSDKeyToBlendMode(r.Key);
    layer->Opacity = r.Opacity / 255.0;
    layer->Name = NameOf(r);
    layer->Visible = (r.Flags & 2) == 0;
    list.push_back(std::move(layer));
  }

  auto extent = [](const TLayerRecord& r) {
    int64_t h = std::max(r.Height(), r.MaskHeight());
    return std::max<int64_t>(h, 0) * int64_t(r.Channels.size());
  };
  C.XProgress.val = 0, C.XProgress.per1 = 0;
  int64_t tot = 0;
  for (const TLayerRecord& r : records) tot += extent(r);
  C.XProgress.tot = int32_t(std::min<int64_t>(tot, INT32_MAX));

  size_t j = base;
  for (const TLayerRecord& r : records) {
    const bool skipLayer = !SelectLayer.isEmpty() && SelectLayer != NameOf(r);
    if (!SelectLayer.isEmpty() && !skipLayer) C.XProgress.tot = int32_t(std::min<int64_t>(extent(r), INT32_MAX));
    for (const TChannelInfo& ch : r.Channels) {
      const int64_t start = C.Position();
      const int64_t len = int64_t(ch.Length);
      if (!skipLayer) {
        std::vector<uint8_t> data = C.ReadBlock(len, "PSD layer channel data past the layer section");
        const char* problem = nullptr;
        if (ch.ID == -2) {
          if (!CheckRect(r.MaskWidth(), r.MaskHeight())) throw TPSDFailure{"PSD layer mask with an impossible rectangle"};
          auto mask = std::make_unique<TIEDocImageLayer>();
          mask->PosX = r.MaskLeft, mask->PosY = r.MaskTop;
          mask->IsMask = true, mask->Visible = false;
          TChannelTarget t{mask->GetBitmap(), int32_t(r.MaskWidth()), int32_t(r.MaskHeight()), 8, 1, 0,
                           (r.MaskWidth() * C.header.Depth + 7) / 8, -1};
          problem = DecodeChannel(C, t, data.data(), data.size());
          list.insert(list.begin() + std::ptrdiff_t(std::min(j + 1, list.size())), std::move(mask));
        } else {
          if (!CheckRect(r.Width(), r.Height())) throw TPSDFailure{"PSD layer with an impossible rectangle"};
          if (j < list.size() && list[j]->IsMask) ++j;
          if (j < list.size()) {
            TIEDocImageLayer* target = list[j]->AsImageLayer();
            TChannelTarget t{target->GetBitmap(), int32_t(r.Width()), int32_t(r.Height()), C.header.Depth,
                             C.header.Mode, ch.ID, (r.Width() * C.header.Depth + 7) / 8, C.transpindex};
            problem = DecodeChannel(C, t, data.data(), data.size());
          }
        }
        // A channel this reader cannot decode is left out; one that is not
        // backed by its data marks the file as damaged.
        if (problem && std::strstr(problem, "not supported") == nullptr &&
            std::strstr(problem, "unknown compression") == nullptr)
          throw TPSDFailure{problem};
      }
      C.SeekTo(start + len);
    }
    ++j;
  }

  // Layers that got no pixels (group markers, layers left out by name).
  for (size_t k = list.size(); k-- > base;) {
    TIEDocImageLayer* l = list[k]->AsImageLayer();
    if (l && l->GetBitmap()->IsEmpty()) list.erase(list.begin() + std::ptrdiff_t(k));
  }
  C.SeekTo(sectionEnd);
}

void ReadMergedImage(TPSDReaderContext& C) {
  const char* cut = "Truncated PSD merged image";
  const uint16_t compression = C.U16(cut);
  const TPSDHeader& h = C.header;
  if (compression > 1) throw TPSDFailure{"PSD merged image with zip compression is not supported"};
  if (int64_t(h.Rows) > kMaxSide || int64_t(h.Columns) > kMaxSide)
    throw TPSDFailure{"PSD image larger than 300000 pixels a side"};
  const int64_t rowLen = (int64_t(h.Columns) * h.Depth + 7) / 8;
  const int64_t rows = int64_t(h.Channels) * h.Rows;
  const int entry = C.IsPSB() ? 4 : 2;
  // The rows must be backed by bytes before anything is sized from them.
  if (compression == 0 && rowLen * rows > C.Remaining()) throw TPSDFailure{"Truncated PSD merged image"};
  if (compression == 1) C.Need(rows * entry, "PSD row table past the end of the file");
  std::vector<uint64_t> counts(static_cast<size_t>(rows), uint64_t(rowLen));
  if (compression == 1) {
    std::vector<uint8_t> table = C.ReadBlock(rows * entry, "PSD row table past the end of the file");
    for (int64_t i = 0; i < rows; ++i)
      counts[size_t(i)] = entry == 4 ? TByteReader::Load32(&table[size_t(i * 4)], false)
                                     : TByteReader::Load16(&table[size_t(i * 2)], false);
  }
  uint64_t total = 0;
  for (uint64_t c : counts) total += c;
  const int64_t available = C.Remaining();
  if (compression == 0 && total > uint64_t(available)) throw TPSDFailure{"Truncated PSD merged image"};
  if (compression == 1 && rowLen * rows > (available + 2) * kPackBitsExpansion)
    throw TPSDFailure{"Truncated PSD merged image"};
  std::vector<uint8_t> data = C.ReadBlock(std::min<int64_t>(int64_t(std::min<uint64_t>(total, INT64_MAX)), available), cut);
  // Rows past the end of the file stay blank: the picture loads with what
  // the file holds.
  if (total > uint64_t(available)) ProgressWarn("PSD image data ends early");

  const TChannelLayout layout = LayoutOf(h.Depth, h.Mode);
  if (layout.Format == ieNull) return;  // a depth and mode pair this reader does not decode
  C.XProgress.val = 0, C.XProgress.per1 = 0;
  C.XProgress.tot = int32_t(std::min<int64_t>(rows, INT32_MAX));
  TIEBitmap* B = C.MergedBitmap;
  const int32_t W = int32_t(h.Columns), H = int32_t(h.Rows);
  if (W == 0 || H == 0) return;
  if (!B->Allocate(W, H, layout.Format, 0.0)) throw TPSDFailure{"PSD image too large to allocate"};
  if (layout.Format == ie8p)
    for (int i = 0; i < 256; ++i)
      B->SetPalette(i, C.colormap.size() == 768 ? TRGB{C.colormap[512 + i], C.colormap[256 + i], C.colormap[i]}
                                                : TRGB{uint8_t(i), uint8_t(i), uint8_t(i)});
  std::vector<uint8_t> row(static_cast<size_t>(rowLen));
  size_t at = 0, rowIndex = 0;
  for (int ch = 0; ch < h.Channels; ++ch) {
    const bool wanted = WantedChannel(layout, ch);
    for (int32_t y = 0; y < H; ++y, ++rowIndex) {
      const size_t take = size_t(std::min<uint64_t>(counts[rowIndex], data.size() - std::min(at, data.size())));
      if (wanted) {
        std::fill(row.begin(), row.end(), 0);
        if (compression == 0) std::memcpy(row.data(), data.data() + at, std::min(take, row.size()));
        else UnpackBits(data.data() + at, take, row.data(), row.size());
        PlaceRow(B, layout, h.Depth, ch, y, row.data(), W, C.transpindex);
      }
      at += take;
      C.ReportRow();
    }
  }
}

void FinishColours(TPSDReaderContext& C, TIEBitmap* B) {
  if (B == nullptr || B->IsEmpty() || B->PixelFormat() == ie1g) return;
  TIOParams* P = C.IOParams;
  if (!P->NativePixelFormat) {
    TIEICC* in = P->InputICCProfileOrNull();
    TIEICC* out = P->OutputICCProfileOrNull();
    if (C.hasICC && IEGetGlobalSettings()->EnableCMS() && in && in->IsValid() && !in->Applied() && out &&
        out->IsValid() && in->ConvertBitmap(B, ie24RGB, out))
      return;
    if (B->PixelFormat() != ie24RGB) B->SetPixelFormat(ie24RGB);
  } else if (TIEICC* in = P->InputICCProfileOrNull(); in && B->ColorProfile()) {
    B->ColorProfile()->Assign(in);
  }
}

}  // namespace

TIERenderOperation PSDKeyToBlendMode(const std::string& Key) {
  for (const TBlendKey& k : kBlendKeys)
    if (Key == k.Key) return k.Mode;
  return ielNormal;
}

std::string BlendModeToPSDKey(TIERenderOperation Mode) {
  for (const TBlendKey& k : kBlendKeys)
    if (Mode == k.Mode) return k.Key;
  return "norm";
}

bool ProbePSDStream(TStream* Stream) {
  const int64_t pos = Stream->Position();
  uint8_t h[kHeaderSize];
  const bool got = Stream->Read(h, kHeaderSize) == kHeaderSize;
  Stream->SetPosition(pos);
  TPSDHeader header;
  return got && ParseHeader(h, header);
}

void LoadPSDStream(TStream* Stream, TIEBitmap* MergedBitmap, TIOParams* Params, TProgressRec& Progress,
                   bool LoadLayers, TIEDocLayerList* Layers) {
  TPSDReaderContext C(Stream, Params, Progress);
  C.MergedBitmap = MergedBitmap;
  C.LoadLayers = LoadLayers;
  C.layers = Layers;
  C.StreamSize = Stream->Size();
  ProgressReport(C.XProgress, 0);

  uint8_t h[kHeaderSize];
  if (Stream->Read(h, kHeaderSize) != kHeaderSize || !ParseHeader(h, C.header))
    return ProgressFail(Progress, "Not a PSD file: invalid header");

  std::unique_ptr<TIEBitmap> temp;
  if (MergedBitmap && MergedBitmap->EncapsulatedFromTBitmap()) {
    temp = std::make_unique<TIEBitmap>();
    C.MergedBitmap = temp.get();
  }
  const size_t layersBefore = Layers ? Layers->size() : 0;
  try {
    Params->SetImageCount(1);
    Params->SetWidth(int32_t(std::min<uint32_t>(C.header.Columns, INT32_MAX)));
    Params->SetHeight(int32_t(std::min<uint32_t>(C.header.Rows, INT32_MAX)));
    Params->OriginalWidth = Params->Width(), Params->OriginalHeight = Params->Height();
    Params->BitsPerSample = C.header.Depth;
    Params->SamplesPerPixel = C.header.Channels;
    Params->SetDpiAsRead(96, 96);

    const int64_t cmLen = C.U32("Truncated PSD colour table");
    if (cmLen == 768) C.colormap = C.ReadBlock(768, "Truncated PSD colour table");
    else C.Skip(cmLen, "PSD colour table past the end of the file");

    C.transpindex = -1;
    ReadResources(C);
    if (!Params->PSD_HasMergedImage && !(Params->GetThumbnail() && C.thumbnailLoaded)) C.LoadLayers = true;
    const String select = AnsiToString(Params->PSD_SelectLayer);
    if (C.Remaining() > 0) ReadLayers(C, select);

    const bool noLayers = !C.LoadLayers || Layers == nullptr || Layers->size() == layersBefore;
    if (C.MergedBitmap && noLayers && !(Params->GetThumbnail() && C.thumbnailLoaded) && select.isEmpty())
      ReadMergedImage(C);

    if (Layers)
      for (size_t k = layersBefore; k < Layers->size(); ++k)
        if (!(*Layers)[k]->IsMask)
          if (TIEDocImageLayer* l = (*Layers)[k]->AsImageLayer()) FinishColours(C, l->GetBitmap());
    FinishColours(C, C.MergedBitmap);
  } catch (const TPSDFailure& f) {
    if (Layers) Layers->resize(layersBefore);
    ProgressFail(Progress, f.Reason);
  } catch (const EReadError&) {
    if (Layers) Layers->resize(layersBefore);
    ProgressFail(Progress, "Truncated PSD file");
  } catch (const std::bad_alloc&) {
    if (Layers) Layers->resize(layersBefore);
    ProgressFail(Progress, "PSD image too large to allocate");
  }
  if (temp && MergedBitmap) MergedBitmap->AssignEx(temp.get(), false);
}

bool PSDMergeLayers(TIEDocLayerList& Layers, TIEBitmap* Bitmap, int32_t Width, int32_t Height) {
  // The page comes from the header alone; a page far larger than the layers
  // that fill it is not taken on trust.
  int64_t layerPixels = 0;
  for (auto& entry : Layers)
    if (TIEDocImageLayer* l = entry->AsImageLayer()) layerPixels += int64_t(l->GetBitmap()->Width()) * l->GetBitmap()->Height();
  const int64_t page = int64_t(std::max(1, Width)) * std::max(1, Height);
  if (page > (int64_t(1) << 26) && page > 4 * layerPixels) return false;
  if (!Bitmap->Allocate(std::max(1, Width), std::max(1, Height), ie24RGB, 16777215.0)) return false;
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  for (int32_t y = 0; y < alpha->Height(); ++y) std::memset(alpha->Scanline(y), 0, size_t(alpha->Width()));
  for (auto& entry : Layers) {
    TIEDocImageLayer* layer = entry->AsImageLayer();
    if (!layer || layer->IsMask || !layer->Visible) continue;
    TIEBitmap* src = layer->GetBitmap();
    if (src->IsEmpty()) continue;
    if (src->PixelFormat() != ie24RGB) src->SetPixelFormat(ie24RGB);
    TIEBitmap* srcAlpha = src->HasAlphaChannel(false) ? src->AlphaChannel() : nullptr;
    const double opacity = std::clamp(layer->Opacity, 0.0, 1.0);
    for (int32_t sy = 0; sy < src->Height(); ++sy) {
      const int32_t y = sy + layer->PosY;
      if (y < 0 || y >= Bitmap->Height()) continue;
      const auto* s = static_cast<const TRGB*>(src->Scanline(sy));
      const auto* sa = srcAlpha ? static_cast<const uint8_t*>(srcAlpha->Scanline(sy)) : nullptr;
      auto* d = static_cast<TRGB*>(Bitmap->Scanline(y));
      auto* da = static_cast<uint8_t*>(alpha->Scanline(y));
      for (int32_t sx = 0; sx < src->Width(); ++sx) {
        const int32_t x = sx + layer->PosX;
        if (x < 0 || x >= Bitmap->Width()) continue;
        const double a = (sa ? sa[sx] / 255.0 : 1.0) * opacity;
        if (a <= 0) continue;
        TRGB blended = d[x];
        if (da[x] > 0) BlendRGBPixel(s[sx], blended, layer->Operation, y);
        else blended = s[sx];
        const double under = da[x] / 255.0;
        const double out = a + under * (1 - a);
        auto mix = [&](uint8_t top, uint8_t bottom) {
          return uint8_t(std::clamp((top * a + bottom * under * (1 - a)) / out, 0.0, 255.0) + 0.5);
        };
        d[x] = TRGB{mix(blended.b, d[x].b), mix(blended.g, d[x].g), mix(blended.r, d[x].r)};
        da[x] = uint8_t(std::clamp(out * 255.0 + 0.5, 0.0, 255.0));
      }
    }
  }
  alpha->SetFull(false);
  return true;
}

void IEReadPSDStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  if (ParamsOnly) return LoadPSDStream(Stream, nullptr, Params, Progress, false, nullptr);
  TIEDocLayerList layers;
  LoadPSDStream(Stream, Bitmap, Params, Progress, false, &layers);
  if (ProgressAborted(Progress)) return;
  if (!Params->PSD_HasMergedImage && !layers.empty() && !Params->GetThumbnail())
    if (!PSDMergeLayers(layers, Bitmap, Params->Width(), Params->Height()))
      ProgressFail(Progress, "PSD page too large for its layers");
}
