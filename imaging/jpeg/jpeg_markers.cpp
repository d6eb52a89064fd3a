// JPEG marker tools: the start search, the length measure, ICC profiles over
// APP2 chunks and the lossless IPTC and EXIF injections. Everything here
// walks the byte stream; nothing is decoded.
#include "imaging/jpeg/jpeg_markers.h"

#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kBufferSize = 65536;
// The header walk reads small segment headers and copies payloads: a
// smaller buffer does not read far past the segments it skips.
constexpr int64_t kHeaderWalkBuffer = 4096;

// Forward reader over a stream through a buffer; positions are absolute
// stream positions. Reads past the end deliver nothing.
class TBufferedStreamReader {
 public:
  TBufferedStreamReader(TStream* Stream, int64_t BufferSize = kBufferSize)
      : fStream(Stream), fBuffer(size_t(BufferSize)), fStreamPos(Stream->Position()) {}

  int64_t Position() const { return fStreamPos - int64_t(fLen - fIdx); }

  bool ReadByte(uint8_t& B) {
    if (fIdx >= fLen && !Fill()) return false;
    B = fBuffer[fIdx++];
    return true;
  }

  // Up to Count bytes; returns how many.
  int64_t Read(void* Dest, int64_t Count) {
    auto* d = static_cast<uint8_t*>(Dest);
    int64_t done = 0;
    while (done < Count) {
      if (fIdx >= fLen && Count - done >= int64_t(fBuffer.size())) {
        // A large block goes straight from the stream: no copy through the buffer.
        const int64_t got = fStream->Read(d + done, Count - done);
        if (got <= 0) break;
        fStreamPos += got;
        done += got;
        continue;
      }
      if (fIdx >= fLen && !Fill()) break;
      const int64_t n = std::min<int64_t>(Count - done, int64_t(fLen - fIdx));
      std::memcpy(d + done, fBuffer.data() + fIdx, size_t(n));
      fIdx += size_t(n);
      done += n;
    }
    return done;
  }

  // The next two bytes without consuming them; false when fewer are left.
  bool Peek2(uint8_t Out[2]) {
    if (fLen - fIdx < 2) {
      // Move the rest to the front and top the buffer up.
      const size_t rest = fLen - fIdx;
      std::memmove(fBuffer.data(), fBuffer.data() + fIdx, rest);
      fIdx = 0;
      fLen = rest;
      const int64_t got = fStream->Read(fBuffer.data() + fLen, int64_t(fBuffer.size() - fLen));
      if (got > 0) {
        fLen += size_t(got);
        fStreamPos += got;
      }
      if (fLen < 2) return false;
    }
    Out[0] = fBuffer[fIdx];
    Out[1] = fBuffer[fIdx + 1];
    return true;
  }

  // Moves Count bytes forward (not beyond what the stream holds).
  // Skips Count bytes when that many remain; returns how many were skipped.
  int64_t SkipExact(int64_t Count) {
    const int64_t inBuffer = int64_t(fLen - fIdx);
    if (Count <= inBuffer) {
      fIdx += size_t(Count);
      return Count;
    }
    const int64_t size = fStream->Size();
    const int64_t rest = Count - inBuffer;
    if (rest > size - fStreamPos) return 0;
    fIdx = fLen = 0;
    fStreamPos = fStream->Seek(fStreamPos + rest, soBeginning);
    return fStreamPos >= 0 ? Count : 0;
  }

  void Skip(int64_t Count) {
    if (Count <= 0) return;
    const int64_t inBuffer = int64_t(fLen - fIdx);
    if (Count <= inBuffer) {
      fIdx += size_t(Count);
      return;
    }
    Count -= inBuffer;
    fIdx = fLen = 0;
    const int64_t size = fStream->Size();
    const int64_t target = std::min(fStreamPos + Count, std::max(size, fStreamPos));
    fStreamPos = fStream->Seek(target, soBeginning);
  }

