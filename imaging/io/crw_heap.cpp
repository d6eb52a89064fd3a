// The CRW heap walks: metadata with the smallest JPEG as thumbnail, and the
// largest JPEG as preview. Every offset and size read from the file is
// checked against the stream's end before it is used.
#include "imaging/io/crw_heap.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tags_handler.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

// The longest text or value run the metadata walk takes from one record.
constexpr int64_t kMaxRecordBytes = 65536;
// A JPEG candidate must be backed by its bytes: the JPEG reader allocates
// the whole image from the header before it meets the data, and a record of
// a few bytes may claim gigapixels. Previews of any size up to
// kFreePreviewPixels pass; beyond that, each data byte may account for at
// most kPixelsPerJpegByte pixels (flat JPEG data stays far below this).
constexpr int64_t kFreePreviewPixels = 1 << 20;
constexpr int64_t kPixelsPerJpegByte = 1024;

struct TCRWReader {
  TStream* Stream = nullptr;
  int64_t End = 0;
  bool BigEndian = false;
  int32_t Visited = 0;

  bool ReadAt(int64_t Pos, void* Buffer, int64_t Count) {
    if (Pos < 0 || Count < 0 || Pos > End - Count) return false;
    Stream->SetPosition(Pos);
    return Stream->Read(Buffer, Count) == Count;
  }
  bool U16(int64_t Pos, uint32_t& Value) {
    uint8_t b[2];
    if (!ReadAt(Pos, b, 2)) return false;
    Value = BigEndian ? (uint32_t(b[0]) << 8 | b[1]) : (uint32_t(b[1]) << 8 | b[0]);
    return true;
  }
  bool U32(int64_t Pos, uint32_t& Value) {
    uint8_t b[4];
    if (!ReadAt(Pos, b, 4)) return false;
    Value = BigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                      : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    return true;
  }
  // Floats are stored little-endian whatever the header says.
  bool F32(int64_t Pos, float& Value) {
    uint8_t b[4];
    if (!ReadAt(Pos, b, 4)) return false;
    const uint32_t v = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    std::memcpy(&Value, &v, 4);
    return true;
  }
  // Text up to a NUL or Length bytes; Next receives the position after it.
  std::string Text(int64_t Pos, int64_t Length, int64_t* Next = nullptr) {
    Length = std::clamp<int64_t>(std::min(Length, End - Pos), 0, kMaxRecordBytes);
    std::string bytes(size_t(Length), '\0');
    if (Length > 0 && !ReadAt(Pos, bytes.data(), Length)) bytes.clear();
    const size_t nul = bytes.find('\0');
    if (Next != nullptr) *Next = Pos + int64_t(nul == std::string::npos ? bytes.size() : nul + 1);
    if (nul != std::string::npos) bytes.resize(nul);
    return bytes;
  }
};

struct TRecord {
  uint32_t Type = 0;
  int64_t DataPos = 0;
  int64_t DataLength = 0;
};

bool ReadHeader(TStream* Stream, TCRWReader& R, int64_t& RootStart) {
  const int64_t start = Stream->Position();
  uint8_t head[14];
  if (Stream->Size() - start < 14 || Stream->Read(head, 14) != 14) return false;
  const bool ii = head[0] == 'I' && head[1] == 'I', mm = head[0] == 'M' && head[1] == 'M';
  if (!(ii || mm) || std::memcmp(head + 6, "HEAPCCDR", 8) != 0) return false;
  R.Stream = Stream;
  R.End = Stream->Size();
  R.BigEndian = mm;
  const uint32_t length = mm ? (uint32_t(head[2]) << 24 | uint32_t(head[3]) << 16 | uint32_t(head[4]) << 8 | head[5])
                             : (uint32_t(head[5]) << 24 | uint32_t(head[4]) << 16 | uint32_t(head[3]) << 8 | head[2]);
  RootStart = start + int64_t(length);
  return true;
}

bool IsSubHeap(uint32_t Type) {
  switch (Type) {
    case 0x2800: case 0x2807: case 0x3000: case 0x3002: case 0x3003: case 0x3004: case 0x300A: case 0x300B:
      return true;
    default:
      return false;
  }
}

