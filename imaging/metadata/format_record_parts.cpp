// The pieces of the format records (format_record_parts.h).
#include "imaging/metadata/format_record_parts.h"

#include "imaging/pixel/progress.h"
#include "imaging/settings/ie_global_settings.h"

#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>

TIEStreamHead IEReadStreamHead(TStream* Stream, int64_t Count) {
  TIEStreamHead head;
  head.StreamSize = Stream->Size();
  head.Bytes.resize(size_t(std::max<int64_t>(Count, 0)));
  int64_t got = 0;
  while (got < Count) {
    const int64_t n = Stream->Read(head.Bytes.data() + got, Count - got);
    if (n <= 0) break;
    got += n;
  }
  head.Bytes.resize(size_t(got));
  return head;
}

bool TIEProbeHead::BytesAre(size_t Offset, std::string_view Text) const {
  return Has(Offset, Text.size()) && std::memcmp(fBytes.data() + Offset, Text.data(), Text.size()) == 0;
}

std::string_view TIEProbeHead::Text(size_t N) const {
  N = std::min(N, fBytes.size());
  const auto* p = reinterpret_cast<const char*>(fBytes.data());
  const auto* z = static_cast<const char*>(std::memchr(p, 0, N));
  return std::string_view(p, z != nullptr ? size_t(z - p) : N);
}

uint32_t TIEProbeHead::BE32(size_t Offset) const { return TByteReader(fBytes).BE32At(Offset); }
uint16_t TIEProbeHead::BE16(size_t Offset) const { return TByteReader(fBytes).BE16At(Offset); }
uint32_t TIEProbeHead::LE32(size_t Offset) const { return TByteReader(fBytes).LE32At(Offset); }
uint16_t TIEProbeHead::LE16(size_t Offset) const { return TByteReader(fBytes).LE16At(Offset); }

bool TIEProbeHead::IsCameraRawHeader() const {
  return IEIsCameraRawHeaderBytes(fBytes.data(), int64_t(fBytes.size()), fStreamSize);
}

bool IEIsCameraRawHeaderBytes(const uint8_t* Head, int64_t HeadLength, int64_t StreamSize) {
  if (StreamSize <= 16 || Head == nullptr || HeadLength < 16) return false;
  const auto* p = reinterpret_cast<const char*>(Head);
  const auto* z = static_cast<const char*>(std::memchr(p, 0, 16));
  const std::string_view t(p, z != nullptr ? size_t(z - p) : 16);
  const bool tiffLike = t.starts_with("II") || t.starts_with("MM");
  if (tiffLike && t.size() >= 4) {
    const std::string_view c34 = t.substr(2, 2);
    if (c34 == "RO" || c34 == "OR" || c34 == "RS") return true;
  }
  if (t.starts_with("FUJIFILM")) return true;
  if (t.size() >= 4 && t.substr(1, 3) == "MRM") return true;
  if (tiffLike && Head[8] == 'C' && Head[9] == 'R') return true;
  if (tiffLike && Head[6] == 'H' && Head[11] == 'C' && Head[12] == 'D' && Head[13] == 'R') return true;
  return false;
}

bool IEAskAtStart(bool (*Probe)(TStream*), TStream* Stream) {
  const int64_t start = Stream->Position();
  const bool result = Probe(Stream);
  Stream->SetPosition(start);
  return result;
}

TIOFileType IEStreamRecordProbe(const TIEProbeInput& In, std::string_view Id, TIOFileType Code) {
  const TIEProbeHead h(In);
  return IEProbeAnswer(h.StreamSize() > 12 && h.Text(5) == Id, Code);
}

void IEFailFrameWrite(TProgressRec& Progress, const char* Why) {
  if (!ProgressAborted(Progress)) return;
  const std::string reason = ProgressTakeFailure();
  ProgressFail(Progress, reason.empty() ? Why : reason.c_str());
}

bool IEImageMagickAvailable() {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return settings != nullptr && settings->PlugInAvailable(TIEPlugIns{iepiImageMagick});
}

TIEFramesFromStart::TIEFramesFromStart(TStream* Stream) : fStream(Stream), fStart(Stream->Position()) {}

bool TIEFramesFromStart::NextFrame() {
  fStream->SetPosition(fStart);
  if (fFrames++ > 0) return false;
  fStream->SetSize(fStart);
  return true;
}
