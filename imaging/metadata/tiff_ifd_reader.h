// Reader of one image file directory (IFD) of a TIFF-structured stream:
// classic TIFF and BigTIFF, either byte order. It keeps the entries of one
// directory in memory and fetches values from the stream when asked; it
// never reads pixel data. The caller reads the TIFF header and sets the byte
// order, the BigTIFF flag and the stream base before asking for a directory.
//
// Everything read from the stream is checked against the stream's size: a
// directory chain that loops, offsets outside the stream and counts the
// stream cannot hold end the walk or give the default answer; no query reads
// outside the stream or allocates more than the stream could justify.
#pragma once

#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

using TIEArrayOfByte = std::vector<uint8_t>;

// TIFF field types with a name; codes 14..18 (and others) exist unnamed, see
// IETiffTypeSize for the sizes.
enum TIETagType : uint16_t {
  ttUnknown = 0,
  ttByte = 1,
  ttAscii = 2,
  ttShort = 3,
  ttLong = 4,
  ttRational = 5,   // two unsigned 32-bit: numerator, denominator
  ttSByte = 6,
  ttUndefined = 7,
  ttSShort = 8,
  ttSLong = 9,
  ttSRational = 10,  // two signed 32-bit
  ttFloat = 11,
  ttDouble = 12,
  ttLongOffset = 13,  // IFD
};

// Classic TIFF header: "II" (0x4949, little-endian) or "MM" (0x4D4D), the
// version (42; 43 is BigTIFF) and the first directory's offset. Streamed field
// by field in the file's byte order, never as a struct copy.
struct TTIFFHeader {
  uint16_t Id = 0;
  uint16_t Ver = 0;
  uint32_t PosIFD = 0;
};

// A 12-byte classic directory entry. After ReadIFD, IdTag, DataType and
// DataNum are native numbers; DataPos is native when it holds an offset, and
// keeps the file's bytes when it holds the value itself (the value is then
// converted item by item by GetItem).
struct TTIFFTAG {
  uint16_t IdTag = 0;
  uint16_t DataType = 0;
  int32_t DataNum = 0;   // number of values, not bytes
  uint32_t DataPos = 0;  // the value, or the offset of the values
};

// A 20-byte BigTIFF directory entry; fields as in TTIFFTAG, 64-bit wide.
struct TBigTIFFTAG {
  uint16_t IdTag = 0;
  uint16_t DataType = 0;
  int64_t DataNum = 0;
  uint64_t DataPos = 0;
};

// Size in the file of one classic or BigTIFF entry.
constexpr int32_t kTIFFTagSize = 12;
constexpr int32_t kBigTIFFTagSize = 20;

// Raw blocks larger than this go to a temporary file instead of memory.
constexpr int64_t kIEMaxRawDataInMemory = 0xFFFFF;

class TIETIFFIFDReader {
 public:
  // Settings the owner fills in before ReadIFD.
  bool LittleEndian = true;     // byte order of the stream
  TStream* Stream = nullptr;    // the stream read; not owned; every read moves it
  // Entries of the directory held: at most one of the two is set.
  std::unique_ptr<TTIFFTAG[]> IFD;
  std::unique_ptr<TBigTIFFTAG[]> BigIFD;
  int32_t NumTags = 0;          // number of entries held
  int64_t StreamBase = 0;       // stream position that offsets count from
  bool IsBigTIFF = false;       // set for BigTIFF, with DataPosSize 8
  int32_t DataPosSize = 4;      // bytes of the DataPos field: 4 or 8

  TIETIFFIFDReader() = default;
  TIETIFFIFDReader(const TIETIFFIFDReader&) = delete;
  TIETIFFIFDReader& operator=(const TIETIFFIFDReader&) = delete;

  // Frees the entries (NumTags becomes 0); the settings stay.
  void Clear();
  // Copies every field of Source and duplicates its entries; the stream is
  // shared.
  void Assign(const TIETIFFIFDReader& Source);
  void Assign(const TIETIFFIFDReader* Source) { if (Source != nullptr) Assign(*Source); }

  // Walks the directory chain from Offset (counted from StreamBase), keeps the
  // entries of directory ImageIndex (from 0; empty directories are not
  // counted) and sets ImageCount to the number of directories in the chain.
  // False, holding no entries, when the chain has fewer than ImageIndex + 1.
  bool ReadIFD(int32_t ImageIndex, int64_t Offset, int32_t& ImageCount);