// Walks the heap at S of length L. OnRecord sees every record whose data
// begins inside the stream (sub-heaps are entered, not shown). RecordCap
// limits the records of one heap (0: no limit).
void WalkHeap(TCRWReader& R, int64_t S, int64_t L, int32_t Depth, int32_t RecordCap,
              const std::function<void(const TRecord&)>& OnRecord) {
  if (Depth > kCRWMaxHeapDepth || L < 4 || S < 0 || S > R.End) return;
  uint32_t table = 0, count = 0;
  const int64_t tablePosAt = S + L - 4;
  if (tablePosAt >= R.End || !R.U32(tablePosAt, table)) return;
  const int64_t tablePos = S + int64_t(table);
  if (tablePos >= R.End || !R.U16(tablePos, count)) return;
  if (RecordCap > 0) count = std::min<uint32_t>(count, uint32_t(RecordCap));
  for (uint32_t i = 0; i < count; ++i) {
    if (++R.Visited > kCRWMaxRecords) return;
    const int64_t at = tablePos + 2 + 10 * int64_t(i);
    uint32_t tag = 0, size = 0, offset = 0;
    if (!R.U16(at, tag) || !R.U32(at + 2, size) || !R.U32(at + 6, offset)) return;
    TRecord rec;
    rec.Type = tag & 0x3FFF;
    if ((tag >> 14) == 1) {
      rec.DataPos = at + 2;
      rec.DataLength = 8;
    } else {
      rec.DataPos = S + int64_t(offset);
      rec.DataLength = size;
    }
    if (rec.DataPos >= R.End) return;
    // A record's size is the file's claim; only the bytes that exist count
    // (the JPEG candidates are judged by them).
    rec.DataLength = std::min(rec.DataLength, R.End - rec.DataPos);
    if (IsSubHeap(rec.Type)) {
      WalkHeap(R, rec.DataPos, rec.DataLength, Depth + 1, RecordCap, OnRecord);
      continue;
    }
    OnRecord(rec);
  }
}

// The size of the JPEG at Pos, or false when it is none or claims more
// pixels than its Length bytes can hold.
bool MeasureJpeg(TStream* Stream, int64_t Pos, int64_t Length, int32_t& Width, int32_t& Height) {
  Stream->SetPosition(Pos);
  TIOParams params{TIOParams::TScratch{}};
  TIEBitmap scratch;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  try {
    IEReadJpegStream(Stream, &scratch, &params, progress, true);
  } catch (const std::exception&) {
    return false;
  }
  ProgressTakeFailure();
  Width = params.Width();
  Height = params.Height();
  if (aborting || Width <= 0 || Height <= 0) return false;
  const int64_t pixels = int64_t(Width) * Height;
  return pixels <= kFreePreviewPixels || pixels / kPixelsPerJpegByte <= Length;
}

// The JPEG measurements of one walk, by (offset, length): each record is
// measured once, and no more than kCRWMaxJpegCandidates of them in all.
class TJpegMeasures {
 public:
  explicit TJpegMeasures(TStream* Stream) : fStream(Stream) {}
  bool Measure(const TRecord& Rec, int32_t& Width, int32_t& Height) {
    const auto key = std::make_pair(Rec.DataPos, Rec.DataLength);
    auto known = fKnown.find(key);
    if (known == fKnown.end()) {
      if (int32_t(fKnown.size()) >= kCRWMaxJpegCandidates) return false;
      TSize size;
      size.Valid = MeasureJpeg(fStream, Rec.DataPos, Rec.DataLength, size.Width, size.Height);
      known = fKnown.emplace(key, size).first;
    }
    Width = known->second.Width;
    Height = known->second.Height;
    return known->second.Valid;
  }

 private:
  struct TSize {
    bool Valid = false;
    int32_t Width = 0, Height = 0;
  };
  TStream* fStream;
  std::map<std::pair<int64_t, int64_t>, TSize> fKnown;
};

void LoadJpegAt(TStream* Stream, int64_t Pos, TIEBitmap* Bitmap) {
  Stream->SetPosition(Pos);
  TIOParams params{TIOParams::TScratch{}};
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  IEReadJpegStream(Stream, Bitmap, &params, progress, false);
  ProgressTakeFailure();
}

struct TNoteEntry {
  uint16_t Tag = 0;
  uint32_t Count = 0;
  std::vector<uint8_t> Values;
};

// The maker-note block: count, 12-byte entries (tag, type 3, count, offset
// from the block's start), then the values in the same order; little-endian.
std::vector<uint8_t> MakerNoteBlock(const std::vector<TNoteEntry>& Entries) {
  std::vector<uint8_t> out;
  auto put16 = [&](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  put16(uint32_t(Entries.size()));
  uint32_t offset = uint32_t(2 + 12 * Entries.size());
  for (const TNoteEntry& e : Entries) {
    put16(e.Tag);
    put16(3);
    put32(e.Count);
    put32(offset);
    offset += uint32_t(e.Values.size());
  }
  for (const TNoteEntry& e : Entries) out.insert(out.end(), e.Values.begin(), e.Values.end());
  return out;
}

}  // namespace

