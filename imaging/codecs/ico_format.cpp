// The records of Windows icons and cursors: a file of several images, which
// the multi-frame front end reads all and writes into one icon file.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/ico_reader.h"
#include "imaging/codecs/ico_writer.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"

#include <memory>
#include <vector>

namespace {

// At most this many images go into one icon file.
constexpr int32_t kMaxIconFrames = 32;

TIOFileType ICOHeader(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&ProbeICOStream, In.Stream), ioICO);
}
TIOFileType CURHeader(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&ProbeCURStream, In.Stream), ioCUR);
}

// The icon images to write are the leading ICO_Sizes entries with a width;
// with none, the bitmap's own size and bit count, left in the record.
void WriteIcon(TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress) {
  if (P->ICO_Sizes[0].Width < 1) {
    P->ICO_BitCount[0] = B->BitCount();
    P->ICO_Sizes[0] = TIOICOSize{B->Width(), B->Height()};
  }
  IEWriteICOStream(S, B, P, Progress);
}

// Every image is held with its own parameters; the icon is written once, at
// the end.
class TIconFrames : public TIEPageDocument {
 public:
  explicit TIconFrames(TStream* Stream) : fStream(Stream) {}

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec&) override {
    if (int32_t(fBitmaps.size()) >= kMaxIconFrames) return;
    auto params = std::make_unique<TIOParams>();
    params->Assign(Params);
    params->SetImageIndex(int32_t(fBitmaps.size()));
    fBitmaps.push_back(std::make_unique<TIEBitmap>(Bitmap));
    fParams.push_back(std::move(params));
  }

  void Finish(TIOParams*, TProgressRec& Progress) override {
    std::vector<TIEIconFrame> frames;
    for (size_t k = 0; k < fBitmaps.size(); ++k) {
      if (fBitmaps[k]->Width() > 256 || fBitmaps[k]->Height() > 256)
        return ProgressFail(Progress, "Icon images can be at most 256 x 256 pixels");
      frames.push_back({fBitmaps[k].get(), fParams[k].get()});
    }
    SaveICOFramesStream(fStream, frames, Progress);
  }

 private:
  TStream* fStream;
  std::vector<std::unique_ptr<TIEBitmap>> fBitmaps;
  std::vector<std::unique_ptr<TIOParams>> fParams;
};

// The directory's count is read without checks: only a real icon directory
// may drive the walk.
const char* RefuseIconFrames(TStream* Stream) {
  if (!ProbeICOStream(Stream)) return "Not an icon file";
  if (ICOMostEntriesPerImage(Stream) > kICOMaxEntriesPerImage) return "Icon directory names one image too many times";
  return nullptr;
}

}  // namespace

TIEFormatHandler IEICOFormat() {
  TIEFormatHandler f;
  f.Code = ioICO;
  f.FullName = QStringLiteral("Windows Icon");
  f.Label = QStringLiteral("Icon");
  f.Extensions = QStringLiteral("ICO");
  f.MultiFrame = true;
  f.Probes = {{iepoICO, &ICOHeader}};
  f.Read = &IEReadICOStream;
  f.Write = &WriteIcon;
  f.Count = &ICOImageCount;
  f.BeginDocument = [](TStream* S, TIOParams*, int32_t) -> std::unique_ptr<TIEPageDocument> {
    return std::make_unique<TIconFrames>(S);
  };
  f.Saving.FilePixels.Convert24 = f.Saving.StreamPixels.Convert24 = true;
  f.Frames.Walk = true;
  f.Frames.CountFirst = true;
  f.Frames.AtLeastOnce = true;
  f.Frames.AdjustDPI = false;
  f.Frames.Refuse = &RefuseIconFrames;
  return f;
}

TIEFormatHandler IECURFormat() {
  TIEFormatHandler f;
  f.Code = ioCUR;
  f.FullName = QStringLiteral("Windows Cursor");
  f.Label = QStringLiteral("Cursor");
  f.Extensions = QStringLiteral("CUR");
  f.CanWrite = false;
  f.Probes = {{iepoCUR, &CURHeader}};
  f.Read = &IEReadCURStream;
  f.Count = &CURImageCount;
  f.Frames.Walk = true;
  f.Frames.KeepUncounted = true;
  return f;
}
