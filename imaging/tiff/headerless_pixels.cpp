// Raw bitmap reader and writer, through 8 KB buffered streams so the text
// forms' single-byte reads and writes stay cheap.
#include "imaging/tiff/headerless_pixels.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/scanline_length.h"
#include "imaging/pixel/buffered_streams.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBufferSize = 8192;
constexpr int kMaxDigits = 34;

enum class TSample { Byte, Word, Float };

TSample SampleOf(TIEPixelFormat F) {
  if (F == ie16g || F == ie48RGB) return TSample::Word;
  if (F == ie32f) return TSample::Float;
  return TSample::Byte;
}

int SampleBytes(TSample S) { return S == TSample::Byte ? 1 : S == TSample::Word ? 2 : 4; }

int ChannelsOf(TIEPixelFormat F) {
  switch (F) {
    case ie24RGB: case ie48RGB: return 3;
    case ieCMYK: return 4;
    default: return 1;
  }
}

// ---- Text samples ----

class TTextReader {
 public:
  TTextReader(TStream* S, bool Hex) : fS(S), fHex(Hex) {}
  // The next number's characters; empty at the end of the data.
  std::string Next() {
    uint8_t c = 0;
    while (fS->Read(&c, 1) == 1)
      if (IsDigit(c)) break;
      else c = 0;
    std::string digits;
    if (c == 0) return digits;
    digits += char(c);
    while (digits.size() < size_t(kMaxDigits) && fS->Read(&c, 1) == 1) {
      if (!IsDigit(c)) return digits;  // the byte that ends them is consumed
      digits += char(c);
    }
    return digits;
  }

 private:
  bool IsDigit(uint8_t c) const { return (c >= '0' && c <= '9') || (fHex && c >= 'A' && c <= 'F'); }
  TStream* fS;
  bool fHex;
};

uint32_t ParseUnsigned(const std::string& Digits, bool Hex) {
  uint32_t v = 0;
  for (char c : Digits) v = v * (Hex ? 16u : 10u) + uint32_t(c <= '9' ? c - '0' : c - 'A' + 10);
  return v;
}

// Stores one text sample at P.
void ReadTextSample(TTextReader& R, TSample S, bool Hex, uint8_t* P) {
  const std::string digits = R.Next();
  if (S == TSample::Float) {
    if (Hex) throw EIEException("Format unsupported");
    float f = digits.empty() ? 0.0f : std::strtof(digits.c_str(), nullptr);
    std::memcpy(P, &f, 4);
  } else if (S == TSample::Word) {
    const uint16_t v = uint16_t(ParseUnsigned(digits, Hex));
    std::memcpy(P, &v, 2);
  } else {
    *P = uint8_t(ParseUnsigned(digits, Hex));
  }
}

void WriteTextSample(TStream* W, TSample S, bool Hex, const uint8_t* P) {
  char text[48];
  if (S == TSample::Float) {
    float f;
    std::memcpy(&f, P, 4);
    std::snprintf(text, sizeof(text), "%.9g\n", double(f));  // the C locale: "." as separator
  } else {
    uint32_t v = P[0];
    if (S == TSample::Word) {
      uint16_t w;
      std::memcpy(&w, P, 2);
      v = w;
    }
    std::snprintf(text, sizeof(text), Hex ? "%04X\n" : "%u\n", v);
  }
  W->WriteBuffer(text, int64_t(std::strlen(text)));
}

// ---- Rows ----

struct TLayout {
  TIEPixelFormat Format;
  TSample Sample;
  int Channels;
  bool Text, Hex;
  int64_t S;  // the stream's row length in bytes (binary data)
};

TLayout LayoutOf(TIEBitmap* B, TIOParams* P) {
  TLayout l;
  l.Format = B->PixelFormat();
  l.Sample = SampleOf(l.Format);
  l.Channels = ChannelsOf(l.Format);
  l.Text = P->BMPRAW_DataFormat != dfBinary;
  l.Hex = P->BMPRAW_DataFormat == dfTextHex;
  l.S = ScanlineByteLength(B->Width(), B->BitCount(), P->BMPRAW_RowAlign);
  return l;
}

void Skip(TStream* S, int64_t Count) {
  if (Count > 0) S->Seek(Count, soCurrent);
}