  // Big-endian 16-bit value; false at the end of the data.
  bool ReadWord(uint16_t& W) {
    uint8_t b[2] = {};
    if (!ReadByte(b[0]) || !ReadByte(b[1])) return false;
    W = TByteReader(b, 2, false).BE16At(0);
    return true;
  }

  template <class Writer>
  int64_t CopyTo(Writer& Out, int64_t Count) {
    int64_t done = 0;
    while (done < Count) {
      if (fIdx >= fLen && !Fill()) break;
      const int64_t n = std::min<int64_t>(Count - done, int64_t(fLen - fIdx));
      Out.Write(fBuffer.data() + fIdx, n);
      fIdx += size_t(n);
      done += n;
    }
    return done;
  }

  template <class Writer>
  void CopyRestTo(Writer& Out) {
    for (;;) {
      if (fIdx >= fLen && !Fill()) break;
      Out.Write(fBuffer.data() + fIdx, int64_t(fLen - fIdx));
      fIdx = fLen;
    }
  }

 private:
  bool Fill() {
    const int64_t got = fStream->Read(fBuffer.data(), int64_t(fBuffer.size()));
    fIdx = 0;
    fLen = got > 0 ? size_t(got) : 0;
    if (got > 0) fStreamPos += got;
    return fLen > 0;
  }

  TStream* fStream;
  std::vector<uint8_t> fBuffer;
  size_t fIdx = 0, fLen = 0;
  int64_t fStreamPos;  // stream position after the buffered bytes
};

// Buffered writer; a short write raises EWriteError.
class TByteWriter {
 public:
  explicit TByteWriter(TStream* Stream) : fStream(Stream) { fBuffer.reserve(size_t(kBufferSize)); }

  void Write(const void* Data, int64_t Count) {
    if (Count <= 0) return;
    const auto* p = static_cast<const uint8_t*>(Data);
    if (int64_t(fBuffer.size()) + Count > kBufferSize) Flush();
    if (Count >= kBufferSize) {
      fStream->WriteBuffer(p, Count);
      return;
    }
    fBuffer.insert(fBuffer.end(), p, p + Count);
  }
  void WriteByte(uint8_t B) { Write(&B, 1); }
  void WriteMarker(uint8_t Code) {
    const uint8_t m[2] = {0xFF, Code};
    Write(m, 2);
  }
  void WriteWord(uint16_t W) {
    const uint8_t b[2] = {uint8_t(W >> 8), uint8_t(W & 0xFF)};
    Write(b, 2);
  }
  void Flush() {
    if (!fBuffer.empty()) fStream->WriteBuffer(fBuffer.data(), int64_t(fBuffer.size()));
    fBuffer.clear();
  }

 private:
  TStream* fStream;
  std::vector<uint8_t> fBuffer;
};

bool IsStandAlone(uint8_t Code) { return Code == 0x00 || Code == 0x01 || (Code >= 0xD0 && Code <= 0xD8); }
bool IsInvalid(uint8_t Code) { return (Code >= 0x02 && Code <= 0xBF) || Code == 0xFF; }

const uint8_t kICCHeader[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};

// Progress of the injections: percentage of the input consumed.
struct TInjectProgress {
  TProgressRec& Progress;
  double Step;
  int64_t Origin;
  int32_t Last = -1;

  // False once the operation is to stop.
  bool Report(int64_t Position) {
    const int32_t per = int32_t(std::trunc(Step * double(Position - Origin)));
    return ProgressReportChanged(Progress, per, Last);
  }
};

double ProgressStep(TStream* Stream, int64_t Start) {
  const int64_t left = Stream->Size() - Start;
  return left > 0 ? 100.0 / double(left) : 100.0;
}

// Copies one segment whose code was read: FF, code, length, data.
void CopySegment(TBufferedStreamReader& In, TByteWriter& Out, uint8_t Code) {
  uint16_t len = 0;
  Out.WriteMarker(Code);
  if (!In.ReadWord(len)) return;
  Out.WriteWord(len);
  if (len >= 3) In.CopyTo(Out, int64_t(len) - 2);
}

