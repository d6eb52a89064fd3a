// The GIF loaders of TVazuzAdIO: frame GIF_ImageIndex delivered as stored
// (GIF_RAWLoad) or as a player shows it, composed over the frames before it
// on the logical screen with their disposal methods. A composition of a
// multi-frame file can be kept for the next load (GIFFrameCaching), so that
// stepping forward one frame decodes two frames instead of all before it;
// the kept composition is bounded in size, and larger ones are not kept.
#include "imaging/io/io_format_bodies.h"

#include "imaging/io/gif_composition.h"
#include "imaging/io/io_format_roads.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/buffered_streams.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ieio;

namespace {

// The largest composition kept between loads, in bytes of colour and alpha.
constexpr int64_t kMaxMergedGifBytes = int64_t(64) << 20;
// The read buffer in front of a GIF file.
constexpr int32_t kGifReadBuffer = 1 << 16;
// Files up to this size are read into memory in one go for the reader to
// walk in place; larger ones go through the buffered stream.
constexpr int64_t kGifWholeReadLimit = int64_t(256) << 20;

// Whether the record of Code reads frames.
bool HasFrameReader(TIOFileType Code) {
  const TIEFormatHandler* record = IEFormatHandler(Code);
  return record != nullptr && record->CanRead && (record->ReadFrame || record->Read);
}

// The closing half of a load's work bracket around Body: the after-load work
// runs once whether Body returns or raises.
template <class Body>
int32_t WithAfterLoad(TVazuzAdIO* IO, Body&& body) {
  int32_t result = 0;
  try {
    result = body();
  } catch (...) {
    IO->DoFinishWork(ieftAfterLoad);
    throw;
  }
  IO->DoFinishWork(ieftAfterLoad);
  return result;
}

}  // namespace

// The kept composition: the composer as it stood just before frame Index
// was drawn, so that frame Index and the one after it compose exactly as in
// a load from the first frame.
struct TVazuzAdIO::TMergedGif {
  TIEGIFComposer Before;
  String Name;
  int32_t Index = -1;
  TIEPixelFormat Format = ieNull;
};

