// The GIF loaders of TVazuzAdIO: frame GIF_ImageIndex delivered as stored
// (GIF_RAWLoad) or as a player shows it, composed over the frames before it
// on the logical screen with their disposal methods. A composition of a
// multi-frame file can be kept for the next load (GIFFrameCaching), so that
// stepping forward one frame decodes two frames instead of all before it;
// the kept composition is bounded in size, and larger ones are not kept.
// InsertToFileGIF adds the current image to a GIF file as one more frame.
#include "imaging/io/io_format_bodies.h"

#include "imaging/codecs/gif_reader.h"
#include "imaging/codecs/gif_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"

#include <algorithm>
#include <cstring>

using namespace ieio;

namespace {

// The largest composition kept between loads, in bytes of colour and alpha.
constexpr int64_t kMaxMergedGifBytes = int64_t(64) << 20;
// The largest logical screen composed: beyond it a file asks for more
// memory than any real animation needs.
constexpr int64_t kMaxScreenPixels = int64_t(1) << 26;

struct TRectArea {
  int32_t X = 0, Y = 0, W = 0, H = 0;
};

// Fills Area of the composition (clipped) with the background, alpha 0.
void ClearArea(TIEBitmap& C, const TRectArea& A, const TRGB& Background) {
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
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = static_cast<TRGB*>(C.Scanline(y));
    auto* a = static_cast<uint8_t*>(ca->Scanline(y));
    const uint8_t* fa = ba ? static_cast<const uint8_t*>(ba->Scanline(y - Y)) : nullptr;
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

void MaskIntoAlpha(TIEBitmap& B, std::unique_ptr<TIEMask>& Mask) {
  if (!Mask) return;
  if (TIEBitmap* alpha = B.AlphaChannel()) {
    alpha->CopyFromTIEMask(Mask.get());
    alpha->SetFull(false);
  }
  Mask.reset();
}

}  // namespace

struct TVazuzAdIO::TMergedGif {
  TIEBitmap Bitmap;
  String Name;
  int32_t Index = -1;
  TIEGIFAction Action = ioGIF_None;
  TRectArea Area;
  TIEPixelFormat Format = ieNull;
};

int32_t TVazuzAdIO::ReadGIFFrames(TStream* Stream, const String& FileName) {
  fAborting = false;
  fLastError = String();
  TProgressRec progress = MakeProgress();
  std::unique_ptr<TIEBitmap> restore;  // the composition before a restore-to-previous frame
  int32_t frames = 0;
  ProgressTakeFailure();
  try {
    if (!PrepareBitmap(false, {}, false)) {
      DoFinishWork(ieftAfterLoad);
      return 0;
    }
    DoStartWork(ieftBeforeLoad);
    TIOParams* params = fParams.get();
    TIEBitmap* bitmap = fIEBitmap;
    params->ResetInfo({});
    bitmap->RemoveAlphaChannel(false, clWhite);
    std::unique_ptr<TIEMask> mask;

    if (params->GIF_RAWLoad) {
      LoadGIFStream(Stream, bitmap, frames, params, progress, false, mask, false);
      MaskIntoAlpha(*bitmap, mask);
    } else {
      const int64_t start = Stream->Position();
      const int32_t target = params->GIF_ImageIndex();
      TIEBitmap composition;
      int32_t i = 0;
      TIEGIFAction disposal = ioGIF_None;
      TRectArea area;
      TIEPixelFormat highest = ieNull;
      TProgressRec frameProgress = target <= 0 ? progress : ProgressInitAbortOnly(fAborting, false);
      const bool usable = fGIFFrameCaching == iefcAlways || (fGIFFrameCaching == iefcAuto && fSeeking);
      if (!(usable && fMergedGif && !FileName.isEmpty() && FileName == fMergedGif->Name &&
            (target == fMergedGif->Index || target == fMergedGif->Index + 1)))
        fMergedGif.reset();
      if (fMergedGif) {
        // The cached frame is read and drawn again: its disposal applies next.
        composition.Assign(&fMergedGif->Bitmap);
        i = fMergedGif->Index;
        disposal = fMergedGif->Action;
        area = fMergedGif->Area;
        highest = fMergedGif->Format;
      }
      for (;;) {
        TIEBitmap frame;
        Stream->SetPosition(start);
        params->SetImageIndex(i);
        LoadGIFStream(Stream, &frame, frames, params, frameProgress, false, mask, false);
        if (i == 0 || frame.PixelFormat() > highest) highest = frame.PixelFormat();
        const int32_t w = std::max(params->GIF_WinWidth, frame.Width());
        const int32_t h = std::max(params->GIF_WinHeight, frame.Height());
        MaskIntoAlpha(frame, mask);
        TIEBitmap* shown = &frame;
        if (frames > 1 && !fAborting) {
          if (int64_t(w) * h > kMaxScreenPixels) {
            ProgressFail(progress, "GIF logical screen too large to compose");
            break;
          }
          if (params->GIF_Action == ioGIF_RestorePrev) {
            if (!restore) restore = std::make_unique<TIEBitmap>();
            restore->Assign(&composition);
          }
          if (disposal == ioGIF_RestorePrev && restore) composition.Assign(restore.get());
          if (disposal == ioGIF_DrawBackground && composition.Width() > 0)
            ClearArea(composition, area, params->GIF_Background);
          if (composition.Width() == 0) {
            if (!composition.Allocate(w, h, ie24RGB)) {
              ProgressFail(progress, "GIF logical screen too large to compose");
              break;
            }
            const TRGB bg = params->GIF_Background;
            for (int32_t y = 0; y < h; ++y) {
              auto* row = static_cast<TRGB*>(composition.Scanline(y));
              std::fill(row, row + w, bg);
            }
          }
          if (composition.PixelFormat() != ie24RGB) composition.SetPixelFormat(ie24RGB);
          if (composition.Width() < w || composition.Height() < h) {
            // A larger frame widens the screen: old content top left.
            TIEBitmap wider;
            if (!wider.Allocate(w, h, ie24RGB)) {
              ProgressFail(progress, "GIF logical screen too large to compose");
              break;
            }
            TIEBitmap* wa = wider.AlphaChannel();
            TIEBitmap* ca = composition.AlphaChannel();
            for (int32_t y = 0; y < h; ++y) {
              auto* row = static_cast<TRGB*>(wider.Scanline(y));
              auto* a = static_cast<uint8_t*>(wa->Scanline(y));
              std::fill(row, row + w, params->GIF_Background);
              std::fill(a, a + w, uint8_t(255));
              if (y < composition.Height()) {
                std::memcpy(row, composition.Scanline(y), size_t(composition.Width()) * 3);
                std::memcpy(a, ca->Scanline(y), size_t(composition.Width()));
              }
            }
            composition.Assign(&wider);
          }
          DrawFrame(composition, frame, params->GIF_XPos, params->GIF_YPos);
          area = {params->GIF_XPos, params->GIF_YPos, frame.Width(), frame.Height()};
          shown = &composition;
          disposal = params->GIF_Action;
          params->GIF_Action = ioGIF_DrawBackground;
          params->GIF_XPos = 0;
          params->GIF_YPos = 0;
        }
        if (fAborting) break;
        if (frames > 0) {
          // Delivered in the highest pixel format met so far.
          bitmap->Assign(shown);
          if (highest != ieNull && bitmap->PixelFormat() != highest) bitmap->SetPixelFormat(highest);
        }
        ProgressReport(progress, int32_t(frames > 0 ? 100.0 / frames * i : 0));
        if (fAborting || i + 1 >= frames || i == target) break;
        ++i;
      }
      const int64_t bytes = int64_t(composition.Width()) * composition.Height() * 4;
      if (usable && frames > 1 && !FileName.isEmpty() && composition.Width() > 0 && bytes <= kMaxMergedGifBytes) {
        if (!fMergedGif) fMergedGif = std::make_shared<TMergedGif>();
        fMergedGif->Bitmap.Assign(&composition);
        fMergedGif->Name = FileName;
        fMergedGif->Index = target;
        fMergedGif->Action = disposal;
        fMergedGif->Area = area;
        fMergedGif->Format = highest;
      } else {
        fMergedGif.reset();
      }
      params->SetImageIndex(target);
    }
    if (frames == 0 && !fAborting) {
      // Nothing to show is a failed load.
      fAborting = true;
      ProgressFail(progress, "GIF file has no image");
    }
    if (fAutoAdjustDPI) AdjustDPI();
    SetBackground(RGBToTColor(params->GIF_FlagTranspColor ? params->GIF_TranspColor : params->GIF_Background));
    params->FileType = ioGIF;
    params->Filename = FileName;
    const std::string reason = ProgressTakeFailure();
    if (fAborting && fLastError.isEmpty() && !reason.empty()) fLastError = String::fromStdString(reason);
    Update();
    ClearModified(false);
  } catch (...) {
    DoFinishWork(ieftAfterLoad);
    throw;
  }
  DoFinishWork(ieftAfterLoad);
  return frames;
}

int32_t TVazuzAdIO::LoadFromFileGIF(const String& FileName) {
  CheckBitmap(false);
  if (!RegisteredReader(ioGIF)) {
    RefuseUnsupported(*this, ioGIF, false);
    return 0;
  }
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileGIF, FileName);
    return -1;
  }
  return WithReadFile(*this, FileName, [&](TStream* S) { return ReadGIFFrames(S, FileName); });
}

