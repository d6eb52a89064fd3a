// The EXIF maker note of an image (tag 37500): the camera maker's private
// block, kept twice. As the raw bytes read from the file, and, when its layout
// is one of the known ones, decoded into a self-contained little directory in
// memory that answers tag queries and can be written back at another place
// with its offsets renewed.
//
// Every TIOParams owns one as EXIF_MakerNote. The TIFF metadata reader fills
// it, the camera-raw CRW reader writes a directory into Data() and calls
// Update, and the EXIF directory writer writes it back; the global setting
// EXIFMakerNotesHandling decides which form each of them uses.
//
// Decoded directory held in Data() (native little-endian numbers):
//   bytes 0-1           entry count N (at most 256)
//   from byte 2         N entries of 12 bytes (tag, type, count, value or
//                       offset); an out-of-line value's offset is its
//                       position inside Data()
//   from 2 + 12 x N     the out-of-line values, copied unchanged from the note
// There is no next-directory field.
//
// Decoding never raises on bad bytes: a note that does not hold together
// leaves the decoded directory empty (and, when asked, drops the raw bytes
// too); an entry whose value lies outside the note keeps its tag with count 0.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TStream;
class TMemoryStream;
struct TTIFFTAG;

// What a maker note's data offsets count from.
enum TIEEXIFMakerNoteBase : uint8_t {
  iemnAbsolute,     // positions of the enclosing stream
  iemnTIFFHeader,   // the note's own TIFF header, or the note's start
  iemnEXIFSegment,  // the EXIF segment
};

// What follows a maker note's signature.
enum TIEEXIFMakerNoteHeaderType : uint8_t {
  iemnNONE,       // the directory itself
  iemnTIFF,       // an 8-byte TIFF header, then the directory
  iemnIFDOFFSET,  // a 32-bit little-endian offset of the directory
};

// Where a maker note's byte order comes from.
enum TIEEXIFMakerNoteByteOrder : uint8_t {
  ieboFromEXIF,        // the enclosing EXIF block's order
  ieboFromTIFFHeader,  // the note's own header ("II" little-endian)
  ieboLittleEndian,
  ieboBigEndian,
};

// One maker-note layout.
struct TIEEXIFMakerNoteDeviceInfo {
  AnsiString signature;  // bytes the note starts with; empty: starts with its directory
  int32_t sigbypass = 0;  // bytes skipped after the signature
  TIEEXIFMakerNoteBase base = iemnAbsolute;
  TIEEXIFMakerNoteHeaderType headerType = iemnNONE;
  // The note's own 8-byte TIFF header as stored ("II"/"MM", version, first
  // directory offset), when headerType is iemnTIFF; zeros otherwise.
  std::array<uint8_t, 8> TIFFHeader{};
  TIEEXIFMakerNoteByteOrder byteOrder = ieboFromEXIF;
};

// The known layouts in the order they are tried; the first whose signature
// matches the note's start wins (over min(note length, signature length)
// bytes). A note that matches none gets the empty default layout.
const std::vector<TIEEXIFMakerNoteDeviceInfo>& IEKnownMakerNoteLayouts();
// The layout of a note of Size bytes at Data.
TIEEXIFMakerNoteDeviceInfo IEFindMakerNoteLayout(const uint8_t* Data, int64_t Size);

// Called for every entry of a note being decoded, before it is converted:
// the stream position of the entry, the note's byte order and the 12 bytes
// as stored in the note.
using TIETagsHandlerAddTagFunc = std::function<void(uint32_t tagPosition, bool littleEndian, const TTIFFTAG& tag)>;

class TIETagsHandler {
 public:
  // Empty: no raw bytes, no entries, default layout, little-endian.
  TIETagsHandler();
  ~TIETagsHandler();
  TIETagsHandler(const TIETagsHandler&) = delete;
  TIETagsHandler& operator=(const TIETagsHandler&) = delete;

  // Empties the decoded directory and frees the raw bytes; default layout,
  // little-endian.
  void Clear();
  // Becomes an independent copy of Source (null: cleared).
  void Assign(const TIETagsHandler* Source);