int32_t TVazuzAdIO::ReadGIFFrames(TStream* Stream, const String& FileName) {
  fAborting = false;
  fLastError = String();
  TProgressRec progress = MakeProgress();
  int32_t frames = 0;
  ProgressTakeFailure();
  ProgressTakeWarning();
  return WithAfterLoad(this, [&] {
    if (!PrepareBitmap(false, {}, false)) return 0;
    DoStartWork(ieftBeforeLoad);
    TIOParams* params = fParams.get();
    TIEBitmap* bitmap = fIEBitmap;
    params->ResetInfo({});
    bitmap->RemoveAlphaChannel(false, clWhite);
    std::unique_ptr<TIEMask> mask;

    // The record in use while the walk lasts: it may be handed over again.
    const TIEFormatHandler* found = IEFormatHandler(ioGIF);
    if (found == nullptr) throw EIEException(UnsupportedText(ioGIF, false));
    const TIEFormatHandler record = *found;
    std::unique_ptr<TIEFrameWalk> walk;
    if (params->GIF_RAWLoad) {
      ReadFrame(record, Stream, bitmap, params, progress, mask, frames, walk);
      GIFMaskIntoAlpha(*bitmap, mask);
    } else {
      const int64_t start = Stream->Position();
      const int32_t target = params->GIF_ImageIndex();
      TIEGIFComposer composer;
      TIEBitmap& composition = composer.Canvas;
      int32_t i = 0;
      TIEPixelFormat highest = ieNull;
      TProgressRec frameProgress = target <= 0 ? progress : ProgressInitAbortOnly(fAborting, false);
      const bool usable = fGIFFrameCaching == iefcAlways || (fGIFFrameCaching == iefcAuto && fSeeking);
      if (!(usable && fMergedGif && !FileName.isEmpty() && FileName == fMergedGif->Name &&
            (target == fMergedGif->Index || target == fMergedGif->Index + 1)))
        fMergedGif.reset();
      if (fMergedGif) {
        // The cached frame is read and drawn again, over the screen as it
        // was before it.
        composer.CopyStateFrom(fMergedGif->Before);
        i = fMergedGif->Index;
        highest = fMergedGif->Format;
      }
      std::unique_ptr<TIEGIFComposer> before;  // the state before the target frame
      // The first read learns where every frame starts; the later ones go
      // straight to theirs.
      // The composition is handed over once, after the last frame drawn.
      bool shownComposition = false;
      TIEPixelFormat shownFormat = ieNull;
      for (;;) {
        TIEBitmap frame;
        Stream->SetPosition(start);
        params->SetImageIndex(i);
        ReadFrame(record, Stream, &frame, params, frameProgress, mask, frames, walk);
        if (i == 0 || frame.PixelFormat() > highest) highest = frame.PixelFormat();
        GIFMaskIntoAlpha(frame, mask);
        TIEBitmap* shown = &frame;
        if (frames > 1 && !fAborting) {
          if (i == target && usable && !FileName.isEmpty()) {
            before = std::make_unique<TIEGIFComposer>();
            before->CopyStateFrom(composer);
          }
          // One screen is kept, whichever frame is asked for.
          composer.LimitByData(Stream->Size() - start, 1);
          if (const char* why = composer.DrawNext(frame, *params)) {
            ProgressFail(progress, why);
            break;
          }
          shown = &composition;
        }
        if (fAborting) break;
        if (frames > 0) {
          if (shown == &composition) {
            shownComposition = true;
            shownFormat = highest;
          } else {
            // Delivered in the highest pixel format met so far.
            shownComposition = false;
            bitmap->Assign(shown);
            if (highest != ieNull && bitmap->PixelFormat() != highest) bitmap->SetPixelFormat(highest);
          }
        }
        ProgressReport(progress, int32_t(frames > 0 ? 100.0 / frames * i : 0));
        if (fAborting || i + 1 >= frames || i == target) break;
        ++i;
      }
      if (shownComposition) {
        bitmap->Assign(&composition);
        if (shownFormat != ieNull && bitmap->PixelFormat() != shownFormat) bitmap->SetPixelFormat(shownFormat);
      }
      const int64_t bytes = int64_t(composition.Width()) * composition.Height() * 4;
      if (before && usable && frames > 1 && !FileName.isEmpty() && composition.Width() > 0 &&
          bytes <= kMaxMergedGifBytes) {
        if (!fMergedGif) fMergedGif = std::make_shared<TMergedGif>();
        fMergedGif->Before.CopyStateFrom(*before);
        fMergedGif->Name = FileName;
        fMergedGif->Index = target;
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
    if (TColor background = 0; record.Loading.Background && record.Loading.Background(*params, background))
      SetBackground(background);
    params->FileType = ioGIF;
    params->Filename = FileName;
    const std::string reason = ProgressTakeFailure(), warning = ProgressWarning();
    if (fLastError.isEmpty() && !(fAborting ? reason : warning).empty())
      fLastError = String::fromStdString(fAborting ? reason : warning);
    Update();
    ClearModified(false);
    return frames;
  });
}

// A view stepping through an animation: the file is read once, every frame
// into a multi-frame container, and each later request copies a frame out.
// Runs on the calling thread, also in background mode.
int32_t TVazuzAdIO::LoadGIFFrameFromAllFrames(const String& FileName) {
  DoStartWork(ieftBeforeLoad);
  return WithAfterLoad(this, [&] {
    int32_t count = 0;
    TIOParams* params = fParams.get();
    if (FileName != params->Filename) fAllGifFrames.reset();
    if (!fAllGifFrames) {
      auto all = std::make_shared<TIEMultiBitmap>();
      all->Read(FileName);
      fAllGifFrames = std::move(all);
    }
    count = fAllGifFrames->Count();
    fAborting = count < 1;
    if (count < 1) {
      const String why = fAllGifFrames->LastError();
      fLastError = why.isEmpty() ? String::fromLatin1("GIF file has no image") : why;
      fAllGifFrames.reset();
    } else {
      const int32_t index = params->GIF_ImageIndex();
      if (index < 0 || index >= count) throw EIEException(QStringLiteral("Index out of bounds (%1)").arg(index));
      fAllGifFrames->CopyToIEBitmap(index, fIEBitmap);
      params->Assign(fAllGifFrames->GetParams(index));
    }
    Update();
    ClearModified(false);
    return count;
  });
}

int32_t TVazuzAdIO::LoadFromFileGIF(const String& FileName) {
  CheckBitmap(false);
  if (!HasFrameReader(ioGIF)) {
    RefuseUnsupported(*this, ioGIF, false);
    return 0;
  }
  if (fVazuzAdView != nullptr && !fVazuzAdView->IsMultiImageView() && fGIFFrameCaching == iefcAllFrames)
    return LoadGIFFrameFromAllFrames(FileName);
  fAllGifFrames.reset();
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileGIF, FileName);
    return -1;
  }
  return WithReadFile(*this, FileName, [&](TStream* S) {
    // The reader walks the blocks a few bytes at a time and skips the data
    // of every frame but one by its length bytes: over the file's bytes in
    // memory that costs no call per block. A read, not a mapping, so that a
    // file cut short by another program while we read it is only a
    // truncated file, not a fault in the reader.
    const int64_t size = S->Size() - S->Position();
    if (size > 0 && size <= kGifWholeReadLimit) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      const int64_t got = S->Read(bytes.data(), size);
      TReadOnlyMemoryStream memory(bytes.data(), got < 0 ? 0 : got);
      return ReadGIFFrames(&memory, FileName);
    }
    TIEBufferedReadStream buffered(S, kGifReadBuffer);
    return ReadGIFFrames(&buffered, FileName);
  });
}

int32_t TVazuzAdIO::LoadFromStreamGIF(TStream* Stream) {
  CheckBitmap(false);
  fAllGifFrames.reset();
  if (!HasFrameReader(ioGIF)) {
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
