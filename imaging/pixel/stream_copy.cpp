// Block-wise stream copies.
#include "imaging/pixel/stream_copy.h"

#include "imaging/pixel/progress.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t kBlockSize = 0x2FFFF;
// Copies of this size or more report progress, in steps of this size.
constexpr int64_t kProgressUnit = 10485760;

bool SizeUnknown(TStream* Stream) { return dynamic_cast<IEStreamOfUnknownSize*>(Stream) != nullptr; }

// MulDiv of the platform: Number * Numerator / Denominator, rounded to the
// nearest integer, halves away from zero (all values here are >= 0).
int32_t MulDivRounded(int64_t Number, int64_t Numerator, int64_t Denominator) {
  return int32_t((2 * Number * Numerator + Denominator) / (2 * Denominator));
}

}  // namespace

int64_t CopyStreamBytes(TStream* Source, TStream* Dest, int64_t Count, const TIEProgressEvent& OnProgress,
                        TObject* Sender) {
  if (!SizeUnknown(Source)) Count = std::min(Count, Source->Size() - Source->Position());
  if (Count <= 0) return 0;
  std::vector<uint8_t> buffer(size_t(std::min(Count, kBlockSize)));
  const bool report = OnProgress && Count >= kProgressUnit;
  const int64_t units = Count / kProgressUnit;
  int32_t last = -1;
  for (int64_t remaining = Count; remaining > 0;) {
    const int64_t block = std::min(remaining, kBlockSize);
    Source->ReadBuffer(buffer.data(), block);
    Dest->WriteBuffer(buffer.data(), block);
    remaining -= block;
    if (report) ProgressFireChanged(OnProgress, Sender, MulDivRounded(units - remaining / kProgressUnit, 100, units), last);
  }
  return Count;
}

int64_t CopyStreamToEnd(TStream* Source, TStream* Dest, bool FromStart, const TIEProgressEvent& OnProgress,
                        TObject* Sender) {
  if (FromStart) Source->SetPosition(0);
  if (!SizeUnknown(Source)) return CopyStreamBytes(Source, Dest, Source->Size() - Source->Position(), OnProgress, Sender);
  std::vector<uint8_t> buffer(static_cast<size_t>(kBlockSize));
  int64_t copied = 0;
  for (;;) {
    const int64_t got = Source->Read(buffer.data(), kBlockSize);
    if (got <= 0) break;
    Dest->WriteBuffer(buffer.data(), got);
    copied += got;
  }
  return copied;
}