int32_t TVazuzAdIO::LoadFromStreamGIF(TStream* Stream) {
  CheckBitmap(false);
  if (!RegisteredReader(ioGIF)) {
    RefuseUnsupported(*this, ioGIF, false);
    return -1;
  }
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamGIF, Stream);
    return -1;
  }
  const int32_t frames = ReadGIFFrames(Stream, String());
  return fAborting ? -1 : frames;
}

int32_t TVazuzAdIO::InsertToFileGIF(const String& FileName) {
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::InsertToFileGIF, FileName);
    return -1;
  }
  fAborting = false;
  fLastError = String();
  TProgressRec progress = MakeProgress();
  int32_t result = 0;
  ProgressTakeFailure();
  try {
    if (PrepareBitmap(false, {}, false)) {
      DoStartWork(ieftBeforeOther);
      TIOParams* params = fParams.get();
      // The logical screen grows to hold the new frame where it is placed.
      params->GIF_WinWidth = std::max(params->GIF_WinWidth, fIEBitmap->Width() + params->GIF_XPos);
      params->GIF_WinHeight = std::max(params->GIF_WinHeight, fIEBitmap->Height() + params->GIF_YPos);
      result = InsertGIFFrameInFile(FileName, fIEBitmap, params, progress);
      if (!fAborting) UpdateGIFFileHeader(FileName, 0, params->GIF_WinWidth, params->GIF_WinHeight);
      const std::string reason = ProgressTakeFailure();
      if (fAborting && !reason.empty()) fLastError = String::fromStdString(reason);
    }
  } catch (...) {
    DoFinishWork(ieftAfterOther);
    throw;
  }
  DoFinishWork(ieftAfterOther);
  return result;
}
