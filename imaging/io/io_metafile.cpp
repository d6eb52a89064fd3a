// Metafile import and merge of TVazuzAdIO. A metafile is drawn by the
// metafile record's drawing reader (imaging/codecs/metafile_drawing.h),
// through the road of every drawing format; a merge draws one over the
// component's image, what the drawing leaves empty letting the image show.
#include "imaging/codecs/library_codec_support.h"
#include "imaging/codecs/metafile_drawing.h"
#include "imaging/codecs/wmf_render.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_format_roads.h"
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

// The largest side a merged drawing is drawn at.
constexpr int32_t kMergeMaxSide = 16000;

// A drawing import with the background resolved: the one given, else the
// global EMF background colour, else the component's background.
TIEDrawingImport MetafileImport(TVazuzAdIO& IO, int32_t Width, int32_t Height, bool WithAlpha, TColor BackgroundFill,
                                bool MaintainAR) {
  TColor back = BackgroundFill;
  if (back == clNone) back = IEGetGlobalSettings()->EMFBackgroundColor();
  if (back == clNone) back = IO.Background();
  return {.Width = Width, .Height = Height, .MaintainAR = MaintainAR, .WithAlpha = WithAlpha, .Background = back};
}

}  // namespace

bool TVazuzAdIO::ImportMetafile(const String& FileName, int32_t Width, int32_t Height, bool WithAlpha,
                                TColor BackgroundFill, bool MaintainAR) {
  return ieio::ImportDrawing(*this, ioWMF, FileName, nullptr,
                             MetafileImport(*this, Width, Height, WithAlpha, BackgroundFill, MaintainAR));
}

bool TVazuzAdIO::ImportMetafile(const String& FileName, int32_t Width, int32_t Height, bool MaintainAR) {
  const TColor setting = IEGetGlobalSettings()->EMFBackgroundColor();
  return ImportMetafile(FileName, Width, Height, setting == clNone, setting == clNone ? clWhite : setting,
                        MaintainAR);
}

bool TVazuzAdIO::ImportMetafile(TStream* Stream, int32_t Width, int32_t Height, bool WithAlpha, TColor BackgroundFill,
                                bool MaintainAR) {
  if (Stream == nullptr) {
    SetLastError(String::fromLatin1("No stream to read the metafile from"));
    SetAborting(true);
    DoFinishWork(ieftAborted);
    return false;
  }
  return ieio::ImportDrawing(*this, ioWMF, String(), Stream,
                             MetafileImport(*this, Width, Height, WithAlpha, BackgroundFill, MaintainAR));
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
  String measured;
  if (IEMetafileMeasure(bytes, mw, mh, measured) && mw > 0 && mh > 0) {
    if (Width >= 0 && Height >= 0) w = Width, h = Height;
    else if (Width < 0 && Height > 0) w = int64_t(Height) * mw / mh, h = Height;
    else if (Height < 0 && Width > 0) w = Width, h = int64_t(Width) * mh / mw;
    else w = mw, h = mh;
  } else if (!measured.isEmpty()) {
    SetLastError(measured);
  }
  if (w <= 0 || h <= 0) {
    if (LastError().isEmpty()) SetLastError(String::fromLatin1("The metafile's drawing is empty"));
    SetAborting(true);
    finish.Finish();
    return;
  }
  IEMetafileFitSide(w, h, kMergeMaxSide);
  std::vector<uint32_t> pixels;
  String why;
  if (!IEWmfRender(bytes, int32_t(std::max<int64_t>(w, 1)), int32_t(std::max<int64_t>(h, 1)), kIEMetafileKey, pixels,
                   why)) {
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
      if (c == kIEMetafileKey) continue;
      const TRGB rgb{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
      if (rgb24) static_cast<TRGB*>(bitmap->Scanline(int32_t(by)))[bx] = rgb;
      else bitmap->SetPixels_ie24RGB(int32_t(bx), int32_t(by), rgb);
    }
  }
  Update();
  finish.Finish();
}
