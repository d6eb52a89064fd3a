// TIETIFFHandler edits classic TIFF files at the level of pages and tags
// without decoding any image: it reads every directory into memory with all
// the data its tags point to (strips, tiles, embedded JPEG streams, EXIF, GPS,
// interoperability and SubIFD directories), lets the caller insert, delete,
// reorder and merge pages and read, add, change, copy and delete tags, and
// writes the result as a new TIFF. Image data is carried as opaque blocks,
// so a page keeps its compression and pixels byte for byte.
//
// Everything is held in the byte order of the file that was read (the
// handler's byte order); accessors convert. Page and tag indexes that are
// not range-tested by their accessor must be valid, or EListError is raised.
// One thread per handler.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/safe_save.h"

#include <QVariant>

#include <array>
#include <cstdint>
#include <vector>

class TStream;
struct TTIFFDirectory;

class TIETIFFHandler : public TObject {
 public:
  // An empty little-endian handler, version 42.
  TIETIFFHandler();
  // Reads the file or stream (ReadFile / ReadStream).
  explicit TIETIFFHandler(const String& FileName);
  explicit TIETIFFHandler(TStream* Stream);
  ~TIETIFFHandler() override;
  TIETIFFHandler(const TIETIFFHandler&) = delete;
  TIETIFFHandler& operator=(const TIETIFFHandler&) = delete;

  bool LittleEndian() const { return !fBigEndian; }
  // Header version written back: 42, or 444 for HD Photo ("II" BC 01).
  uint16_t Version() const { return fVersion; }
  void SetVersion(uint16_t Value) { fVersion = Value; }
  int32_t PageCount() const { return int32_t(fPages.size()); }
  int32_t GetPagesCount() const { return PageCount(); }

  // Reading progress (percent of the stream) and writing progress (percent
  // of the pages); OnFinishWork after a whole read or write.
  TIEProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;

  // ---- Reading and writing ----

  // False when the file does not exist; otherwise ReadStream on it.
  bool ReadFile(const String& FileName);
  // Clear, then read every page of the TIFF at the stream's position. False
  // (nothing changed) when the stream does not start with "II" or "MM".
  // Raises EIEException "BigTIFF unsupported by TIETIFFHandler" for BigTIFF.
  bool ReadStream(TStream* Stream);
  // Reads every page of the stream and inserts them at pageIndex (0 ..
  // PageCount; PageCount appends); false for another index or a stream that
  // is not a TIFF. A stream of the other byte order than pages already held
  // raises EIEException "BigEndian files cannot be merged with LittleEndian
  // content".
  bool InsertTIFFStream(TStream* Stream, int32_t pageIndex);
  bool InsertTIFFFile(const String& FileName, int32_t pageIndex);
  // Loads an image of any readable format from the stream (detected by
  // content), saves it as TIFF (JPEG sources as JPEG-compressed TIFF) and
  // inserts that; false when the image cannot be loaded.
  bool InsertPageAsStream(TStream* Stream, int32_t pageIndex);
  bool InsertPageAsFile(const String& FileName, int32_t pageIndex);
  // bmp is a TIEBitmap or an I/O component (its bitmap); anything else
  // raises EIEException "Unknown image type".
  bool InsertPageAsImage(TObject* bmp, int32_t pageIndex);
  // Writes all pages (page outside 0 .. PageCount - 1, normally -1) or the
  // one page as a new TIFF at the stream's position.
  void WriteStream(TStream* Stream, int32_t page = -1);
  // The same into a file, which is replaced only when the write completed.
  // Expected: the file's state when it was read, when it is rewritten in
  // place; without it, a file this handler read must still be as it was then.
  void WriteFile(const String& FileName, int32_t page = -1, const TFileState* Expected = nullptr);
  // Decodes the page into Dest, a TIEBitmap or a platform TBitmap; anything
  // else raises EIEException "Invalid Destination".
  void GetPageBitmap(TObject* Dest, int32_t Page);

  // ---- Pages ----

  void Clear();
  void DeletePage(int32_t pageIndex);
  void ExchangePage(int32_t Index1, int32_t Index2);
  void MovePage(int32_t CurIndex, int32_t NewIndex);
  // A new empty page at pageIndex (appended when negative or >= PageCount);
  // returns its index.
  int32_t InsertPage(int32_t pageIndex);
  // The same, filled with copies of every tag of sourceHandler's page.
  int32_t InsertPage(int32_t pageIndex, TIETIFFHandler* sourceHandler, int32_t sourcePage);

  // ---- Tags (tagIndex: position in the page's list; tagCode: TIFF tag) ----

