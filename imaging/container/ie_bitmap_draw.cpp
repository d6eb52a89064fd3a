// Drawing a container's image onto platform canvases and into platform
// bitmaps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/debug_log.h"
#include "imaging/pixel/geometry.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/ie_canvas.h"

namespace {

using GammaTable = std::array<uint8_t, 256>;

GammaTable MakeGammaTable(double Gamma) {
  GammaTable t{};
  for (int32_t i = 0; i < 256; ++i) {
    const double v = std::nearbyint(std::pow(i * 0.00392156862745098, 1.0 / Gamma) * 255.0);
    t[size_t(i)] = uint8_t(std::clamp(v, 0.0, 255.0));
  }
  return t;
}

// Gamma on the drawn copy: every colour byte of direct-colour pixels, the
// colour table of indexed ones.
void ApplyGamma(TBitmap& Bitmap, const GammaTable& T) {
  const int32_t bpp = Bitmap.BitsPerPixel();
  if (bpp <= 8) {
    std::vector<TRGBQuad> table(size_t(Bitmap.PaletteCount()));
    const int32_t n = Bitmap.GetDIBColorTable(0, int32_t(table.size()), table.data());
    for (int32_t i = 0; i < n; ++i) {
      TRGBQuad& q = table[size_t(i)];
      q = TRGBQuad{T[q.rgbBlue], T[q.rgbGreen], T[q.rgbRed], q.rgbReserved};
    }
    Bitmap.SetDIBColorTable(0, n, table.data());
    return;
  }
  const int32_t step = bpp / 8;
  for (int32_t y = 0; y < Bitmap.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.ScanLine(y));
    for (int32_t x = 0; x < Bitmap.Width(); ++x)
      for (int32_t c = 0; c < 3; ++c) row[x * step + c] = T[row[x * step + c]];
  }
}

bool DrawableFormat(TIEPixelFormat f) {
  return f == ie1g || f == ie8p || f == ie8g || f == ie16g || f == ie24RGB || f == ie32f || f == ie32RGB;
}

}  // namespace

TCanvas* TIEBitmap::Canvas() {
  if (fLocation == ieMemory || fLocation == ieFile) {
    if (fPixelFormat == ieNull) {
      fPixelFormat = ie24RGB;
      fBitCount = PixelFormatBitsPerPixel(ie24RGB);
      fChannelCount = PixelFormatChannelCount(ie24RGB);
    }
    SetLocation(ieTBitmap);
    VclBitmap();
  }
  AdjustCanvasOrientation();
  return fBitmap ? fBitmap->Canvas() : nullptr;
}

TIECanvas* TIEBitmap::IECanvas() {
  if (!fIECanvas) {
    TCanvas* canvas = Canvas();
    if (!canvas) return nullptr;
    fIECanvas = IEOwn(new TIECanvas(canvas, true, true, nullptr));
    fIECanvas->SetOwner(this);
  }
  return fIECanvas.get();
}

void TIEBitmap::RenderToCanvas(TCanvas* DestCanvas, const TRect& DestRect, TResampleFilter Filter, double Gamma,
                               TColor BackgroundColor, bool MaintainAR) {
  RenderToCanvas(DestCanvas, DestRect.Left, DestRect.Top, DestRect.Right - DestRect.Left,
                 DestRect.Bottom - DestRect.Top, Filter, Gamma, BackgroundColor, MaintainAR);
}

void TIEBitmap::DrawToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst) {
  RenderToCanvas(DestCanvas, xDst, yDst, Width(), Height(), rfNone, 0.0, TColor(0xFFFFFF), false);
}

