// Page count, page deletion, page insertion into files and EXIF injection.
//
// Deletion rebuilds the TIFF compactly in a buffer: for every kept page its
// strips or tiles, its out-of-line values and its sub-directories (EXIF, GPS,
// interoperability, SubIFDs, each with their own data) are copied, and every
// offset is renumbered. The buffer replaces the source only when complete.
#include "imaging/tiff/tiff_pages.h"


#include "imaging/exif/exif_block.h"
#include "imaging/metadata/codec_stream_provider.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/stream_copy.h"
#include "imaging/pixel/temp_files.h"
#include "imaging/metadata/tiff_directory_walk.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/tiff/tiff_page_handler.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Sources from this size on are rebuilt through a temporary file.
constexpr int64_t kMemoryRewriteLimit = 104857600;
// What a hostile file may make the rewrite read and produce. Every
// directory and every block is copied once however many entries point at
// it, so an honest rebuild is never much larger than its source: SHORT
// sub-directory lists widen to LONG and values gain a byte of alignment at
// most. Blocks that overlap without being the same are what could still
// multiply the output; the cap stops them.
constexpr int64_t kOutputPerSourceByte = 2;
constexpr int64_t kOutputMargin = 64 << 10;

bool IsSubDirectoryTag(uint16_t Tag) {
  return Tag == kTagExifIFD || Tag == kTagGpsIFD || Tag == kTagInteropIFD || Tag == kTagSubIFDs;
}

// Copies the directories of a classic TIFF of either byte order from Source
// (offsets counted from Base) into Dest (offsets counted from Dest's start),
// keeping the byte order.
class TTIFFRewriter {
 public:
  TTIFFRewriter(TStream* Source, int64_t Base, bool BigEndian, TStream* Dest)
      : fSrc(Source), fBase(Base), fSrcSize(Source->Size() - Base), fBig(BigEndian), fDst(Dest),
        fOutputLimit(std::max<int64_t>(fSrcSize, 0) * kOutputPerSourceByte + kOutputMargin),
        fDirectories(Source, Base, !BigEndian) {}

  const TTIFFDirectoryStream& Directories() const { return fDirectories; }
  void Put16(uint8_t* p, uint16_t v) const {
    if (fBig) {
      p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
    } else {
      p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
    }
  }
  void Put32(uint8_t* p, uint32_t v) const {
    if (fBig) {
      p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    } else {
      p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
    }
  }

  // Whether Length bytes at Offset lie inside the source TIFF.
  bool Inside(uint64_t Offset, uint64_t Length) const {
    return Offset <= uint64_t(fSrcSize) && Length <= uint64_t(fSrcSize) - Offset;
  }

  // Reads Length bytes at Offset of the source; the caller checked Inside.
  void ReadAt(uint64_t Offset, void* Buffer, int64_t Length) {
    fSrc->SetPosition(fBase + int64_t(Offset));
    fSrc->ReadBuffer(Buffer, Length);
  }

  // The 32-bit number in an entry's value field: the offset of a value
  // longer than 4 bytes.
  uint32_t ValueOffset(const TTIFFRawEntry& E) const { return TByteReader(E.Value.data(), 4, !fBig).U32At(0); }

  // The values of a SHORT or LONG (or IFD) entry; false for any other type or
  // values outside the source.
  bool ReadIntegers(const TTIFFRawEntry& E, std::vector<uint32_t>& Values) {
    Values.clear();
    if (E.Type != ttShort && E.Type != ttLong && E.Type != ttLongOffset) return false;
    const uint64_t len = TIFFEntryByteLength(E);
    std::vector<uint8_t> bytes(E.Value.begin(), E.Value.end());
    if (len > 4) {
      if (!Inside(ValueOffset(E), len)) return false;
      bytes.resize(size_t(len));
      ReadAt(ValueOffset(E), bytes.data(), int64_t(len));
    }
    const TByteReader r(bytes, !fBig);
    Values.resize(E.Count);
    for (uint32_t i = 0; i < E.Count; ++i) Values[i] = E.Type == ttShort ? r.U16At(size_t(i) * 2) : r.U32At(size_t(i) * 4);
    return true;
  }

  int64_t DestPosition() { return fDst->Position(); }

