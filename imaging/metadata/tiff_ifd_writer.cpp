// TIFF directory writer: entries collected while a page streams out.
#include "imaging/metadata/tiff_ifd_writer.h"

#include "imaging/metadata/tiff_tags.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/stream_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Little-endian bytes of an in-entry value, whatever the host's order.
uint32_t PackLE(const uint8_t* b, size_t n) {
  uint32_t v = 0;
  uint8_t field[4] = {0, 0, 0, 0};
  std::memcpy(field, b, std::min<size_t>(n, 4));
  std::memcpy(&v, field, 4);
  return v;
}

void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A value stored in the entry as a number: the field's bytes are the
// number's little-endian bytes.
uint32_t FieldOf(uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  return PackLE(b, 4);
}

}  // namespace

bool IETagInList(const TIEArrayOfInteger* List, uint16_t Tag) {
  if (List == nullptr) return true;
  return std::find(List->begin(), List->end(), int32_t(Tag)) != List->end();
}

TTIFFTAG& TIETIFFIFDWriter::GetTag(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return Items[size_t(Index)];
}

const TTIFFTAG& TIETIFFIFDWriter::GetTag(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return Items[size_t(Index)];
}

void TIETIFFIFDWriter::AddTag(uint16_t IdTag, uint16_t DataType, int32_t DataNum, uint32_t DataPos) {
  TTIFFTAG t;
  t.IdTag = IdTag;
  t.DataType = DataType;
  t.DataNum = DataNum;
  t.DataPos = DataPos;
  Items.push_back(t);
}

void TIETIFFIFDWriter::ReorderTags() {
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TTIFFTAG& a, const TTIFFTAG& b) { return a.IdTag < b.IdTag; });
}

uint32_t TIETIFFIFDWriter::WriteOutOfLine(TStream* Stream, const void* Data, int64_t Count, bool& Aborting) {
  const int64_t pos = IEAlignStreamWord(Stream, Aborting);
  // The entry holds a 32-bit position: refuse what it cannot address.
  const uint32_t at = Int64ToDWordChecked(pos);
  SafeStreamWrite(Stream, Aborting, Data, Count);
  return at;
}

void TIETIFFIFDWriter::WriteSingleLong(uint16_t tag, uint32_t val) { AddTag(tag, ttLong, 1, FieldOf(val)); }

void TIETIFFIFDWriter::WriteSingleShort(uint16_t tag, uint16_t val, const TIEArrayOfInteger* writeIfInList) {
  if (!IETagInList(writeIfInList, tag)) return;
  AddTag(tag, ttShort, 1, FieldOf(val));
}

void TIETIFFIFDWriter::WriteSingleByte(uint16_t tag, uint8_t val) { AddTag(tag, ttByte, 1, FieldOf(val)); }

void TIETIFFIFDWriter::WriteSingleUndefined(uint16_t tag, uint32_t val, const TIEArrayOfInteger* writeIfInList) {
  if (!IETagInList(writeIfInList, tag)) return;
  AddTag(tag, ttUndefined, 1, FieldOf(val));
}

namespace {

// A longer text would need a position it does not have: cutting it would
// lose bytes and a count above 4 would make readers take the text for an
// offset.
void CheckMiniLength(const AnsiString& ss) {
  if (ss.size() > 4) throw EIEException("Text too long for a TIFF entry");
}

}  // namespace

void TIETIFFIFDWriter::WriteMiniString(uint16_t tag, const AnsiString& ss) {
  CheckMiniLength(ss);
  AddTag(tag, ttAscii, static_cast<int32_t>(std::min<size_t>(ss.size(), INT32_MAX)),
         PackLE(reinterpret_cast<const uint8_t*>(ss.data()), ss.size()));
}

void TIETIFFIFDWriter::WriteMiniByteString(uint16_t tag, const AnsiString& ss) {
  CheckMiniLength(ss);
  AddTag(tag, ttByte, static_cast<int32_t>(std::min<size_t>(ss.size(), INT32_MAX)),
         PackLE(reinterpret_cast<const uint8_t*>(ss.data()), ss.size()));
}

void TIETIFFIFDWriter::WriteSingleRational(TStream* Stream, uint16_t tag, double value, bool& Aborting,
                                           const TIEArrayOfInteger* writeIfInList) {
  if (!IETagInList(writeIfInList, tag)) return;
  WriteMultiRational(Stream, tag, {value}, Aborting);
}

