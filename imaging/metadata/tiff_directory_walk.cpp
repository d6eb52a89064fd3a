// Directory tables and directory chains of TIFF-structured streams.
#include "imaging/metadata/tiff_directory_walk.h"

#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kClassicEntrySize = 12;

void Put16(uint8_t* p, uint16_t v, bool LittleEndian) {
  p[LittleEndian ? 0 : 1] = uint8_t(v);
  p[LittleEndian ? 1 : 0] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v, bool LittleEndian) {
  for (int i = 0; i < 4; ++i) p[LittleEndian ? i : 3 - i] = uint8_t(v >> (8 * i));
}

}  // namespace

uint64_t TIFFEntryByteLength(const TTIFFRawEntry& Entry) {
  return uint64_t(uint32_t(std::max(0, IETiffTypeSize(Entry.Type)))) * Entry.Count;
}

std::vector<uint8_t> TIFFClassicDirectoryBytes(const std::vector<TTIFFRawEntry>& Entries, bool LittleEndian) {
  std::vector<uint8_t> bytes(2 + Entries.size() * kClassicEntrySize + 4, 0);
  Put16(bytes.data(), uint16_t(Entries.size()), LittleEndian);
  for (size_t i = 0; i < Entries.size(); ++i) {
    uint8_t* p = bytes.data() + 2 + i * kClassicEntrySize;
    Put16(p, Entries[i].Tag, LittleEndian);
    Put16(p + 2, Entries[i].Type, LittleEndian);
    Put32(p + 4, Entries[i].Count, LittleEndian);
    std::memcpy(p + 8, Entries[i].Value.data(), 4);
  }
  return bytes;
}

TTIFFDirectoryStream::TTIFFDirectoryStream(TStream* Stream, int64_t Base, bool LittleEndian, bool BigTIFF)
    : fStream(Stream), fBase(std::max<int64_t>(Base, 0)), fSize(0), fLittleEndian(LittleEndian), fBigTIFF(BigTIFF) {
  if (fStream != nullptr && Base >= 0) fSize = std::max<int64_t>(fStream->Size() - fBase, 0);
}

int64_t TTIFFDirectoryStream::ReadAt(uint64_t Offset, void* Dest, int64_t Count) const {
  if (fStream == nullptr || Count <= 0 || Offset >= uint64_t(fSize)) return 0;
  const int64_t n = std::min<int64_t>(Count, fSize - int64_t(Offset));
  fStream->SetPosition(fBase + int64_t(Offset));
  return std::clamp<int64_t>(fStream->Read(Dest, n), 0, n);
}

bool TTIFFDirectoryStream::ReadDirectory(int64_t Offset, TTIFFDirectory& Dir) const {
  Dir = TTIFFDirectory();
  Dir.Offset = Offset;
  const int32_t countSize = fBigTIFF ? 8 : 2;
  const int32_t linkSize = fBigTIFF ? 8 : 4;
  if (Offset < 0 || !Inside(uint64_t(Offset), uint64_t(countSize))) return false;
  uint8_t b[8] = {};
  if (ReadAt(uint64_t(Offset), b, countSize) != countSize) return false;
  const TByteReader count(b, size_t(countSize), fLittleEndian);
  Dir.DeclaredCount = fBigTIFF ? count.U64At(0) : count.U16At(0);

  // Whole entries the stream holds after the count; the rest of a table cut
  // off by the end of the stream does not exist.
  const uint64_t entriesAt = uint64_t(Offset) + uint64_t(countSize);
  const uint64_t room = (uint64_t(fSize) - entriesAt) / uint64_t(EntrySize());
  Dir.WholeEntries = std::min(Dir.DeclaredCount, room);
  Dir.CutOff = Dir.DeclaredCount > room;
  if (Dir.CutOff) return true;

  // DeclaredCount <= room keeps this inside the stream's size.
  const uint64_t linkAt = entriesAt + Dir.DeclaredCount * uint64_t(EntrySize());
  if (!Inside(linkAt, uint64_t(linkSize)) || ReadAt(linkAt, b, linkSize) != linkSize) return true;
  const TByteReader link(b, size_t(linkSize), fLittleEndian);
  const uint64_t next = fBigTIFF ? link.U64At(0) : link.U32At(0);
  if (next <= uint64_t(std::numeric_limits<int64_t>::max())) Dir.Next = int64_t(next);
  return true;
}

std::vector<uint8_t> TTIFFDirectoryStream::ReadEntries(const TTIFFDirectory& Dir, uint64_t MaxEntries) const {
  std::vector<uint8_t> raw;
  const uint64_t n = std::min(Dir.WholeEntries, MaxEntries);
  if (n == 0 || Dir.Offset < 0) return raw;
  // WholeEntries was measured against the stream, so this allocation is
  // backed by bytes that are there.
  raw.resize(size_t(n) * size_t(EntrySize()));
  const uint64_t at = uint64_t(Dir.Offset) + (fBigTIFF ? 8 : 2);
  const int64_t got = ReadAt(at, raw.data(), int64_t(raw.size()));
  raw.resize(size_t(got / EntrySize()) * size_t(EntrySize()));
  return raw;
}

std::vector<TTIFFRawEntry> TTIFFDirectoryStream::ReadClassicEntries(const TTIFFDirectory& Dir) const {
  const std::vector<uint8_t> raw = ReadEntries(Dir, 0xFFFF);
  const TByteReader r(raw, fLittleEndian);
  std::vector<TTIFFRawEntry> entries(raw.size() / kClassicEntrySize);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t e = i * kClassicEntrySize;
    entries[i].Tag = r.U16At(e);
    entries[i].Type = r.U16At(e + 2);
    entries[i].Count = r.U32At(e + 4);
    std::memcpy(entries[i].Value.data(), r.BytesAt(e + 8, 4).data(), 4);
  }
  return entries;
}

TTIFFDirectoryChain::TTIFFDirectoryChain(const TTIFFDirectoryStream& Source, int64_t First)
    : fSource(Source), fCurrent(std::max<int64_t>(First, 0)) {
  if (fCurrent > 0) fVisited.Insert(int32_t(uint32_t(uint64_t(fCurrent))));
}

bool TTIFFDirectoryChain::Next(TTIFFDirectory& Dir) {
  if (fCurrent <= 0 || fWalked >= kMaxTIFFDirectoriesInChain) return false;
  const int64_t at = fCurrent;
  fCurrent = 0;
  if (!fSource.ReadDirectory(at, Dir)) return false;
  ++fWalked;
  const int64_t next = Dir.Next;
  if (next >= kTIFFHeaderSize && next < fSource.Size() && fVisited.Insert(int32_t(uint32_t(uint64_t(next)))))
    fCurrent = next;
  return true;
}
