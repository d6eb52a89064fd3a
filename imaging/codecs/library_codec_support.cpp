// Shared pieces of the outside-library codecs.
#include "imaging/codecs/library_codec_support.h"

#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

namespace {
constexpr int64_t kMaxFileBytes = int64_t(1) << 30;
}

bool ReadRemainingBytes(TStream* Stream, std::vector<uint8_t>& Bytes) {
  const int64_t left = Stream->Size() - Stream->Position();
  if (left > kMaxFileBytes) return false;
  Bytes.resize(size_t(left > 0 ? left : 0));
  const int64_t got = Bytes.empty() ? 0 : Stream->Read(Bytes.data(), int64_t(Bytes.size()));
  Bytes.resize(size_t(got > 0 ? got : 0));
  return true;
}

void WriteAllBytes(TStream* Stream, const std::vector<uint8_t>& Bytes, TProgressRec& Progress, const char* Reason) {
  bool& aborting = *Progress.Aborting;
  SafeStreamWrite(Stream, aborting, Bytes.data(), int64_t(Bytes.size()));
  if (aborting) ProgressFail(Progress, Reason);
}

bool LibraryCodecSizeAllowed(int64_t W, int64_t H) {
  return W >= 1 && H >= 1 && W <= kLibraryCodecMaxSide && H <= kLibraryCodecMaxSide &&
         W * H <= kLibraryCodecMaxPixels;
}

void SetImageSize(TIOParams* Params, int32_t W, int32_t H) {
  Params->SetWidth(W);
  Params->SetHeight(H);
  Params->OriginalWidth = W;
  Params->OriginalHeight = H;
}

void SetSingleImageParams(TIOParams* Params, int32_t W, int32_t H, int32_t BitsPerSample, int32_t SamplesPerPixel) {
  SetImageSize(Params, W, H);
  Params->BitsPerSample = BitsPerSample;
  Params->SamplesPerPixel = SamplesPerPixel;
  Params->FreeColorMap();
  Params->SetImageCount(1);
}