  // 0 / -1 / ttUnknown / 0 for a page at or beyond PageCount.
  int32_t GetTagsCount(int32_t pageIndex) const;
  int32_t GetTagCode(int32_t pageIndex, int32_t tagIndex) const;
  TIETagType GetTagType(int32_t pageIndex, int32_t tagIndex) const;
  int32_t GetTagLength(int32_t pageIndex, int32_t tagIndex) const;
  int32_t GetTagLengthInBytes(int32_t pageIndex, int32_t tagIndex) const;
  // First index of the code; -1 when absent or the page does not exist.
  int32_t FindTag(int32_t pageIndex, int32_t tagCode) const;
  void DeleteTag(int32_t pageIndex, int32_t tagIndex);
  // Sub-directory and offsets tags keep their codes.
  void ChangeTagCode(int32_t pageIndex, int32_t tagIndex, int32_t newCode);
  int32_t GetInteger(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;
  double GetFloat(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;
  // The value's bytes cut after the last non-NUL; empty for a negative index.
  AnsiString GetString(int32_t pageIndex, int32_t tagIndex) const;
  // By type: text, double or integer; an invalid QVariant for other types.
  QVariant GetValue(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;
  // The unconverted bytes of value arrayIndex; null outside the value.
  const uint8_t* GetValueRAW(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const;
  // Replaces any tag of the code by a new one of count 1 (ASCII: the text
  // and its NUL); rationals as Trunc(value x 10000) / 10000.
  void SetValue(int32_t pageIndex, int32_t tagCode, TIETagType tagType, const QVariant& value);
  // Replaces any tag of the code by dataNum values copied from buffer (in the
  // handler's byte order; null leaves them zero).
  void SetValueRAW(int32_t pageIndex, int32_t tagCode, TIETagType tagType, int32_t dataNum, const void* buffer);
  // Deep copy of a tag of another handler (same byte order) into dstPageIndex,
  // replacing a tag of the same code. Nothing for a missing page, a negative
  // srcTagIndex or differing byte orders.
  void CopyTag(int32_t srcPageIndex, int32_t srcTagIndex, TIETIFFHandler* source, int32_t dstPageIndex);
  // Writes the tag's data into a new file (blocks, value, or nested directory).
  void SaveTagToFile(int32_t pageIndex, int32_t tagIndex, const String& fileName);
  // The tag's name ("Unknown" when not known or the page does not exist).
  AnsiString GetTagDescription(int32_t pageIndex, int32_t tagIndex) const;

  // One directory entry with the data it refers to; public only for the
  // implementation's helpers.
  struct TTag;
  using TTagList = std::vector<TTag>;
  struct TTag {
    uint16_t Code = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::array<uint8_t, 4> Inline{};  // a value of at most 4 bytes, file order
    std::vector<uint8_t> Data;        // a longer value, file order
    std::vector<std::vector<uint8_t>> Blocks;  // offsets tags: one per strip or tile
    std::vector<TTagList> Dirs;                // sub-directory tags: one per directory
  };

 private:
  struct TReadContext;
  // Takes byte order and version from the header at the stream's position;
  // false (nothing changed) when it is no TIFF header.
  bool CheckHeader(TStream* Stream, uint32_t& FirstIFD);
  // Reads the chain of directories from FirstIFD and inserts them at k, k + 1, ...
  void ReadPages(TStream* Stream, uint32_t FirstIFD, int32_t k, bool Report);
  // One directory (Depth 0 a page) with its data and its sub-directories.
  void ReadDirectory(TReadContext& C, const TTIFFDirectory& Dir, TTagList& List, int Depth);
  // Writes the directory at the stream's position, its values after it, and
  // returns the position of its next-directory link (which holds 0).
  int64_t WriteDirectory(TStream* Stream, int64_t Base, TTagList& List);
  // The SHORT, LONG or IFD values of a tag; empty for other types.
  std::vector<uint32_t> Values(const TTag& T) const;
  const TTagList& Page(int32_t pageIndex) const;
  TTagList& Page(int32_t pageIndex);
  const TTag& Tag(int32_t pageIndex, int32_t tagIndex) const;
  const uint8_t* ValueBytes(const TTag& T) const;

  void Put16(uint8_t* p, uint16_t v) const;
  void Put32(uint8_t* p, uint32_t v) const;
  void Put64(uint8_t* p, uint64_t v) const;

  bool fBigEndian = false;
  uint16_t fVersion = 42;
  std::vector<TTagList> fPages;
  // The file ReadFile read and its state before the read: WriteFile over it
  // then keeps another program's change made in between.
  String fReadFile;
  TFileState fReadState;
};
