// The content probe of SVG drawings, which the SVG record (in the document
// layer above) takes, and the probes of single formats that callers ask
// directly. Every other format's probe stands in its record, beside its
// codec.
#include "imaging/io/content_probes.h"

#include "imaging/metadata/format_record_parts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <string_view>

namespace {

// Whether the head holds an SVG start tag.
bool HasSVGTag(std::span<const uint8_t> Head) {
  const std::string_view text(reinterpret_cast<const char*>(Head.data()), Head.size());
  return text.find("<svg") != std::string_view::npos;
}

TIOFileType SVGTag(const TIEProbeInput& In) { return IEProbeAnswer(HasSVGTag(In.Head), ioSVG); }

}  // namespace

TIOFileType IESVGContentProbe(const TIEProbeInput& In) { return SVGTag(In); }

namespace {

// A head test of its own on a stream, the position restored; false when the
// stream cannot be read.
template <typename Test>
bool TestHead(TStream* Stream, int64_t Count, Test HeadTest) {
  if (Stream == nullptr) return false;
  try {
    TStreamPositionGuard guard(Stream);
    const TIEStreamHead bytes = IEReadStreamHead(Stream, Count);
    return HeadTest(TIEProbeHead(bytes));
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool IEIsCameraRawHeader(TStream* Stream) {
  return TestHead(Stream, 16, [](const TIEProbeHead& Head) { return Head.IsCameraRawHeader(); });
}

bool IEIsAVIStream(TStream* Stream) {
  return TestHead(Stream, 12, [](const TIEProbeHead& Head) { return Head.IsRiffOf("AVI "); });
}

bool IEIsWebPStream(TStream* Stream) {
  return TestHead(Stream, 12, [](const TIEProbeHead& Head) { return Head.IsRiffOf("WEBP"); });
}

bool IEIsSVGStream(TStream* Stream) {
  return TestHead(Stream, kIEProbeHeadBytes, [](const TIEProbeHead& Head) { return HasSVGTag(Head.Bytes()); });
}