void TIEBitmap::RenderToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                               TResampleFilter Filter, double Gamma, TColor BackgroundColor, bool MaintainAR) {
  WriteDebugLog("TIEBitmap.RenderToCanvas: begin");
  // A negative size would draw mirrored or nothing at all; it is treated as empty.
  if (DestCanvas && Width() > 0 && Height() > 0 && dxDst > 0 && dyDst > 0) {
    if (MaintainAR) FitRectInRectXYWH(Width(), Height(), xDst, yDst, dxDst, dyDst);
  }
  if (DestCanvas && Width() > 0 && Height() > 0 && dxDst > 0 && dyDst > 0) {
    // Everything is drawn from a working copy, so the container's own pixels
    // stay as they are.
    TIEBitmap work;
    work.Assign(this);
    if (!DrawableFormat(work.PixelFormat())) work.SetPixelFormat(ie24RGB);
    TIEBitmap* alpha = work.AlphaChannelOpt();
    if (work.PixelFormat() == ie24RGB && alpha && !alpha->Full() && alpha->Width() == work.Width() &&
        alpha->Height() == work.Height()) {
      const TRGB bg = TColorToRGB(BackgroundColor);
      auto blend = [](int32_t c, int32_t k, int32_t a) { return uint8_t(k + (((c - k) * a) >> 8)); };
      for (int32_t y = 0; y < work.Height(); ++y) {
        auto* arow = static_cast<const uint8_t*>(alpha->GetScanline(y));
        if (!arow) continue;
        std::vector<uint8_t> a(arow, arow + work.Width());
        auto* row = static_cast<TRGB*>(work.GetScanline(y));
        if (!row) continue;
        for (int32_t x = 0; x < work.Width(); ++x) {
          row[x].r = blend(row[x].r, bg.r, a[size_t(x)]);
          row[x].g = blend(row[x].g, bg.g, a[size_t(x)]);
          row[x].b = blend(row[x].b, bg.b, a[size_t(x)]);
        }
      }
      work.UnmapAllRows();
    }
    if (Filter != rfNone && (Width() != dxDst || Height() != dyDst)) {
      const int64_t rowBytes = ScanlineByteLength(dxDst, 24, fBitAlignment);
      int64_t n = rowBytes > 0 ? (MinFileSize() / 4) / rowBytes : 1;
      n = std::max<int64_t>(1, std::min<int64_t>(dyDst, n));
      while (n > 1 && rowBytes * n > 41943040) --n;
      WriteDebugLog(String::fromLatin1("TIEBitmap.RenderToCanvas: stripHeight=%1").arg(n));
      WriteDebugLog(String::fromLatin1("TIEBitmap.RenderToCanvas: allocating %1x%2").arg(dxDst).arg(dyDst));
      WriteDebugLog("TIEBitmap.RenderToCanvas: _ResampleEx");
      // The scaled copy is made by the filtered renderer, which takes every
      // source format and gives 24-bit pixels.
      TIEBitmap scaled(dxDst, dyDst, ie24RGB, -1.0);
      work.RenderToTIEBitmapEx(&scaled, 0, 0, dxDst, dyDst, 0, 0, work.Width(), work.Height(), false, 255, Filter);
      work.Assign(&scaled);
      DestCanvas->SetCopyMode(cmSrcCopy);
      TBitmap strip;
      work.CopyToTBitmap(&strip, false);
      if (work.PixelFormat() == ie24RGB && Gamma != 1.0 && Gamma > 0.0) {
        WriteDebugLog("TIEBitmap.RenderToCanvas: gamma");
        ApplyGamma(strip, MakeGammaTable(Gamma));
      }
      const QImage image = strip.AsQImage();
      int32_t r = 0;
      int32_t rows = int32_t(n);
      while (r < dyDst) {
        WriteDebugLog(String::fromLatin1("TIEBitmap.RenderToCanvas: PrintPict y=%1").arg(r));
        DestCanvas->StretchBlt(TRect(xDst, yDst + r, xDst + dxDst, yDst + r + rows), image,
                               TRect(0, r, dxDst, r + rows));
        r += rows;
        rows = std::min(dyDst - r, rows);
      }
    } else {
      WriteDebugLog("TIEBitmap.RenderToCanvas: filter=none, gamma=1, gamma=0");
      TBitmap copy;
      work.CopyToTBitmap(&copy, false);
      if (Gamma != 1.0 && Gamma != 0.0 && Gamma > 0.0) ApplyGamma(copy, MakeGammaTable(Gamma));
      WriteDebugLog("TIEBitmap.RenderToCanvas: calling _DIBDrawTo");
      const TCopyMode mode = DestCanvas->CopyMode();
      DestCanvas->SetCopyMode(cmSrcCopy);
      DestCanvas->StretchBlt(TRect(xDst, yDst, xDst + dxDst, yDst + dyDst), copy.AsQImage(),
                             TRect(0, 0, work.Width(), work.Height()));
      DestCanvas->SetCopyMode(mode);
    }
  }
  WriteDebugLog("TIEBitmap.RenderToCanvas: end");
}

