// Reading the directory structure of a TIFF-structured stream: one
// directory's entry count, entry table and next-directory link, and the chain
// of directories from a first one. Every walker of directories (the directory
// reader, the page handler, the page rewrite) reads through this, so that a
// damaged file meets the same rules wherever it is read:
// - a directory whose entry count is not in the stream is no directory; the
//   chain ends before it;
// - a directory whose entry table runs past the end of the stream is read up
//   to its last whole entry and ends the chain, since its link is not there;
// - the chain ends at a link of 0, a link into the header, a link at or past
//   the end of the stream, a directory reached before, a link the stream
//   does not hold, and after kMaxTIFFDirectoriesInChain directories;
// - sub-directories (EXIF, GPS, SubIFDs ...) are followed at most
//   kMaxTIFFSubDirectoryDepth levels below a page.
#pragma once

#include "imaging/pixel/integer_map.h"

#include <array>
#include <cstdint>
#include <vector>

class TStream;

// A chain longer than this is treated as hostile: real files hold a few
// thousand pages at most, and every directory costs a seek and a read.
constexpr int32_t kMaxTIFFDirectoriesInChain = 1 << 20;
// Directories, pages and nested ones together, that a page edit reads or a
// rewrite copies from one file; more is a damaged or hostile file.
constexpr int32_t kMaxTIFFDirectories = 65536;
// Page -> SubIFD -> EXIF -> interoperability is three levels; deeper nesting
// is a loop or a hostile file.
constexpr int kMaxTIFFSubDirectoryDepth = 4;
// Links below this point into the header.
constexpr int64_t kTIFFHeaderSize = 8;

// One directory as the stream holds it.
struct TTIFFDirectory {
  int64_t Offset = 0;          // from the stream base
  uint64_t DeclaredCount = 0;  // the entry count the file states
  uint64_t WholeEntries = 0;   // the entries the stream holds whole (<= DeclaredCount)
  bool CutOff = false;         // the entry table runs past the end of the stream
  int64_t Next = -1;           // the next-directory link; -1 when the stream does not hold it
};

// One classic 12-byte entry: tag, type and count as numbers, the value
// field's four bytes as they stand in the file.
struct TTIFFRawEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint32_t Count = 0;
  std::array<uint8_t, 4> Value{};
};

// Count x type size of a classic entry.
uint64_t TIFFEntryByteLength(const TTIFFRawEntry& Entry);
// The bytes of a classic directory in the given byte order: the count, the
// entries in the order given and a next-directory link of 0.
std::vector<uint8_t> TIFFClassicDirectoryBytes(const std::vector<TTIFFRawEntry>& Entries, bool LittleEndian);

// The directories of one stream: classic TIFF or BigTIFF, either byte order,
// offsets counted from Base. Reads move the stream's position.
class TTIFFDirectoryStream {
 public:
  TTIFFDirectoryStream(TStream* Stream, int64_t Base, bool LittleEndian, bool BigTIFF = false);

  TStream* Stream() const { return fStream; }
  int64_t Base() const { return fBase; }
  // Bytes from the base to the end of the stream.
  int64_t Size() const { return fSize; }
  bool LittleEndian() const { return fLittleEndian; }
  bool BigTIFF() const { return fBigTIFF; }
  int32_t EntrySize() const { return fBigTIFF ? 20 : 12; }

  // True when Length bytes at Offset lie inside the stream.
  bool Inside(uint64_t Offset, uint64_t Length) const {
    return Offset <= uint64_t(fSize) && Length <= uint64_t(fSize) - Offset;
  }
  // Reads up to Count bytes at Offset into Dest, stopping at the end of the
  // stream; returns the bytes read.
  int64_t ReadAt(uint64_t Offset, void* Dest, int64_t Count) const;

  // The count and link of the directory at Offset; false when its entry
  // count is not in the stream.
  bool ReadDirectory(int64_t Offset, TTIFFDirectory& Dir) const;
  // The whole entries of Dir in file order, at most MaxEntries of them.
  std::vector<uint8_t> ReadEntries(const TTIFFDirectory& Dir, uint64_t MaxEntries) const;
  // The same decoded, for a classic directory (at most 65,535 entries).
  std::vector<TTIFFRawEntry> ReadClassicEntries(const TTIFFDirectory& Dir) const;

 private:
  TStream* fStream;
  int64_t fBase;
  int64_t fSize;
  bool fLittleEndian;
  bool fBigTIFF;
};

// Follows the chain of directories from First, each directory once.
class TTIFFDirectoryChain {
 public:
  TTIFFDirectoryChain(const TTIFFDirectoryStream& Source, int64_t First);

  // The next directory of the chain; false when the chain has ended.
  bool Next(TTIFFDirectory& Dir);

 private:
  const TTIFFDirectoryStream& fSource;
  int64_t fCurrent;
  int32_t fWalked = 0;
  // Most chains are a page or a few, and one is built for every directory
  // an EXIF read asks for: the set starts small and grows with the walk.
  TIEIntegerMap fVisited{8};
};