void TIETIFFIFDWriter::WriteMultiRational(TStream* Stream, uint16_t tag, const std::vector<double>& values,
                                          bool& Aborting) {
  if (values.empty()) return;
  std::vector<uint8_t> bytes(values.size() * 8);
  for (size_t i = 0; i < values.size(); ++i) {
    int32_t num = 0, den = 1;
    // The smallest fraction near the value, unless it is not the value: one a
    // camera gave as a decimal fraction (70001/1000000) is written as that
    // again, where the nearest small fraction (697/9957) would change its
    // digits.
    RationalFromFloat(values[i], num, den, 5e-9);
    const double v = values[i];
    bool exact = den == 0 || std::fabs(double(num) / double(den) - v) <= 1e-12 * std::max(1.0, std::fabs(v));
    for (int64_t d = 1; d <= 1000000000 && !exact && std::isfinite(v) && v >= 0; d *= 10) {
      const double n = std::nearbyint(v * double(d));
      if (n > double(INT32_MAX)) break;
      if (std::fabs(v * double(d) - n) <= 1e-6) {
        num = int32_t(n);
        den = int32_t(d);
        exact = true;
      }
    }
    PutLE32(bytes.data() + i * 8, static_cast<uint32_t>(num));
    PutLE32(bytes.data() + i * 8 + 4, static_cast<uint32_t>(den));
  }
  const uint32_t at = WriteOutOfLine(Stream, bytes.data(), int64_t(bytes.size()), Aborting);
  AddTag(tag, ttRational, static_cast<int32_t>(values.size()), at);
}

void TIETIFFIFDWriter::WriteString(TStream* Stream, uint16_t tag, const AnsiString& ss, bool& Aborting) {
  if (ss.empty()) return;
  if (ss.size() < 4) {
    // The terminator fits in the entry too: readers (libtiff among them)
    // expect ASCII values to end in NUL.
    AddTag(tag, ttAscii, static_cast<int32_t>(ss.size() + 1),
           PackLE(reinterpret_cast<const uint8_t*>(ss.c_str()), ss.size() + 1));
    return;
  }
  // Four letters and their NUL are five bytes: out of line like any longer
  // text, never four in the entry without the terminator (libtiff warns on
  // every read of such a value, and other readers lose its last letter).
  if (ss.size() >= size_t(INT32_MAX)) throw EIEException("DWord out of range");
  // The text and its NUL, one guarded write.
  const uint32_t at = WriteOutOfLine(Stream, ss.c_str(), int64_t(ss.size()) + 1, Aborting);
  AddTag(tag, ttAscii, static_cast<int32_t>(ss.size() + 1), at);
}

void TIETIFFIFDWriter::WriteWideString(TStream* Stream, uint16_t tag, const String& ss, bool& Aborting) {
  if (ss.isEmpty()) return;
  if (ss.size() == 1) {
    AddTag(tag, ttByte, 4, FieldOf(ss.at(0).unicode()));
    return;
  }
  if (ss.size() >= INT32_MAX / 2 - 1) throw EIEException("DWord out of range");
  std::vector<uint8_t> bytes(size_t(ss.size()) * 2 + 2, 0);
  for (qsizetype i = 0; i < ss.size(); ++i) PutLE16(bytes.data() + 2 * i, ss.at(i).unicode());
  // The terminator goes with the text, guarded like the rest: a full disk
  // must not leave a text without its end unnoticed.
  const uint32_t at = WriteOutOfLine(Stream, bytes.data(), int64_t(bytes.size()), Aborting);
  AddTag(tag, ttByte, static_cast<int32_t>(bytes.size()), at);
}

void TIETIFFIFDWriter::WriteArrayOfByte(TStream* Stream, uint16_t Tag, uint16_t DataType, const TIEArrayOfByte& Buffer,
                                        bool& Aborting) {
  if (Buffer.empty()) return;
  if (Buffer.size() > size_t(INT32_MAX)) throw EIEException("DWord out of range");
  const uint32_t at = WriteOutOfLine(Stream, Buffer.data(), int64_t(Buffer.size()), Aborting);
  AddTag(Tag, DataType, static_cast<int32_t>(Buffer.size()), at);
}

