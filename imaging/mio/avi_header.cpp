// Walks the RIFF chunks of an AVI file's header list. Every size read from
// the file is checked against the bytes that remain before it is used.
#include "imaging/mio/avi_header.h"

#include "platform/rtl/byte_reader.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr uint32_t kRIFF = IEFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kAVI = IEFourCC('A', 'V', 'I', ' ');
constexpr uint32_t kLIST = IEFourCC('L', 'I', 'S', 'T');
constexpr uint32_t kHdrl = IEFourCC('h', 'd', 'r', 'l');
constexpr uint32_t kAvih = IEFourCC('a', 'v', 'i', 'h');
constexpr uint32_t kStrl = IEFourCC('s', 't', 'r', 'l');
constexpr uint32_t kStrh = IEFourCC('s', 't', 'r', 'h');
constexpr uint32_t kStrf = IEFourCC('s', 't', 'r', 'f');
constexpr uint32_t kStrn = IEFourCC('s', 't', 'r', 'n');

const char* const kNotAVI = "The file is not an AVI file";
const char* const kCut = "The AVI header is cut short";
const char* const kDamaged = "The AVI header is damaged";

// A chunk inside [Begin, End): its id, where its data starts and its size.
struct TChunk {
  uint32_t Id;
  size_t Data;
  size_t Size;
};

// The chunk at Pos, or false when its header or data does not fit in End.
bool ChunkAt(const TByteReader& R, size_t Pos, size_t End, TChunk& C) {
  if (Pos > End || End - Pos < 8) return false;
  C.Id = R.LE32At(Pos);
  C.Size = R.LE32At(Pos + 4);
  C.Data = Pos + 8;
  return C.Size <= End - C.Data;
}

// The position after a chunk, padded to an even offset.
size_t After(const TChunk& C) { return C.Data + C.Size + (C.Size & 1); }

bool Fail(String& Error, const char* Message) {
  Error = String::fromLatin1(Message);
  return false;
}

// Reads consecutive little-endian fields from a chunk, each as wide as its
// type; the caller has checked that the chunk holds them.
class TFieldCursor {
 public:
  TFieldCursor(const TByteReader& R, size_t At) : fR(R), fAt(At) {}
  template <class... F>
  TFieldCursor& Read(F&... Fields) {
    (Take(Fields), ...);
    return *this;
  }
  TFieldCursor& Skip(size_t Count) {
    fAt += Count;
    return *this;
  }

 private:
  template <class F>
  void Take(F& Field) {
    static_assert(sizeof(F) == 2 || sizeof(F) == 4);
    if constexpr (sizeof(F) == 2)
      Field = F(fR.LE16At(fAt));
    else
      Field = F(fR.LE32At(fAt));
    fAt += sizeof(F);
  }

  const TByteReader& fR;
  size_t fAt;
};

bool ParseStreamList(const TByteReader& R, size_t Begin, size_t End, TIEAVIStreamHeader& S, String& Error) {
  bool haveHeader = false;
  for (size_t pos = Begin; pos + 8 <= End;) {
    TChunk c;
    if (!ChunkAt(R, pos, End, c)) return Fail(Error, kCut);
    if (c.Id == kStrh) {
      if (c.Size < 48) return Fail(Error, kDamaged);
      TFieldCursor f(R, c.Data);
      f.Read(S.Type, S.Handler, S.Flags, S.Priority, S.Language, S.InitialFrames, S.Scale, S.Rate, S.Start, S.Length,
             S.SuggestedBufferSize, S.Quality, S.SampleSize);
      if (c.Size >= 56) f.Read(S.FrameLeft, S.FrameTop, S.FrameRight, S.FrameBottom);
      haveHeader = true;
    } else if (c.Id == kStrf && haveHeader && S.IsVideo() && c.Size >= 40) {
      // The bitmap header: its size, the width and height, the planes, the
      // bits per pixel and the compression.
      TFieldCursor(R, c.Data + 4).Read(S.BitmapWidth, S.BitmapHeight).Skip(2).Read(S.BitCount, S.Compression);
    } else if (c.Id == kStrn) {
      const auto bytes = R.BytesAt(c.Data, c.Size);
      const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
      S.Name = String::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(end - bytes.begin()));
    }
    pos = After(c);
  }
  if (!haveHeader) return Fail(Error, kDamaged);
  return true;
}

}  // namespace

