// Composition of GIF frames on the logical screen (gif_composition.h).
#include "imaging/io/gif_composition.h"

#include "imaging/codecs/gif_reader.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"

#include <algorithm>
#include <cstring>

namespace ieio {

namespace {

// Fills Area of the screen (clipped) with the background, alpha 0.
void ClearArea(TIEBitmap& C, const TGIFArea& A, const TRGB& Background) {
  TIEBitmap* alpha = C.AlphaChannel();
  const int32_t x0 = std::max(0, A.X), y0 = std::max(0, A.Y);
  const int32_t x1 = std::min(C.Width(), A.X + A.W), y1 = std::min(C.Height(), A.Y + A.H);
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = static_cast<TRGB*>(C.Scanline(y));
    auto* a = static_cast<uint8_t*>(alpha->Scanline(y));
    for (int32_t x = x0; x < x1; ++x) row[x] = Background, a[x] = 0;
  }
  alpha->SetFull(false);
}

// Draws frame B (any format, with or without alpha) onto C at (X, Y):
// opaque pixels replace, transparent ones leave C; C's alpha keeps the
// larger value.
void DrawFrame(TIEBitmap& C, TIEBitmap& B, int32_t X, int32_t Y) {
  TIEBitmap* ca = C.AlphaChannel();
  TIEBitmap* ba = B.AlphaChannelOpt();
  const int32_t x0 = std::max(0, X), y0 = std::max(0, Y);
  const int32_t x1 = std::min(C.Width(), X + B.Width()), y1 = std::min(C.Height(), Y + B.Height());
  const bool rgb = B.PixelFormat() == ie24RGB;
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = static_cast<TRGB*>(C.Scanline(y));
    auto* a = static_cast<uint8_t*>(ca->Scanline(y));
    const uint8_t* fa = ba ? static_cast<const uint8_t*>(ba->Scanline(y - Y)) : nullptr;
    const TRGB* src24 = rgb ? static_cast<const TRGB*>(B.Scanline(y - Y)) : nullptr;
    if (src24 && !fa) {
      // An opaque true-colour row replaces the screen's row.
      if (x1 > x0) {
        std::memcpy(row + x0, src24 + (x0 - X), size_t(x1 - x0) * sizeof(TRGB));
        std::memset(a + x0, 255, size_t(x1 - x0));
      }
      continue;
    }
    if (src24) {
      // GIF frames are opaque or transparent pixel by pixel: runs of
      // opaque pixels are copied whole, runs of transparent ones skipped.
      int32_t x = x0;
      while (x < x1) {
        const uint8_t v = fa[x - X];
        int32_t e = x + 1;
        while (e < x1 && fa[e - X] == v) ++e;
        if (v == 255) {
          std::memcpy(row + x, src24 + (x - X), size_t(e - x) * sizeof(TRGB));
          std::memset(a + x, 255, size_t(e - x));
        } else if (v != 0) {
          for (int32_t k = x; k < e; ++k) {
            TRGB& d = row[k];
            const TRGB src = src24[k - X];
            d.r = uint8_t((src.r * v + d.r * (255 - v)) / 255);
            d.g = uint8_t((src.g * v + d.g * (255 - v)) / 255);
            d.b = uint8_t((src.b * v + d.b * (255 - v)) / 255);
            a[k] = std::max(a[k], v);
          }
        }
        x = e;
      }
      continue;
    }
    for (int32_t x = x0; x < x1; ++x) {
      const uint8_t v = fa ? fa[x - X] : 255;
      if (v == 0) continue;
      const TRGB src = B.GetPixels(x - X, y - Y);
      if (v == 255) {
        row[x] = src;
      } else {
        TRGB& d = row[x];
        d.r = uint8_t((src.r * v + d.r * (255 - v)) / 255);
        d.g = uint8_t((src.g * v + d.g * (255 - v)) / 255);
        d.b = uint8_t((src.b * v + d.b * (255 - v)) / 255);
      }
      a[x] = std::max(a[x], v);
    }
  }
  ca->SetFull(false);
}

}  // namespace

void GIFMaskIntoAlpha(TIEBitmap& B, std::unique_ptr<TIEMask>& Mask) {
  if (!Mask) return;
  if (TIEBitmap* alpha = B.AlphaChannel()) {
    alpha->CopyFromTIEMask(Mask.get());
    alpha->SetFull(false);
  }
  Mask.reset();
}

