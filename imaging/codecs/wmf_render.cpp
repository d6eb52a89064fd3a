#include "imaging/codecs/wmf_render.h"

#include "imaging/codecs/isolated_run.h"
#include "imaging/codecs/library_codec_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kRenderTimeoutMs = 60000;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22, kHeaderSize = 18;
// Pixels per side and in all that a drawing may ask for.
constexpr int64_t kMaxSide = 32768, kMaxPixels = int64_t(256) << 20;

uint16_t Get16(const std::vector<uint8_t>& B, size_t At) { return uint16_t(B[At] | B[At + 1] << 8); }
uint32_t Get32(const std::vector<uint8_t>& B, size_t At) { return uint32_t(Get16(B, At)) | uint32_t(Get16(B, At + 2)) << 16; }
void Put16(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  B[At] = uint8_t(V);
  B[At + 1] = uint8_t(V >> 8);
}
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V) {
  Put16(B, At, V & 0xFFFF);
  Put16(B, At + 2, V >> 16);
}

// Where the memory metafile header starts, or 0 without a placeable one.
size_t HeaderAt(const std::vector<uint8_t>& B) {
  return B.size() >= kPlaceableSize + kHeaderSize && Get32(B, 0) == kPlaceableKey ? kPlaceableSize : 0;
}

struct TReport {
  int32_t Done;
  int32_t Width, Height;
  char Failure[96];
};

void Fail(TReport* R, const char* Why) { std::snprintf(R->Failure, sizeof R->Failure, "%s", Why); }

// Whether the child finished its work; else the reason in Error.
bool Finished(TIEIsolatedResult Result, const TReport* R, String& Error) {
  if (Result == TIEIsolatedResult::Done && R->Done) return true;
  Error = String::fromLatin1(Result == TIEIsolatedResult::TimedOut ? "Metafile drawing took too long: the file is damaged"
                             : R->Failure[0]                      ? R->Failure
                                                                  : "Metafile is damaged: the renderer failed");
  return false;
}

// libwmf's API with the picture device; null when it cannot be made.
wmfAPI* OpenApi(const std::vector<uint8_t>& Bytes, wmfD_Rect& Box) {
  wmfAPI_Options options;
  std::memset(&options, 0, sizeof options);
  options.function = wmf_gd_function;
  wmfAPI* api = nullptr;
  if (wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG,
                     &options) != wmf_E_None)
    return nullptr;
  if (wmf_mem_open(api, const_cast<unsigned char*>(Bytes.data()), long(Bytes.size())) != wmf_E_None ||
      wmf_scan(api, 0, &Box) != wmf_E_None) {
    wmf_api_destroy(api);
    return nullptr;
  }
  return api;
}

// The metafile with records in front of its own that paint the drawing's
// bounds in Fill without an outline, inside a saved device context whose
// objects are deleted again: the drawing's own object numbers and state
// are as before, but its unpainted area shows Fill. (libwmf's canvas starts
// white whatever the drawing says.)
// The logical rectangle the drawing lies in: the placeable header's bounds,
// else the window that the first records set up, else the positive plane.
// (Painting far more than the drawing costs libwmf time for every unit.)
void DrawingBounds(const std::vector<uint8_t>& Bytes, int32_t& L, int32_t& T, int32_t& R, int32_t& B) {
  L = 0, T = 0, R = 0x7FFF, B = 0x7FFF;
  if (HeaderAt(Bytes) != 0) {
    L = int16_t(Get16(Bytes, 6)), T = int16_t(Get16(Bytes, 8));
    R = int16_t(Get16(Bytes, 10)), B = int16_t(Get16(Bytes, 12));
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    return;
  }
  int32_t ox = 0, oy = 0, ex = 0, ey = 0;
  size_t at = kHeaderSize;
  for (int n = 0; n < 16 && at + 6 <= Bytes.size(); ++n) {
    const uint32_t words = Get32(Bytes, at);
    const uint16_t function = Get16(Bytes, at + 4);
    if (words < 3 || at + size_t(words) * 2 > Bytes.size()) break;
    if ((function == 0x020B || function == 0x020C) && words >= 5) {
      const int32_t y = int16_t(Get16(Bytes, at + 6)), x = int16_t(Get16(Bytes, at + 8));
      if (function == 0x020B) ox = x, oy = y;
      else ex = x, ey = y;
    }
    at += size_t(words) * 2;
  }
  if (ex != 0 && ey != 0) {
    L = std::min(ox, ox + ex), R = std::max(ox, ox + ex);
    T = std::min(oy, oy + ey), B = std::max(oy, oy + ey);
  }
}