AnsiString IEExifDateFromUnixTime(int64_t Seconds) {
  const time_t t = time_t(Seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return AnsiString();
  char text[64];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

bool IsCRWStream(TStream* Stream) {
  if (Stream == nullptr) return false;
  TStreamPositionGuard guard(Stream);
  TCRWReader r;
  int64_t root = 0;
  return ReadHeader(Stream, r, root);
}

void ReadCRWMetadata(TStream* Stream, TIOParams* P) {
  if (Stream == nullptr || P == nullptr) return;
  TStreamPositionGuard guard(Stream);
  TCRWReader r;
  int64_t root = 0;
  if (!ReadHeader(Stream, r, root)) return;

  std::vector<TNoteEntry> notes;
  int32_t bestW = std::numeric_limits<int32_t>::max() - 1, bestH = bestW;
  int64_t bestPos = -1;
  TJpegMeasures measures(Stream);

  WalkHeap(r, root, r.End - root, 0, 256, [&](const TRecord& rec) {
    switch (rec.Type) {
      case 0x0805: P->EXIF_ImageDescription = r.Text(rec.DataPos, rec.DataLength); break;
      case 0x080A: {
        int64_t next = 0;
        P->EXIF_Make = r.Text(rec.DataPos, rec.DataLength, &next);
        P->EXIF_Model = r.Text(next, rec.DataPos + rec.DataLength - next);
        break;
      }
      case 0x080B: P->EXIF_Software = r.Text(rec.DataPos, rec.DataLength); break;
      case 0x101C: {
        uint32_t v = 0;
        if (r.U16(rec.DataPos, v)) P->EXIF_ISOSpeedRatings[0] = int32_t(v);
        break;
      }
      case 0x1029: {
        uint32_t v = 0;
        if (r.U16(rec.DataPos + 2, v)) P->SetEXIF_FocalLength(double(v) / 32.0);
        break;
      }
      case 0x102A:
      case 0x102D: {
        TNoteEntry e;
        e.Tag = rec.Type == 0x102A ? 4 : 1;
        e.Count = uint32_t(std::min<int64_t>(rec.DataLength, kMaxRecordBytes / 2));
        const int64_t want = 2 * int64_t(e.Count);
        const int64_t have = std::clamp<int64_t>(r.End - rec.DataPos, 0, want);
        e.Values.assign(size_t(want), 0);
        if (have > 0) r.ReadAt(rec.DataPos, e.Values.data(), have);
        notes.push_back(std::move(e));
        break;
      }
      case 0x180E: {
        uint32_t v = 0;
        if (r.U32(rec.DataPos, v)) P->EXIF_DateTime = IEExifDateFromUnixTime(v);
        break;
      }
      case 0x1810: {
        uint32_t w = 0, h = 0;
        if (r.U32(rec.DataPos, w)) P->SetEXIF_ExifImageWidth(int32_t(w));
        if (r.U32(rec.DataPos + 4, h)) P->SetEXIF_ExifImageHeight(int32_t(h));
        break;
      }
      case 0x1818: {
        float shutter = 0, aperture = 0;
        if (r.F32(rec.DataPos + 4, shutter)) P->SetEXIF_ShutterSpeedValue(shutter);
        if (r.F32(rec.DataPos + 8, aperture)) P->SetEXIF_ApertureValue(aperture);
        break;
      }
      case 0x2007:
      case 0x2008: {
        int32_t w = 0, h = 0;
        if (measures.Measure(rec, w, h) && w < bestW && h < bestH) {
          bestW = w;
          bestH = h;
          bestPos = rec.DataPos;
        }
        break;
      }
      default: break;
    }
  });

  if (P->EXIF_Bitmap() == nullptr) P->SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
  TIEBitmap* thumb = P->EXIF_Bitmap();
  thumb->FreeImage(true);
  if (bestPos > 0) LoadJpegAt(Stream, bestPos, thumb);

  if (TIETagsHandler* note = P->EXIF_MakerNote()) {
    note->Clear();
    const std::vector<uint8_t> block = MakerNoteBlock(notes);
    note->Data()->SetSize(0);
    note->Data()->WriteBuffer(block.data(), int64_t(block.size()));
    note->Data()->SetPosition(0);
    note->Update();
  }
}

void LoadCRWEmbeddedJpeg(TIEBitmap* Bitmap, TStream* Stream) {
  if (Stream == nullptr || Bitmap == nullptr) return;
  TCRWReader r;
  int64_t root = 0;
  {
    TStreamPositionGuard guard(Stream);
    if (!ReadHeader(Stream, r, root)) return;
  }
  int32_t bestW = 0, bestH = 0;
  int64_t bestPos = -1;
  TJpegMeasures measures(Stream);
  WalkHeap(r, root, r.End - root, 0, 0, [&](const TRecord& rec) {
    if (rec.Type != 0x2007 && rec.Type != 0x2008) return;
    int32_t w = 0, h = 0;
    if (measures.Measure(rec, w, h) && w > bestW && h > bestH) {
      bestW = w;
      bestH = h;
      bestPos = rec.DataPos;
    }
  });
  if (bestPos > 0) LoadJpegAt(Stream, bestPos, Bitmap);
}
