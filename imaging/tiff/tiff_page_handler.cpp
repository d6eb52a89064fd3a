// TIETIFFHandler: reading every directory of a TIFF with its data into
// memory, editing pages and tags, and writing the result as a new TIFF.
#include "imaging/tiff/tiff_page_handler.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/progress.h"
#include "imaging/metadata/tiff_directory_walk.h"
#include "imaging/tiff/tiff_tag_names.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

namespace {

using TTag = TIETIFFHandler::TTag;
using TTagList = TIETIFFHandler::TTagList;

// Data one read may hold: this many times the file's size, plus a margin.
constexpr uint64_t kDataPerFileByte = 8;
constexpr uint64_t kDataMargin = 64u << 20;

bool IsSubDirectoryTag(uint16_t Code) {
  return Code == kTagExifIFD || Code == kTagGpsIFD || Code == kTagInteropIFD || Code == kTagSubIFDs;
}

// The byte-count partner of an offsets tag; 0 when Code is none.
uint16_t PartnerOf(uint16_t Code, uint16_t Version) {
  switch (Code) {
    case kTagStripOffsets: return kTagStripByteCounts;
    case kTagTileOffsets: return kTagTileByteCounts;
    case kTagJPEGInterchangeFormat: return kTagJPEGInterchangeFormatLength;
    case kTagHDPhotoImageOffset: return Version == 444 ? kTagHDPhotoImageByteCount : 0;
    case kTagHDPhotoAlphaOffset: return Version == 444 ? kTagHDPhotoAlphaByteCount : 0;
    default: return 0;
  }
}


uint64_t TypeSize(uint16_t Type) { return uint64_t(uint32_t(std::max(0, IETiffTypeSize(Type)))); }
uint64_t ByteLength(const TTag& T) { return TypeSize(T.Type) * T.Count; }

[[noreturn]] void IndexError(int32_t Index) {
  throw EListError(String::fromLatin1("List index out of bounds (%1)").arg(Index));
}

TTagList::iterator FindCode(TTagList& List, uint16_t Code) {
  return std::find_if(List.begin(), List.end(), [Code](const TTag& T) { return T.Code == Code; });
}

void AlignWord(TStream* Stream) {
  if (Stream->Position() & 1) {
    const uint8_t zero = 0;
    Stream->WriteBuffer(&zero, 1);
  }
}

}  // namespace

// ---- Byte order ----

void TIETIFFHandler::Put16(uint8_t* p, uint16_t v) const {
  if (fBigEndian) {
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
  } else {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
  }
}
void TIETIFFHandler::Put32(uint8_t* p, uint32_t v) const {
  if (fBigEndian) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
  } else {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
  }
}
void TIETIFFHandler::Put64(uint8_t* p, uint64_t v) const {
  if (fBigEndian) {
    Put32(p, uint32_t(v >> 32)), Put32(p + 4, uint32_t(v));
  } else {
    Put32(p, uint32_t(v)), Put32(p + 4, uint32_t(v >> 32));
  }
}

// ---- Construction ----

TIETIFFHandler::TIETIFFHandler() = default;
TIETIFFHandler::TIETIFFHandler(const String& FileName) { ReadFile(FileName); }
TIETIFFHandler::TIETIFFHandler(TStream* Stream) { ReadStream(Stream); }
TIETIFFHandler::~TIETIFFHandler() = default;

// ---- Reading ----

// What one read of a stream shares: the stream, the TIFF's start and size,
// and the directories on the way to the one being read.
struct TIETIFFHandler::TReadContext {
  TTIFFDirectoryStream Source;
  int64_t Size;
  std::vector<uint32_t> Path;
  // What a hostile file may make us hold: data blocks repeated by
  // overlapping or repeated pointers, and directories reached again and
  // again through repeated sub-directory pointers.
  uint64_t BytesLeft = 0;
  int32_t DirectoriesLeft = kMaxTIFFDirectories;
  void Take(uint64_t Bytes) {
    if (Bytes > BytesLeft) throw EIEException("Damaged TIFF file");
    BytesLeft -= Bytes;
  }
  // Reads up to Length bytes at Offset into Buffer (zero-filled beyond the end).
  void ReadAt(uint64_t Offset, uint8_t* Buffer, uint64_t Length) const {
    std::memset(Buffer, 0, size_t(Length));
    Source.ReadAt(Offset, Buffer, int64_t(Length));
  }
};

