// DICOM reader: header, data elements and the image description. Each
// element is classified by its own bytes (explicit VR when two known VR
// letters follow the tag, implicit otherwise), every length is checked
// against the bytes the file holds, and nothing is read past the end.
#include "imaging/dicom/dicom_reader.h"

#include "imaging/container/zlib_stream.h"
#include "imaging/metadata/dicom_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/os/system_info.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string_view>

namespace {

constexpr int32_t kReadBufferSize = 65536;
constexpr uint32_t kUndefinedLength = 0xFFFFFFFFu;
constexpr const char* kExplicitBigEndian = "1.2.840.10008.1.2.2";
constexpr const char* kDeflatedLittleEndian = "1.2.840.10008.1.2.1.99";

const TIEZlibMessages kDeflatedMessages = {
    "", "", "DICOM deflated data set could not be inflated", "DICOM file truncated: the deflated data set stops short",
    "DICOM deflated data set damaged", "DICOM deflated data set too large to inflate"};

uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The VR letters the reader knows, and the enumeration value each gives.
// Beside the 28 codes of the enumeration, the later VRs with 32-bit lengths
// (OD, OL, OV, SV, UV, UC) are known so that files written by current
// software keep their element boundaries; they are kept as OB (binary) and
// UT (text).
struct TVRCode {
  char Letters[3];
  TIEDicomTagType Type;
  bool LongLength;  // 2 reserved bytes and a 32-bit length in explicit form
};
constexpr TVRCode kVRCodes[] = {
    {"AE", dvAE, false}, {"AS", dvAS, false}, {"AT", dvAT, false}, {"CS", dvCS, false}, {"DA", dvDA, false},
    {"DS", dvDS, false}, {"DT", dvDT, false}, {"FD", dvFD, false}, {"FL", dvFL, false}, {"IS", dvIS, false},
    {"LO", dvLO, false}, {"LT", dvLT, false}, {"OB", dvOB, true},  {"OF", dvOF, true},  {"OW", dvOW, true},
    {"PN", dvPN, false}, {"SH", dvSH, false}, {"SL", dvSL, false}, {"SQ", dvSQ, true},  {"SS", dvSS, false},
    {"ST", dvST, false}, {"TM", dvTM, false}, {"UI", dvUI, false}, {"UL", dvUL, false}, {"UN", dvUN, true},
    {"UR", dvUR, true},  {"US", dvUS, false}, {"UT", dvUT, true},  {"OD", dvOB, true},  {"OL", dvOB, true},
    {"OV", dvOB, true},  {"SV", dvOB, true},  {"UV", dvOB, true},  {"UC", dvUT, true},
};

const TVRCode* FindVRCode(const uint8_t* Letters) {
  for (const TVRCode& c : kVRCodes)
    if (c.Letters[0] == char(Letters[0]) && c.Letters[1] == char(Letters[1])) return &c;
  return nullptr;
}

}  // namespace

void SwapValueToLittleEndian(uint8_t* Data, int64_t Length, TIEDicomTagType VR) {
  int unit = 1;
  switch (VR) {
    case dvSS: case dvUS: case dvUSorSS: case dvOW: case dvAT: unit = 2; break;
    case dvSL: case dvUL: case dvFL: case dvOF: unit = 4; break;
    case dvFD: unit = 8; break;
    default: return;
  }
  for (int64_t i = 0; i + unit <= Length; i += unit) std::reverse(Data + i, Data + i + unit);
}

