// The records of Windows metafiles and enhanced metafiles, and the drawing
// of a metafile at a size (metafile_drawing.h).
#include "imaging/codecs/codec_formats.h"
#include "imaging/codecs/metafile_drawing.h"

#include "imaging/codecs/library_codec_support.h"
#include "imaging/codecs/metafile_probes.h"
#include "imaging/codecs/wmf_render.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

uint32_t Packed(TRGB C) { return uint32_t(C.r) << 16 | uint32_t(C.g) << 8 | C.b; }

bool IsEmfBytes(const std::vector<uint8_t>& B) {
  return B.size() >= 44 && B[0] == 1 && B[1] == 0 && B[2] == 0 && B[3] == 0 &&
         std::memcmp(B.data() + 40, " EMF", 4) == 0;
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
  if (maxSide > 0) IEMetafileFitSide(W, H, maxSide);
}

TIOFileType WMFHeader(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&ProbeWMFStream, In.Stream), ioWMF);
}
TIOFileType EMFHeader(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&ProbeEMFStream, In.Stream), ioEMF);
}

}  // namespace

bool IEMetafileMeasure(const std::vector<uint8_t>& Bytes, int32_t& W, int32_t& H, String& Error) {
  if (IsEmfBytes(Bytes)) {
    Error = String::fromLatin1("EMF import is not available: drawing enhanced metafiles needs the Windows graphics system");
    return false;
  }
  return IEWmfMeasure(Bytes, W, H, Error);
}

void IEMetafileFitSide(int64_t& W, int64_t& H, int64_t MaxSide) {
  if (W <= MaxSide && H <= MaxSide) return;
  if (W < H) {
    W = W * MaxSide / H;
    H = MaxSide;
  } else {
    H = H * MaxSide / W;
    W = MaxSide;
  }
}

bool IEImportMetafileDrawing(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, const TIEDrawingImport& Import,
                             String& Error) {
  std::vector<uint8_t> bytes;
  if (!ReadRemainingBytes(Stream, bytes)) {
    Error = String::fromLatin1("Metafile too large to load");
    return false;
  }
  int32_t mw = 0, mh = 0;
  if (!IEMetafileMeasure(bytes, mw, mh, Error) || mw <= 0 || mh <= 0) {
    if (Error.isEmpty()) Error = String::fromLatin1("The metafile's drawing is empty");
    return false;
  }
  if (Import.Width == 0 && Import.Height == 0) return false;
  const TRGB background = TColorToRGB(Import.Background);
  int64_t w = 0, h = 0;
  ImportSize(mw, mh, Import.Width, Import.Height, Import.MaintainAR, w, h);
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) {
    Error = String::fromLatin1("Metafile drawing size out of range");
    return false;
  }
  Params->SetWidth(int32_t(w));
  Params->SetHeight(int32_t(h));
  if (Import.ParamsOnly) return true;
  std::vector<uint32_t> pixels;
  if (!IEWmfRender(bytes, int32_t(w), int32_t(h), Import.WithAlpha ? kIEMetafileKey : Packed(background), pixels,
                   Error)) {
    if (Error.isEmpty()) Error = String::fromLatin1("Metafile drawing size out of range");
    return false;
  }
  const bool native32 = Import.WithAlpha && Params->NativePixelFormat;
  if (!Bitmap->Allocate(int32_t(w), int32_t(h), native32 ? ie32RGB : ie24RGB)) {
    Error = String::fromLatin1("Metafile drawing too large");
    return false;
  }
  if (!Import.WithAlpha) Bitmap->RemoveAlphaChannel(false);
  TIEBitmap* alpha = Import.WithAlpha && !native32 ? Bitmap->AlphaChannel() : nullptr;
  const int bpp = native32 ? 4 : 3;
  for (int32_t y = 0; y < int32_t(h); ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap->Scanline(y));
    auto* a = alpha ? static_cast<uint8_t*>(alpha->Scanline(y)) : nullptr;
    const uint32_t* src = pixels.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < int32_t(w); ++x, row += bpp) {
      const bool empty = Import.WithAlpha && src[x] == kIEMetafileKey;
      const uint32_t c = empty ? Packed(background) : src[x];
      row[0] = uint8_t(c), row[1] = uint8_t(c >> 8), row[2] = uint8_t(c >> 16);
      const uint8_t opacity = empty ? 0 : 255;
      if (native32) row[3] = opacity;
      if (a) a[x] = opacity;
    }
  }
  if (alpha) alpha->SetFull(false);
  return true;
}

TIEFormatHandler IEWMFFormat() {
  TIEFormatHandler f;
  f.Code = ioWMF;
  f.FullName = QStringLiteral("Windows Metafile");
  f.Label = QStringLiteral("Windows metafile");
  f.Extensions = QStringLiteral("WMF");
  f.CanWrite = false;
  f.Probes = {{iepoWMF, &WMFHeader}};
  f.Read = &LoadWMFStream;
  f.ImportDrawing = &IEImportMetafileDrawing;
  return f;
}

TIEFormatHandler IEEMFFormat() {
  TIEFormatHandler f;
  f.Code = ioEMF;
  f.FullName = QStringLiteral("Enhanced Metafile");
  f.Label = QStringLiteral("Enhanced metafile");
  f.Extensions = QStringLiteral("EMF");
  f.CanWrite = false;
  f.Probes = {{iepoEMF, &EMFHeader}};
  return f;
}