  void AlignDest() {
    if (fDst->Position() & 1) {
      const uint8_t zero = 0;
      fDst->WriteBuffer(&zero, 1);
    }
  }

  // Stores Values into entry E (its type SHORT or LONG): in the value field
  // when they fit, else at the next even position of Dest. Lists equal to
  // one stored before are not written again: pages that shared one list of
  // sub-directories in the source share its renumbered copy.
  void StoreIntegers(TTIFFRawEntry& E, const std::vector<uint32_t>& Values) {
    const bool isShort = E.Type == ttShort;
    const size_t sz = isShort ? 2 : 4;
    std::vector<uint8_t> bytes(Values.size() * sz);
    for (size_t i = 0; i < Values.size(); ++i) {
      if (isShort)
        Put16(bytes.data() + i * sz, Int64ToWordChecked(Values[i]));
      else
        Put32(bytes.data() + i * sz, Values[i]);
    }
    E.Count = uint32_t(Values.size());
    E.Value.fill(0);
    if (bytes.size() <= 4) {
      if (!bytes.empty()) std::memcpy(E.Value.data(), bytes.data(), bytes.size());
    } else if (const auto it = fStoredLists.find(bytes); it != fStoredLists.end()) {
      Put32(E.Value.data(), it->second);
    } else {
      AlignDest();
      CheckOutput(int64_t(bytes.size()));
      const uint32_t at = Int64ToDWordChecked(DestPosition());
      Put32(E.Value.data(), at);
      fDst->WriteBuffer(bytes.data(), int64_t(bytes.size()));
      fStoredLists.emplace(std::move(bytes), at);
    }
  }

  // Stops the rebuild when Dest would grow past what the source justifies.
  void CheckOutput(int64_t Adding) const {
    if (fDst->Position() + Adding > fOutputLimit) throw EIEException("Damaged TIFF file");
  }

  // Copies Length bytes at Offset of the source to the end of Dest (the part
  // beyond the source's end is left out; at an even position when Align) and
  // returns where they went. Copied is set to the bytes there. A block asked
  // for again with the same offset and length is not copied twice: its
  // first copy's position is returned.
  uint32_t CopyBlock(uint32_t Offset, uint32_t Length, bool Align, uint32_t& Copied) {
    const auto key = std::make_pair(Offset, Length);
    if (const auto it = fCopiedBlocks.find(key); it != fCopiedBlocks.end() && (!Align || (it->second.first & 1) == 0)) {
      Copied = it->second.second;
      return it->second.first;
    }
    uint64_t n = Length;
    if (Offset >= uint64_t(fSrcSize))
      n = 0;
    else
      n = std::min<uint64_t>(n, uint64_t(fSrcSize) - Offset);
    if (Align) AlignDest();
    const uint32_t at = Int64ToDWordChecked(DestPosition());
    if (n > 0) {
      CheckOutput(int64_t(n));
      fSrc->SetPosition(fBase + int64_t(Offset));
      CopyStreamBytes(fSrc, fDst, int64_t(n));
    }
    Copied = uint32_t(n);
    fCopiedBlocks[key] = {at, Copied};
    return at;
  }

  // Reads the head of the sub-directory at Offset; every one read counts
  // toward the rebuild's cap, whether it is then copied or not.
  bool ReadDirectoryCounted(uint32_t Offset, TTIFFDirectory& Dir) {
    if (++fDirectoriesRead > kMaxTIFFDirectories) throw EIEException("Damaged TIFF file");
    return fDirectories.ReadDirectory(Offset, Dir);
  }