bool TIETIFFHandler::CheckHeader(TStream* Stream, uint32_t& FirstIFD) {
  uint8_t h[8] = {};
  const int64_t start = Stream->Position();
  if (Stream->Read(h, 8) != 8 || !((h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M'))) {
    Stream->SetPosition(start);
    return false;
  }
  const bool big = h[0] == 'M';
  if (!fPages.empty() && big != fBigEndian)
    throw EIEException("BigEndian files cannot be merged with LittleEndian content");
  const bool oldBig = fBigEndian;
  fBigEndian = big;
  const TByteReader header(h, sizeof h, !fBigEndian);
  const uint16_t version = header.U16At(2);
  if (version == 43) {
    fBigEndian = oldBig;
    throw EIEException("BigTIFF unsupported by TIETIFFHandler");
  }
  fVersion = version;
  FirstIFD = header.U32At(4);
  return true;
}

void TIETIFFHandler::ReadDirectory(TReadContext& C, const TTIFFDirectory& Dir, TTagList& List, int Depth) {
  if (--C.DirectoriesLeft < 0) throw EIEException("Damaged TIFF file");
  const std::vector<TTIFFRawEntry> entries = C.Source.ReadClassicEntries(Dir);
  C.Path.push_back(uint32_t(Dir.Offset));

  for (const TTIFFRawEntry& e : entries) {
    TTag t;
    t.Code = e.Tag;
    t.Type = e.Type;
    t.Count = e.Count;
    t.Inline = e.Value;
    const uint32_t valueAt = TByteReader(e.Value.data(), 4, !fBigEndian).U32At(0);
    const uint64_t len = ByteLength(t);
    // An impossible length ends the directory.
    if (len >= uint64_t(C.Size)) break;
    if (IsSubDirectoryTag(t.Code) && (t.Type == ttLong || t.Type == ttLongOffset) && t.Count > 0) {
      std::vector<uint8_t> arr(static_cast<size_t>(len));
      if (len <= 4)
        std::memcpy(arr.data(), t.Inline.data(), size_t(len));
      else
        C.ReadAt(valueAt, arr.data(), len);
      const TByteReader links(arr, !fBigEndian);
      for (uint32_t d = 0; d < t.Count; ++d) {
        const uint32_t at = links.U32At(size_t(d) * 4);
        if (Depth + 1 > kMaxTIFFSubDirectoryDepth || std::find(C.Path.begin(), C.Path.end(), at) != C.Path.end())
          continue;
        TTIFFDirectory nestedDir;
        if (!C.Source.ReadDirectory(at, nestedDir)) continue;
        TTagList nested;
        ReadDirectory(C, nestedDir, nested, Depth + 1);
        t.Dirs.push_back(std::move(nested));
      }
      if (t.Dirs.empty()) continue;  // a pointer to nothing is not kept
      t.Count = uint32_t(t.Dirs.size());
    } else if (len > 4) {
      C.Take(len);
      t.Data.resize(size_t(len));
      C.ReadAt(valueAt, t.Data.data(), len);
    }
    List.push_back(std::move(t));
  }

  // The data of the offsets tags, one block per strip or tile.
  for (TTag& t : List) {
    const uint16_t partner = PartnerOf(t.Code, fVersion);
    if (partner == 0 || !t.Dirs.empty() || (t.Type != ttShort && t.Type != ttLong)) continue;
    const auto pit = FindCode(List, partner);
    std::vector<uint32_t> offsets = Values(t);
    std::vector<uint32_t> sizes = pit != List.end() ? Values(*pit) : std::vector<uint32_t>();
    t.Blocks.clear();
    t.Blocks.reserve(offsets.size());
    for (size_t v = 0; v < offsets.size(); ++v) {
      const uint64_t want = v < sizes.size() ? sizes[v] : 0;
      // Only what the stream holds is kept: the rest of a block that runs
      // past the end does not exist.
      const uint64_t have = offsets[v] < uint64_t(C.Size) ? std::min<uint64_t>(want, uint64_t(C.Size) - offsets[v]) : 0;
      C.Take(have);
      std::vector<uint8_t> block(static_cast<size_t>(have));
      if (have > 0) C.ReadAt(offsets[v], block.data(), have);
      t.Blocks.push_back(std::move(block));
    }
    // The offsets themselves are kept as LONG values, as the file gave them.
    t.Type = ttLong;
    t.Data.clear();
    t.Inline.fill(0);
    if (offsets.size() == 1) {
      Put32(t.Inline.data(), offsets[0]);
    } else {
      t.Data.resize(offsets.size() * 4);
      for (size_t v = 0; v < offsets.size(); ++v) Put32(t.Data.data() + v * 4, offsets[v]);
    }
  }

  // Old-style JPEG pages keep only their interchange-format JPEG stream.
  const auto comp = FindCode(List, kTagCompression);
  if (comp != List.end() && !Values(*comp).empty() && Values(*comp)[0] == 6 &&
      FindCode(List, kTagStripOffsets) != List.end() && FindCode(List, kTagJPEGInterchangeFormat) != List.end()) {
    List.erase(std::remove_if(List.begin(), List.end(),
                              [](const TTag& T) {
                                return T.Code == kTagStripOffsets || T.Code == kTagJPEGQTables ||
                                       T.Code == kTagJPEGDCTables || T.Code == kTagJPEGACTables;
                              }),
               List.end());
  }
  std::stable_sort(List.begin(), List.end(), [](const TTag& a, const TTag& b) { return a.Code < b.Code; });

  C.Path.pop_back();
}

std::vector<uint32_t> TIETIFFHandler::Values(const TTag& T) const {
  std::vector<uint32_t> r;
  if (T.Type != ttShort && T.Type != ttLong && T.Type != ttLongOffset) return r;
  const size_t sz = T.Type == ttShort ? 2 : 4;
  const size_t have = ByteLength(T) <= 4 ? 4 : T.Data.size();
  const TByteReader values(ValueBytes(T), have, !fBigEndian);
  r.reserve(std::min<size_t>(T.Count, have / sz));
  for (uint32_t i = 0; i < T.Count && (size_t(i) + 1) * sz <= have; ++i)
    r.push_back(sz == 2 ? values.U16At(size_t(i) * 2) : values.U32At(size_t(i) * 4));
  return r;
}

void TIETIFFHandler::ReadPages(TStream* Stream, uint32_t FirstIFD, int32_t k, bool Report) {
  TReadContext c{TTIFFDirectoryStream(Stream, Stream->Position() - 8, !fBigEndian), 0, {}};
  c.Size = c.Source.Size();
  c.BytesLeft = uint64_t(c.Size) * kDataPerFileByte + kDataMargin;
  int32_t lastReported = -1;
  TTIFFDirectoryChain chain(c.Source, FirstIFD);
  TTIFFDirectory dir;
  while (chain.Next(dir)) {
    if (Report && OnProgress && c.Size > 0) {
      const int32_t per = int32_t(std::lrint(100.0 * double(dir.Offset) / double(c.Size)));
      if (per != lastReported) {
        lastReported = per;
        OnProgress(this, per);
      }
    }
    TTagList page;
    ReadDirectory(c, dir, page, 0);
    fPages.insert(fPages.begin() + k, std::move(page));
    ++k;
  }
  if (Report && OnFinishWork) OnFinishWork(this);
}

bool TIETIFFHandler::ReadFile(const String& FileName) {
  if (!QFileInfo(FileName).isFile()) return false;
  const TFileState before = TFileState::Of(FileName);
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  if (!ReadStream(&f)) return false;
  fReadFile = FileName;
  fReadState = before;
  return true;
}

bool TIETIFFHandler::ReadStream(TStream* Stream) {
  Clear();
  fReadFile.clear();
  uint32_t first = 0;
  if (!CheckHeader(Stream, first)) return false;
  ReadPages(Stream, first, 0, true);
  return true;
}

bool TIETIFFHandler::InsertTIFFStream(TStream* Stream, int32_t pageIndex) {
  if (pageIndex < 0 || pageIndex > PageCount()) return false;
  uint32_t first = 0;
  if (!CheckHeader(Stream, first)) return false;
  ReadPages(Stream, first, pageIndex, false);
  return true;
}

bool TIETIFFHandler::InsertTIFFFile(const String& FileName, int32_t pageIndex) {
  if (!QFileInfo(FileName).isFile()) return false;
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  return InsertTIFFStream(&f, pageIndex);
}

bool TIETIFFHandler::InsertPageAsStream(TStream* Stream, int32_t pageIndex) {
  TIEBitmap bmp;
  TIOParams params;
  if (!bmp.Read(Stream, 0, &params)) return false;
  if (params.FileType == ioJPEG) params.TIFF_Compression = ioTIFF_JPEG;
  TMemoryStream mem;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  SaveTIFFStream(&mem, false, &bmp, &params, progress);
  if (aborting) return false;
  mem.SetPosition(0);
  return InsertTIFFStream(&mem, pageIndex);
}

bool TIETIFFHandler::InsertPageAsFile(const String& FileName, int32_t pageIndex) {
  if (!QFileInfo(FileName).isFile()) return false;
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  return InsertPageAsStream(&f, pageIndex);
}

bool TIETIFFHandler::InsertPageAsImage(TObject* bmp, int32_t pageIndex) {
  TIEBitmap* source = dynamic_cast<TIEBitmap*>(bmp);
  if (source == nullptr) {
    if (const TIEParamsOwner* io = dynamic_cast<const TIEParamsOwner*>(bmp)) {
      if (TIEParamsImage* image = io->ParamsOwnerImage()) source = image->ParamsImageBitmap();
    }
  }
  if (source == nullptr) throw EIEException("Unknown image type");
  TMemoryStream mem;
  if (!source->Write(&mem, ioTIFF, nullptr)) return false;
  mem.SetPosition(0);
  return InsertTIFFStream(&mem, pageIndex);
}

// ---- Writing ----

int64_t TIETIFFHandler::WriteDirectory(TStream* Stream, int64_t Base, TTagList& List) {
  std::stable_sort(List.begin(), List.end(), [](const TTag& a, const TTag& b) { return a.Code < b.Code; });
  const auto rel = [&]() { return Int64ToDWordChecked(Stream->Position() - Base); };
  // Old-style JPEG pages get one StripOffsets entry at their stream's start
  // of scan (once, however often a damaged page repeats tag 513).
  const auto jpegTag = std::find_if(List.begin(), List.end(), [](const TTag& T) {
    return T.Code == kTagJPEGInterchangeFormat && !T.Blocks.empty() && T.Type != ttLongOffset;
  });
  bool addStrip = jpegTag != List.end() && FindCode(List, kTagStripOffsets) == List.end() && List.size() < 0xFFFF;
  if (List.size() > 0xFFFF) throw EIEException("Too many TIFF tags");
  const uint32_t n = uint32_t(List.size()) + (addStrip ? 1 : 0);
  const int64_t e = Stream->Position();
  // The directory's room; its entries are written once the values are placed.
  std::vector<uint8_t> dir(2 + size_t(n) * 12 + 4, 0);
  Stream->WriteBuffer(dir.data(), int64_t(dir.size()));

  std::vector<TTIFFRawEntry> entries;
  entries.reserve(n);
  // Sizes of the blocks written for each offsets tag, by partner code.
  std::vector<std::pair<uint16_t, std::vector<uint32_t>>> written;

  const auto storeValues = [&](TTIFFRawEntry& en, const std::vector<uint32_t>& v, bool asShort) {
    en.Type = asShort ? ttShort : ttLong;
    en.Count = uint32_t(v.size());
    en.Value.fill(0);
    const size_t sz = asShort ? 2 : 4;
    std::vector<uint8_t> b(v.size() * sz);
    for (size_t i = 0; i < v.size(); ++i) {
      if (asShort)
        Put16(b.data() + i * 2, uint16_t(v[i]));
      else
        Put32(b.data() + i * 4, v[i]);
    }
    if (b.size() <= 4) {
      if (!b.empty()) std::memcpy(en.Value.data(), b.data(), b.size());
    } else {
      AlignWord(Stream);
      Put32(en.Value.data(), rel());
      Stream->WriteBuffer(b.data(), int64_t(b.size()));
    }
  };

  for (TTag& t : List) {
    TTIFFRawEntry en{t.Code, t.Type, t.Count, t.Inline};
    const auto w = std::find_if(written.begin(), written.end(), [&](const auto& p) { return p.first == t.Code; });
    if (!t.Blocks.empty() && t.Type != ttLongOffset) {
      std::vector<uint32_t> pos, sizes;
      for (const auto& b : t.Blocks) {
        pos.push_back(rel());
        sizes.push_back(uint32_t(b.size()));
        if (!b.empty()) Stream->WriteBuffer(b.data(), int64_t(b.size()));
      }
      storeValues(en, pos, false);
      written.emplace_back(PartnerOf(t.Code, fVersion), sizes);
      if (t.Code == kTagJPEGInterchangeFormat && addStrip) {
        addStrip = false;
        // Old-style JPEG readers expect StripOffsets at the start of scan.
        const auto lit = FindCode(List, kTagJPEGInterchangeFormatLength);
        const std::vector<uint8_t>& jpeg = t.Blocks[0];
        uint64_t limit = jpeg.size();
        if (lit != List.end() && !Values(*lit).empty()) limit = std::min<uint64_t>(limit, Values(*lit)[0]);
        uint64_t sos = limit;
        for (uint64_t i = 0; i + 1 < limit; ++i)
          if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            sos = i;
            break;
          }
        TTIFFRawEntry strip{kTagStripOffsets, ttLongOffset, 1, {}};
        Put32(strip.Value.data(), Int64ToDWordChecked(int64_t(pos[0]) + int64_t(sos)));
        entries.push_back(strip);
      }
    } else if (!t.Dirs.empty()) {
      std::vector<uint32_t> pos;
      for (TTagList& d : t.Dirs) {
        AlignWord(Stream);
        pos.push_back(rel());
        WriteDirectory(Stream, Base, d);
      }
      const uint16_t type = t.Type;
      storeValues(en, pos, false);
      en.Type = type;
    } else if (w != written.end() && w->second.size() == t.Count) {
      // Byte counts follow the blocks as written, so a block cut short when
      // it was read is described as it is.
      const bool fitsShort =
          std::all_of(w->second.begin(), w->second.end(), [](uint32_t v) { return v <= 0xFFFF; });
      storeValues(en, w->second, t.Type == ttShort && fitsShort);
    } else if (ByteLength(t) > 4) {
      AlignWord(Stream);
      Put32(en.Value.data(), rel());
      Stream->WriteBuffer(t.Data.data(), int64_t(t.Data.size()));
    }
    entries.push_back(en);
  }
  const int64_t valuesEnd = Stream->Position();

  std::stable_sort(entries.begin(), entries.end(),
                   [](const TTIFFRawEntry& a, const TTIFFRawEntry& b) { return a.Tag < b.Tag; });
  dir = TIFFClassicDirectoryBytes(entries, !fBigEndian);
  Stream->SetPosition(e);
  Stream->WriteBuffer(dir.data(), int64_t(dir.size()));
  Stream->SetPosition(valuesEnd);
  return e + 2 + 12 * int64_t(entries.size());
}

void TIETIFFHandler::WriteStream(TStream* Stream, int32_t page) {
  const int64_t base = Stream->Position();
  uint8_t h[8];
  h[0] = h[1] = fBigEndian ? 'M' : 'I';
  Put16(h + 2, fVersion);
  Put32(h + 4, 8);
  Stream->WriteBuffer(h, 8);
  const bool all = page < 0 || page >= PageCount();
  const int32_t first = all ? 0 : page, last = all ? PageCount() - 1 : page;
  int64_t link = base + 4;
  for (int32_t p = first; p <= last; ++p) {
    TTagList& list = fPages[size_t(p)];
    AlignWord(Stream);
    const int64_t at = Stream->Position();
    uint8_t b[4];
    Put32(b, Int64ToDWordChecked(at - base));
    Stream->SetPosition(link);
    Stream->WriteBuffer(b, 4);
    Stream->SetPosition(at);
    link = WriteDirectory(Stream, base, list);
    if (OnProgress) OnProgress(this, int32_t(100 * int64_t(p) / std::max(1, PageCount())));
  }
  if (first > last) {
    // No page: the header's link is 0.
    const uint8_t zero[4] = {0, 0, 0, 0};
    Stream->SetPosition(base + 4);
    Stream->WriteBuffer(zero, 4);
    Stream->Seek(0, soEnd);
  }
  if (all && OnFinishWork) OnFinishWork(this);
}

void TIETIFFHandler::WriteFile(const String& FileName, int32_t page, const TFileState* Expected) {
  if (Expected == nullptr && !fReadFile.isEmpty() && SameFileName(fReadFile, FileName)) Expected = &fReadState;
  SafeSaveToFileOrRaise(FileName, [&](TStream& s) { WriteStream(&s, page); }, Expected);
  // Written back over the file it read: the next write expects this state.
  if (!fReadFile.isEmpty() && SameFileName(fReadFile, FileName)) fReadState = TFileState::Of(FileName);
}

void TIETIFFHandler::GetPageBitmap(TObject* Dest, int32_t Page) {
  TIEBitmap* ie = dynamic_cast<TIEBitmap*>(Dest);
  TBitmap* vcl = dynamic_cast<TBitmap*>(Dest);
  if (ie == nullptr && vcl == nullptr) throw EIEException("Invalid Destination");
  TMemoryStream mem;
  WriteStream(&mem, Page);
  mem.SetPosition(0);
  if (ie != nullptr) {
    ie->LoadFromStream(&mem, ioTIFF);
  } else {
    TIEBitmap tmp;
    tmp.LoadFromStream(&mem, ioTIFF);
    tmp.CopyToTBitmap(vcl, false);
  }
}

// ---- Pages ----

void TIETIFFHandler::Clear() {
  while (!fPages.empty()) fPages.pop_back();
}

const TTagList& TIETIFFHandler::Page(int32_t pageIndex) const {
  if (pageIndex < 0 || pageIndex >= PageCount()) IndexError(pageIndex);
  return fPages[size_t(pageIndex)];
}
TTagList& TIETIFFHandler::Page(int32_t pageIndex) {
  if (pageIndex < 0 || pageIndex >= PageCount()) IndexError(pageIndex);
  return fPages[size_t(pageIndex)];
}
const TTag& TIETIFFHandler::Tag(int32_t pageIndex, int32_t tagIndex) const {
  const TTagList& l = Page(pageIndex);
  if (tagIndex < 0 || tagIndex >= int32_t(l.size())) IndexError(tagIndex);
  return l[size_t(tagIndex)];
}

void TIETIFFHandler::DeletePage(int32_t pageIndex) {
  Page(pageIndex);
  fPages.erase(fPages.begin() + pageIndex);
}

void TIETIFFHandler::ExchangePage(int32_t Index1, int32_t Index2) {
  std::swap(Page(Index1), Page(Index2));
}

void TIETIFFHandler::MovePage(int32_t CurIndex, int32_t NewIndex) {
  Page(CurIndex);
  Page(NewIndex);
  TTagList moved = std::move(fPages[size_t(CurIndex)]);
  fPages.erase(fPages.begin() + CurIndex);
  fPages.insert(fPages.begin() + NewIndex, std::move(moved));
}

int32_t TIETIFFHandler::InsertPage(int32_t pageIndex) {
  if (pageIndex < 0 || pageIndex >= PageCount()) pageIndex = PageCount();
  fPages.insert(fPages.begin() + pageIndex, TTagList());
  return pageIndex;
}

int32_t TIETIFFHandler::InsertPage(int32_t pageIndex, TIETIFFHandler* sourceHandler, int32_t sourcePage) {
  const int32_t at = InsertPage(pageIndex);
  if (sourceHandler != nullptr && sourcePage >= 0 && sourcePage < sourceHandler->PageCount())
    for (int32_t i = 0; i < sourceHandler->GetTagsCount(sourcePage); ++i) CopyTag(sourcePage, i, sourceHandler, at);
  return at;
}

// ---- Tags ----

int32_t TIETIFFHandler::GetTagsCount(int32_t pageIndex) const {
  return pageIndex >= 0 && pageIndex < PageCount() ? int32_t(fPages[size_t(pageIndex)].size()) : 0;
}

int32_t TIETIFFHandler::GetTagCode(int32_t pageIndex, int32_t tagIndex) const {
  if (pageIndex >= PageCount()) return -1;
  return Tag(pageIndex, tagIndex).Code;
}

TIETagType TIETIFFHandler::GetTagType(int32_t pageIndex, int32_t tagIndex) const {
  if (pageIndex >= PageCount()) return ttUnknown;
  return TIETagType(Tag(pageIndex, tagIndex).Type);
}

int32_t TIETIFFHandler::GetTagLength(int32_t pageIndex, int32_t tagIndex) const {
  if (pageIndex >= PageCount()) return 0;
  return int32_t(Tag(pageIndex, tagIndex).Count);
}

int32_t TIETIFFHandler::GetTagLengthInBytes(int32_t pageIndex, int32_t tagIndex) const {
  if (pageIndex >= PageCount()) return 0;
  return int32_t(ByteLength(Tag(pageIndex, tagIndex)));
}

int32_t TIETIFFHandler::FindTag(int32_t pageIndex, int32_t tagCode) const {
  if (pageIndex < 0 || pageIndex >= PageCount()) return -1;
  const TTagList& l = fPages[size_t(pageIndex)];
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].Code == tagCode) return int32_t(i);
  return -1;
}

