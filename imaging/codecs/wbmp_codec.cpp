// WBMP reader and writer.
#include "imaging/codecs/wbmp_codec.h"

#include "imaging/codecs/library_codec_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kMaxSide = 10000000;
constexpr int32_t kMaxWrittenSide = 255;

void PutInt(std::vector<uint8_t>& B, uint32_t V) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = uint8_t(V & 0x7F);
    V >>= 7;
  } while (V != 0);
  while (n-- > 0) B.push_back(uint8_t(groups[n] | (n > 0 ? 0x80 : 0)));
}

}  // namespace

int64_t ReadWBMPInt(TStream* Stream) {
  int64_t v = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t b;
    if (Stream->Read(&b, 1) != 1) return -1;
    v = (v << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  return v;
}

void LoadWBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the WBMP into");
  const int64_t type = ReadWBMPInt(Stream), fixed = ReadWBMPInt(Stream);
  const int64_t w = ReadWBMPInt(Stream), h = ReadWBMPInt(Stream);
  if (type != 0 || fixed != 0) return ProgressFail(Progress, "Not a WBMP image of type 0");
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return ProgressFail(Progress, "WBMP image size out of range");
  const int32_t W = int32_t(w), H = int32_t(h);
  Params->BitsPerSample = 1;
  Params->SamplesPerPixel = 1;
  SetImageSize(Params, W, H);
  Params->UpdateDpi(dpiResetToDefault);
  Params->SetImageCount(1);
  Params->FreeColorMap();
  if (ParamsOnly) return;
  const int64_t rowBytes = (int64_t(W) + 7) / 8;
  if (rowBytes * H > Stream->Size() - Stream->Position()) return ProgressFail(Progress, "WBMP data ends early");
  if (!Bitmap->Allocate(W, H, ie1g)) return ProgressFail(Progress, "WBMP image too large to load");
  int32_t last = kProgressNoLast;
  for (int32_t y = 0; y < H; ++y) {
    if (Stream->Read(Bitmap->Scanline(y), rowBytes) != rowBytes) return ProgressFail(Progress, "WBMP data ends early");
    if (!ProgressReportChanged(Progress, int32_t(int64_t(y) * 100 / H), last)) return;
  }
}

void SaveWBMPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as WBMP");
  (void)Params;
  bool& aborting = *Progress.Aborting;
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* src = IEBitmapInFormat(Bitmap, ie1g, copy);
  int32_t W = src->Width(), H = src->Height();
  if (W > kMaxWrittenSide || H > kMaxWrittenSide) {
    // Cut to fit, keeping the aspect.
    if (H < W) {
      H = int32_t(int64_t(H) * kMaxWrittenSide / W);
      W = kMaxWrittenSide;
    } else {
      W = int32_t(int64_t(W) * kMaxWrittenSide / H);
      H = kMaxWrittenSide;
    }
    W = std::max(W, 1), H = std::max(H, 1);
  }
  std::vector<uint8_t> head{0, 0};
  PutInt(head, uint32_t(W));
  PutInt(head, uint32_t(H));
  SafeStreamWrite(Stream, aborting, head.data(), int64_t(head.size()));
  const size_t rowBytes = size_t((W + 7) / 8);
  std::vector<uint8_t> row(rowBytes);
  int32_t last = kProgressNoLast;
  for (int32_t y = 0; y < H && !aborting; ++y) {
    std::memcpy(row.data(), src->Scanline(y), rowBytes);
    if (W % 8) row[rowBytes - 1] &= uint8_t(0xFF << (8 - W % 8));
    SafeStreamWrite(Stream, aborting, row.data(), int64_t(rowBytes));
    if (!ProgressReportChanged(Progress, int32_t(int64_t(y) * 100 / H), last)) break;
  }
  if (aborting) ProgressFail(Progress, "Could not write the whole WBMP image");
}