void SkipSegment(TBufferedStreamReader& In) {
  uint16_t len = 0;
  if (In.ReadWord(len) && len > 2) In.Skip(int64_t(len) - 2);
}

// Writes one APP segment; false when the payload does not fit one.
bool WriteAppSegment(TByteWriter& Out, uint8_t Code, const uint8_t* Data, int64_t Length) {
  if (Length < 1) return true;
  if (Length > kIEJpegMaxSegmentPayload) return false;
  Out.WriteMarker(Code);
  Out.WriteWord(uint16_t(Length + 2));
  Out.Write(Data, Length);
  return true;
}

// The marker walk of the injections: bytes outside segments, stand-alone
// markers, and the end of image with all that follows it are copied; every
// other segment goes to Segment(code), which returns false to end the walk
// there. Invalid tells an invalid marker, Stopped a stop asked through the
// progress record.
template <class TSegmentHandler>
void WalkMarkers(TBufferedStreamReader& In, TByteWriter& Out, TInjectProgress& Progress, TSegmentHandler&& Segment,
                 bool& Invalid, bool& Stopped) {
  uint8_t b = 0;
  while (!Stopped && In.ReadByte(b)) {
    if (b != 0xFF) {
      Out.WriteByte(b);
      continue;
    }
    uint8_t code = 0;
    if (!In.ReadByte(code)) {
      Out.WriteByte(b);
      break;
    }
    if (IsStandAlone(code)) {
      Out.WriteMarker(code);
    } else if (IsInvalid(code)) {
      Invalid = true;
      break;
    } else if (code == 0xD9) {
      Out.WriteMarker(code);
      In.CopyRestTo(Out);
      break;
    } else if (!Segment(code)) {
      break;
    }
    if (!Progress.Report(In.Position())) Stopped = true;
  }
  Out.Flush();
}

}  // namespace

// ---- Start and length ----

int64_t FindJPEGStart(TStream* Stream, bool Search) {
  if (Stream == nullptr) return -1;
  TStreamPositionGuard guard(Stream);
  const int64_t positions = Search ? kIEJpegStartSearch : 1;
  std::vector<uint8_t> head(size_t(positions + 2));
  const int64_t got = Stream->Read(head.data(), int64_t(head.size()));
  for (int64_t i = 0; i + 2 < got && i < positions; i++)
    if (head[size_t(i)] == 0xFF && head[size_t(i + 1)] == 0xD8 && head[size_t(i + 2)] == 0xFF)
      return guard.Start() + i;
  return -1;
}

int64_t JPEGStreamLength(TStream* Stream) {
  if (Stream == nullptr) return 0;
  TStreamPositionGuard guard(Stream);
  TBufferedStreamReader in(Stream);
  uint8_t b = 0;
  while (in.ReadByte(b)) {
    if (b != 0xFF) continue;
    uint8_t code = 0xFF;
    // Runs of FF are fill bytes in front of the marker code.
    while (code == 0xFF)
      if (!in.ReadByte(code)) return in.Position() - guard.Start();
    if ((code >= 0xC0 && code <= 0xCF) || (code >= 0xDA && code <= 0xFE)) {
      SkipSegment(in);
    } else if (code == 0xD9) {
      break;
    }
  }
  return in.Position() - guard.Start();
}

// ---- ICC profile ----

namespace {

// The ICC_PROFILE chunks of APP2 segments, gathered in file order until as
// many were found as the chunk headers announce, then joined.
class TICCChunks {
 public:
  // One APP2 payload; false once every announced chunk is in.
  bool Add(std::vector<uint8_t> Data) {
    if (Data.size() < size_t(kIEJpegICCChunkHeader) || std::memcmp(Data.data(), kICCHeader, 12) != 0) return true;
    const uint8_t index = uint8_t(Data[12] - 1u);  // sequence 0 lands at 255
    const uint8_t count = Data[13];
    const int64_t length = int64_t(Data.size());
    if (fChunks.size() < size_t(index) + 1) fChunks.resize(size_t(index) + 1);
    fChunks[index] = std::move(Data);
    fTotal += length - 14;
    fFound = uint8_t(fFound + 1u);
    return fFound != count;
  }

