// Collects the entries of one TIFF directory while a page is streamed out.
// Values that do not fit into their 12-byte entry are written to the output
// stream when the tag is added (always at an even position), and the entry
// remembers where; the owner writes the directory itself at the end, after
// ReorderTags. Classic little-endian TIFF only: 32-bit positions, values in
// little-endian order.
//
// Every value byte goes through SafeStreamWrite: a short write (a full disk)
// sets the caller's Aborting flag and the entry is still added; the owner
// tests the flag. A value position beyond the 32-bit range raises
// EIEException "DWord out of range" rather than being cut.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <vector>

class TIETIFFIFDWriter {
 public:
  // Entries in the order added, until ReorderTags sorts them. DataPos holds
  // the value itself (little-endian, in the field's first bytes, the rest
  // zero) or the absolute position in the output stream of the value.
  std::vector<TTIFFTAG> Items;

  TIETIFFIFDWriter() = default;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // Entry Index (0 .. Count - 1); raises EListError outside the list.
  TTIFFTAG& GetTag(int32_t Index);
  const TTIFFTAG& GetTag(int32_t Index) const;

  void AddTag(uint16_t IdTag, uint16_t DataType, int32_t DataNum, uint32_t DataPos);
  // Sorts the entries by IdTag ascending (stable: equal codes keep their order).
  void ReorderTags();

  // In-entry writers: nothing goes to the stream. With writeIfInList given,
  // the entry is added only when the list holds tag.
  void WriteSingleLong(uint16_t tag, uint32_t val);
  void WriteSingleShort(uint16_t tag, uint16_t val, const TIEArrayOfInteger* writeIfInList = nullptr);
  void WriteSingleByte(uint16_t tag, uint8_t val);
  void WriteSingleUndefined(uint16_t tag, uint32_t val, const TIEArrayOfInteger* writeIfInList = nullptr);
  // Type ASCII (or BYTE), count = length without a terminator, the first
  // min(4, length) bytes in the value field: for texts of at most 4 bytes;
  // a longer one raises EIEException "Text too long for a TIFF entry".
  void WriteMiniString(uint16_t tag, const AnsiString& ss);
  void WriteMiniByteString(uint16_t tag, const AnsiString& ss);

  // Stream writers: the value goes to Stream at its (even) position now.
  // One RATIONAL (continued fractions, tolerance 5e-9).
  void WriteSingleRational(TStream* Stream, uint16_t tag, double value, bool& Aborting,
                           const TIEArrayOfInteger* writeIfInList = nullptr);
  void WriteMultiRational(TStream* Stream, uint16_t tag, const std::vector<double>& values, bool& Aborting);
  // Nothing for an empty text; up to 3 bytes in the entry with their NUL
  // (count = length + 1); exactly 4 in the entry without one (count 4);
  // longer: out of line with a NUL, count = length + 1.
  void WriteString(TStream* Stream, uint16_t tag, const AnsiString& ss, bool& Aborting);
  // Type BYTE. Nothing for an empty text; one character: count 4 with its
  // 16-bit code in the value field; longer: UTF-16LE with two zero bytes,
  // count = 2 x length + 2.
  void WriteWideString(TStream* Stream, uint16_t tag, const String& ss, bool& Aborting);
  // Byte counts, for one-byte types (BYTE, UNDEFINED, ASCII); always out of
  // line. Nothing for an empty buffer or a null InStream (copied from its
  // start).
  void WriteArrayOfByte(TStream* Stream, uint16_t Tag, uint16_t DataType, const TIEArrayOfByte& Buffer,
                        bool& Aborting);
  void WriteStream(TStream* Stream, uint16_t Tag, uint16_t DataType, TStream* InStream, bool& Aborting);
  // Type LONG, arraylen values from arr, always out of line (use
  // WriteSingleLong for one value). Nothing when arraylen <= 0.
  void WriteMultiLongEx(TStream* Stream, uint16_t tag, const uint32_t* arr, int32_t arraylen, bool& Aborting);
  // Type SHORT: one or two values in the entry (first in the low 16 bits),
  // more out of line. Nothing for no values.
  void WriteMultiShort(TStream* Stream, uint16_t tag, const std::vector<uint16_t>& vals, bool& Aborting);

  // Sorts the entries and writes the directory at the stream's (even)
  // position: the 16-bit count, the entries and NextIFD. Returns the
  // directory's position (for the header or the previous directory's link).
  // More than 65535 entries raise EIEException "Too many TIFF tags".
  int64_t WriteIFD(TStream* Stream, uint32_t NextIFD, bool& Aborting);

 private:
  // Aligns, checks the 32-bit range and writes Count bytes; returns the
  // position they start at.
  uint32_t WriteOutOfLine(TStream* Stream, const void* Data, int64_t Count, bool& Aborting);
};

// True when List holds Tag (a null list holds every tag).
bool IETagInList(const TIEArrayOfInteger* List, uint16_t Tag);
