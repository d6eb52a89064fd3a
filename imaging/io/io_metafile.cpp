// Metafile import and merge of TVazuzAdIO. Windows metafiles (WMF) are drawn
// by libwmf in a child process (imaging/codecs/wmf_render.h); enhanced
// metafiles (EMF) need the Windows graphics system, which this platform does
// not have, and fail with a message saying so.
//
// libwmf's canvas cannot be told apart from white paint, so the empty area
// is found the way the platform's own import does it: the canvas is filled
// with a key colour first, and what still holds the key after drawing was
// not painted (a drawn pixel of exactly that colour counts as empty too).
#include "imaging/codecs/library_codec_support.h"
#include "imaging/codecs/wmf_render.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The key of the empty area: red 255, green 254, blue 253.
constexpr uint32_t kKey = 0xFFFEFD;
constexpr int32_t kMergeMaxSide = 16000;

uint32_t Packed(TRGB C) { return uint32_t(C.r) << 16 | uint32_t(C.g) << 8 | C.b; }

bool IsEmfBytes(const std::vector<uint8_t>& B) {
  return B.size() >= 44 && B[0] == 1 && B[1] == 0 && B[2] == 0 && B[3] == 0 && std::memcmp(B.data() + 40, " EMF", 4) == 0;
}

// The drawing's own size, or false with the reason in LastError.
bool Measure(TVazuzAdIO& IO, const std::vector<uint8_t>& Bytes, int32_t& W, int32_t& H) {
  String why;
  if (IsEmfBytes(Bytes)) {
    why = String::fromLatin1("EMF import is not available: drawing enhanced metafiles needs the Windows graphics system");
  } else if (IEWmfMeasure(Bytes, W, H, why)) {
    return true;
  }
  IO.SetLastError(why);
  return false;
}

// The longer side cut to MaxSide, the other in proportion (integer steps).
void FitSide(int64_t& W, int64_t& H, int64_t MaxSide) {
  if (W <= MaxSide && H <= MaxSide) return;
  if (W < H) {
    W = W * MaxSide / H;
    H = MaxSide;
  } else {
    H = H * MaxSide / W;
    W = MaxSide;
  }
}

// The import size from the drawing's (Mw, Mh) and the asked one, within
// the global limits.
void ImportSize(int32_t Mw, int32_t Mh, int32_t Width, int32_t Height, bool MaintainAR, int64_t& W, int64_t& H) {
  if (Width <= 0 && Height <= 0) {
    W = Mw, H = Mh;
  } else if (Width > 0 && Height > 0) {
    W = Width, H = Height;
    if (MaintainAR && Mw != 0 && Mh != 0) {
      const double s = std::min(double(Width) / Mw, double(Height) / Mh);
      W = std::min<int64_t>(Width, std::llrint(Mw * s));
      H = std::min<int64_t>(Height, std::llrint(Mh * s));
      W = std::max<int64_t>(W, 1);
      H = std::max<int64_t>(H, 1);
    }
  } else if (Width < 0 && Height > 0) {
    W = int64_t(Mw) * Height / Mh, H = Height;
  } else if (Height < 0 && Width > 0) {
    W = Width, H = int64_t(Mh) * Width / Mw;
  } else {
    W = Mw, H = Mh;
  }
  const TIEGlobalSettings* settings = IEGetGlobalSettings();
  const int64_t maxPixels = settings->MaxImageEMFMatrixSize(), maxSide = settings->MaxImageEMFSize();
  if (maxPixels > 0 && W * H > maxPixels) {
    const double f = std::sqrt(double(W) * double(H) / double(maxPixels));
    W = int64_t(std::trunc(double(W) / f));
    H = int64_t(std::trunc(double(H) / f));
  }
  if (maxSide > 0) FitSide(W, H, maxSide);
}

}  // namespace

