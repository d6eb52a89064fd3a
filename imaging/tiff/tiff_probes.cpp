// TIFF family probes and the directory opener of the tag reader.
#include "imaging/tiff/tiff_probes.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/metadata/tiff_tags.h"

#include <memory>

namespace {

constexpr uint16_t kII = 0x4949;
constexpr uint16_t kMM = 0x4D4D;
constexpr int32_t kProbeBufferSize = 1024;

bool UseRelativeStreams() {
  const TIEGlobalSettings* settings = IEGetGlobalSettings();
  return settings != nullptr && settings->UseRelativeStreams();
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads the 8-byte classic header at the stream's position: byte order and
// first offset. False when the bytes are missing or the order is unknown.
bool ReadClassicStart(TStream* Stream, bool& LittleEndian, uint32_t& FirstIFD) {
  uint8_t h[8] = {};
  if (Stream->Read(h, 8) != 8) return false;
  const uint16_t id = Le16(h);
  if (id != kII && id != kMM) return false;
  LittleEndian = id == kII;
  FirstIFD = LittleEndian ? (uint32_t(h[4]) | (uint32_t(h[5]) << 8) | (uint32_t(h[6]) << 16) | (uint32_t(h[7]) << 24))
                          : ((uint32_t(h[4]) << 24) | (uint32_t(h[5]) << 16) | (uint32_t(h[6]) << 8) | uint32_t(h[7]));
  return true;
}

}  // namespace

bool OpenTIFFDirectory(TStream* Stream, int32_t& ImageCount, int32_t ImageIndex, TIETIFFIFDReader& Reader) {
  Reader.Clear();
  ImageCount = 0;
  Reader.Stream = Stream;
  Reader.StreamBase = 0;
  Reader.IsBigTIFF = false;
  Reader.DataPosSize = 4;
  if (Stream == nullptr) return false;
  bool le = true;
  uint32_t first = 0;
  if (!ReadClassicStart(Stream, le, first)) return false;
  Reader.LittleEndian = le;
  if (first == 0) return false;
  return Reader.ReadIFD(ImageIndex, first, ImageCount);
}

bool ProbeTIFFStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  TStreamPositionGuard keep(Stream);
  try {
    // The buffered stream puts the source at its own position when it goes;
    // the keeper, made first, restores the probe's start after that.
    TIEBufferedReadStream buffered(Stream, kProbeBufferSize, UseRelativeStreams());
    if (buffered.Size() - buffered.Position() <= 20) return false;
    bool le = true, big = false;
    int32_t offsetSize = 4;
    int64_t first = 0;
    if (!ReadTIFFHeader(&buffered, nullptr, le, big, offsetSize, first)) return false;
    TIETIFFIFDReader reader;
    reader.Stream = &buffered;
    reader.LittleEndian = le;
    reader.IsBigTIFF = big;
    reader.DataPosSize = offsetSize;
    int32_t count = 0;
    return reader.ReadIFD(0, first, count) && reader.FindTAG(kTagImageWidth) >= 0 && reader.FindTAG(kTagImageLength) >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool ProbeRAWTIFFStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  TStreamPositionGuard keep(Stream);
  try {
    bool le = true;
    uint32_t first = 0;
    if (!ReadClassicStart(Stream, le, first)) return false;
    TIETIFFIFDReader reader;
    reader.Stream = Stream;
    reader.LittleEndian = le;
    int32_t count = 0;
    if (first == 0 || !reader.ReadIFD(0, first, count)) return false;

    const int32_t dng = reader.FindTAG(kTagDNGVersion);
    if (dng >= 0 && reader.GetDataType(dng) == ttByte && reader.GetDataNum(dng) == 4) return true;

    const int32_t photometric = reader.FindTAG(kTagPhotometric);
    if (photometric >= 0 && reader.GetDataType(photometric) == ttShort && reader.GetDataNum(photometric) == 1) {
      const int64_t v = reader.GetItem(photometric, 0);
      if (v == 32803 || v == 34892) return true;  // colour filter array, linear raw
    }

    // A small preview in the main directory, the raw data in sub-directories.
    if (reader.FindTAG(kTagSubIFDs) >= 0 && reader.FindTAG(kTagTIFFEPStandardID) >= 0) {
      const int64_t width = reader.ReadInteger(kTagImageWidth, 0, 0);
      const int64_t height = reader.ReadInteger(kTagImageLength, 0, 0);
      if (width < 200 && height < 200) return true;
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}