void TIETIFFHandler::DeleteTag(int32_t pageIndex, int32_t tagIndex) {
  Tag(pageIndex, tagIndex);
  TTagList& l = fPages[size_t(pageIndex)];
  l.erase(l.begin() + tagIndex);
}

void TIETIFFHandler::ChangeTagCode(int32_t pageIndex, int32_t tagIndex, int32_t newCode) {
  const TTag& t = Tag(pageIndex, tagIndex);
  if (IsSubDirectoryTag(t.Code) || PartnerOf(t.Code, fVersion) != 0) return;
  fPages[size_t(pageIndex)][size_t(tagIndex)].Code = uint16_t(newCode);
}

const uint8_t* TIETIFFHandler::ValueBytes(const TTag& T) const {
  return ByteLength(T) <= 4 ? T.Inline.data() : T.Data.data();
}

const uint8_t* TIETIFFHandler::GetValueRAW(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  const TTag& t = Tag(pageIndex, tagIndex);
  const uint64_t sz = TypeSize(t.Type);
  if (arrayIndex < 0 || uint64_t(arrayIndex) >= t.Count || sz == 0) return nullptr;
  const uint64_t at = uint64_t(arrayIndex) * sz;
  const size_t have = ByteLength(t) <= 4 ? 4 : t.Data.size();
  if (at + sz > have) return nullptr;
  return ValueBytes(t) + at;
}