namespace {

int ValueUnit(TIEDicomTagType VR) {
  switch (VR) {
    case dvSS: case dvUS: case dvUSorSS: return 2;
    case dvFL: case dvSL: case dvUL: return 4;
    case dvFD: return 8;
    default: return 1;
  }
}

AnsiString Trimmed(const TIEDicomTag& Tag) {
  AnsiString s(reinterpret_cast<const char*>(Tag.Data.data()), size_t(std::max(Tag.DataLen, 0)));
  const size_t first = s.find_first_not_of(" \t\r\n\0", 0, 5);
  if (first == AnsiString::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n\0", AnsiString::npos, 5);
  return s.substr(first, last - first + 1);
}

bool ParseDouble(const AnsiString& Text, double& Value) {
  if (Text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(Text.c_str(), &end);
  if (end == Text.c_str()) return false;
  while (*end == ' ') ++end;
  if (*end != 0 || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// The tag list holds values little-endian: the reader turned those of
// big-endian elements.
uint16_t WordAt(const TIEDicomTag& Tag, int Index) {
  if (Tag.DataLen < (Index + 1) * 2) return 0;
  return uint16_t(Tag.Data[size_t(Index) * 2] | (Tag.Data[size_t(Index) * 2 + 1] << 8));
}

}  // namespace

double IEDicomFirstValueToFloat(const AnsiString& Text, double Default) {
  AnsiString first = Text.substr(0, Text.find('\\'));
  const size_t a = first.find_first_not_of(' ');
  first = a == AnsiString::npos ? AnsiString() : first.substr(a);
  double v = 0;
  if (ParseDouble(first, v)) return v;
  const size_t comma = first.find(',');
  if (comma != AnsiString::npos) {
    first[comma] = '.';
  } else {
    const size_t point = first.find('.');
    if (point == AnsiString::npos) return Default;
    first[point] = ',';
  }
  return ParseDouble(first, v) ? v : Default;
}

// ---- Context --------------------------------------------------------------------------

TDicomReadContext::TDicomReadContext(TStream* Source, const TProgressRec& ProgressRec) : Progress(ProgressRec) {
  Stream = std::make_unique<TIEBufferedReadStream>(Source, kReadBufferSize,
                                                   IEGetGlobalSettings()->UseRelativeStreams());
  StreamSize = Stream->Size();
}

TDicomReadContext::~TDicomReadContext() = default;

int64_t TDicomReadContext::Position() const { return Stream->Position(); }
void TDicomReadContext::SeekTo(int64_t Pos) { Stream->Seek(Pos, soBeginning); }

uint16_t TDicomReadContext::Read16(bool BigEndian) {
  uint8_t b[2] = {0, 0};
  Stream->Read(b, 2);
  const uint16_t v = uint16_t(b[0] | (b[1] << 8));
  return BigEndian ? Swap16(v) : v;
}

uint32_t TDicomReadContext::Read32(bool BigEndian) {
  uint8_t b[4] = {0, 0, 0, 0};
  Stream->Read(b, 4);
  const uint32_t v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return BigEndian ? Swap32(v) : v;
}

void TDicomReadContext::ReadHeader() {
  const int64_t start = Position();
  uint8_t marker[4] = {0, 0, 0, 0};
  if (StreamSize - start >= 132) {
    SeekTo(start + 128);
    Stream->Read(marker, 4);
  }
  if (std::memcmp(marker, "DICM", 4) == 0) {
    Implicit = false;
    return;
  }
  // Without a file meta group no transfer syntax tells the byte order: the
  // first elements do.
  SeekTo(start);
  uint8_t head[1024];
  const int64_t want = std::clamp<int64_t>(StreamSize - start, 0, int64_t(sizeof head));
  const int64_t got = std::clamp<int64_t>(Stream->Read(head, want), 0, want);
  SeekTo(start);
  if (IEDicomBareDataSetStart(std::span<const uint8_t>(head, size_t(got))) == TDicomBareStart::BigEndian) {
    Implicit = false;
    LittleEndian = false;
    return;
  }
  Implicit = true;
}

void TDicomReadContext::ReadTags(TIOParams* Params) {
  RescaleIntercept = Params->DICOM_RescaleIntercept;
  RescaleSlope = Params->DICOM_RescaleSlope;
  WindowCenter = Params->DICOM_WindowCenter;
  WindowWidth = Params->DICOM_WindowWidth;
  PaletteEntriesCount = 0;
  IOParams = Params;
  TIEDicomTags* tags = Params->DICOM_Tags();
  tags->Clear();
  while (Position() < StreamSize && !fTruncated) {
    if (TransferSyntax == kDeflatedLittleEndian && !fInflated) {
      // The file meta group is plain; the data set after it is deflated.
      const int64_t p = Position();
      const uint16_t group = Read16(false);
      SeekTo(p);
      if (group != 0x0002) {
        InflateDataSet();
        if (!fDamage.empty()) break;
        continue;
      }
    }
    if (ReadTag(tags, StreamSize, 0)) break;
  }
}

void TDicomReadContext::InflateDataSet() {
  // Writers differ on the zlib wrapper: the standard asks for bare deflate,
  // some put the two header bytes first.
  uint8_t head[2] = {0, 0};
  const int64_t p = Position();
  Stream->Read(head, 2);
  SeekTo(p);
  const bool wrapped = (head[0] & 0x0F) == 8 && (head[0] >> 4) <= 7 && ((head[0] << 8) | head[1]) % 31 == 0;
  auto inflated = std::make_unique<TMemoryStream>();
  try {
    IEZlibInflate(Stream.get(), *inflated, GetPhysicalMemorySize() / 2, kDeflatedMessages, !wrapped);
  } catch (const Exception& E) {
    fDamage = E.Message().toStdString();
    SeekTo(StreamSize);
    return;
  }
  fInflated = std::move(inflated);
  Stream = std::make_unique<TIEBufferedReadStream>(fInflated.get(), kReadBufferSize, false);
  StreamSize = Stream->Size();
}

void TDicomReadContext::CopyFromLastTag(TStream* Dest) {
  const int64_t count = StreamSize - LastTagPos;
  if (count <= 0) return;  // a count of 0 would copy the whole stream
  SeekTo(LastTagPos);
  Dest->CopyFrom(Stream.get(), count);
}

bool TDicomReadContext::ReadTag(TIEDicomTags* Tags, int64_t Limit, int Depth) {
  const bool topLevel = Tags == IOParams->DICOM_Tags();
  LastTagPos = Position();
  if (StreamSize - LastTagPos < 4) {
    SeekTo(StreamSize);
    return false;
  }
  uint16_t group = Read16(false), element = Read16(false);
  const bool big = group != 0x0002 && !LittleEndian && Swap16(group) != 0x0002;
  if (big) {
    group = Swap16(group);
    element = Swap16(element);
  }
  if (group == 0x5200 && element == 0x9229) InsideSharedFunctional = true;

  // The dictionary's VR; an unknown element that opens with an undefined
  // length and an item tag is a sequence.
  TIEDicomTagType vr = dvUN;
  if (!IEDicomDictionaryLookup(group, element, vr)) {
    vr = dvUN;
    const int64_t p = Position();
    uint8_t peek[8] = {0};
    if (Stream->Read(peek, 8) == 8) {
      const uint32_t a = uint32_t(peek[0]) | (uint32_t(peek[1]) << 8) | (uint32_t(peek[2]) << 16) |
                         (uint32_t(peek[3]) << 24);
      const uint32_t b = uint32_t(peek[4]) | (uint32_t(peek[5]) << 8) | (uint32_t(peek[6]) << 16) |
                         (uint32_t(peek[7]) << 24);
      if (a == kUndefinedLength && b == 0xE000FFFEu) vr = dvSQ;
    }
    SeekTo(p);
  }

  uint8_t letters[2] = {0, 0};
  Stream->Read(letters, 2);
  const TVRCode* code = FindVRCode(letters);
  uint32_t rawLength = 0;
  if (group == 0x0002 || code != nullptr) {
    if (vr == dvUN || vr == dvUSorSS) vr = code ? code->Type : dvUnknown;
    if ((Implicit && code == nullptr) || vr == dvUnknown || code == nullptr) {
      SeekTo(Position() - 2);
      rawLength = Read32(big);
    } else if (code->LongLength) {
      Read16(big);
      rawLength = Read32(big);
    } else {
      rawLength = Read16(big);
    }
  } else {
    SeekTo(Position() - 2);
    rawLength = Read32(big);
  }
  const bool undefined = rawLength == kUndefinedLength;
  int64_t L = undefined ? -1 : int64_t(rawLength);
  const int unit = ValueUnit(vr);
  const int64_t count = L > 0 ? L / unit : (L == 0 ? 1 : 0);
  const int64_t valueStart = Position();

  if (group == 0x7FE0 && element == 0x0010) {
    uint8_t head[4] = {0, 0, 0, 0};
    Stream->Read(head, 4);
    SeekTo(valueStart);
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF && head[3] == 0xE0) {
      ThumbPos = valueStart;
    } else if (topLevel) {
      ImagePos = valueStart;
      if (!IEGetGlobalSettings()->DICOMKeepMainImageTag()) return true;
      // Kept in the list, the pixel data is still never read as a value.
      Tags->AddTag(group, element, vr, {}, 0);
      return true;
    }
  }
  if (group == 0xFFFE && element == 0xE0DD) return false;

  // A value that runs past the end of the file: the file is cut short.
  if (L > 0 && L > StreamSize - valueStart) {
    Tags->AddTag(group, element, vr, {}, 0);
    fTruncated = true;
    SeekTo(StreamSize);
    return false;
  }

  std::vector<uint8_t> data;
  std::unique_ptr<TIEDicomTagItems> items;
  uint32_t number = 0;
  if ((L > 0 && valueStart + L <= Limit) || (undefined && vr == dvSQ)) {
    try {
      if (vr == dvSQ && Depth < kDicomMaxSequenceDepth) {
        items = ReadSequence(L, Limit, Depth + 1, big);
        if (!items) {
          // No items: the bytes are the value.
          const int64_t n = std::max<int64_t>(L, 0);
          data.resize(size_t(n) + 1, 0);
          if (n > 0) Stream->Read(data.data(), n);
        }
      } else if (L > 0) {
        data.resize(size_t(L) + 1, 0);
        Stream->Read(data.data(), L);
        if (count == 1 && (unit == 1 || unit == 2 || unit == 4)) {
          if (unit == 1) number = data[0];
          if (unit == 2) number = uint16_t(data[0] | (data[1] << 8));
          if (unit == 4)
            number = uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) |
                     (uint32_t(data[3]) << 24);
          if (big && unit == 2) number = Swap16(uint16_t(number));
          if (big && unit == 4) number = Swap32(number);
        }
        // The tag list keeps numbers little-endian, whatever the file's
        // byte order, so that they read and write back the same in either.
        if (big) SwapValueToLittleEndian(data.data(), L, vr);
      } else {
        // An undefined-length sequence too deep to follow: skip to the end.
        SeekTo(StreamSize);
      }
    } catch (const Exception&) {
      // A value the stream cannot give, or a sequence that does not parse:
      // the tag stays without its value and reading goes on.
      data.clear();
      items.reset();
      L = 0;
    }
  }
  const int32_t dataLen = data.empty() ? 0 : int32_t(std::min<int64_t>(L, INT32_MAX));
  const int32_t index = Tags->AddTag(group, element, vr, std::move(data), dataLen, std::move(items));
  if (topLevel || InsideSharedFunctional) {
    const TIEDicomTag* tag = Tags->GetTag(index);
    if (tag != nullptr) Interpret(*tag, number);
  }
  if (group == 0x5200 && element == 0x9229) InsideSharedFunctional = false;
  return false;
}

std::unique_ptr<TIEDicomTagItems> TDicomReadContext::ReadSequence(int64_t& L, int64_t Limit, int Depth,
                                                                  bool BigEndian) {
  const int64_t p0 = Position();
  auto items = std::make_unique<TIEDicomTagItems>();
  auto newItem = [] {
    auto item = std::make_unique<TIEDicomTags>();
    item->SetSorted(false);
    return item;
  };
  auto readUndefinedItem = [&](TIEDicomTags* item) {
    while (Position() < Limit && Position() < StreamSize && !fTruncated) {
      const int64_t p = Position();
      const uint16_t g = Read16(BigEndian), e = Read16(BigEndian);
      if (g == 0xFFFE && e == 0xE00D) {
        Read32(BigEndian);
        return;
      }
      SeekTo(p);
      ReadTag(item, Limit, Depth);
      if (Position() <= p) return;  // no progress: a broken element
    }
  };
  while (Position() < Limit && (L < 0 || Position() <= p0 + L) && !fTruncated) {
    const int64_t itemTagPos = Position();
    if (StreamSize - itemTagPos < 8) break;
    const uint16_t g = Read16(BigEndian), e = Read16(BigEndian);
    if (!(g == 0xFFFE && e == 0xE000)) {
      SeekTo(itemTagPos);
      break;
    }
    const uint32_t il = Read32(BigEndian);
    if (il == 0) continue;
    if (il != kUndefinedLength) {
      const int64_t itemEnd = Position() + int64_t(il);
      auto item = newItem();
      while (Position() < Limit && Position() < itemEnd && !fTruncated) {
        const int64_t p = Position();
        ReadTag(item.get(), std::min(Limit, itemEnd), Depth);
        if (Position() <= p) break;
      }
      items->push_back(std::move(item));
      if (L < 0 || L < Position() - p0) L = Position() - p0;
      continue;
    }
    auto item = newItem();
    readUndefinedItem(item.get());
    items->push_back(std::move(item));
    for (;;) {
      const int64_t p = Position();
      if (StreamSize - p < 8) break;
      const uint16_t ng = Read16(BigEndian), ne = Read16(BigEndian);
      if (ng == 0xFFFE && ne == 0xE0DD) {
        Read32(BigEndian);
        break;
      }
      if (ng == 0xFFFE && ne == 0xE000) {
        Read32(BigEndian);
        auto next = newItem();
        readUndefinedItem(next.get());
        items->push_back(std::move(next));
        continue;
      }
      SeekTo(p);
      break;
    }
    L = Position() - p0;
    break;
  }
  if (L < 0 && !items->empty()) L = Position() - p0;
  SeekTo(p0);
  if (items->empty()) return nullptr;
  SeekTo(std::min(p0 + std::max<int64_t>(L, 0), StreamSize));
  return items;
}

void TDicomReadContext::Interpret(const TIEDicomTag& Tag, uint32_t Number) {
  const int32_t n = int32_t(std::min<uint32_t>(Number, INT32_MAX));
  auto setBytes = [this](int32_t bits) {
    BytesPerChannel = std::max(BytesPerChannel, (bits + 7) / 8);
  };
  if (Tag.Group == 0x0002 && Tag.Element == 0x0010) {
    TransferSyntax = Trimmed(Tag);
    if (TransferSyntax == kExplicitBigEndian) LittleEndian = false;
    return;
  }
  if (Tag.Group != 0x0028) return;
  switch (Tag.Element) {
    case 0x0002: SamplesPerPixel = n; break;
    case 0x0004: {
      PhotometricInterpretation = Trimmed(Tag);
      for (char& c : PhotometricInterpretation) c = char(std::toupper(uint8_t(c)));
      break;
    }
    case 0x0006: PlanarConfiguration = n; break;
    case 0x0008: {
      const AnsiString t = Trimmed(Tag);
      char* end = nullptr;
      const long v = std::strtol(t.c_str(), &end, 10);
      FrameCount = (!t.empty() && *end == 0 && v >= 1 && v <= INT32_MAX) ? int32_t(v) : 1;
      break;
    }
    case 0x0010: Height = n; break;
    case 0x0011: Width = n; break;
    case 0x0100:
      BitsAllocated = n;
      setBytes(n);
      if (BitsStored == 0) BitsStored = BitsAllocated;
      break;
    case 0x0101:
      BitsStored = n;
      setBytes(n);
      if (BitsAllocated == 0) BitsAllocated = BitsStored;
      break;
    case 0x0103: PixelRepresentation = n; break;
    case 0x0106: SmallestImagePixelValue = n; break;
    case 0x0107: LargestImagePixelValue = n; break;
    case 0x1050: WindowCenter = IEDicomFirstValueToFloat(Trimmed(Tag), kDicomWindowUnset); break;
    case 0x1051: WindowWidth = IEDicomFirstValueToFloat(Trimmed(Tag), kDicomWindowUnset); break;
    case 0x1052: RescaleIntercept = IEDicomFirstValueToFloat(Trimmed(Tag), 0); break;
    case 0x1053: RescaleSlope = IEDicomFirstValueToFloat(Trimmed(Tag), 1); break;
    case 0x1101: case 0x1102: case 0x1103:
      if (Tag.DataLen > 0) {
        const uint16_t entries = WordAt(Tag, 0);
        PaletteEntriesCount = entries == 0 ? 65536 : entries;
        PaletteFirstMapped[Tag.Element - 0x1101] = WordAt(Tag, 1);
        PaletteDepth = WordAt(Tag, 2);
      }
      break;
    case 0x1201: case 0x1202: case 0x1203:
      if (Tag.DataLen > 0) {
        // Indexed by stored value: 2^BitsAllocated entries, at most 65,536.
        const int bits = std::clamp(BitsAllocated, 1, 16);
        std::vector<uint16_t> map(size_t(1) << bits, 0);
        const size_t words = std::min(map.size(), size_t(Tag.DataLen) / 2);
        for (size_t i = 0; i < words; ++i) map[i] = WordAt(Tag, int(i));
        (Tag.Element == 0x1201 ? RMap : Tag.Element == 0x1202 ? GMap : BMap) = std::move(map);
      }
      break;
    case 0x1221: case 0x1222: case 0x1223:
      if (Tag.DataLen > 0) {
        const int channel = Tag.Element - 0x1221;
        DecodeSegmentedPalette(Tag.Data.data(), Tag.DataLen, channel, PaletteFirstMapped[channel]);
      }
      break;
    default: break;
  }
}

void TDicomReadContext::DecodeSegmentedPalette(const uint8_t* Data, int64_t Length, int Channel, int32_t Start) {
  const int wordBytes = PaletteDepth == 8 ? 1 : 2;
  const int64_t wordCount = Length / wordBytes;
  auto word = [&](int64_t i) -> uint32_t {
    if (i < 0 || i >= wordCount) return 0;
    if (wordBytes == 1) return Data[i];
    return uint16_t(Data[i * 2] | (Data[i * 2 + 1] << 8));
  };
  const int32_t entries = PaletteEntriesCount > 0 ? std::min(PaletteEntriesCount, 65536) : 65536;
  // The entries below the first mapped value take the value there, so that
  // value must be inside the table.
  if (Start < 0 || Start >= entries) {
    fDamage = "DICOM palette damaged: its first mapped value lies past its table";
    return;
  }
  std::vector<uint16_t> table(size_t(entries), 0);
  int64_t write = Start;
  auto put = [&](uint32_t v) {
    if (write >= 0 && write < entries) table[size_t(write)] = uint16_t(v);
    ++write;
  };
  // Decodes segments from word Index on: Segments of them (-1: until the
  // words end).
  std::function<void(int64_t, int64_t, int)> decode = [&](int64_t index, int64_t segments, int depth) {
    while (index < wordCount && segments != 0) {
      if (segments > 0) --segments;
      const uint32_t op = word(index++);
      const int64_t n = word(index++);
      if (op == 0) {
        for (int64_t k = 0; k < n && index < wordCount; ++k) put(word(index++));
      } else if (op == 1) {
        const double y0 = write > 0 && write - 1 < entries ? table[size_t(write - 1)] : 0;
        const double y1 = word(index++);
        for (int64_t k = 1; k <= n && write < entries; ++k) put(uint32_t(std::trunc(y0 + k * (y1 - y0) / n)));
      } else if (op == 2) {
        const uint32_t offset = word(index) | (word(index + 1) << 16);
        index += 2;
        // An offset back into the table may point at itself: the depth limit
        // ends what would otherwise never end.
        if (depth < kDicomMaxPaletteIndirection && int64_t(offset) / wordBytes < wordCount)
          decode(int64_t(offset) / wordBytes, n, depth + 1);
      }
      if (write >= entries && depth == 0) break;
    }
  };
  const int64_t firstWrite = write;
  decode(0, -1, 0);
  for (int64_t i = 0; i < firstWrite && i < entries; ++i) table[size_t(i)] = table[size_t(firstWrite)];
  (Channel == 0 ? RMap : Channel == 1 ? GMap : BMap) = std::move(table);
}

// ---- Entry points -------------------------------------------------------------------------

void IEReadDicomStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                       bool ParamsOnly) {
  TProgressLocalAbort localAbort(Progress);
  TDicomReadContext context(Stream, Progress);
  context.ReadHeader();
  context.ReadTags(Params);
  context.GetImage(Bitmap, Params, ParamsOnly, nullptr);
}

bool IETryDicom(TStream* Stream) {
  TStreamPositionGuard guard(Stream);
  uint8_t head[132];
  if (Stream->Read(head, 132) != 132) return false;
  return std::memcmp(head + 128, "DICM", 4) == 0;
}

namespace {

bool StartsWithDicomElements(std::span<const uint8_t> Head, bool BigEndian) {
  auto u16 = [&](size_t At) {
    return BigEndian ? uint16_t((Head[At] << 8) | Head[At + 1]) : uint16_t(Head[At] | (Head[At + 1] << 8));
  };
  auto u32 = [&](size_t At) {
    return BigEndian ? (uint32_t(u16(At)) << 16) | u16(At + 2) : uint32_t(u16(At)) | (uint32_t(u16(At + 2)) << 16);
  };
  auto has = [&](size_t At, size_t Count) { return At + Count <= Head.size(); };
  if (!has(0, 8)) return false;
  const uint16_t group = u16(0), first = u16(2);
  if (group != 0x0008 && (BigEndian || group != 0x0002)) return false;
  static constexpr std::string_view kVRs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO",
                                              "LT", "OB", "OD", "OF", "OL", "OW", "PN", "SH", "SL", "SQ", "SS",
                                              "ST", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT"};
  static constexpr std::string_view kLongVRs[] = {"OB", "OD", "OF", "OL", "OW", "SQ", "UC", "UN", "UR", "UT"};
  const std::string_view vr(reinterpret_cast<const char*>(Head.data()) + 4, 2);
  size_t next = 0;
  if (std::find(std::begin(kLongVRs), std::end(kLongVRs), vr) != std::end(kLongVRs)) {
    if (!has(0, 12) || u16(6) != 0) return false;
    next = 12 + size_t(u32(8));
  } else if (std::find(std::begin(kVRs), std::end(kVRs), vr) != std::end(kVRs)) {
    next = 8 + size_t(u16(6));
  } else if (BigEndian) {
    return false;
  } else {
    next = 8 + size_t(u32(4));
  }
  return (next % 2) == 0 && has(next, 4) && u16(next) == group && u16(next + 2) > first;
}

}  // namespace

TDicomBareStart IEDicomBareDataSetStart(std::span<const uint8_t> Head) {
  if (StartsWithDicomElements(Head, false)) return TDicomBareStart::LittleEndian;
  if (StartsWithDicomElements(Head, true)) return TDicomBareStart::BigEndian;
  return TDicomBareStart::None;
}

int32_t IEDicomStreamImageCount(TStream* Stream) {
  TStreamPositionGuard guard(Stream);
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  try {
    TIOParams params;
    IEReadDicomStream(Stream, nullptr, &params, progress, true);
    return aborting ? 0 : params.ImageCount();
  } catch (const Exception&) {
    return 0;  // not a DICOM file that can be read
  }
}

int32_t IEDicomFileImageCount(const String& FileName) {
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return IEDicomStreamImageCount(&file);
  } catch (const Exception&) {
    return 0;  // the file cannot be opened
  }
}
