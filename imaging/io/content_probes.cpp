// The built-in formats' content probes, one table in detection order: fixed
// byte tests of the head, the codecs' own stream probes, and the signature
// checks of formats whose codec stands elsewhere or is missing.
#include "imaging/io/content_probes.h"

#include "imaging/codecs/ico_reader.h"
#include "imaging/codecs/metafile_probes.h"
#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/pxm_codec.h"
#include "imaging/io/camera_raw/camera_raw.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/psd_postscript/psd_codec.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/tiff_probes.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The head with its tests: raw bytes at an offset, the text at 0 cut at the
// first zero byte, numbers in either byte order.
struct THead {
  std::span<const uint8_t> Bytes;
  int64_t StreamSize = 0;

  explicit THead(const TIEProbeInput& In) : Bytes(In.Head), StreamSize(In.StreamSize) {}
  THead(const TIEStreamHead& Head) : Bytes(Head.Bytes), StreamSize(Head.StreamSize) {}

  bool Has(size_t Offset, size_t Count) const { return Offset + Count <= Bytes.size(); }
  bool BytesAre(size_t Offset, std::string_view Text) const {
    return Has(Offset, Text.size()) && std::memcmp(Bytes.data() + Offset, Text.data(), Text.size()) == 0;
  }
  std::string_view Text(size_t n) const {
    n = std::min(n, Bytes.size());
    const auto* p = reinterpret_cast<const char*>(Bytes.data());
    const auto* z = static_cast<const char*>(std::memchr(p, 0, n));
    return std::string_view(p, z != nullptr ? size_t(z - p) : n);
  }
  TByteReader Reader() const { return TByteReader(Bytes.data(), Bytes.size(), false); }
  uint32_t BE32(size_t Offset) const { return Reader().BE32At(Offset); }
  uint16_t BE16(size_t Offset) const { return Reader().BE16At(Offset); }
  uint32_t LE32(size_t Offset) const { return Reader().LE32At(Offset); }
  uint16_t LE16(size_t Offset) const { return Reader().LE16At(Offset); }
  bool IsRiffOf(std::string_view Kind) const { return BytesAre(0, "RIFF") && BytesAre(8, Kind); }
  bool HasSVGTag() const {
    const std::string_view text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    return text.find("<svg") != std::string_view::npos;
  }
  bool IsCameraRawHeader() const {
    return IEIsCameraRawHeaderBytes(Bytes.data(), int64_t(Bytes.size()), StreamSize);
  }
};

// A stream probe asked at the position detection started from, which it
// gets back afterwards, so that several can be asked in one test.
bool AskAtStart(bool (*Probe)(TStream*), TStream* Stream) {
  const int64_t start = Stream->Position();
  const bool result = Probe(Stream);
  Stream->SetPosition(start);
  return result;
}

TIOFileType When(bool Matches, TIOFileType Code) { return Matches ? Code : ioUnknown; }

// ---- Signature checks that read their own header from the stream ----

// A data set stored without the preamble and "DICM" (older archives, some
// modalities' own files) starts right with an element of the file meta or
// the identifying group. Its first element, explicit VR or implicit, must
// fit and be followed by a higher element of the same group: bytes of other
// formats seldom give two such tags in a row.
bool StartsWithDicomElements(const THead& Head) {
  if (!Head.Has(0, 8)) return false;
  const uint16_t group = Head.LE16(0), first = Head.LE16(2);
  if (group != 0x0002 && group != 0x0008) return false;
  static constexpr std::string_view kVRs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO",
                                              "LT", "OB", "OD", "OF", "OL", "OW", "PN", "SH", "SL", "SQ", "SS",
                                              "ST", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT"};
  static constexpr std::string_view kLongVRs[] = {"OB", "OD", "OF", "OL", "OW", "SQ", "UC", "UN", "UR", "UT"};
  const std::string_view vr(reinterpret_cast<const char*>(Head.Bytes.data()) + 4, 2);
  size_t next = 0;
  if (std::find(std::begin(kLongVRs), std::end(kLongVRs), vr) != std::end(kLongVRs)) {
    if (!Head.Has(0, 12) || Head.LE16(6) != 0) return false;
    next = 12 + size_t(Head.LE32(8));
  } else if (std::find(std::begin(kVRs), std::end(kVRs), vr) != std::end(kVRs)) {
    next = 8 + size_t(Head.LE16(6));
  } else {
    next = 8 + size_t(Head.LE32(4));
  }
  return (next % 2) == 0 && Head.Has(next, 4) && Head.LE16(next) == group && Head.LE16(next + 2) > first;
}