// The import of the bytes of one metafile; Filename is set by the callers.
static bool ImportMetafileBytes(TVazuzAdIO& IO, const std::vector<uint8_t>& Bytes, int32_t Width, int32_t Height,
                                bool WithAlpha, TColor BackgroundFill, bool MaintainAR) {
  IO.SetAborting(false);
  int32_t mw = 0, mh = 0;
  if (!Measure(IO, Bytes, mw, mh) || mw <= 0 || mh <= 0) {
    if (IO.LastError().isEmpty()) IO.SetLastError(String::fromLatin1("The metafile's drawing is empty"));
    IO.SetAborting(true);
    return false;
  }
  if (Width == 0 && Height == 0) return false;
  if (!IO.PrepareBitmap(false, {}, false)) return false;

  TColor back = BackgroundFill;
  if (back == clNone) back = IEGetGlobalSettings()->EMFBackgroundColor();
  if (back == clNone) back = IO.Background();
  const TRGB background = TColorToRGB(back);
  TIOParams* params = IO.GetParams();
  params->ResetInfo();

  int64_t w = 0, h = 0;
  ImportSize(mw, mh, Width, Height, MaintainAR, w, h);
  std::vector<uint32_t> pixels;
  String why;
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX ||
      !IEWmfRender(Bytes, int32_t(w), int32_t(h), WithAlpha ? kKey : Packed(background), pixels, why)) {
    IO.SetLastError(why.isEmpty() ? String::fromLatin1("Metafile drawing size out of range") : why);
    IO.SetAborting(true);
    return false;
  }

  params->Filename.clear();
  params->FileType = ioWMF;
  params->BitsPerSample = 8;
  params->SamplesPerPixel = 3;
  params->SetWidth(int32_t(w));
  params->SetHeight(int32_t(h));
  params->OriginalWidth = int32_t(w);
  params->OriginalHeight = int32_t(h);
  params->SetImageCount(1);
  params->UpdateDpi(dpiResetToDefault);
  params->FreeColorMap();

  TIEBitmap* bitmap = IO.IEBitmap();
  const bool native32 = WithAlpha && params->NativePixelFormat;
  if (!bitmap->Allocate(int32_t(w), int32_t(h), native32 ? ie32RGB : ie24RGB)) {
    IO.SetLastError(String::fromLatin1("Metafile drawing too large"));
    IO.SetAborting(true);
    return false;
  }
  if (!WithAlpha) bitmap->RemoveAlphaChannel(false);
  TIEBitmap* alpha = WithAlpha && !native32 ? bitmap->AlphaChannel() : nullptr;
  const int bpp = native32 ? 4 : 3;
  for (int32_t y = 0; y < int32_t(h); ++y) {
    auto* row = static_cast<uint8_t*>(bitmap->Scanline(y));
    auto* a = alpha ? static_cast<uint8_t*>(alpha->Scanline(y)) : nullptr;
    const uint32_t* src = pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < int32_t(w); ++x, row += bpp) {
      const bool empty = WithAlpha && src[x] == kKey;
      const uint32_t c = empty ? Packed(background) : src[x];
      row[0] = uint8_t(c), row[1] = uint8_t(c >> 8), row[2] = uint8_t(c >> 16);
      const uint8_t opacity = empty ? 0 : 255;
      if (native32) row[3] = opacity;
      if (a) a[x] = opacity;
    }
  }
  if (alpha) alpha->SetFull(false);
  IO.Update();
  IO.ClearModified(false);
  return !IO.Aborting();
}

bool TVazuzAdIO::ImportMetafile(const String& FileName, int32_t Width, int32_t Height, bool WithAlpha,
                                TColor BackgroundFill, bool MaintainAR) {
  if (IsBackgroundRun()) {
    // The thread imports with the default transparency and background.
    TIEIOThread::Create(this, static_cast<bool (TVazuzAdIO::*)(const String&, int32_t, int32_t, bool)>(
                                  &TVazuzAdIO::ImportMetafile),
                        FileName, Width, Height, MaintainAR);
    return true;
  }
  DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(this, ieftAfterLoad);
  std::vector<uint8_t> bytes;
  {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    if (!ReadRemainingBytes(&file, bytes)) {
      SetLastError(String::fromLatin1("Metafile too large to load"));
      SetAborting(true);
      return finish.Finish(false);
    }
  }
  const bool result = ImportMetafileBytes(*this, bytes, Width, Height, WithAlpha, BackgroundFill, MaintainAR);
  if (result) GetParams()->Filename = FileName;
  return finish.Finish(result);
}

