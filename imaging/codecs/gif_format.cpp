// The record of GIF images: every frame of an animation read in one walk
// and composed by the front ends as a player shows it; several frames
// written into one file.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/gif_reader.h"
#include "imaging/codecs/gif_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/color_packing.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

namespace {

TIOFileType GIFSignature(const TIEProbeInput& In) {
  const TIEProbeHead h(In);
  return IEProbeAnswer(h.StreamSize() > 13 && h.BytesAre(0, "GIF"), ioGIF);
}

// Where every frame starts, learnt by the walk's first read.
struct TGIFWalk : TIEFrameWalk {
  TGIFFrameIndex Index;
};

void ReadGIFFrame(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                  std::unique_ptr<TIEMask>& Mask, int32_t& Count, std::unique_ptr<TIEFrameWalk>& Walk) {
  if (!Walk) Walk = std::make_unique<TGIFWalk>();
  LoadGIFStream(Stream, Bitmap, Count, Params, Progress, false, Mask, false, &static_cast<TGIFWalk&>(*Walk).Index);
}

// The first frame starts the file, every later one is inserted as frame
// ImageIndex; the finished file's header names no loop count of its own.
class TGIFFrames : public TIEFramesFromStart {
 public:
  using TIEFramesFromStart::TIEFramesFromStart;

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    // An alpha channel that hides nothing is not written as transparency.
    if (Bitmap->HasAlphaChannel(false) && !Bitmap->HasAlphaChannel(true)) Bitmap->RemoveAlphaChannel(false);
    if (NextFrame())
      SaveGIFStream(Stream(), Bitmap, Params, Progress);
    else if (InsertGIFFrameStream(Stream(), Bitmap, Params, Progress) == 0)
      ProgressSetAbort(Progress);
    IEFailFrameWrite(Progress, "Could not write the GIF frame");
  }

  void Finish(TIOParams*, TProgressRec&) override {
    Stream()->SetPosition(Start());
    UpdateGIFStreamHeader(Stream(), 0, 0, 0);
  }
};

}  // namespace

String IEInterlacedDetail(bool Interlaced) { return Interlaced ? QStringLiteral("Interlaced") : String(); }

TIEFormatHandler IEGIFFormat() {
  TIEFormatHandler f;
  f.Code = ioGIF;
  f.FullName = QStringLiteral("GIF Image");
  f.Label = QStringLiteral("GIF");
  f.Extensions = QStringLiteral("GIF");
  f.MultiFrame = true;
  f.ParamsAtStart = true;
  f.Metadata = {ierOtherTextMeta};
  f.Detail = [](const TIOParams& P) { return IEInterlacedDetail(P.GIF_Interlaced); };
  f.Probes = {{iepoGIF, &GIFSignature}};
  f.Read = &IEReadGIFStream;
  f.Write = &SaveGIFStream;
  f.Count = &GIFFrameCount;
  f.ReadFrame = &ReadGIFFrame;
  f.BeginDocument = [](TStream* S, TIOParams*, int32_t) -> std::unique_ptr<TIEPageDocument> {
    return std::make_unique<TGIFFrames>(S);
  };
  // The view shows the file's transparent colour, else its background.
  f.Loading.Background = [](const TIOParams& P, TColor& Background) {
    Background = RGBToTColor(P.GIF_FlagTranspColor ? P.GIF_TranspColor : P.GIF_Background);
    return true;
  };
  f.Frames.Walk = true;
  f.Frames.Composed = true;
  return f;
}