// "DICM" 128 bytes in (after the preamble), or a data set without them.
bool IsDicomSignature(TStream* Stream) {
  const TIEStreamHead bytes = IEReadStreamHead(Stream, 1024);
  const THead head(bytes);
  return head.BytesAre(128, "DICM") || StartsWithDicomElements(head);
}

// A plausible 18-byte Targa header: image type 1, 2, 3, 9, 10 or 11, a
// colour-map type below 2, a pixel depth of 1, 4, 8, 16, 24 or 32 and a
// non-zero width and height.
bool IsTargaSignature(TStream* Stream) {
  const TIEStreamHead bytes = IEReadStreamHead(Stream, 18);
  const THead head(bytes);
  if (!head.Has(0, 18)) return false;
  const uint8_t colorMapType = head.Bytes[1], imageType = head.Bytes[2], depth = head.Bytes[16];
  const bool typeOk = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10 ||
                      imageType == 11;
  const bool depthOk = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  return typeOk && colorMapType < 2 && depthOk && head.LE16(12) != 0 && head.LE16(14) != 0;
}

// The DCX magic 987654321, then a table of page offsets (ended by 0, at most
// 1024) that all lie inside the stream.
bool IsDCXSignature(TStream* Stream) {
  constexpr uint32_t kMagic = 987654321u;
  constexpr size_t kMaxPages = 1024;
  const TIEStreamHead bytes = IEReadStreamHead(Stream, int64_t(4 * (kMaxPages + 1)));
  const THead head(bytes);
  if (!head.Has(0, 4) || head.LE32(0) != kMagic) return false;
  for (size_t i = 0; i < kMaxPages; ++i) {
    const size_t at = 4 + 4 * i;
    if (!head.Has(at, 4)) return false;  // the table runs past the end
    const uint32_t offset = head.LE32(at);
    if (offset == 0) return true;
    if (int64_t(offset) >= head.StreamSize) return false;
  }
  return true;
}

// The 25-byte head of a layers document: "VAZUZADLAYERS" and a version above 0.
bool IsLayersSignature(TStream* Stream) {
  const TIEStreamHead bytes = IEReadStreamHead(Stream, 25);
  const THead head(bytes);
  return head.Has(0, 25) && head.BytesAre(0, "VAZUZADLAYERS") && int32_t(head.LE32(13)) > 0;
}

bool FindsJPEGStart(TStream* Stream) { return FindJPEGStart(Stream, true) >= 0; }
bool IsPXMSignature(TStream* Stream) { return ProbePXMStream(Stream, true); }

// ---- The probes ----

