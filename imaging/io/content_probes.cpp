// The content probe of SVG drawings, which the SVG record (in the document
// layer above) takes, and the probes of single formats that callers ask
// directly. Every other format's probe stands in its record, beside its
// codec.
#include "imaging/io/content_probes.h"

#include "imaging/metadata/format_record_parts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <string_view>

namespace {

// Whether the head holds an SVG start tag.
bool HasSVGTag(std::span<const uint8_t> Head) {
  const std::string_view text(reinterpret_cast<const char*>(Head.data()), Head.size());
  return text.find("<svg") != std::string_view::npos;
}

// "<svg" in the head; or, for XML text that opens with a declaration, a
// comment or a document type (which may be long), within its first 64 KiB.
TIOFileType SVGTag(const TIEProbeInput& In) {
  const TIEProbeHead head(In);
  if (HasSVGTag(head.Bytes())) return ioSVG;
  std::string_view text = head.Text(head.Bytes().size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
  if (!text.starts_with("<?xml") && !text.starts_with("<!--") && !text.starts_with("<!DOCTYPE")) return ioUnknown;
  if (In.Stream == nullptr) return ioUnknown;
  TStreamPositionGuard guard(In.Stream);
  return IEProbeAnswer(HasSVGTag(IEReadStreamHead(In.Stream, 64 * 1024).Bytes), ioSVG);
}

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