  // Entry facts by entry index (0 .. NumTags - 1, not a tag code); 0 for an
  // index outside the directory.
  int64_t GetDataNum(int32_t tagIndex) const;
  uint16_t GetDataType(int32_t tagIndex) const;
  int64_t GetDataPos(int32_t tagIndex) const;
  uint16_t GetIdTag(int32_t tagIndex) const;
  // DataNum x type size (0 for a negative count; saturates rather than wraps).
  int64_t GetDataLengthInBytes(int32_t tagIndex) const;
  // True when the entry's value is held inside the entry itself.
  bool IsValueInEntry(int32_t tagIndex) const;

  // Raw bits of value dataIndex of entry tagIndex, zero-extended: no sign
  // extension, FLOAT and DOUBLE as bit patterns, a RATIONAL with the numerator
  // in the low 32 bits and the denominator in the high 32 bits. 0 when the
  // value does not exist or lies outside the stream.
  int64_t GetItem(int32_t tagIndex, int64_t dataIndex);

  // The value bytes of entry tagIndex in file order (DataNum x type size of
  // them), from the entry itself or from the stream. Empty when the entry
  // does not exist, its type is unknown or the stream does not hold them all.
  TIEArrayOfByte ReadValueBytes(int32_t tagIndex);

  // Index of the first entry with code tagID; -1 when there is none.
  int32_t FindTAG(uint16_t tagID) const;

  // Value idx of tagID as an integer; RATIONAL and SRATIONAL values are
  // divided and truncated toward zero. def when the tag is absent.
  int64_t ReadInteger(uint16_t tagID, int64_t idx = 0, int64_t def = 0);
  // Value idx as numerator / denominator (signed halves; a zero denominator
  // counts as 1). The type is not tested: a SHORT or LONG v gives v / 1.
  double ReadRational(uint16_t tagID, int32_t idx = 0, double defaultValue = 0);
  // As ReadRational with unsigned halves.
  double ReadURational(uint16_t tagID, int32_t idx = 0, double defaultValue = 0);
  // Every value of tagID (GetItem bits) into ar; returns their number. 0 and
  // ar untouched when the tag is absent; 0 and ar emptied when the stream
  // cannot hold that many values or their type has no size.
  int32_t ReadArrayIntegers(std::vector<int64_t>& ar, uint16_t tagID);

  // Raw readers take DataNum as a byte count, whatever the type, from
  // StreamBase + DataPos: for blocks (ICC profiles, XMP, IPTC, annotations),
  // never for values held inside the entry.
  // Empty when absent or when the stream cannot hold DataNum bytes.
  TIEArrayOfByte ReadRawDataAsArrayOfByte(uint16_t tagID);
  // A new stream positioned at 0 (a temporary file above
  // kIEMaxRawDataInMemory bytes, deleted when freed); null when absent.
  // Holds what the stream has of the block.
  std::unique_ptr<TStream> ReadRawDataAsStream(uint16_t tagID);
  // A new block of Size bytes; null (Size 0) when absent or when DataNum is
  // at least the stream size.
  std::unique_ptr<uint8_t[]> ReadRawData(uint16_t tagID, int32_t& Size);

  // DataNum 8-bit characters, each the low byte of one item (so short texts
  // held in the entry read correctly). With truncToEZ the text ends before
  // its first NUL; without it the terminator stays. Empty when absent or when
  // DataNum is at least the stream size.
  AnsiString ReadString(uint16_t tagID, bool truncToEZ);
  // UTF-16 little-endian text stored as bytes (the XP text tags):
  // (DataNum - 2) div 2 characters, the final two bytes (terminator) left out.
  String ReadWideString(uint16_t tagID);

 private:
  // The entries' (tag, index) pairs sorted by tag, built on the first lookup
  // after the entries change: every read of an EXIF block looks up dozens
  // of tags in one directory. Clear marks it stale, and so does a new entry
  // array or count set by an owner that fills IFD itself.
  mutable std::vector<std::pair<uint16_t, int32_t>> fTagIndex;
  mutable const void* fIndexedEntries = nullptr;
  mutable int32_t fIndexedCount = -1;
  void IndexTags() const;

  // Type size of entry tagIndex; 0 for unknown types.
  int32_t TypeSize(int32_t tagIndex) const;
  // Bytes of the DataPos field that may hold a value (clamped to the field).
  int32_t EntryCapacity() const;
  // Reads up to Count bytes at StreamBase + Pos into Dest, stopping at the
  // stream's end; returns the bytes read.
  int64_t ReadAt(uint64_t Pos, void* Dest, int64_t Count);
  // Size of Stream, 0 when there is none.
  int64_t StreamSize() const;
  // Converts Size raw bytes of one item of type Type in file order to its
  // zero-extended bits.
  int64_t ItemFromBytes(const uint8_t* Bytes, int32_t Size, uint16_t Type) const;
};