std::vector<uint8_t> WithBackground(const std::vector<uint8_t>& Bytes, uint32_t Fill) {
  const uint32_t ref = (Fill >> 16 & 0xFF) | (Fill & 0xFF00) | (Fill & 0xFF) << 16;  // blue-green-red
  int32_t l = 0, t = 0, r = 0, b = 0;
  DrawingBounds(Bytes, l, t, r, b);
  const auto Clamp16 = [](int32_t V) { return uint16_t(int16_t(std::clamp(V, -0x8000, 0x7FFF))); };
  const std::vector<std::vector<uint16_t>> records = {
      {0x001E},                                                    // save the context
      {0x02FA, 5, 0, 0, 0, 0},                                     // null pen
      {0x012D, 0},                                                 // select it
      {0x02FC, 0, uint16_t(ref & 0xFFFF), uint16_t(ref >> 16), 0}, // solid brush
      {0x012D, 1},                                                 // select it
      {0x041B, Clamp16(b + 2), Clamp16(r + 2), Clamp16(t - 2), Clamp16(l - 2)},  // the drawing and a margin
      {0x0127, 0xFFFF},                                            // restore the context
      {0x01F0, 0},                                                 // delete both objects
      {0x01F0, 1},
  };
  std::vector<uint8_t> prefix;
  for (const auto& r : records) {
    const size_t at = prefix.size();
    prefix.resize(at + 6 + 2 * (r.size() - 1));
    Put32(prefix, at, uint32_t(3 + r.size() - 1));
    for (size_t i = 0; i < r.size(); ++i) Put16(prefix, at + 4 + 2 * i, r[i]);
  }
  const size_t header = HeaderAt(Bytes), body = header + kHeaderSize;
  std::vector<uint8_t> out(Bytes.begin(), Bytes.begin() + std::ptrdiff_t(body));
  out.insert(out.end(), prefix.begin(), prefix.end());
  out.insert(out.end(), Bytes.begin() + std::ptrdiff_t(body), Bytes.end());
  Put32(out, header + 6, Get32(Bytes, header + 6) + uint32_t(prefix.size() / 2));  // size in words
  if (Get16(Bytes, header + 10) < 2) Put16(out, header + 10, 2);                 // object slots
  return out;
}

}  // namespace

