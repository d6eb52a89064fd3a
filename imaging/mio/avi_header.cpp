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

bool ParseStreamList(const TByteReader& R, size_t Begin, size_t End, TIEAVIStreamHeader& S, String& Error) {
  bool haveHeader = false;
  for (size_t pos = Begin; pos + 8 <= End;) {
    TChunk c;
    if (!ChunkAt(R, pos, End, c)) {
      Error = String::fromLatin1(kCut);
      return false;
    }
    if (c.Id == kStrh) {
      if (c.Size < 48) {
        Error = String::fromLatin1(kDamaged);
        return false;
      }
      const size_t p = c.Data;
      S.Type = R.LE32At(p);
      S.Handler = R.LE32At(p + 4);
      S.Flags = R.LE32At(p + 8);
      S.Priority = R.LE16At(p + 12);
      S.Language = R.LE16At(p + 14);
      S.InitialFrames = R.LE32At(p + 16);
      S.Scale = R.LE32At(p + 20);
      S.Rate = R.LE32At(p + 24);
      S.Start = R.LE32At(p + 28);
      S.Length = R.LE32At(p + 32);
      S.SuggestedBufferSize = R.LE32At(p + 36);
      S.Quality = int32_t(R.LE32At(p + 40));
      S.SampleSize = R.LE32At(p + 44);
      if (c.Size >= 56) {
        S.FrameLeft = int16_t(R.LE16At(p + 48));
        S.FrameTop = int16_t(R.LE16At(p + 50));
        S.FrameRight = int16_t(R.LE16At(p + 52));
        S.FrameBottom = int16_t(R.LE16At(p + 54));
      }
      haveHeader = true;
    } else if (c.Id == kStrf && haveHeader && S.IsVideo() && c.Size >= 40) {
      S.BitmapWidth = int32_t(R.LE32At(c.Data + 4));
      S.BitmapHeight = int32_t(R.LE32At(c.Data + 8));
      S.BitCount = R.LE16At(c.Data + 14);
      S.Compression = R.LE32At(c.Data + 16);
    } else if (c.Id == kStrn) {
      const auto bytes = R.BytesAt(c.Data, c.Size);
      const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
      S.Name = String::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(end - bytes.begin()));
    }
    pos = After(c);
  }
  if (!haveHeader) {
    Error = String::fromLatin1(kDamaged);
    return false;
  }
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
  if (!r.Has(0, 12) || r.LE32At(0) != kRIFF || r.LE32At(8) != kAVI) {
    Error = String::fromLatin1(kNotAVI);
    return false;
  }
  // The header list comes first; chunks before it (JUNK) are passed over.
  TChunk hdrl{};
  bool found = false;
  for (size_t pos = 12; pos + 8 <= Size && !found;) {
    const uint32_t id = r.LE32At(pos);
    const uint32_t size = r.LE32At(pos + 4);
    if (id == kLIST) {
      if (!r.Has(pos + 8, 4)) break;
      if (r.LE32At(pos + 8) != kHdrl) break;
      if (size < 4 || size > kIEAVIMaximumHeaderSize) {
        Error = String::fromLatin1(kDamaged);
        return false;
      }
      if (!r.Has(pos + 8, size)) {
        Error = String::fromLatin1(kCut);
        return false;
      }
      hdrl = TChunk{kHdrl, pos + 12, size_t(size) - 4};
      found = true;
    } else {
      // Only small padding chunks may stand before the header list.
      if (size > kIEAVIMaximumHeaderSize) break;
      pos += 8 + size_t(size) + (size & 1);
    }
  }
  if (!found) {
    Error = String::fromLatin1(r.Has(0, 24) ? kDamaged : kCut);
    return false;
  }

  bool haveMain = false;
  const size_t end = hdrl.Data + hdrl.Size;
  for (size_t pos = hdrl.Data; pos + 8 <= end;) {
    TChunk c;
    if (!ChunkAt(r, pos, end, c)) {
      Error = String::fromLatin1(kCut);
      return false;
    }
    if (c.Id == kAvih) {
      if (c.Size < 40) {
        Error = String::fromLatin1(kDamaged);
        return false;
      }
      const size_t p = c.Data;
      Header.MicroSecPerFrame = r.LE32At(p);
      Header.MaxBytesPerSec = r.LE32At(p + 4);
      Header.Flags = r.LE32At(p + 12);
      Header.TotalFrames = r.LE32At(p + 16);
      Header.InitialFrames = r.LE32At(p + 20);
      Header.Streams = r.LE32At(p + 24);
      Header.SuggestedBufferSize = r.LE32At(p + 28);
      Header.Width = r.LE32At(p + 32);
      Header.Height = r.LE32At(p + 36);
      haveMain = true;
    } else if (c.Id == kLIST && c.Size >= 4 && r.LE32At(c.Data) == kStrl) {
      if (Header.StreamList.size() >= kIEAVIMaximumStreams) {
        Error = String::fromLatin1(kDamaged);
        return false;
      }
      TIEAVIStreamHeader s;
      if (!ParseStreamList(r, c.Data + 4, c.Data + c.Size, s, Error)) return false;
      Header.StreamList.push_back(s);
    }
    pos = After(c);
  }
  if (!haveMain) {
    Error = String::fromLatin1(kDamaged);
    return false;
  }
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