  void Apply(TIOParams* IOParams) const {
    if (fTotal <= 0) return;
    // A repeated sequence number replaces the earlier chunk while the total
    // counts both: the joined block then ends in zero bytes.
    std::vector<uint8_t> profile(size_t(fTotal), 0);
    size_t at = 0;
    for (const auto& c : fChunks) {
      if (c.size() <= size_t(kIEJpegICCChunkHeader)) continue;
      const size_t n = c.size() - size_t(kIEJpegICCChunkHeader);
      std::memcpy(profile.data() + at, c.data() + kIEJpegICCChunkHeader, n);
      at += n;
    }
    IOParams->InputICCProfile()->LoadFromBuffer(profile.data(), int32_t(profile.size()));
  }

 private:
  std::vector<std::vector<uint8_t>> fChunks;  // by sequence number - 1
  int64_t fTotal = 0;
  uint8_t fFound = 0;
};

}  // namespace

void ReadJPEGICCProfile(TStream* Stream, TIOParams* IOParams) {
  if (Stream == nullptr || IOParams == nullptr) return;
  TStreamPositionGuard guard(Stream);
  TBufferedStreamReader in(Stream);
  TICCChunks chunks;
  bool scanning = true;
  uint8_t b = 0;
  while (scanning && in.ReadByte(b)) {
    if (b != 0xFF) continue;
    uint8_t code = 0xFF;
    while (code == 0xFF && in.ReadByte(code)) {
    }
    if (code == 0xFF) break;
    if (code <= 0xBF || (code >= 0xD0 && code <= 0xD8)) continue;
    if (code == 0xC4 || code == 0xC8 || code == 0xCC || (code >= 0xDA && code <= 0xE1) || code >= 0xE3) {
      SkipSegment(in);
      continue;
    }
    if (code != 0xE2) break;  // frame header or end of image
    uint16_t len = 0;
    if (!in.ReadWord(len)) break;
    if (len < 2) continue;
    std::vector<uint8_t> data(size_t(len - 2));
    if (in.Read(data.data(), int64_t(data.size())) != int64_t(data.size())) break;
    scanning = chunks.Add(std::move(data));
  }
  chunks.Apply(IOParams);
}