  // Copies the directory Dir with everything it points to and returns its
  // new offset; 0 when it is one of the directories being copied above this
  // one (fPath), so that a directory pointing back is not followed. A page
  // (Depth 0) is always written anew, since its link is its own; a
  // sub-directory is written once and shared by every entry pointing at it
  // (the caller looks it up before reading it).
  uint32_t CopyDirectory(const TTIFFDirectory& Dir, int Depth) {
    const uint32_t offset = uint32_t(Dir.Offset);
    if (fPath.count(offset) != 0) return 0;
    if (Depth == 0 && ++fDirectoriesRead > kMaxTIFFDirectories) throw EIEException("Damaged TIFF file");
    std::vector<TTIFFRawEntry> entries = fDirectories.ReadClassicEntries(Dir);
    fPath.insert(offset);
    struct PathGuard {
      std::set<uint32_t>& Path;
      uint32_t Offset;
      ~PathGuard() { Path.erase(Offset); }
    } guard{fPath, offset};

    auto find = [&](uint16_t Tag) -> TTIFFRawEntry* {
      for (auto& e : entries)
        if (e.Tag == Tag) return &e;
      return nullptr;
    };

    // Byte counts of the strips and tiles, cut to what the source holds as
    // the blocks are copied; written back through their own entries.
    std::vector<uint32_t> stripCounts, tileCounts;
    bool haveStripCounts = false, haveTileCounts = false;
    if (TTIFFRawEntry* e = find(kTagStripByteCounts)) haveStripCounts = ReadIntegers(*e, stripCounts);
    if (TTIFFRawEntry* e = find(kTagTileByteCounts)) haveTileCounts = ReadIntegers(*e, tileCounts);

    // The interchange-format JPEG stream goes first, so that strips lying
    // inside it (old-style JPEG pages) keep pointing into it.
    uint32_t jpegOld = 0, jpegNew = 0, jpegLen = 0;
    bool haveJpeg = false;
    TTIFFRawEntry* jpegEntry = find(kTagJPEGInterchangeFormat);
    TTIFFRawEntry* jpegLenEntry = find(kTagJPEGInterchangeFormatLength);
    if (jpegEntry != nullptr && jpegLenEntry != nullptr) {
      std::vector<uint32_t> o, l;
      if (ReadIntegers(*jpegEntry, o) && ReadIntegers(*jpegLenEntry, l) && o.size() == 1 && l.size() == 1) {
        jpegOld = o[0];
        jpegNew = CopyBlock(jpegOld, l[0], false, jpegLen);
        haveJpeg = true;
        StoreIntegers(*jpegEntry, {jpegNew});
        StoreIntegers(*jpegLenEntry, {jpegLen});
      }
    }

    std::vector<TTIFFRawEntry> kept;
    kept.reserve(entries.size());
    for (TTIFFRawEntry e : entries) {
      if (e.Tag == kTagJPEGInterchangeFormat || e.Tag == kTagJPEGInterchangeFormatLength) {
        if (haveJpeg) kept.push_back(e);
        continue;
      }
      if (e.Tag == kTagStripByteCounts || e.Tag == kTagTileByteCounts) continue;  // stored below
      if (e.Tag == kTagStripOffsets || e.Tag == kTagTileOffsets) {
        const bool strips = e.Tag == kTagStripOffsets;
        std::vector<uint32_t>& counts = strips ? stripCounts : tileCounts;
        std::vector<uint32_t> offsets;
        if (!(strips ? haveStripCounts : haveTileCounts) || !ReadIntegers(e, offsets) ||
            counts.size() < offsets.size())
          throw EIEException("Damaged TIFF file");
        for (size_t i = 0; i < offsets.size(); ++i) {
          if (haveJpeg && offsets[i] >= jpegOld && uint64_t(offsets[i]) + counts[i] <= uint64_t(jpegOld) + jpegLen) {
            offsets[i] = jpegNew + (offsets[i] - jpegOld);
            continue;
          }
          if (counts[i] == 0) {
            offsets[i] = Int64ToDWordChecked(DestPosition());
            continue;
          }
          offsets[i] = CopyBlock(offsets[i], counts[i], false, counts[i]);
        }
        StoreIntegers(e, offsets);
        kept.push_back(e);
        if (TTIFFRawEntry* c = find(strips ? kTagStripByteCounts : kTagTileByteCounts)) {
          TTIFFRawEntry ce = *c;
          StoreIntegers(ce, counts);
          kept.push_back(ce);
        }
        continue;
      }
      if (IsSubDirectoryTag(e.Tag)) {
        std::vector<uint32_t> dirs, moved;
        if (Depth >= kMaxTIFFSubDirectoryDepth || !ReadIntegers(e, dirs)) continue;
        for (uint32_t d : dirs) {
          // Shared and circular pointers are settled before anything is read.
          if (fPath.count(d) != 0) continue;
          if (const auto it = fCopiedDirectories.find(d); it != fCopiedDirectories.end()) {
            moved.push_back(it->second);
            continue;
          }
          TTIFFDirectory sub;
          if (!ReadDirectoryCounted(d, sub)) continue;
          const uint32_t n = CopyDirectory(sub, Depth + 1);
          if (n != 0) moved.push_back(n);
        }
        if (moved.empty()) continue;
        if (e.Type == ttShort) e.Type = ttLong;
        StoreIntegers(e, moved);
        kept.push_back(e);
        continue;
      }
      const uint64_t len = TIFFEntryByteLength(e);
      if (len > 4) {
        const uint32_t old = ValueOffset(e);
        if (!Inside(old, len)) continue;  // a value the file does not hold is dropped
        uint32_t copied = 0;
        Put32(e.Value.data(), CopyBlock(old, uint32_t(len), true, copied));
      }
      kept.push_back(e);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const TTIFFRawEntry& a, const TTIFFRawEntry& b) { return a.Tag < b.Tag; });