void TIEBitmap::RenderToTBitmap(TBitmap* Dest, TIEArrayOfInteger* XLUT, TIEArrayOfInteger* YLUT, const TRect* UpdRect,
                                int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc,
                                int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground,
                                int32_t Transparency, TResampleFilter Filter, bool FreeTables,
                                TIERenderOperation RenderOperation, double Opacity) {
  if (!Dest) return;
  // A device bitmap has the 24-bit layout: only its label changes.
  if (Dest->PixelFormat() == pfDevice) Dest->SetPixelFormat(pf24bit);
  if (Dest->PixelFormat() != pf24bit) throw EIEException("Dest bitmap must be ie24RGB");
  TIEBitmap wrapper;
  wrapper.EncapsulateTBitmap(Dest, false);
  RenderToTIEBitmap(&wrapper, XLUT, YLUT, UpdRect, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, EnableAlpha,
                    SolidBackground, Transparency, Filter, FreeTables, RenderOperation, Opacity);
}

void TIEBitmap::RenderToTBitmapEx(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                                  int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                                  TResampleFilter Filter, TIERenderOperation RenderOperation, double Opacity) {
  if (!Dest) return;
  const bool direct = Transparency == 255 && RenderOperation == ielNormal && Opacity == 1.0 && xSrc == 0 && ySrc == 0 &&
                      dxSrc == Width() && dySrc == Height() && !HasAlphaChannel(false) && AlphaLocation() != iaRGBA &&
                      PixelFormat() == ie24RGB && dxDst == dxSrc && dyDst == dySrc &&
                      (Dest->PixelFormat() == pf24bit || Dest->PixelFormat() == pfDevice);
  if (direct) {
    TBitmap* own = VclBitmap();
    // The copy is clipped to both bitmaps, as a block transfer would be.
    const int64_t x0 = std::max<int64_t>(0, xDst);
    const int64_t y0 = std::max<int64_t>(0, yDst);
    const int64_t x1 = std::min({int64_t(Dest->Width()), int64_t(xDst) + dxDst, int64_t(xDst) + own->Width()});
    const int64_t y1 = std::min({int64_t(Dest->Height()), int64_t(yDst) + dyDst, int64_t(yDst) + own->Height()});
    for (int64_t y = y0; y < y1; ++y) {
      auto* dst = static_cast<uint8_t*>(Dest->ScanLine(int32_t(y)));
      const auto* src = static_cast<const uint8_t*>(own->ScanLine(int32_t(y - yDst)));
      if (x1 > x0) std::memcpy(dst + size_t(x0) * 3, src + size_t(x0 - xDst) * 3, size_t(x1 - x0) * 3);
    }
    return;
  }
  RenderToTBitmap(Dest, nullptr, nullptr, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true, false,
                  Transparency, Filter, true, RenderOperation, Opacity);
}

void TIEBitmap::RenderToCanvasWithAlpha(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                                        int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                                        TResampleFilter Filter, TIERenderOperation RenderOperation, double Opacity) {
  if (!Dest || dxDst <= 0 || dyDst <= 0) return;
  // What the canvas shows is taken into a 24-bit bitmap, composited there and
  // put back; both objects are released on every path by their scopes.
  TBitmap area;
  area.SetPixelFormat(pf24bit);
  area.SetSize(dxDst, dyDst);
  const TRect local(0, 0, dxDst, dyDst);
  const TRect onCanvas(xDst, yDst, int32_t(std::min<int64_t>(INT32_MAX, int64_t(xDst) + dxDst)),
                       int32_t(std::min<int64_t>(INT32_MAX, int64_t(yDst) + dyDst)));
  area.Canvas()->SetCopyMode(cmSrcCopy);
  area.Canvas()->CopyRect(local, Dest, onCanvas);
  {
    TIEBitmap wrapper;
    wrapper.EncapsulateTBitmap(&area, false);
    RenderToTIEBitmapEx(&wrapper, 0, 0, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true, Transparency, Filter,
                        RenderOperation, Opacity);
  }
  const TCopyMode mode = Dest->CopyMode();
  Dest->SetCopyMode(cmSrcCopy);
  Dest->CopyRect(onCanvas, area.Canvas(), local);
  Dest->SetCopyMode(mode);
}

void TIEBitmap::DrawToCanvasWithAlpha(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t Transparency,
                                      double Opacity) {
  RenderToCanvasWithAlpha(DestCanvas, xDst, yDst, Width(), Height(), 0, 0, Width(), Height(), Transparency, rfNone,
                          ielNormal, Opacity);
}