bool TVazuzAdIO::ImportMetafile(const String& FileName, int32_t Width, int32_t Height, bool MaintainAR) {
  const TColor setting = IEGetGlobalSettings()->EMFBackgroundColor();
  return ImportMetafile(FileName, Width, Height, setting == clNone, setting == clNone ? clWhite : setting,
                        MaintainAR);
}

bool TVazuzAdIO::ImportMetafile(TStream* Stream, int32_t Width, int32_t Height, bool WithAlpha, TColor BackgroundFill,
                                bool MaintainAR) {
  DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(this, ieftAfterLoad);
  std::vector<uint8_t> bytes;
  bool result = false;
  if (Stream == nullptr || !ReadRemainingBytes(Stream, bytes)) {
    SetLastError(String::fromLatin1(Stream ? "Metafile too large to load" : "No stream to read the metafile from"));
    SetAborting(true);
  } else {
    result = ImportMetafileBytes(*this, bytes, Width, Height, WithAlpha, BackgroundFill, MaintainAR);
    if (result) GetParams()->Filename.clear();
  }
  return finish.Finish(result);
}

void TVazuzAdIO::MergeMetafile(const String& FileName, int32_t x, int32_t y, int32_t Width, int32_t Height) {
  SetAborting(false);
  if (Width == 0 || Height == 0 || !PrepareBitmap(false, {}, false)) {
    DoFinishWork(ieftAfterOther);
    return;
  }
  DoStartWork(ieftBeforeOther);
  TIEFinishWorkGuard finish(this, ieftAfterOther);
  std::vector<uint8_t> bytes;
  {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    if (!ReadRemainingBytes(&file, bytes)) bytes.clear();
  }
  int32_t mw = 0, mh = 0;
  int64_t w = 0, h = 0;
  if (Measure(*this, bytes, mw, mh) && mw > 0 && mh > 0) {
    if (Width >= 0 && Height >= 0) w = Width, h = Height;
    else if (Width < 0 && Height > 0) w = int64_t(Height) * mw / mh, h = Height;
    else if (Height < 0 && Width > 0) w = Width, h = int64_t(Width) * mh / mw;
    else w = mw, h = mh;
  }
  if (w <= 0 || h <= 0) {
    if (LastError().isEmpty()) SetLastError(String::fromLatin1("The metafile's drawing is empty"));
    SetAborting(true);
    finish.Finish();
    return;
  }
  FitSide(w, h, kMergeMaxSide);
  std::vector<uint32_t> pixels;
  String why;
  if (!IEWmfRender(bytes, int32_t(std::max<int64_t>(w, 1)), int32_t(std::max<int64_t>(h, 1)), kKey, pixels, why)) {
    SetLastError(why);
    SetAborting(true);
    finish.Finish();
    return;
  }
  // The drawn area is one pixel short of the drawing's size each way: its
  // last column and row fall outside, as on the platform.
  TIEBitmap* bitmap = IEBitmap();
  const bool rgb24 = bitmap->PixelFormat() == ie24RGB;
  for (int64_t j = 0; j + 1 < h; ++j) {
    const int64_t by = y + j;
    if (by < 0 || by >= bitmap->Height()) continue;
    for (int64_t i = 0; i + 1 < w; ++i) {
      const int64_t bx = x + i;
      if (bx < 0 || bx >= bitmap->Width()) continue;
      const uint32_t c = pixels[size_t(j) * size_t(w) + size_t(i)];
      if (c == kKey) continue;
      const TRGB rgb{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
      if (rgb24) static_cast<TRGB*>(bitmap->Scanline(int32_t(by)))[bx] = rgb;
      else bitmap->SetPixels_ie24RGB(int32_t(bx), int32_t(by), rgb);
    }
  }
  Update();
  finish.Finish();
}