    AlignDest();
    const uint32_t at = Int64ToDWordChecked(DestPosition());
    const std::vector<uint8_t> raw = TIFFClassicDirectoryBytes(kept, !fBig);
    CheckOutput(int64_t(raw.size()));
    fDst->WriteBuffer(raw.data(), int64_t(raw.size()));
    if (Depth > 0) fCopiedDirectories[offset] = at;
    return at;
  }

  // Sets the 4-byte link at Position of Dest to Value; Dest's position is kept.
  void PatchLink(int64_t Position, uint32_t Value) {
    const int64_t keep = fDst->Position();
    uint8_t b[4];
    Put32(b, Value);
    fDst->SetPosition(Position);
    fDst->WriteBuffer(b, 4);
    fDst->SetPosition(keep);
  }

 private:
  TStream* fSrc;
  int64_t fBase;
  int64_t fSrcSize;
  bool fBig;
  TStream* fDst;
  int64_t fOutputLimit;
  TTIFFDirectoryStream fDirectories;
  int32_t fDirectoriesRead = 0;
  std::set<uint32_t> fPath;
  // Source offset of each sub-directory written so far, and its new one.
  std::map<uint32_t, uint32_t> fCopiedDirectories;
  // Source offset and length of each block written so far: its new offset
  // and the bytes copied.
  std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>> fCopiedBlocks;
  // Each list StoreIntegers wrote out of line, and where.
  // Ordered by length, then bytes: the plain vector order trips GCC 12's
  // bounds analysis of its three-way compare.
  struct TBytesLess {
    bool operator()(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) const {
      if (A.size() != B.size()) return A.size() < B.size();
      return !A.empty() && std::memcmp(A.data(), B.data(), A.size()) < 0;
    }
  };
  std::map<std::vector<uint8_t>, uint32_t, TBytesLess> fStoredLists;
};

// Header check of the deletion: "II" or "MM" and not BigTIFF.
bool ReadClassicHeader(TStream* Stream, uint8_t Header[8], bool& BigEndian) {
  if (Stream->Read(Header, 8) != 8) return false;
  if (Header[0] == 'I' && Header[1] == 'I')
    BigEndian = false;
  else if (Header[0] == 'M' && Header[1] == 'M')
    BigEndian = true;
  else
    return false;
  return TByteReader(Header, 8, !BigEndian).U16At(2) != 43;
}

// Rebuilds the TIFF of Source (starting at its position) without the listed
// pages into Dest, from Dest's position 0 on. Returns the pages kept, or -1
// when Source is not a classic TIFF (Dest then untouched).
int32_t RewriteWithoutPages(TStream* Source, TStream* Dest, const int32_t* Pages, int32_t Count) {
  const int64_t start = Source->Position();
  uint8_t header[8];
  bool big = false;
  if (!ReadClassicHeader(Source, header, big)) return -1;

  std::vector<int32_t> drop;
  if (Pages != nullptr && Count > 0) drop.assign(Pages, Pages + Count);
  std::sort(drop.begin(), drop.end());
  drop.erase(std::unique(drop.begin(), drop.end()), drop.end());

  TTIFFRewriter rw(Source, start, big, Dest);
  Dest->SetPosition(0);
  Dest->WriteBuffer(header, 4);
  int64_t link = 4;
  const uint8_t zero[4] = {0, 0, 0, 0};
  Dest->WriteBuffer(zero, 4);

  TTIFFDirectoryChain chain(rw.Directories(), TByteReader(header, 8, !big).U32At(4));
  TTIFFDirectory dir;
  int32_t kept = 0;
  size_t j = 0;
  for (int32_t i = 0; chain.Next(dir); ++i) {
    while (j < drop.size() && drop[j] < i) ++j;
    if (j < drop.size() && drop[j] == i) {
      ++j;
      continue;
    }
    const uint32_t at = rw.CopyDirectory(dir, 0);
    if (at == 0) break;
    rw.PatchLink(link, at);
    // The directory is the last thing written: its link ends Dest.
    link = Dest->Position() - 4;
    ++kept;
  }
  return kept;
}