void ReadInterleaved(TStream* S, TIEBitmap* B, const TLayout& L, TProgressRec& Progress) {
  const int64_t rowLen = B->RowLen();
  TTextReader text(S, L.Hex);
  int32_t last = kProgressNoLast;
  const double step = 100.0 / B->Height();
  for (int32_t y = 0; y < B->Height(); ++y) {
    auto* row = static_cast<uint8_t*>(B->Scanline(y));
    if (!L.Text) {
      (void)S->Read(row, std::min(rowLen, L.S));
    } else if (L.Format == ie1g) {
      // One text sample per pixel, 0 or not.
      for (int32_t x = 0; x < B->Width(); ++x) {
        uint8_t v = 0;
        ReadTextSample(text, TSample::Byte, L.Hex, &v);
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = v ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
      }
    } else {
      const int sb = SampleBytes(L.Sample);
      for (int64_t i = 0; i < int64_t(B->Width()) * L.Channels; ++i) ReadTextSample(text, L.Sample, L.Hex, row + i * sb);
    }
    if (!L.Text) Skip(S, L.S - rowLen);
    ProgressReportChanged(Progress, int32_t(step * y), last);
  }
}

void ReadPlanes(TStream* S, TIEBitmap* B, const TLayout& L, int32_t Align, TProgressRec& Progress) {
  const int sb = SampleBytes(L.Sample);
  const int64_t planeRow = ScanlineByteLength(B->Width(), sb * 8, Align);
  std::vector<uint8_t> buf(size_t(std::max<int64_t>(planeRow, int64_t(B->Width()) * sb)));
  TTextReader text(S, L.Hex);
  int32_t last = kProgressNoLast;
  for (int k = 0; k < L.Channels; ++k) {
    ProgressReportChanged(Progress, 100 * k / L.Channels, last);
    for (int32_t y = 0; y < B->Height(); ++y) {
      std::fill(buf.begin(), buf.end(), 0);
      if (!L.Text) (void)S->Read(buf.data(), planeRow);
      else
        for (int32_t x = 0; x < B->Width(); ++x) ReadTextSample(text, L.Sample, L.Hex, buf.data() + x * sb);
      auto* row = static_cast<uint8_t*>(B->Scanline(y));
      for (int32_t x = 0; x < B->Width(); ++x)
        std::memcpy(row + (size_t(x) * L.Channels + k) * sb, buf.data() + size_t(x) * sb, size_t(sb));
    }
  }
  ProgressReportChanged(Progress, 100, last);
}

// Exchanges the first and third sample of every pixel.
void SwapOuterSamples(TIEBitmap* B) {
  const bool wide = B->PixelFormat() == ie48RGB;
  for (int32_t y = 0; y < B->Height(); ++y) {
    if (wide) {
      auto* p = static_cast<uint16_t*>(B->Scanline(y));
      for (int32_t x = 0; x < B->Width(); ++x) std::swap(p[3 * x], p[3 * x + 2]);
    } else {
      auto* p = static_cast<uint8_t*>(B->Scanline(y));
      for (int32_t x = 0; x < B->Width(); ++x) std::swap(p[3 * x], p[3 * x + 2]);
    }
  }
}

// Whether the bitmap's memory order differs from the stream's for Order:
// ie24RGB holds blue first, ie48RGB red first.
bool NeedsSwap(TIEPixelFormat F, TIOBMPRAWChannelOrder Order) {
  if (F == ie24RGB) return Order == coRGB;
  if (F == ie48RGB) return Order == coBGR;
  return false;
}