bool IEIsWmfBytes(const std::vector<uint8_t>& Bytes) {
  const size_t at = HeaderAt(Bytes);
  if (Bytes.size() < at + kHeaderSize) return false;
  const uint16_t type = Get16(Bytes, at), words = Get16(Bytes, at + 2), version = Get16(Bytes, at + 4);
  return (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

bool IEWmfMeasure(const std::vector<uint8_t>& Bytes, int32_t& Width, int32_t& Height, String& Error) {
  if (!IEIsWmfBytes(Bytes)) {
    Error = String::fromLatin1("Not a Windows metafile");
    return false;
  }
  TIESharedBlock block(sizeof(TReport));
  auto* report = reinterpret_cast<TReport*>(block.Data());
  if (report == nullptr) {
    Error = String::fromLatin1("Metafile renderer could not be started");
    return false;
  }
  std::memset(report, 0, sizeof *report);
  const TIEIsolatedResult r = IERunIsolated(
      [&] {
        wmfD_Rect box;
        wmfAPI* api = OpenApi(Bytes, box);
        if (api == nullptr) return Fail(report, "Metafile is damaged or not supported");
        unsigned int w = 0, h = 0;
        if (wmf_display_size(api, &w, &h, 96, 96) != wmf_E_None) return Fail(report, "Metafile has no size");
        report->Width = int32_t(std::min<unsigned int>(w, 0x7FFFFFFF));
        report->Height = int32_t(std::min<unsigned int>(h, 0x7FFFFFFF));
        report->Done = 1;
      },
      kRenderTimeoutMs);
  if (!Finished(r, report, Error)) return false;
  Width = report->Width;
  Height = report->Height;
  return true;
}

bool IEWmfRender(const std::vector<uint8_t>& Bytes, int32_t Width, int32_t Height, uint32_t Fill,
                 std::vector<uint32_t>& Pixels, String& Error) {
  if (!IEIsWmfBytes(Bytes)) {
    Error = String::fromLatin1("Not a Windows metafile");
    return false;
  }
  if (Width <= 0 || Height <= 0 || Width > kMaxSide || Height > kMaxSide || int64_t(Width) * Height > kMaxPixels) {
    Error = String::fromLatin1("Metafile drawing size out of range");
    return false;
  }
  const size_t count = size_t(Width) * size_t(Height);
  TIESharedBlock reportBlock(sizeof(TReport)), pixelBlock(count * 4);
  auto* report = reinterpret_cast<TReport*>(reportBlock.Data());
  auto* pixels = reinterpret_cast<uint32_t*>(pixelBlock.Data());
  if (report == nullptr || pixels == nullptr) {
    Error = String::fromLatin1("Metafile drawing too large");
    return false;
  }
  std::memset(report, 0, sizeof *report);
  const std::vector<uint8_t> painted = WithBackground(Bytes, Fill & 0xFFFFFF);
  const TIEIsolatedResult r = IERunIsolated(
      [&] {
        // The drawing's own bounds, before the background records widen them.
        wmfD_Rect box, widened;
        wmfAPI* measure = OpenApi(Bytes, box);
        wmfAPI* api = measure ? OpenApi(painted, widened) : nullptr;
        if (api == nullptr) return Fail(report, "Metafile is damaged or not supported");
        wmf_gd_t* device = WMF_GD_GetData(api);
        device->type = wmf_gd_image;
        device->bbox = box;
        device->width = unsigned(Width);
        device->height = unsigned(Height);
        if (wmf_play(api, 0, &box) != wmf_E_None || device->gd_image == nullptr)
          return Fail(report, "Metafile is damaged: it cannot be drawn");
        const int* drawn = wmf_gd_image_pixels(device->gd_image);
        if (drawn == nullptr) return Fail(report, "Metafile is damaged: it cannot be drawn");
        for (size_t i = 0; i < count; ++i) pixels[i] = uint32_t(drawn[i]) & 0xFFFFFF;
        report->Done = 1;
      },
      kRenderTimeoutMs);
  if (!Finished(r, report, Error)) return false;
  Pixels.assign(pixels, pixels + count);
  return true;
}

void LoadWMFStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the metafile into");
  std::vector<uint8_t> bytes;
  if (!ReadRemainingBytes(Stream, bytes)) return ProgressFail(Progress, "Metafile too large to load");
  int32_t w = 0, h = 0;
  String why;
  if (!IEWmfMeasure(bytes, w, h, why)) return ProgressFail(Progress, why.toUtf8().constData());
  if (!LibraryCodecSizeAllowed(w, h)) return ProgressFail(Progress, "Metafile drawing size out of range");
  SetSingleImageParams(Params, w, h, 8, 3);
  Params->UpdateDpi(dpiResetToDefault);
  if (ParamsOnly) return;
  std::vector<uint32_t> pixels;
  if (!IEWmfRender(bytes, w, h, 0xFFFFFF, pixels, why)) return ProgressFail(Progress, why.toUtf8().constData());
  if (!Bitmap->Allocate(w, h, ie24RGB)) return ProgressFail(Progress, "Metafile drawing too large");
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
    const uint32_t* src = pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x, row += 3) row[0] = uint8_t(src[x]), row[1] = uint8_t(src[x] >> 8), row[2] = uint8_t(src[x] >> 16);
  }
  ProgressReport(Progress, 100);
}