TIOFileType JPEGStreamHeader(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.StreamSize > 12 && h.Text(5) == "JFIF", ioJPEG);
}
TIOFileType GIFSignature(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.StreamSize > 13 && h.BytesAre(0, "GIF"), ioGIF);
}
TIOFileType PCXStreamHeader(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.StreamSize > 12 && h.Text(5) == "PCX2", ioPCX);
}
TIOFileType PCXOldStreamHeader(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.StreamSize > 4 && h.Text(4) == "PCX", ioPCX);
}
TIOFileType PCXFileHeader(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.StreamSize > 128 && h.Has(0, 2) && h.Bytes[0] == 0x0A && h.Bytes[1] <= 5, ioPCX);
}
TIOFileType TIFFStreamHeader(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.StreamSize > 12 && h.Text(5) == "TIFF", ioTIFF);
}
TIOFileType HDPStructure(const TIEProbeInput& In) { return When(AskAtStart(&ProbeHDPStream, In.Stream), ioHDP); }
// A TIFF structure that is neither a DNG nor the TIFF-like start of a DICOM
// preamble; camera raw when its header says so.
TIOFileType TIFFStructure(const TIEProbeInput& In) {
  if (!AskAtStart(&ProbeTIFFStream, In.Stream) || AskAtStart(&ProbeRAWTIFFStream, In.Stream) ||
      AskAtStart(&IsDicomSignature, In.Stream))
    return ioUnknown;
  return THead(In).IsCameraRawHeader() ? ioRAW : ioTIFF;
}
TIOFileType PNGSignature(const TIEProbeInput& In) {
  return When(In.StreamSize > 8 && AskAtStart(&ProbePNGStream, In.Stream), ioPNG);
}
TIOFileType DicomSignature(const TIEProbeInput& In) { return When(AskAtStart(&IsDicomSignature, In.Stream), ioDICOM); }
TIOFileType ICOHeader(const TIEProbeInput& In) { return When(AskAtStart(&ProbeICOStream, In.Stream), ioICO); }
TIOFileType CURHeader(const TIEProbeInput& In) { return When(AskAtStart(&ProbeCURStream, In.Stream), ioCUR); }
TIOFileType TargaHeader(const TIEProbeInput& In) { return When(AskAtStart(&IsTargaSignature, In.Stream), ioTGA); }
TIOFileType PXMSignature(const TIEProbeInput& In) { return When(AskAtStart(&IsPXMSignature, In.Stream), ioPXM); }
TIOFileType JP2Signature(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.Has(0, 12) && h.BE32(0) == 12 && h.BE32(4) == 0x6A502020u && h.BE32(8) == 0x0D0A870Au, ioJP2);
}
TIOFileType J2KSignature(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.Has(0, 4) && h.BE16(0) == 0xFF4F && h.BE16(2) == 0xFF51, ioJ2K);
}
TIOFileType AVISignature(const TIEProbeInput& In) { return When(THead(In).IsRiffOf("AVI "), ioAVI); }
TIOFileType DCXSignature(const TIEProbeInput& In) { return When(AskAtStart(&IsDCXSignature, In.Stream), ioDCX); }
TIOFileType WMFHeader(const TIEProbeInput& In) { return When(AskAtStart(&ProbeWMFStream, In.Stream), ioWMF); }
TIOFileType EMFHeader(const TIEProbeInput& In) { return When(AskAtStart(&ProbeEMFStream, In.Stream), ioEMF); }
TIOFileType PSDHeader(const TIEProbeInput& In) { return When(AskAtStart(&ProbePSDStream, In.Stream), ioPSD); }
TIOFileType LayersSignature(const TIEProbeInput& In) {
  return When(AskAtStart(&IsLayersSignature, In.Stream), ioLYR);
}
// A JPEG start a little after the position, unless a camera raw header,
// whose preview it would be, comes first.
TIOFileType JPEGStart(const TIEProbeInput& In) {
  return When(!THead(In).IsCameraRawHeader() && AskAtStart(&FindsJPEGStart, In.Stream), ioJPEG);
}
TIOFileType BMPSignature(const TIEProbeInput& In) {
  const THead h(In);
  return When(h.StreamSize > 14 && h.Has(0, 2) && h.Bytes[0] == 'B' && h.Bytes[1] == 'M', ioBMP);
}
TIOFileType CameraRaw(const TIEProbeInput& In) { return When(AskAtStart(&ProbeRAWStream, In.Stream), ioRAW); }

// The settings these probes read; the global object may be missing in odd
// start-up orders, which counts as every default.
TIOFileType PDFSignature(const TIEProbeInput& In) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return When(settings != nullptr && settings->PlugInAvailable(TIEPlugIns{iepiPDFium}) && THead(In).BytesAre(0, "%PDF-"),
              ioPDF);
}
// "<svg" in the head; or, for XML text that opens with a declaration, a
// comment or a document type (which may be long), within its first 64 KiB.
TIOFileType SVGTag(const TIEProbeInput& In) {
  const THead head(In);
  if (head.HasSVGTag()) return ioSVG;
  std::string_view text = head.Text(head.Bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t\r\n")));
  if (!text.starts_with("<?xml") && !text.starts_with("<!--") && !text.starts_with("<!DOCTYPE")) return ioUnknown;
  if (In.Stream == nullptr) return ioUnknown;
  TStreamPositionGuard guard(In.Stream);
  return When(THead(IEReadStreamHead(In.Stream, 64 * 1024)).HasSVGTag(), ioSVG);
}
TIOFileType WebPSignature(const TIEProbeInput& In) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return When(settings != nullptr && THead(In).IsRiffOf("WEBP") && settings->ActiveWebPEngine(true) != ieenNone,
              ioWEBP);
}
// "PK" once the archive library is loaded; loaded means used once already:
// detection itself never loads it.
TIOFileType ArchiveSignature(const TIEProbeInput& In) {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return When(settings != nullptr && settings->ActivePlugIns().Contains(iepiSevenZip) && THead(In).BytesAre(0, "PK"),
              ioZIPARCHIVE);
}