void WriteRowsOf(TStream* W, TIEBitmap* B, const TLayout& L, bool Swap, TProgressRec& Progress) {
  const int64_t rowLen = B->RowLen();
  std::vector<uint8_t> row(static_cast<size_t>(rowLen));
  int32_t last = kProgressNoLast;
  const double step = 100.0 / B->Height();
  const int sb = SampleBytes(L.Sample);
  for (int32_t y = 0; y < B->Height(); ++y) {
    std::memcpy(row.data(), B->Scanline(y), size_t(rowLen));
    if (Swap)
      for (int32_t x = 0; x < B->Width(); ++x)
        for (int b = 0; b < sb; ++b) std::swap(row[size_t(3 * x) * sb + b], row[size_t(3 * x + 2) * sb + b]);
    if (!L.Text) {
      W->WriteBuffer(row.data(), std::min(rowLen, L.S));
      // The surplus of a wider alignment is written as zeros.
      if (L.S > rowLen) {
        const std::vector<uint8_t> zeros(static_cast<size_t>(L.S - rowLen), 0);
        W->WriteBuffer(zeros.data(), int64_t(zeros.size()));
      }
    } else if (L.Format == ie1g) {
      for (int32_t x = 0; x < B->Width(); ++x) {
        const uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1;
        WriteTextSample(W, TSample::Byte, L.Hex, &v);
      }
    } else {
      for (int64_t i = 0; i < int64_t(B->Width()) * L.Channels; ++i) WriteTextSample(W, L.Sample, L.Hex, row.data() + i * sb);
    }
    ProgressReportChanged(Progress, int32_t(step * y), last);
  }
}

void WritePlanes(TStream* W, TIEBitmap* B, const TLayout& L, int32_t Align, const std::vector<int>& Order,
                 TProgressRec& Progress) {
  const int sb = SampleBytes(L.Sample);
  const int64_t planeRow = ScanlineByteLength(B->Width(), sb * 8, Align);
  std::vector<uint8_t> buf(size_t(std::max<int64_t>(planeRow, int64_t(B->Width()) * sb)));
  int32_t last = kProgressNoLast;
  for (size_t n = 0; n < Order.size(); ++n) {
    ProgressReportChanged(Progress, int32_t(100 * n / Order.size()), last);
    const int k = Order[n];
    for (int32_t y = 0; y < B->Height(); ++y) {
      std::fill(buf.begin(), buf.end(), 0);
      const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
      for (int32_t x = 0; x < B->Width(); ++x)
        std::memcpy(buf.data() + size_t(x) * sb, row + (size_t(x) * L.Channels + k) * sb, size_t(sb));
      if (!L.Text) W->WriteBuffer(buf.data(), planeRow);
      else
        for (int32_t x = 0; x < B->Width(); ++x) WriteTextSample(W, L.Sample, L.Hex, buf.data() + x * sb);
    }
  }
  ProgressReportChanged(Progress, 100, last);
}

bool Unsupported(TIEPixelFormat F) { return F == ieNull || F == ieCIELab || F == ie32RGB; }

}  // namespace

void LoadRawBitmapStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  if (Unsupported(Bitmap->PixelFormat()) || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  if (Params->BMPRAW_RowAlign < 8) return ProgressFail(Progress, "Raw bitmap row alignment below 8 bits");
  TIEBufferedReadStream S(Stream, kBufferSize);
  Skip(&S, Params->BMPRAW_HeaderSize);
  const TLayout L = LayoutOf(Bitmap, Params);
  const bool planar = Params->BMPRAW_Planes == plPlanar && L.Channels > 1;
  if (planar) ReadPlanes(&S, Bitmap, L, Params->BMPRAW_RowAlign, Progress);
  else ReadInterleaved(&S, Bitmap, L, Progress);
  if (NeedsSwap(L.Format, Params->BMPRAW_ChannelOrder)) SwapOuterSamples(Bitmap);
}

void SaveRawBitmapStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  if (Unsupported(Bitmap->PixelFormat()) || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  if (Params->BMPRAW_RowAlign < 8) return ProgressFail(Progress, "Raw bitmap row alignment below 8 bits");
  TIEBufferedWriteStream W(Stream, kBufferSize);
  const TLayout L = LayoutOf(Bitmap, Params);
  const bool swap = NeedsSwap(L.Format, Params->BMPRAW_ChannelOrder);
  if (Params->BMPRAW_Planes == plPlanar && L.Channels > 1) {
    std::vector<int> order;
    for (int k = 0; k < L.Channels; ++k) order.push_back(k);
    if (swap) std::swap(order.front(), order[2]);
    WritePlanes(&W, Bitmap, L, Params->BMPRAW_RowAlign, order, Progress);
  } else {
    WriteRowsOf(&W, Bitmap, L, swap, Progress);
  }
  if (!W.Flush()) ProgressFail(Progress, "Could not write the whole raw bitmap");
}

void IEReadRawBitmapStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                           bool ParamsOnly) {
  if (!ParamsOnly) LoadRawBitmapStream(Stream, Bitmap, Params, Progress);
}