void TIEGIFComposer::LimitByData(int64_t FileBytes, int32_t Copies) {
  fBudget = std::max(kGIFComposeFloorPixels, std::max<int64_t>(FileBytes, 0) * kGIFMaxPixelsPerByte);
  fCopies = std::max(Copies, 1);
}

bool TIEGIFComposer::WithinData(int64_t ScreenPixels) const {
  return fBudget < 0 || ScreenPixels * (int64_t(fCopies) + fRestores) <= fBudget;
}

void TIEGIFComposer::CopyStateFrom(const TIEGIFComposer& Source) {
  Canvas.Assign(const_cast<TIEBitmap*>(&Source.Canvas));
  Disposal = Source.Disposal;
  Area = Source.Area;
  fRestores = Source.fRestores;
  if (Source.fRestore) {
    if (!fRestore) fRestore = std::make_unique<TIEBitmap>();
    fRestore->Assign(Source.fRestore.get());
  } else {
    fRestore.reset();
  }
}

const char* TIEGIFComposer::DrawNext(TIEBitmap& Frame, TIOParams& Params) {
  // The screen grows to hold the frame and never shrinks: a frame taller
  // than the screen so far may be narrower than what an earlier one widened.
  const int32_t w = std::max({Params.GIF_WinWidth, Frame.Width(), Canvas.Width()});
  const int32_t h = std::max({Params.GIF_WinHeight, Frame.Height(), Canvas.Height()});
  if (int64_t(w) * h > kMaxGIFScreenPixels) return "GIF logical screen too large to compose";
  constexpr const char* kBeyondData = "GIF logical screen too large for the data of the file";
  if (Params.GIF_Action == ioGIF_RestorePrev) ++fRestores;
  if (!WithinData(int64_t(w) * h)) {
    if (Params.GIF_Action == ioGIF_RestorePrev) --fRestores;
    return kBeyondData;
  }
  const TRGB bg = Params.GIF_Background;
  if (Disposal == ioGIF_RestorePrev && fRestore) Canvas.Assign(fRestore.get());
  if (Disposal == ioGIF_DrawBackground && Canvas.Width() > 0) ClearArea(Canvas, Area, bg);
  if (Canvas.Width() == 0) {
    if (!Canvas.Allocate(w, h, ie24RGB)) return "GIF logical screen too large to compose";
    TIEBitmap* ca = Canvas.AlphaChannel();
    for (int32_t y = 0; y < h; ++y) {
      auto* row = static_cast<TRGB*>(Canvas.Scanline(y));
      std::fill(row, row + w, bg);
      auto* a = static_cast<uint8_t*>(ca->Scanline(y));
      std::fill(a, a + w, uint8_t(0));
    }
    ca->SetFull(false);
  }
  if (Canvas.PixelFormat() != ie24RGB) Canvas.SetPixelFormat(ie24RGB);
  if (Canvas.Width() < w || Canvas.Height() < h) {
    // A larger frame widens the screen: old content top left.
    TIEBitmap wider;
    if (!wider.Allocate(w, h, ie24RGB)) return "GIF logical screen too large to compose";
    TIEBitmap* wa = wider.AlphaChannel();
    TIEBitmap* ca = Canvas.AlphaChannel();
    for (int32_t y = 0; y < h; ++y) {
      auto* row = static_cast<TRGB*>(wider.Scanline(y));
      auto* a = static_cast<uint8_t*>(wa->Scanline(y));
      std::fill(row, row + w, bg);
      std::fill(a, a + w, uint8_t(255));
      if (y < Canvas.Height()) {
        std::memcpy(row, Canvas.Scanline(y), size_t(Canvas.Width()) * 3);
        std::memcpy(a, ca->Scanline(y), size_t(Canvas.Width()));
      }
    }
    Canvas.Assign(&wider);
  }
  // A frame to be undone afterwards keeps the screen as it is just before
  // it is drawn: with the disposal of the frame before already applied.
  if (Params.GIF_Action == ioGIF_RestorePrev) {
    if (!fRestore) fRestore = std::make_unique<TIEBitmap>();
    fRestore->Assign(&Canvas);
  }
  DrawFrame(Canvas, Frame, Params.GIF_XPos, Params.GIF_YPos);
  Area = {Params.GIF_XPos, Params.GIF_YPos, Frame.Width(), Frame.Height()};
  Disposal = Params.GIF_Action;
  Params.GIF_Action = ioGIF_DrawBackground;
  Params.GIF_XPos = 0;
  Params.GIF_YPos = 0;
  return nullptr;
}

}  // namespace ieio
