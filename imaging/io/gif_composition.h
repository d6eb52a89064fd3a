// Composition of the frames of an animated GIF on its logical screen, one
// frame after the other, as a player shows them: the disposal of the frame
// drawn before (keep, clear to background, restore the screen as it was),
// a screen that grows to hold larger frames, and each frame drawn over the
// screen honouring its transparency. Shared by the single-image GIF loader
// (one composed frame) and the multi-frame loader (every composed frame).
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/format_options.h"

#include <cstdint>
#include <memory>

class TIEMask;
class TIOParams;

namespace ieio {

// The largest logical screen composed: beyond it a file asks for more
// memory than any real animation needs.
inline constexpr int64_t kMaxGIFScreenPixels = int64_t(1) << 26;
// Screen pixels any load may compose, whatever the file's size (64 MB of
// colour and alpha). Beyond it the screens composed and kept must be
// pixels the file could hold: a few bytes declaring a huge screen and many
// tiny frames would otherwise cost gigabytes.
inline constexpr int64_t kGIFComposeFloorPixels = int64_t(1) << 24;

struct TGIFArea {
  int32_t X = 0, Y = 0, W = 0, H = 0;
};

// A new screen holds the background colour and is transparent, as players
// show it: what the first frame leaves out or marks transparent shows
// through. The area that an enlarged screen gains is opaque background.
class TIEGIFComposer {
 public:

  // Draws Frame, just read with Params (its GIF_Action, GIF_XPos, GIF_YPos,
  // GIF_Background, GIF_WinWidth, GIF_WinHeight), after applying the
  // disposal of the frame drawn before. Params then describes a complete
  // picture at the origin (GIF_Action ioGIF_DrawBackground, position 0).
  // Null on success, else why the frame could not be composed (the screen
  // is then as it was).
  const char* DrawNext(TIEBitmap& Frame, TIOParams& Params);

  // Bounds the screens DrawNext composes by what the file holds: the screen
  // times (Copies, the screens the caller keeps, plus one per frame kept
  // for a restore-to-previous) may not pass kGIFComposeFloorPixels or, when
  // larger, FileBytes x kGIFMaxPixelsPerByte. Checked before the screen is
  // allocated or copied; without a call nothing is bounded but the screen.
  void LimitByData(int64_t FileBytes, int32_t Copies);

  // This composer's whole state becomes Source's (the screen, the kept
  // screen of a restore-to-previous frame, the pending disposal).
  void CopyStateFrom(const TIEGIFComposer& Source);

  // The screen as composed so far, ie24RGB with alpha; empty before the
  // first frame.
  TIEBitmap Canvas;
  // Disposal and rectangle of the frame drawn last.
  TIEGIFAction Disposal = ioGIF_None;
  TGIFArea Area;

 private:
  bool WithinData(int64_t ScreenPixels) const;

  std::unique_ptr<TIEBitmap> fRestore;  // the screen before a restore-to-previous frame
  int64_t fBudget = -1;                 // pixels LimitByData allows; -1: no bound
  int32_t fCopies = 1;
  int32_t fRestores = 0;  // restore-to-previous frames drawn so far
};

// A mask the GIF reader handed back becomes the bitmap's alpha channel.
void GIFMaskIntoAlpha(TIEBitmap& Bitmap, std::unique_ptr<TIEMask>& Mask);

}  // namespace ieio
