// Portable pixmap reader and writer. Header tokens and plain samples are
// read through a small buffer over the stream; raw rows straight into the
// bitmap's rows.
#include "imaging/codecs/pxm_codec.h"

#include "imaging/codecs/library_codec_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The sides a header may ask for.
constexpr int64_t kMaxSide = 1 << 20;
constexpr int kMaxProbeTokens = 501;

// Buffered bytes of a stream; the stream is left right after the last byte
// taken when the source goes.
class TByteSource {
 public:
  explicit TByteSource(TStream* S) : fStream(S), fBase(S->Position()), fEnd(S->Size()) {}
  ~TByteSource() { fStream->SetPosition(Position()); }
  int64_t Position() const { return fBase + int64_t(fPos); }
  int64_t Remaining() const { return fEnd - Position(); }
  int Get() {
    if (fPos == fBuf.size() && !Fill()) return -1;
    return fBuf[fPos++];
  }
  // Count bytes into Dest; false when the stream ends first.
  bool Read(uint8_t* Dest, size_t Count) {
    while (Count > 0) {
      if (fPos == fBuf.size() && !Fill()) return false;
      const size_t n = std::min(Count, fBuf.size() - fPos);
      std::memcpy(Dest, fBuf.data() + fPos, n);
      fPos += n, Dest += n, Count -= n;
    }
    return true;
  }

 private:
  bool Fill() {
    fBase += int64_t(fBuf.size());
    fBuf.resize(65536);
    const int64_t got = fStream->Read(fBuf.data(), int64_t(fBuf.size()));
    fBuf.resize(size_t(std::max<int64_t>(got, 0)));
    fPos = 0;
    return !fBuf.empty();
  }
  TStream* fStream;
  int64_t fBase, fEnd;
  std::vector<uint8_t> fBuf;
  size_t fPos = 0;
};