  // Reads size bytes at the stream's position as the raw note and decodes
  // them. exifSegmentPos is the stream position of the EXIF segment (for
  // layouts whose offsets count from it). On failure the decoded directory
  // stays empty and, with clearOnFail, the raw bytes go too. Returns whether
  // the note was decoded. A size of 1 or less gives an empty handler.
  // Reading past the stream's end gives what the stream holds. Stream
  // positions beyond the 32-bit range raise EIEException.
  bool ReadFromStream(TStream* stream, int32_t size, bool littleEndian, int64_t exifSegmentPos, bool clearOnFail,
                      const TIETagsHandlerAddTagFunc& addTagFunc = {});
  // Clears, then keeps size raw bytes read from the stream, undecoded.
  void ReadFromStreamUnparse(TStream* stream, int32_t size);
  // Writes the decoded note (signature, header, directory, values) at the
  // stream's position and returns its length; 0 when there is nothing to
  // write or the result would exceed 65,000 bytes (then the stream is put
  // back at the start; bytes already written beyond it stay). Short writes
  // set *Aborting when given. exifSegmentPos as for ReadFromStream.
  uint32_t WriteToStream(TStream* stream, int64_t exifSegmentPos, bool* Aborting = nullptr);
  // Re-reads the entries from Data(); after a caller wrote a directory there.
  void Update();

  // Tag queries on the decoded directory; absent tags give the defaults.
  bool TagExists(uint16_t Tag);
  // Value length in bytes (count x type size), 0 when absent.
  int32_t TagLength(uint16_t Tag);
  int32_t GetInteger(uint16_t Tag);
  int32_t GetIntegerIndexed(uint16_t Tag, int32_t index);
  double GetRational(uint16_t Tag, double defaultValue = 0);
  double GetRationalIndexed(uint16_t Tag, int32_t index, double defVal);
  // The values as integers; returns their count (0 and ar untouched when
  // the tag is absent).
  int32_t GetIntegerArray(uint16_t Tag, std::vector<int64_t>& ar);
  // The value's out-of-line bytes; empty when absent.
  std::vector<uint8_t> GetRawData(uint16_t Tag);
  // The value as 8-bit text, its terminating NUL kept.
  AnsiString GetString(uint16_t Tag);
  AnsiString GetMiniString(uint16_t Tag) { return GetString(Tag); }
  // The field type, 0 when absent.
  int32_t GetDataType(uint16_t Tag);

  // The decoded directory; empty when none.
  TMemoryStream* Data() const { return fData.get(); }
  // Entries of the decoded directory.
  int32_t TagCount() const;
  // Byte order the note was read in.
  bool LittleEndian() const;
  // The raw note; empty when none.
  const std::vector<uint8_t>& UnparsedData() const { return fUnparsedData; }
  void SetUnparsedData(std::vector<uint8_t> Value) { fUnparsedData = std::move(Value); }
  int32_t UnparsedDataLength() const { return int32_t(fUnparsedData.size()); }
  const TIEEXIFMakerNoteDeviceInfo& EXIFMakerInfo() const { return fEXIFMakerInfo; }

 private:
  void ResetReader(bool LittleEndian);

  std::vector<uint8_t> fUnparsedData;
  TIEEXIFMakerNoteDeviceInfo fEXIFMakerInfo;
  std::unique_ptr<TMemoryStream> fData;
  // The directory reader over fData, stream base 0, the note's byte order.
  struct TDirectory;
  std::unique_ptr<TDirectory> fIFD;
};

// Moves the out-of-line offsets of a maker note that sits at Position of
// Stream by Offset, rewriting its entries in place. Notes that do not decode
// are left alone.
class TIETagsHandlerRelocator {
 public:
  TIETagsHandlerRelocator(TStream* Stream_, int64_t Position_, int64_t Offset_, bool LittleEndian_);
  ~TIETagsHandlerRelocator();
  TIETagsHandlerRelocator(const TIETagsHandlerRelocator&) = delete;
  TIETagsHandlerRelocator& operator=(const TIETagsHandlerRelocator&) = delete;
  void Relocate();

  TStream* Stream;
  int64_t Position;
  int64_t Offset;
  bool LittleEndian;

 private:
  std::unique_ptr<TIETagsHandler> TagsHandler;
};