int32_t TIEAVIHeader::FirstVideoStream() const {
  for (size_t i = 0; i < StreamList.size(); ++i)
    if (StreamList[i].IsVideo()) return int32_t(i);
  return -1;
}

bool ReadAVIHeader(const uint8_t* Data, size_t Size, TIEAVIHeader& Header, String& Error) {
  Header = TIEAVIHeader();
  Error.clear();
  const TByteReader r(Data, Size, true);
  if (!r.Has(0, 12) || r.LE32At(0) != kRIFF || r.LE32At(8) != kAVI) return Fail(Error, kNotAVI);
  // The header list comes first; chunks before it (JUNK) are passed over.
  TChunk hdrl{};
  bool found = false;
  for (size_t pos = 12; pos + 8 <= Size && !found;) {
    const uint32_t id = r.LE32At(pos);
    const uint32_t size = r.LE32At(pos + 4);
    if (id == kLIST) {
      if (!r.Has(pos + 8, 4)) break;
      if (r.LE32At(pos + 8) != kHdrl) break;
      if (size < 4 || size > kIEAVIMaximumHeaderSize) return Fail(Error, kDamaged);
      if (!r.Has(pos + 8, size)) return Fail(Error, kCut);
      hdrl = TChunk{kHdrl, pos + 12, size_t(size) - 4};
      found = true;
    } else {
      // Only small padding chunks may stand before the header list.
      if (size > kIEAVIMaximumHeaderSize) break;
      pos += 8 + size_t(size) + (size & 1);
    }
  }
  if (!found) return Fail(Error, r.Has(0, 24) ? kDamaged : kCut);

  bool haveMain = false;
  const size_t end = hdrl.Data + hdrl.Size;
  for (size_t pos = hdrl.Data; pos + 8 <= end;) {
    TChunk c;
    if (!ChunkAt(r, pos, end, c)) return Fail(Error, kCut);
    if (c.Id == kAvih) {
      if (c.Size < 40) return Fail(Error, kDamaged);
      // The padding granularity at offset 8 is not kept.
      TFieldCursor(r, c.Data)
          .Read(Header.MicroSecPerFrame, Header.MaxBytesPerSec)
          .Skip(4)
          .Read(Header.Flags, Header.TotalFrames, Header.InitialFrames, Header.Streams, Header.SuggestedBufferSize,
                Header.Width, Header.Height);
      haveMain = true;
    } else if (c.Id == kLIST && c.Size >= 4 && r.LE32At(c.Data) == kStrl) {
      if (Header.StreamList.size() >= kIEAVIMaximumStreams) return Fail(Error, kDamaged);
      TIEAVIStreamHeader s;
      if (!ParseStreamList(r, c.Data + 4, c.Data + c.Size, s, Error)) return false;
      Header.StreamList.push_back(s);
    }
    pos = After(c);
  }
  if (!haveMain) return Fail(Error, kDamaged);
  return true;
}

bool ReadAVIHeaderFromFile(const String& FileName, TIEAVIHeader& Header, String& Error) {
  Header = TIEAVIHeader();
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    Error = QStringLiteral("Cannot open the file \"%1\": %2").arg(FileName, file.errorString());
    return false;
  }
  // The RIFF header and the chunk headers up to the header list, then that
  // list as a whole: no more than the list claims, and never past the limit.
  QByteArray bytes = file.read(4096);
  if (bytes.size() >= 24) {
    const TByteReader r(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), true);
    size_t pos = 12;
    while (pos + 12 <= size_t(bytes.size())) {
      const uint32_t id = r.LE32At(pos), size = r.LE32At(pos + 4);
      if (id == kLIST && r.LE32At(pos + 8) == kHdrl) {
        const qint64 want = qint64(pos) + 8 + qint64(std::min(size, kIEAVIMaximumHeaderSize));
        if (want > bytes.size()) bytes += file.read(want - bytes.size());
        break;
      }
      if (size > kIEAVIMaximumHeaderSize) break;
      pos += 8 + size_t(size) + (size & 1);
    }
  }
  return ReadAVIHeader(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), Header, Error);
}