struct TProbeRow {
  TIEProbeOrder Order;
  TIOFileType Code;
  TIOFileType (*Probe)(const TIEProbeInput&);
};

// The order is detection's: read top to bottom, the first match wins.
constexpr TProbeRow kProbes[] = {
    {iepoJPEGStreamHeader, ioJPEG, &JPEGStreamHeader},
    {iepoGIF, ioGIF, &GIFSignature},
    {iepoPCXStreamHeader, ioPCX, &PCXStreamHeader},
    {iepoPCXOldStreamHeader, ioPCX, &PCXOldStreamHeader},
    {iepoPCXFileHeader, ioPCX, &PCXFileHeader},
    {iepoTIFFStreamHeader, ioTIFF, &TIFFStreamHeader},
    {iepoHDP, ioHDP, &HDPStructure},
    {iepoTIFF, ioTIFF, &TIFFStructure},
    {iepoPNG, ioPNG, &PNGSignature},
    {iepoDICOM, ioDICOM, &DicomSignature},
    {iepoICO, ioICO, &ICOHeader},
    {iepoCUR, ioCUR, &CURHeader},
    {iepoTGA, ioTGA, &TargaHeader},
    {iepoPXM, ioPXM, &PXMSignature},
    {iepoJP2, ioJP2, &JP2Signature},
    {iepoJ2K, ioJ2K, &J2KSignature},
    {iepoAVI, ioAVI, &AVISignature},
    {iepoDCX, ioDCX, &DCXSignature},
    {iepoWMF, ioWMF, &WMFHeader},
    {iepoEMF, ioEMF, &EMFHeader},
    {iepoPSD, ioPSD, &PSDHeader},
    {iepoLayers, ioLYR, &LayersSignature},
    {iepoJPEGStart, ioJPEG, &JPEGStart},
    {iepoBMP, ioBMP, &BMPSignature},
    {iepoCameraRaw, ioRAW, &CameraRaw},
    {iepoPDF, ioPDF, &PDFSignature},
    {iepoSVG, ioSVG, &SVGTag},
    {iepoWebP, ioWEBP, &WebPSignature},
    {iepoArchive, ioZIPARCHIVE, &ArchiveSignature},
};

}  // namespace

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

std::vector<TIEContentProbe> IEStandardContentProbes(TIOFileType FileType) {
  std::vector<TIEContentProbe> probes;
  for (const TProbeRow& row : kProbes)
    if (row.Code == FileType) probes.push_back({row.Order, row.Probe});
  return probes;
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

namespace {

// A head test of its own on a stream, the position restored; false when the
// stream cannot be read.
template <typename Test>
bool TestHead(TStream* Stream, int64_t Count, Test HeadTest) {
  if (Stream == nullptr) return false;
  try {
    TStreamPositionGuard guard(Stream);
    const TIEStreamHead bytes = IEReadStreamHead(Stream, Count);
    return HeadTest(THead(bytes));
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool IEIsCameraRawHeader(TStream* Stream) {
  return TestHead(Stream, 16, [](const THead& Head) { return Head.IsCameraRawHeader(); });
}

bool IEIsAVIStream(TStream* Stream) {
  return TestHead(Stream, 12, [](const THead& Head) { return Head.IsRiffOf("AVI "); });
}

bool IEIsWebPStream(TStream* Stream) {
  return TestHead(Stream, 12, [](const THead& Head) { return Head.IsRiffOf("WEBP"); });
}

bool IEIsSVGStream(TStream* Stream) {
  return TestHead(Stream, kIEProbeHeadBytes, [](const THead& Head) { return Head.HasSVGTag(); });
}
