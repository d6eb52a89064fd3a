// The records of PaintBrush images and of DCX, the multi-page PCX: a DCX
// is a table of pages, each a PCX image, written page by page.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/pcx_codec.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/streams.h"

namespace {

TIOFileType PCXStreamHeader(const TIEProbeInput& In) { return IEStreamRecordProbe(In, "PCX2", ioPCX); }

TIOFileType PCXOldStreamHeader(const TIEProbeInput& In) {
  const TIEProbeHead h(In);
  return IEProbeAnswer(h.StreamSize() > 4 && h.Text(4) == "PCX", ioPCX);
}

TIOFileType PCXFileHeader(const TIEProbeInput& In) {
  const TIEProbeHead h(In);
  return IEProbeAnswer(h.StreamSize() > 128 && h.Has(0, 2) && h.At(0) == 0x0A && h.At(1) <= 5, ioPCX);
}

// The DCX magic 987654321, then a table of page offsets (ended by 0, at most
// 1024) that all lie inside the stream.
bool IsDCXSignature(TStream* Stream) {
  constexpr uint32_t kMagic = 987654321u;
  constexpr size_t kMaxPages = 1024;
  const TIEStreamHead bytes = IEReadStreamHead(Stream, int64_t(4 * (kMaxPages + 1)));
  const TIEProbeHead head(bytes);
  if (!head.Has(0, 4) || head.LE32(0) != kMagic) return false;
  for (size_t i = 0; i < kMaxPages; ++i) {
    const size_t at = 4 + 4 * i;
    if (!head.Has(at, 4)) return false;  // the table runs past the end
    const uint32_t offset = head.LE32(at);
    if (offset == 0) return true;
    if (int64_t(offset) >= head.StreamSize()) return false;
  }
  return true;
}

TIOFileType DCXSignature(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&IsDCXSignature, In.Stream), ioDCX);
}

// Every page is added to the table of the file begun at the start position.
class TDCXPages : public TIEFramesFromStart {
 public:
  using TIEFramesFromStart::TIEFramesFromStart;

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    NextFrame();
    SaveDCXStream(Stream(), Bitmap, Params, Progress);
    IEFailFrameWrite(Progress, "Could not write the DCX page");
  }
};

}  // namespace

TIEFormatHandler IEPCXFormat() {
  TIEFormatHandler f;
  f.Code = ioPCX;
  f.FullName = QStringLiteral("PaintBrush");
  f.Label = QStringLiteral("PCX");
  f.Extensions = QStringLiteral("PCX");
  f.ParamsAtStart = true;
  f.Probes = {{iepoPCXStreamHeader, &PCXStreamHeader},
              {iepoPCXOldStreamHeader, &PCXOldStreamHeader},
              {iepoPCXFileHeader, &PCXFileHeader}};
  f.Read = &IEReadPCXStream;
  f.Write = &SavePCXStream;
  f.Loading.StreamRecord = TIEStreamRecord::WhenStreamHeaders;
  f.Loading.StreamRecordId = "PCX2";
  f.Loading.OlderStreamRecordId = "PCX";
  f.Saving.FilePixels.Convert24 = f.Saving.StreamPixels.Convert24 = true;
  f.Saving.StreamRecordId = "PCX2";
  f.Saving.RecordOnlyOnSuccess = true;
  return f;
}

TIEFormatHandler IEDCXFormat() {
  TIEFormatHandler f;
  f.Code = ioDCX;
  f.FullName = QStringLiteral("Multipage PCX");
  f.Label = QStringLiteral("DCX");
  f.Extensions = QStringLiteral("DCX");
  f.MultiFrame = true;
  f.Probes = {{iepoDCX, &DCXSignature}};
  f.Read = &LoadDCXStream;
  f.Write = &SaveDCXStream;
  f.Count = &DCXPageCount;
  f.BeginDocument = [](TStream* S, TIOParams*, int32_t) -> std::unique_ptr<TIEPageDocument> {
    return std::make_unique<TDCXPages>(S);
  };
  f.Saving.FileOrder = TIESaveOrder::FirstAborting;
  f.Saving.StreamStartsEmpty = true;
  f.Frames.Walk = true;
  f.Frames.CountFirst = true;
  f.Frames.Refuse = [](TStream* S) -> const char* { return ProbeDCXStream(S) ? nullptr : "Not a DCX file"; };
  return f;
}