void TIETIFFIFDWriter::WriteStream(TStream* Stream, uint16_t Tag, uint16_t DataType, TStream* InStream,
                                   bool& Aborting) {
  if (InStream == nullptr) return;
  const int64_t size = InStream->Size();
  if (size > int64_t(INT32_MAX)) throw EIEException("DWord out of range");
  const int64_t start = IEAlignStreamWord(Stream, Aborting);
  const uint32_t at = Int64ToDWordChecked(start);
  InStream->SetPosition(0);
  // Copied block by block through the guarded write, so a short write is
  // seen like any other.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int64_t>(size, 1, 1 << 16)));
  int64_t left = size;
  while (left > 0) {
    const int64_t n = InStream->Read(buffer.data(), std::min<int64_t>(left, int64_t(buffer.size())));
    if (n <= 0) {
      Aborting = true;  // the source held less than its size
      break;
    }
    SafeStreamWrite(Stream, Aborting, buffer.data(), n);
    left -= n;
  }
  AddTag(Tag, DataType, static_cast<int32_t>(size), at);
}

void TIETIFFIFDWriter::WriteMultiLongEx(TStream* Stream, uint16_t tag, const uint32_t* arr, int32_t arraylen,
                                        bool& Aborting) {
  if (arr == nullptr || arraylen <= 0) return;
  if (arraylen > INT32_MAX / 4) throw EIEException("DWord out of range");
  std::vector<uint8_t> bytes(size_t(arraylen) * 4);
  for (int32_t i = 0; i < arraylen; ++i) PutLE32(bytes.data() + size_t(i) * 4, arr[i]);
  const uint32_t at = WriteOutOfLine(Stream, bytes.data(), int64_t(bytes.size()), Aborting);
  AddTag(tag, ttLong, arraylen, at);
}

void TIETIFFIFDWriter::WriteMultiShort(TStream* Stream, uint16_t tag, const std::vector<uint16_t>& vals,
                                       bool& Aborting) {
  if (vals.empty()) return;
  if (vals.size() > size_t(INT32_MAX / 2)) throw EIEException("DWord out of range");
  if (vals.size() == 1) {
    AddTag(tag, ttShort, 1, FieldOf(vals[0]));
    return;
  }
  if (vals.size() == 2) {
    AddTag(tag, ttShort, 2, FieldOf(uint32_t(vals[0]) | (uint32_t(vals[1]) << 16)));
    return;
  }
  std::vector<uint8_t> bytes(vals.size() * 2);
  for (size_t i = 0; i < vals.size(); ++i) PutLE16(bytes.data() + i * 2, vals[i]);
  const uint32_t at = WriteOutOfLine(Stream, bytes.data(), int64_t(bytes.size()), Aborting);
  AddTag(tag, ttShort, static_cast<int32_t>(vals.size()), at);
}

int64_t TIETIFFIFDWriter::WriteIFD(TStream* Stream, uint32_t NextIFD, bool& Aborting) {
  if (Items.size() > 0xFFFF) throw EIEException("Too many TIFF tags");
  ReorderTags();
  std::vector<uint8_t> bytes(2 + Items.size() * 12 + 4);
  PutLE16(bytes.data(), static_cast<uint16_t>(Items.size()));
  for (size_t i = 0; i < Items.size(); ++i) {
    uint8_t* e = bytes.data() + 2 + i * 12;
    const TTIFFTAG& t = Items[i];
    PutLE16(e, t.IdTag);
    PutLE16(e + 2, t.DataType);
    PutLE32(e + 4, static_cast<uint32_t>(t.DataNum));
    // An in-entry value already holds the field's bytes; a position is a
    // number and is written little-endian.
    const int32_t size = IETiffTypeSize(t.DataType);
    const bool inEntry = t.DataNum >= 0 && (size <= 0 || t.DataNum <= 4 / size);
    if (inEntry)
      std::memcpy(e + 8, &t.DataPos, 4);
    else
      PutLE32(e + 8, t.DataPos);
  }
  PutLE32(bytes.data() + 2 + Items.size() * 12, NextIFD);
  const int64_t pos = IEAlignStreamWord(Stream, Aborting);
  Int64ToDWordChecked(pos);
  SafeStreamWrite(Stream, Aborting, bytes.data(), int64_t(bytes.size()));
  return pos;
}
