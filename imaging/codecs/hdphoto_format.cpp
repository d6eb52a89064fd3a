// The record of HD Photo images, which the system imaging component reads
// and writes on the original platform: here the library's own codec over
// jxrlib stands in for it, run as the system decoder's formats are.
#include "imaging/codecs/codec_formats.h"

#include "imaging/codecs/hdphoto_codec.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

namespace {

// The probe reads the first directory through a buffer of this size.
constexpr int32_t kHDPProbeBuffer = 1024;

bool RelativeStreams() {
  const TIEGlobalSettings* settings = IEGetGlobalSettings();
  return settings != nullptr && settings->UseRelativeStreams();
}

TIOFileType HDPStructure(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&ProbeHDPStream, In.Stream), ioHDP);
}

}  // namespace

bool ProbeHDPStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  TStreamPositionGuard keep(Stream);
  try {
    TIEBufferedReadStream buffered(Stream, kHDPProbeBuffer, RelativeStreams());
    const int64_t start = buffered.Position();
    if (buffered.Size() - start <= 8) return false;
    uint8_t h[8] = {};
    if (buffered.Read(h, 8) != 8) return false;
    buffered.SetPosition(start);
    if (h[0] != 'I' || h[1] != 'I') return false;
    const uint32_t first = uint32_t(h[4]) | (uint32_t(h[5]) << 8) | (uint32_t(h[6]) << 16) | (uint32_t(h[7]) << 24);
    TIETIFFIFDReader reader;
    reader.Stream = &buffered;
    reader.LittleEndian = true;
    int32_t count = 0;
    if (first == 0 || !reader.ReadIFD(0, first, count)) return false;
    for (uint16_t tag :
         {uint16_t(48256), uint16_t(48257), uint16_t(48129), kTagHDPhotoImageOffset, kTagHDPhotoImageByteCount})
      if (reader.FindTAG(tag) < 0) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TIEFormatHandler IEHDPFormat() {
  TIEFormatHandler f;
  f.Code = ioHDP;
  f.FullName = QStringLiteral("Microsoft HD Photo");
  f.Label = QStringLiteral("HD Photo");
  f.Extensions = QStringLiteral("HDP;WDP;JXR");
  f.SystemDecoded = true;
  f.Metadata = {ierEXIF};
  f.Probes = {{iepoHDP, &HDPStructure}};
  f.Read = &LoadHDPStream;
  f.Write = &SaveHDPStream;
  return f;
}