int32_t TIETIFFHandler::GetInteger(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  // GetValueRAW checked that the whole value lies in the tag's bytes.
  const uint8_t* p = GetValueRAW(pageIndex, tagIndex, arrayIndex);
  if (p == nullptr) return 0;
  const bool le = !fBigEndian;
  switch (Tag(pageIndex, tagIndex).Type) {
    case ttByte:
    case ttAscii:
    case ttUndefined: return p[0];
    case ttSByte: return int8_t(p[0]);
    case ttShort: return TByteReader::Load16(p, le);
    case ttSShort: return int16_t(TByteReader::Load16(p, le));
    case ttLong:
    case ttSLong: return int32_t(TByteReader::Load32(p, le));
    default: return 0;
  }
}

double TIETIFFHandler::GetFloat(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  // GetValueRAW checked that the whole value lies in the tag's bytes.
  const uint8_t* p = GetValueRAW(pageIndex, tagIndex, arrayIndex);
  if (p == nullptr) return 0.0;
  const bool le = !fBigEndian;
  switch (Tag(pageIndex, tagIndex).Type) {
    case ttRational: {
      const uint32_t num = TByteReader::Load32(p, le), den = TByteReader::Load32(p + 4, le);
      return double(num) / double(den == 0 ? 1 : den);
    }
    case ttSRational: {
      const int32_t num = int32_t(TByteReader::Load32(p, le)), den = int32_t(TByteReader::Load32(p + 4, le));
      return double(num) / double(den == 0 ? 1 : den);
    }
    case ttFloat: {
      const uint32_t bits = TByteReader::Load32(p, le);
      float f;
      std::memcpy(&f, &bits, 4);
      return f;
    }
    case ttDouble: {
      const uint64_t bits = TByteReader::Load64(p, le);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    default: return 0.0;
  }
}

AnsiString TIETIFFHandler::GetString(int32_t pageIndex, int32_t tagIndex) const {
  if (tagIndex < 0) return AnsiString();
  const TTag& t = Tag(pageIndex, tagIndex);
  const size_t have = ByteLength(t) <= 4 ? size_t(ByteLength(t)) : t.Data.size();
  const uint8_t* p = ValueBytes(t);
  size_t n = std::min<size_t>(have, t.Count);
  while (n > 0 && p[n - 1] == 0) --n;
  return AnsiString(reinterpret_cast<const char*>(p), n);
}

QVariant TIETIFFHandler::GetValue(int32_t pageIndex, int32_t tagIndex, int32_t arrayIndex) const {
  switch (GetTagType(pageIndex, tagIndex)) {
    case ttAscii: return QVariant(AnsiToString(GetString(pageIndex, tagIndex)));
    case ttRational:
    case ttSRational:
    case ttFloat:
    case ttDouble: return QVariant(GetFloat(pageIndex, tagIndex, arrayIndex));
    case ttByte:
    case ttShort:
    case ttLong:
    case ttSByte:
    case ttUndefined:
    case ttSShort:
    case ttSLong: return QVariant(GetInteger(pageIndex, tagIndex, arrayIndex));
    default: return QVariant();
  }
}

void TIETIFFHandler::SetValue(int32_t pageIndex, int32_t tagCode, TIETagType tagType, const QVariant& value) {
  TTagList& l = Page(pageIndex);
  l.erase(std::remove_if(l.begin(), l.end(), [&](const TTag& T) { return T.Code == tagCode; }), l.end());
  TTag t;
  t.Code = uint16_t(tagCode);
  t.Type = uint16_t(tagType);
  t.Count = 1;
  std::vector<uint8_t> bytes;
  switch (uint16_t(tagType)) {
    case ttAscii: {
      const AnsiString s = StringToAnsi(value.toString());
      bytes.assign(s.begin(), s.end());
      bytes.push_back(0);
      t.Count = uint32_t(bytes.size());
      break;
    }
    case ttByte:
    case ttSByte: bytes.push_back(uint8_t(value.toLongLong())); break;
    case ttShort:
    case ttSShort: bytes.resize(2), Put16(bytes.data(), uint16_t(value.toLongLong())); break;
    case ttLong:
    case ttSLong:
    case ttLongOffset: bytes.resize(4), Put32(bytes.data(), uint32_t(value.toLongLong())); break;
    case ttRational:
    case ttSRational: {
      bytes.resize(8);
      const double num = std::trunc(value.toDouble() * 10000.0);
      const uint32_t n = tagType == ttRational ? uint32_t(std::clamp(num, 0.0, 4294967295.0))
                                               : uint32_t(int32_t(std::clamp(num, -2147483648.0, 2147483647.0)));
      Put32(bytes.data(), n);
      Put32(bytes.data() + 4, 10000);
      break;
    }
    case ttFloat: {
      const float f = float(value.toDouble());
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      bytes.resize(4), Put32(bytes.data(), bits);
      break;
    }
    case ttDouble: {
      const double d = value.toDouble();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      bytes.resize(8), Put64(bytes.data(), bits);
      break;
    }
    default: t.Count = 0; break;
  }
  if (bytes.size() > 4) {
    t.Data = std::move(bytes);
  } else if (!bytes.empty()) {
    std::memcpy(t.Inline.data(), bytes.data(), bytes.size());
  }
  l.push_back(std::move(t));
}

void TIETIFFHandler::SetValueRAW(int32_t pageIndex, int32_t tagCode, TIETagType tagType, int32_t dataNum,
                                 const void* buffer) {
  TTagList& l = Page(pageIndex);
  l.erase(std::remove_if(l.begin(), l.end(), [&](const TTag& T) { return T.Code == tagCode; }), l.end());
  TTag t;
  t.Code = uint16_t(tagCode);
  t.Type = uint16_t(uint8_t(tagType));
  t.Count = uint32_t(std::max(0, dataNum));
  const uint64_t len = ByteLength(t);
  if (len <= 4) {
    if (buffer != nullptr && len > 0) std::memcpy(t.Inline.data(), buffer, size_t(len));
  } else {
    t.Data.assign(size_t(len), 0);
    if (buffer != nullptr) std::memcpy(t.Data.data(), buffer, size_t(len));
  }
  l.push_back(std::move(t));
}

void TIETIFFHandler::CopyTag(int32_t srcPageIndex, int32_t srcTagIndex, TIETIFFHandler* source, int32_t dstPageIndex) {
  if (source == nullptr || srcPageIndex < 0 || srcPageIndex >= source->PageCount() || dstPageIndex < 0 ||
      dstPageIndex >= PageCount() || srcTagIndex < 0 || source->fBigEndian != fBigEndian)
    return;
  const TTag copy = source->Tag(srcPageIndex, srcTagIndex);
  TTagList& l = fPages[size_t(dstPageIndex)];
  const auto it = FindCode(l, copy.Code);
  if (it != l.end()) l.erase(it);
  l.push_back(copy);
}

void TIETIFFHandler::SaveTagToFile(int32_t pageIndex, int32_t tagIndex, const String& fileName) {
  if (tagIndex < 0) return;
  TTag t = Tag(pageIndex, tagIndex);
  SafeSaveToFileOrRaise(fileName, [&](TStream& s) {
    if (!t.Blocks.empty()) {
      for (const auto& b : t.Blocks)
        if (!b.empty()) s.WriteBuffer(b.data(), int64_t(b.size()));
    } else if (!t.Dirs.empty()) {
      WriteDirectory(&s, 0, t.Dirs[0]);
      const uint8_t zero[4] = {0, 0, 0, 0};
      s.WriteBuffer(zero, 4);
    } else if (ByteLength(t) > 4) {
      s.WriteBuffer(t.Data.data(), int64_t(t.Data.size()));
    } else if (ByteLength(t) > 0) {
      s.WriteBuffer(t.Inline.data(), int64_t(ByteLength(t)));
    }
  });
}

AnsiString TIETIFFHandler::GetTagDescription(int32_t pageIndex, int32_t tagIndex) const {
  if (pageIndex < 0 || pageIndex >= PageCount()) return "Unknown";
  return IETIFFTagName(Tag(pageIndex, tagIndex).Code);
}