// A minus sign belongs to the token, so that "-1" is not read as 1.
bool IsAlnum(int c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

std::string Token(TByteSource& B) {
  std::string t;
  for (;;) {
    const int c = B.Get();
    if (c < 0) return t;
    if (IsAlnum(c)) {
      t.push_back(char(c));
      continue;
    }
    if (!t.empty()) return t;
    if (c == '#') {
      std::string comment;
      for (int d = B.Get(); d >= 0 && d != '\r' && d != '\n'; d = B.Get()) comment.push_back(char(d));
      size_t s = 0, e = comment.size();
      while (s < e && uint8_t(comment[s]) <= ' ') ++s;
      while (e > s && uint8_t(comment[e - 1]) <= ' ') --e;
      std::string r(1, '#');
      r.append(comment, s, e - s);
      return r;
    }
  }
}

// The number of a token: -1 when it is not one (or too large to matter).
int64_t Number(const std::string& T) {
  if (T.empty() || T.size() > 12) return -1;
  int64_t v = 0;
  for (char c : T) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

struct THeader {
  std::string Magic;
  int64_t W = 0, H = 0, Max = -1;
};

// Reads the header; comments go to Comments when given.
THeader ReadHeader(TByteSource& B, TStringList* Comments, int MaxTokens) {
  THeader h;
  for (int n = 0; n < MaxTokens && B.Remaining() > 0; ++n) {
    const std::string t = Token(B);
    if (t.empty()) break;
    if (t[0] == '#') {
      if (Comments) Comments->Add(AnsiToString(t.substr(1)));
      continue;
    }
    if (h.Magic.empty()) {
      h.Magic = t;
      if (t == "P1" || t == "P4") h.Max = 1;
      continue;
    }
    if (h.W <= 0) {
      h.W = Number(t);
      if (h.W == 0) continue;
      if (h.W < 0) break;
      continue;
    }
    if (h.H <= 0) {
      h.H = Number(t);
      if (h.H == 0) continue;
      if (h.H < 0 || h.Max >= 0) break;
      continue;
    }
    h.Max = Number(t);
    break;
  }
  return h;
}

bool ValidMagic(const std::string& M) { return M.size() == 2 && M[0] == 'P' && M[1] >= '1' && M[1] <= '6'; }

}  // namespace

std::string ReadPXMToken(TStream* Stream) {
  TByteSource b(Stream);
  return Token(b);
}

bool ProbePXMStream(TStream* Stream, bool CheckSignature) {
  if (!Stream) return false;
  const TStreamPositionGuard guard(Stream);
  try {
    if (CheckSignature && Stream->Size() - Stream->Position() > 2) {
      uint8_t m[2];
      if (Stream->Read(m, 2) != 2 || m[0] != 'P' || m[1] < '1' || m[1] > '6') return false;
      Stream->Seek(-2, soCurrent);
    }
    TByteSource b(Stream);
    const THeader h = ReadHeader(b, nullptr, kMaxProbeTokens);
    return ValidMagic(h.Magic) && h.W > 0 && h.H > 0;
  } catch (const std::exception&) {
    return false;
  }
}

void LoadPXMStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the image into");
  Params->PXM_Comments()->Clear();
  TByteSource b(Stream);
  const THeader h = ReadHeader(b, Params->PXM_Comments(), 1 << 20);
  if (!ValidMagic(h.Magic)) return ProgressFail(Progress, "Not a portable bitmap, graymap or pixmap");
  if (h.W < 1 || h.H < 1) return ProgressFail(Progress, "Portable pixmap without a width and height");
  if (h.W > kMaxSide || h.H > kMaxSide) return ProgressFail(Progress, "Portable pixmap size out of range");
  const char kind = h.Magic[1];
  if (kind != '1' && kind != '4' && (h.Max < 1 || h.Max > 65535))
    return ProgressFail(Progress, "Portable pixmap maximum value out of range");
  const int32_t W = int32_t(h.W), H = int32_t(h.H);
  const uint32_t m = uint32_t(h.Max);
  Params->FreeColorMap();
  SetImageSize(Params, W, H);
  Params->UpdateDpi(dpiResetToDefault);
  Params->SetImageCount(1);
  const bool deep = m > 255;
  const bool colour = kind == '3' || kind == '6';
  const bool bits1 = kind == '1' || kind == '4';
  Params->BitsPerSample = bits1 ? 1 : (deep ? 16 : 8);
  Params->SamplesPerPixel = colour ? 3 : 1;
  if (ParamsOnly) return;

  // What the data must hold at least, before anything is allocated.
  const int64_t samples = int64_t(W) * H * (colour ? 3 : 1);
  int64_t need = 0;
  switch (kind) {
    case '1': need = int64_t(W) * H; break;
    case '2': case '3': need = samples * 2 - 1; break;
    case '4': need = int64_t((W + 7) / 8) * H; break;
    default: need = samples * (deep ? 2 : 1); break;
  }
  if (need > b.Remaining()) return ProgressFail(Progress, "Portable pixmap data ends early");

  const bool native = Params->NativePixelFormat && deep && (kind == '5' || kind == '6');
  TIEPixelFormat pf = bits1 ? ie1g : ie24RGB;
  if (native) pf = kind == '5' ? ie16g : ie48RGB;
  if (!Bitmap->Allocate(W, H, pf)) return ProgressFail(Progress, "Portable pixmap too large to load");
  Progress.per1 = 100.0 / H;
  Progress.val = 0;
  int32_t last = kProgressNoLast;
  auto rowDone = [&]() {
    ++Progress.val;
    return ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last);
  };
  auto to8 = [m](uint32_t v) { return uint8_t(std::min<uint32_t>(v, m) * 255 / m); };
  auto to16 = [m](uint32_t v) { return uint16_t(std::min<uint32_t>(v, m) * 65535u / m); };
  std::vector<uint8_t> raw;

  for (int32_t y = 0; y < H; ++y) {
    auto* d = static_cast<uint8_t*>(Bitmap->Scanline(y));
    switch (kind) {
      case '1': {
        std::memset(d, 0, size_t((W + 7) / 8));
        for (int32_t x = 0; x < W;) {
          const int c = b.Get();
          if (c < 0) return ProgressFail(Progress, "Portable pixmap data ends early");
          if (c == '0') d[x >> 3] |= uint8_t(0x80 >> (x & 7)), ++x;  // 0 is white
          else if (c == '1') ++x;
        }
        break;
      }
      case '2': case '3': {
        const int n = kind == '2' ? 1 : 3;
        for (int32_t x = 0; x < W; ++x) {
          uint8_t v[3];
          for (int k = 0; k < n; ++k) {
            const std::string t = Token(b);
            if (t.empty()) return ProgressFail(Progress, "Portable pixmap data ends early");
            v[k] = to8(uint32_t(std::max<int64_t>(0, std::min<int64_t>(Number(t), 65535))));
          }
          if (n == 1) v[1] = v[2] = v[0];
          d[3 * x] = v[2], d[3 * x + 1] = v[1], d[3 * x + 2] = v[0];
        }
        break;
      }
      case '4': {
        const size_t bytes = size_t((W + 7) / 8);
        if (!b.Read(d, bytes)) return ProgressFail(Progress, "Portable pixmap data ends early");
        for (size_t i = 0; i < bytes; ++i) d[i] = uint8_t(~d[i]);  // 1 is black in the file
        break;
      }
      default: {
        const int n = colour ? 3 : 1;
        const size_t bytes = size_t(W) * size_t(n) * (deep ? 2 : 1);
        raw.resize(bytes);
        if (!b.Read(raw.data(), bytes)) return ProgressFail(Progress, "Portable pixmap data ends early");
        for (int32_t x = 0; x < W; ++x) {
          uint32_t v[3];
          for (int k = 0; k < n; ++k) {
            const size_t i = size_t(x) * size_t(n) + size_t(k);
            v[k] = deep ? uint32_t(raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
          }
          if (n == 1) v[1] = v[2] = v[0];
          if (pf == ie16g) {
            const uint16_t s = to16(v[0]);
            std::memcpy(d + 2 * x, &s, 2);
          } else if (pf == ie48RGB) {
            const uint16_t s[3] = {to16(v[0]), to16(v[1]), to16(v[2])};
            std::memcpy(d + 6 * x, s, 6);
          } else {
            d[3 * x] = to8(v[2]), d[3 * x + 1] = to8(v[1]), d[3 * x + 2] = to8(v[0]);
          }
        }
      }
    }
    if (!rowDone()) return;
  }
}

void SavePXMStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as portable pixmap");
  bool& aborting = *Progress.Aborting;
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  const int bps = Params->BitsPerSample, spp = Params->SamplesPerPixel;
  enum { kP4, kP5, kP5x16, kP6x16From24, kP6x16, kP6 } form;
  if ((bps == 1 && spp == 1) || pf == ie1g) form = kP4;
  else if (pf == ie16g) form = kP5x16;
  else if (bps == 8 && spp == 1) form = kP5;
  else if (pf == ie48RGB) form = kP6x16;
  else if (bps == 16 && spp == 3 && pf == ie24RGB) form = kP6x16From24;
  else form = kP6;
  // Rows come from a copy in the form's own layout when the bitmap differs.
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* src = Bitmap;
  auto as = [&](TIEPixelFormat F) { src = IEBitmapInFormat(Bitmap, F, copy); };
  if (form == kP4) as(ie1g);
  else if (form == kP5) as(ie8g);
  else if (form == kP6 || form == kP6x16From24) as(ie24RGB);

  std::string header = form == kP4 ? "P4 " : (form == kP5 || form == kP5x16) ? "P5 " : "P6 ";
  for (int i = 0; i < Params->PXM_Comments()->Count(); ++i) header += "\n# " + StringToAnsi(Params->PXM_Comments()->Strings(i)) + "\n";
  const int32_t W = src->Width(), H = src->Height();
  header += std::to_string(W) + " " + std::to_string(H);
  if (form != kP4) header += (form == kP5 || form == kP6) ? " 255" : " 65535";
  header += "\n";
  SafeStreamWrite(Stream, aborting, header.data(), int64_t(header.size()));

  Progress.per1 = 100.0 / H;
  Progress.val = 0;
  int32_t last = kProgressNoLast;
  std::vector<uint8_t> row(size_t(W) * 6 + 8);
  for (int32_t y = 0; y < H && !aborting; ++y) {
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    size_t n = 0;
    switch (form) {
      case kP4:
        n = size_t((W + 7) / 8);
        for (size_t i = 0; i < n; ++i) row[i] = uint8_t(~s[i]);
        if (W % 8) row[n - 1] &= uint8_t(0xFF << (8 - W % 8));
        break;
      case kP5: n = size_t(W); std::memcpy(row.data(), s, n); break;
      case kP5x16:
        for (int32_t x = 0; x < W; ++x) {
          uint16_t v;
          std::memcpy(&v, s + 2 * x, 2);
          row[n++] = uint8_t(v >> 8), row[n++] = uint8_t(v);
        }
        break;
      case kP6x16From24:
        for (int32_t x = 0; x < W; ++x)
          for (int k = 2; k >= 0; --k) row[n++] = s[3 * x + k], row[n++] = s[3 * x + k];  // x 257
        break;
      case kP6x16:
        for (int32_t x = 0; x < 3 * W; ++x) {
          uint16_t v;
          std::memcpy(&v, s + 2 * x, 2);
          row[n++] = uint8_t(v >> 8), row[n++] = uint8_t(v);
        }
        break;
      case kP6:
        for (int32_t x = 0; x < W; ++x) row[n++] = s[3 * x + 2], row[n++] = s[3 * x + 1], row[n++] = s[3 * x];
        break;
    }
    SafeStreamWrite(Stream, aborting, row.data(), int64_t(n));
    ++Progress.val;
    if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last)) break;
  }
  if (aborting) ProgressFail(Progress, "Could not write the whole portable pixmap");
}