std::unique_ptr<TStream> MakeRewriteBuffer(int64_t SourceSize) {
  if (SourceSize >= kMemoryRewriteLimit)
    return TIETemporaryFileStream::CreateUnnamed();  // nothing left behind by a killed rewrite
  auto m = std::make_unique<TMemoryStream>();
  m->Bytes().reserve(size_t(SourceSize));
  return m;
}

}  // namespace

int32_t TIFFPageCount(TStream* Stream) {
  if (Stream == nullptr) return 0;
  const int64_t keep = Stream->Position();
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  TIOParams params;
  int32_t numi = 0;
  try {
    LoadTIFFStream(nullptr, Stream, numi, &params, progress,
                   {.ParamsOnly = true, .TranslateBase = true, .IgnoreAlpha = true});
  } catch (...) {
    Stream->SetPosition(keep);
    throw;
  }
  Stream->SetPosition(keep);
  return numi;
}

int32_t TIFFDeletePagesStream(TStream* Stream, const int32_t* Pages, int32_t Count) {
  const int64_t start = Stream->Position();
  const int64_t size = Stream->Size() - start;
  std::unique_ptr<TStream> buffer;
  int32_t kept = -1;
  try {
    buffer = MakeRewriteBuffer(size);
    kept = RewriteWithoutPages(Stream, buffer.get(), Pages, Count);
  } catch (...) {
    Stream->SetPosition(start);
    throw;
  }
  if (kept < 0) {
    Stream->SetPosition(start);
    return 0;
  }
  Stream->SetSize(start);
  Stream->SetPosition(start);
  buffer->SetPosition(0);
  CopyStreamBytes(buffer.get(), Stream, buffer->Size());
  return kept;
}

int32_t TIFFDeletePageStream(TStream* Stream, int32_t Index) { return TIFFDeletePagesStream(Stream, &Index, 1); }

int32_t TIFFDeletePagesFile(const String& FileName, const int32_t* Pages, int32_t Count) {
  std::unique_ptr<TFileStream> source;
  std::unique_ptr<TSafeSaveStream> out;
  try {
    const TFileState read = TFileState::Of(FileName);  // a change made after this is kept
    source = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    uint8_t header[8];
    bool big = false;
    if (!ReadClassicHeader(source.get(), header, big)) return 0;
    source->SetPosition(0);
    out = std::make_unique<TSafeSaveStream>(FileName, read);
  } catch (const EStreamError& e) {
    SetLastSafeSaveFailure(e.Message());  // a missing file, or the save's refusal
    return -1;
  }
  int32_t kept = 0;
  try {
    kept = RewriteWithoutPages(source.get(), out.get(), Pages, Count);
  } catch (const std::exception&) {
    if (out->WriteFailure().isEmpty()) throw;
    out->Commit();  // refuses with the short write's reason (disk full), kept for callers
    return -1;
  }
  source.reset();
  if (kept < 0) return 0;
  if (!out->Commit()) return -1;
  return kept;
}

int32_t TIFFDeletePageFile(const String& FileName, int32_t Index) { return TIFFDeletePagesFile(FileName, &Index, 1); }