bool ReadJPEGHeaderSegments(TStream* Stream, std::vector<TJPEGHeaderSegment>& Segments, TIOParams* IOParams,
                            std::vector<uint8_t>* Frame) {
  Segments.clear();
  if (Frame != nullptr) Frame->clear();
  if (Stream == nullptr) return false;
  TStreamPositionGuard guard(Stream);
  TBufferedStreamReader in(Stream, kHeaderWalkBuffer);
  uint8_t soi[2] = {};
  if (in.Read(soi, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  if (Frame != nullptr) Frame->assign(soi, soi + 2);
  TICCChunks chunks;
  bool iccOpen = IOParams != nullptr;  // APP2 chunks count until the frame header
  for (;;) {
    uint8_t b = 0;
    if (!in.ReadByte(b) || b != 0xFF) return false;  // bytes between segments: not a plain header
    uint8_t code = 0xFF;
    while (code == 0xFF)
      if (!in.ReadByte(code)) return false;
    // Without Frame the walk ends at the start of scan; with it the scan
    // header is read too.
    if (code == 0xDA && Frame == nullptr) break;
    // Stand-alone markers, a second start or an end of image, codes 00 to
    // BF: left to the library's reading.
    if (code < 0xC0 || (code >= 0xD0 && code <= 0xD9)) return false;
    uint16_t len = 0;
    if (!in.ReadWord(len) || len < 2) return false;
    const int64_t payload = int64_t(len) - 2;
    const bool app = (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
    // Any frame header ends the part where ICC chunks are taken.
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) iccOpen = false;
    const bool framePart = Frame != nullptr && (!app || code == 0xE0 || code == 0xEE);
    if (!app && !framePart) {
      if (payload > 0 && in.SkipExact(payload) != payload) return false;
      continue;
    }
    std::vector<uint8_t> data(static_cast<size_t>(payload));
    if (payload > 0 && in.Read(data.data(), payload) != payload) return false;
    if (framePart) {
      Frame->insert(Frame->end(), {0xFF, code, uint8_t(len >> 8), uint8_t(len)});
      Frame->insert(Frame->end(), data.begin(), data.end());
      if (code == 0xDA) break;  // the scan header ends what the library reads
    }
    if (!app) continue;
    if (code == 0xE2 && iccOpen) iccOpen = chunks.Add(data);
    Segments.push_back(TJPEGHeaderSegment{code, std::move(data)});
  }
  if (IOParams != nullptr) chunks.Apply(IOParams);
  return true;
}

bool BuildJPEGICCMarkers(TIOParams* IOParams) {
  if (IOParams == nullptr) return false;
  TIEMarkerList* list = IOParams->JPEG_MarkerList();
  list->DeleteMarkerInstances(0xE2);
  TIEICC* icc = IOParams->InputICCProfile();
  const int64_t length = icc->RawLength();
  if (length <= 0) return true;
  const int64_t n = (length + kIEJpegICCChunkData - 1) / kIEJpegICCChunkData;
  // The chunk count is one byte: a longer profile cannot be stored in JPEG.
  if (n > 255) return false;
  std::vector<uint8_t> chunk(size_t(kIEJpegICCChunkData + kIEJpegICCChunkHeader));
  for (int64_t i = 1; i <= n; i++) {
    const int64_t from = (i - 1) * kIEJpegICCChunkData;
    const int64_t bytes = std::min<int64_t>(kIEJpegICCChunkData, length - from);
    std::memcpy(chunk.data(), kICCHeader, 12);
    chunk[12] = uint8_t(i);
    chunk[13] = uint8_t(n);
    std::memcpy(chunk.data() + kIEJpegICCChunkHeader, icc->Raw() + from, size_t(bytes));
    list->AddMarker(0xE2, chunk.data(), uint16_t(bytes + kIEJpegICCChunkHeader));
  }
  return true;
}

// ---- Injections ----

namespace {

// One segment written into a copy of the stream: Block(bytes) makes its
// payload and gives its length (none is written for 0); Segment(code, place)
// copies, skips or replaces each segment of the walk and calls place() where
// the new segment goes, which writes it once.
template <class TBlock, class TSegment>
bool InjectSegment(TStream* InStream, TStream* OutStream, TProgressRec& Progress, uint8_t Marker, TBlock&& Block,
                   TSegment&& Segment) {
  const int64_t start = InStream->Position();
  TInjectProgress progress{Progress, ProgressStep(InStream, start), start};
  TBufferedStreamReader in(InStream);
  TByteWriter out(OutStream);
  bool placed = false, invalid = false, fits = true, stopped = false;

  auto place = [&] {
    if (placed) return;
    placed = true;
    std::vector<uint8_t> block;
    const int64_t length = Block(block);
    if (!WriteAppSegment(out, Marker, block.data(), length)) fits = false;
  };
  WalkMarkers(in, out, progress, [&](uint8_t code) { return Segment(in, out, code, place); }, invalid, stopped);
  return placed && !invalid && fits && !stopped;
}

}  // namespace

namespace {

constexpr char kPhotoshopApp13[] = "Photoshop 3.0";  // and its zero
constexpr size_t kPhotoshopApp13Length = sizeof(kPhotoshopApp13);
constexpr uint16_t kResourceIPTC = 0x0404, kResourceIPTCDigest = 0x0425;

// The Photoshop image resources of the APP13 segments before the scan, joined
// in file order (a list may run over several segments); the stream's
// position is kept.
std::vector<uint8_t> ReadPhotoshopResources(TStream* Stream) {
  const int64_t start = Stream->Position();
  std::vector<uint8_t> resources;
  TBufferedStreamReader in(Stream);
  uint8_t b = 0, code = 0;
  if (!in.ReadByte(b) || b != 0xFF || !in.ReadByte(code) || code != 0xD8) {
    Stream->SetPosition(start);
    return resources;
  }
  for (;;) {
    if (!in.ReadByte(b) || b != 0xFF) break;
    do {
      if (!in.ReadByte(code)) code = 0xD9;
    } while (code == 0xFF);
    if (code == 0xDA || code == 0xD9) break;
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
    uint16_t len = 0;
    if (!in.ReadWord(len) || len < 2) break;
    std::vector<uint8_t> payload(size_t(len) - 2);
    if (in.Read(payload.data(), int64_t(payload.size())) != int64_t(payload.size())) break;
    if (code == 0xED && payload.size() >= kPhotoshopApp13Length &&
        std::memcmp(payload.data(), kPhotoshopApp13, kPhotoshopApp13Length) == 0)
      resources.insert(resources.end(), payload.begin() + ptrdiff_t(kPhotoshopApp13Length), payload.end());
  }
  Stream->SetPosition(start);
  return resources;
}

struct TPhotoshopResource {
  uint16_t Id = 0;
  size_t Start = 0, End = 0;  // the whole resource, its padding included
  size_t Data = 0, Size = 0;  // its data
};

// The resources of a list; false for one that does not read to its end.
bool SplitPhotoshopResources(const std::vector<uint8_t>& List, std::vector<TPhotoshopResource>& Resources) {
  const TByteReader r(List, false);
  size_t at = 0;
  while (at < List.size()) {
    if (!r.Has(at, 7) || std::memcmp(List.data() + at, "8BIM", 4) != 0) return false;
    TPhotoshopResource res;
    res.Start = at;
    res.Id = r.BE16At(at + 4);
    const size_t nameLength = List[at + 6];
    const size_t name = (1 + nameLength + 1) & ~size_t(1);  // padded to an even size
    const size_t sizeAt = at + 6 + name;
    if (!r.Has(sizeAt, 4)) return false;
    res.Size = r.BE32At(sizeAt);
    res.Data = sizeAt + 4;
    if (res.Size > List.size() - std::min(List.size(), res.Data)) return false;
    res.End = std::min(List.size(), res.Data + ((res.Size + 1) & ~size_t(1)));
    Resources.push_back(res);
    at = res.End;
  }
  return true;
}

// The payload of the new APP13: the IPTC record's resource where the old one
// stood (first when there was none), an IPTC digest renewed for the new
// record, every other resource (a thumbnail, print settings, slices) as it
// was. A list that does not read gives the IPTC resource alone.
std::vector<uint8_t> PhotoshopBlock(const std::vector<uint8_t>& Old, TIEIPTCInfoList* IPTC) {
  std::vector<uint8_t> iptcBlock;
  int32_t length = 0;
  IPTC->SaveToStandardBuffer(iptcBlock, length, true);
  iptcBlock.resize(size_t(std::max(length, 0)));
  std::vector<TPhotoshopResource> resources;
  if (Old.empty() || !SplitPhotoshopResources(Old, resources)) return iptcBlock;
  const std::vector<uint8_t> iptcResource =
      iptcBlock.size() > kPhotoshopApp13Length
          ? std::vector<uint8_t>(iptcBlock.begin() + ptrdiff_t(kPhotoshopApp13Length), iptcBlock.end())
          : std::vector<uint8_t>();
  std::vector<TPhotoshopResource> wrapped;
  SplitPhotoshopResources(iptcResource, wrapped);
  std::vector<uint8_t> out(kPhotoshopApp13, kPhotoshopApp13 + kPhotoshopApp13Length);
  const bool hadIPTC = std::any_of(resources.begin(), resources.end(),
                                   [](const TPhotoshopResource& R) { return R.Id == kResourceIPTC; });
  bool iptcWritten = false;
  auto writeIPTC = [&] {
    if (!iptcWritten) out.insert(out.end(), iptcResource.begin(), iptcResource.end());
    iptcWritten = true;
  };
  if (!hadIPTC) writeIPTC();
  for (const TPhotoshopResource& res : resources) {
    if (res.Id == kResourceIPTC) {
      writeIPTC();
    } else if (res.Id == kResourceIPTCDigest) {
      // The digest says whether the IPTC record is the one other resources
      // (XMP) were written with: it follows the record, or goes with it.
      if (wrapped.empty() || res.Size != 16) continue;
      const QByteArray digest = QCryptographicHash::hash(
          QByteArrayView(iptcResource.data() + wrapped[0].Data, qsizetype(wrapped[0].Size)), QCryptographicHash::Md5);
      out.insert(out.end(), Old.begin() + ptrdiff_t(res.Start), Old.begin() + ptrdiff_t(res.Data));
      out.insert(out.end(), digest.begin(), digest.end());
    } else {
      out.insert(out.end(), Old.begin() + ptrdiff_t(res.Start), Old.begin() + ptrdiff_t(res.End));
    }
  }
  // Nothing left but the signature: no segment.
  if (out.size() == kPhotoshopApp13Length) out.clear();
  return out;
}

}  // namespace

bool InjectJPEGIPTCStream(TStream* InStream, TStream* OutStream, TIEIPTCInfoList* IPTC, TProgressRec& Progress) {
  if (InStream == nullptr || OutStream == nullptr || IPTC == nullptr) return false;
  // The other resources of the old APP13 stay beside the new record.
  const std::vector<uint8_t> old = ReadPhotoshopResources(InStream);
  auto block = [&](std::vector<uint8_t>& bytes) {
    bytes = PhotoshopBlock(old, IPTC);
    return int64_t(bytes.size());
  };
  auto segment = [](TBufferedStreamReader& in, TByteWriter& out, uint8_t code, auto& place) {
    if (code >= 0xE0 && code <= 0xEC) {
      CopySegment(in, out, code);
      uint8_t next[2];
      if (!(in.Peek2(next) && next[0] == 0xFF && next[1] >= 0xE0 && next[1] <= 0xED)) place();
    } else if (code == 0xED) {
      SkipSegment(in);
      place();
    } else if (code == 0xDB) {
      place();
      CopySegment(in, out, code);
    } else {
      CopySegment(in, out, code);
    }
    return true;
  };
  return InjectSegment(InStream, OutStream, Progress, 0xED, block, segment);
}

bool InjectJPEGEXIFStream(TStream* InStream, TStream* OutStream, TIOParams* IOParams, TProgressRec& Progress) {
  if (InStream == nullptr || OutStream == nullptr || IOParams == nullptr) return false;
  auto block = [&](std::vector<uint8_t>& bytes) {
    if (!IOParams->EXIF_HasEXIFData) return int64_t(0);
    const TIEExifInPlaceScope inPlace;  // the pixels are copied as they are
    IEWriteExifBlock(IOParams, bytes, true);
    return int64_t(bytes.size());
  };
  auto segment = [](TBufferedStreamReader& in, TByteWriter& out, uint8_t code, auto& place) {
    if (code == 0xE0) {
      CopySegment(in, out, code);
      place();
    } else if (code == 0xE1) {
      uint16_t len = 0;
      if (!in.ReadWord(len)) {
        out.WriteMarker(code);
        return false;
      }
      uint8_t head[4] = {0, 0, 0, 0};
      const int64_t want = len >= 2 ? std::min<int64_t>(4, int64_t(len) - 2) : 0;
      const int64_t got = in.Read(head, want);
      if (got == 4 && std::memcmp(head, "Exif", 4) == 0) {
        in.Skip(int64_t(len) - 2 - got);
      } else {
        out.WriteMarker(code);
        out.WriteWord(len);
        out.Write(head, got);
        if (len >= 3) in.CopyTo(out, int64_t(len) - 2 - got);
      }
      place();
    } else {
      CopySegment(in, out, code);
    }
    return true;
  };
  return InjectSegment(InStream, OutStream, Progress, 0xE1, block, segment);
}

// ---- Metadata removal ----

bool RemoveJPEGMetadataStream(TStream* InStream, TStream* OutStream, TProgressRec& Progress) {
  if (InStream == nullptr || OutStream == nullptr || FindJPEGStart(InStream, false) < 0) return false;
  const int64_t start = InStream->Position();
  TInjectProgress progress{Progress, ProgressStep(InStream, start), start};
  TBufferedStreamReader in(InStream);
  TByteWriter out(OutStream);
  bool invalid = false, stopped = false;
  auto segment = [&](uint8_t code) {
    if ((code >= 0xE1 && code <= 0xED) || code == 0xEF || code == 0xFE)
      SkipSegment(in);
    else
      CopySegment(in, out, code);
    return true;
  };
  WalkMarkers(in, out, progress, segment, invalid, stopped);
  return !invalid && !stopped;
}

// ---- File forms ----

namespace {

// A failure says why through the progress record and LastSafeSaveFailure:
// the disk-full or refusal message of the save, the input's open error, or
// that the file holds no JPEG the segment fits into.
// Read: where the values written come from, when that is a record read
// from a file; a target that is that file must still be as it was read.
template <class Inject>
bool InjectFile(const String& InFile, const String& OutFile, TProgressRec& Progress, Inject inject,
                TReadFileNote* Read = nullptr) {
  const String target = OutFile.isEmpty() ? InFile : OutFile;
  String why;
  std::unique_ptr<TSafeSaveStream> out;
  // A short write (disk full) is the reason, however the injector reacted.
  auto shortWrite = [&] { return out ? out->WriteFailure() : String(); };
  try {
    // Taken before the input is read: a change made meanwhile is kept.
    const TFileState read = Read != nullptr ? Read->ExpectedFor(target) : TFileState::Of(target);
    TFileStream in(InFile, fmOpenRead | fmShareDenyWrite);
    out = std::make_unique<TSafeSaveStream>(target, read);
    ProgressTakeFailure();
    if (inject(&in, out.get())) {
      if (out->Commit(&why)) {
        // A second injection of the same record is not refused for this one.
        if (Read != nullptr) Read->NoteWritten(target);
        return true;
      }
    } else {
      const std::string reason = ProgressTakeFailure();
      why = shortWrite();
      if (why.isEmpty())
        why = SaveFailureMessage(target, reason.empty() ? QStringLiteral("it is not a JPEG file the segment fits into")
                                                        : String::fromStdString(reason));
    }
  } catch (const Exception& e) {
    why = shortWrite().isEmpty() ? e.Message() : shortWrite();
  } catch (const std::exception& e) {
    why = shortWrite().isEmpty() ? SaveFailureMessage(target, String::fromUtf8(e.what())) : shortWrite();
  }
  if (out) out->Discard();
  SetLastSafeSaveFailure(why);
  ProgressFail(Progress, why.toStdString().c_str());
  return false;
}

}  // namespace

bool InjectJPEGIPTCFile(const String& InFile, const String& OutFile, TIEIPTCInfoList* IPTC, TProgressRec& Progress) {
  return InjectFile(InFile, OutFile, Progress,
                    [&](TStream* in, TStream* out) { return InjectJPEGIPTCStream(in, out, IPTC, Progress); });
}

bool InjectJPEGEXIFFile(const String& InFile, const String& OutFile, TIOParams* IOParams, TProgressRec& Progress) {
  return InjectFile(
      InFile, OutFile, Progress, [&](TStream* in, TStream* out) { return InjectJPEGEXIFStream(in, out, IOParams, Progress); },
      IOParams != nullptr ? &IOParams->ReadFrom : nullptr);
}

bool RemoveJPEGMetadataFile(const String& FileName, TProgressRec& Progress) {
  return InjectFile(FileName, String(), Progress,
                    [&](TStream* in, TStream* out) { return RemoveJPEGMetadataStream(in, out, Progress); });
}
