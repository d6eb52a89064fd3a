#include "imaging/processing/exchange/gif_optimize.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_types.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kNoEdge = 1000000;

// The changed rectangle of Frame against Previous over their common area;
// false when there is none to crop to, also when Frame would have to turn
// an opaque pixel of Previous transparent (drawing over cannot).
struct Box {
  int32_t Left, Top, Right, Bottom;  // inclusive
};

bool ChangedBox(TIEBitmap* Previous, TIEBitmap* Frame, Box& Changed) {
  int32_t left = kNoEdge, top = kNoEdge, right = 0, bottom = 0;
  const int32_t w = std::min(Previous->Width(), Frame->Width());
  const int32_t h = std::min(Previous->Height(), Frame->Height());
  const bool prevAlpha = Previous->HasAlphaChannel(false), frameAlpha = Frame->HasAlphaChannel(false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (frameAlpha && Frame->Alpha(x, y) == 0 && (!prevAlpha || Previous->Alpha(x, y) == 255)) return false;
      const TRGB a = Previous->Pixels(x, y), b = Frame->Pixels(x, y);
      if (a.r != b.r || a.g != b.g || a.b != b.b) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    }
  // Changes only in column 0 or row 0 leave right or bottom at 0: the
  // frame then stays whole, which shows the same picture.
  if (left == kNoEdge || top == kNoEdge || right == 0 || bottom == 0) return false;
  Changed = Box{left, top, right, bottom};
  return true;
}

void FailOn(TVazuzAdIO& IO, const char* What) {
  if (!IO.Aborting()) return;
  const QString why = IO.LastError();
  throw EIEException(QStringLiteral("%1: %2").arg(QString::fromUtf8(What), why.isEmpty() ? QStringLiteral("unknown error") : why));
}

}  // namespace

void IEOptimizeGifFrames(const String& SourceFileName, const String& DestFileName) {
  std::vector<std::unique_ptr<TVazuzAdIO>> frames;
  std::vector<TIEGIFAction> actions;
  TIEBitmap previous;
  for (int32_t k = 0;; ++k) {
    auto io = std::make_unique<TVazuzAdIO>();
    io->GetParams()->SetImageIndex(k);
    io->LoadFromFileGIF(SourceFileName);
    FailOn(*io, "Cannot read a frame of the GIF");
    TIEBitmap* frame = io->IEBitmap();
    TIOParams* p = io->GetParams();
    const int32_t count = p->GIF_ImageCount();
    if (k == 0) {
      actions.push_back(ioGIF_DontRemove);
    } else {
      Box box;
      if (ChangedBox(&previous, frame, box)) {
        const int32_t screenW = previous.Width(), screenH = previous.Height();
        previous.Assign(frame);
        frame->Crop(box.Left, box.Top, box.Right, box.Bottom, TColor(-1));
        p->GIF_XPos = box.Left;
        p->GIF_YPos = box.Top;
        p->GIF_WinWidth = screenW;
        p->GIF_WinHeight = screenH;
        actions.push_back(ioGIF_DontRemove);
      } else {
        previous.Assign(frame);
        actions.push_back(ioGIF_DrawBackground);
      }
    }
    if (k == 0) previous.Assign(frame);
    frames.push_back(std::move(io));
    if (k + 1 >= count) break;
  }
  // What a frame must leave behind depends on how the next one is drawn.
  for (size_t i = 0; i < frames.size(); ++i)
    frames[i]->GetParams()->GIF_Action = i + 1 < frames.size() ? actions[i + 1] : actions[i];
  for (size_t i = 0; i < frames.size(); ++i) {
    TVazuzAdIO& io = *frames[i];
    io.GetParams()->SetImageIndex(int32_t(i));
    if (i == 0)
      io.SaveToFileGIF(DestFileName);
    else
      io.InsertToFileGIF(DestFileName);
    FailOn(io, "Cannot write a frame of the GIF");
    frames[i].reset();
  }
}