int32_t TIFFInsertPageFile(const String& FileName, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  bool localAbort = false;
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : localAbort;
  std::unique_ptr<TSafeSaveStream> out;
  try {
    const TFileState read = TFileState::Of(FileName);  // a change made after this is kept
    TFileStream source(FileName, fmOpenRead | fmShareDenyWrite);
    out = std::make_unique<TSafeSaveStream>(FileName, read);
    CopyStreamToEnd(&source, out.get(), true);
  } catch (const EStreamError& e) {
    if (out && !out->WriteFailure().isEmpty())
      out->Commit();  // refuses, and keeps the reason for callers
    else
      SetLastSafeSaveFailure(e.Message());  // a missing file, or the save's refusal
    aborting = true;
    return 0;
  }
  out->SetPosition(0);
  int32_t pages = 0;
  try {
    pages = SaveTIFFStream(out.get(), true, Bitmap, Params, Progress);
  } catch (const std::exception&) {
    // A write that fell short (disk full) is the reason: the commit refuses
    // with it, and that is the message callers find.
    if (out->WriteFailure().isEmpty()) throw;
    out->Commit();
    aborting = true;
    return 0;
  }
  if (pages == 0 || aborting) {
    // A writer that stopped at a short write without raising: Discard keeps
    // the disk-full message for callers.
    out->Discard();
    aborting = true;
    return 0;
  }
  if (!out->Commit()) {
    aborting = true;
    return 0;
  }
  return pages;
}

bool TIFFInjectEXIF(TStream* InStream, TStream* OutStream, const String& InFileName, const String& OutFileName,
                    int32_t PageIndex, TIOParams* Params) {
  // The tags a page takes over from the EXIF block, in this order.
  static constexpr uint16_t kInjected[] = {kTagMake,
                                           kTagModel,
                                           kTagDateTime,
                                           kTagOrientation,
                                           kTagXResolution,
                                           kTagYResolution,
                                           kTagResolutionUnit,
                                           kTagSoftware,
                                           kTagArtist,
                                           kTagWhitePoint,
                                           kTagYCbCrPositioning,
                                           kTagPrimaryChromaticities,
                                           kTagYCbCrCoefficients,
                                           kTagReferenceBlackWhite,
                                           kTagCopyright,
                                           18246,  // XP rating
                                           40091,  // XP title, comment, author, keywords, subject
                                           40092,
                                           40093,
                                           40094,
                                           40095,
                                           kTagExifIFD,
                                           kTagGpsIFD};
  std::vector<uint8_t> block;
  {
    const TIEExifInPlaceScope inPlace;  // the page's pixels stay as they are
    IEWriteExifBlock(Params, block, false);
  }
  TIETIFFHandler exif;
  {
    TReadOnlyMemoryStream ms(block.data(), int64_t(block.size()));
    exif.ReadStream(&ms);
  }

  TIETIFFHandler target;
  int64_t inPos = 0;
  bool isTIFF = false;
  TFileState read;
  if (OutStream == nullptr) read = TFileState::Of(OutFileName);  // a change made after the read is kept
  if (InStream != nullptr) {
    inPos = InStream->Position();
    isTIFF = target.ReadStream(InStream);
  } else {
    // Read completely first, so the output may be the same file.
    TFileStream f(InFileName, fmOpenRead | fmShareDenyWrite);
    isTIFF = target.ReadStream(&f);
  }
  // Anything else would be replaced by an empty TIFF.
  if (!isTIFF) throw EIEException("Not a TIFF file");

  if (exif.PageCount() > 0)
    for (const uint16_t tag : kInjected) {
      // The block always states a resolution (the default one when the
      // record has none); a page without one keeps having none.
      const bool resolution = tag == kTagXResolution || tag == kTagYResolution || tag == kTagResolutionUnit;
      if (resolution && target.FindTag(PageIndex, tag) < 0) continue;
      const int32_t i = exif.FindTag(0, tag);
      if (i >= 0) target.CopyTag(0, i, &exif, PageIndex);
    }

  if (OutStream != nullptr) {
    if (OutStream == InStream) OutStream->SetPosition(inPos);
    target.WriteStream(OutStream);
    // What is left of a longer old TIFF in the same stream is cut off.
    if (OutStream == InStream) OutStream->SetSize(OutStream->Position());
  } else {
    target.WriteFile(OutFileName, -1, &read);
  }
  return true;
}

int32_t IEDeleteTIFFPageFromFile(const String& FileName, int32_t Index) { return TIFFDeletePageFile(FileName, Index); }
