// Setting or removing one EXIF tag in the camera's own bytes.
#include "viewer/core/exif_tag_patch.h"

#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kTagExifIFD = 0x8769;
constexpr uint16_t kTagGpsIFD = 0x8825;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeUndefined = 7;
constexpr uint16_t kTypeShort = 3;
constexpr size_t kEntrySize = 12;
// An APP1 segment's length field counts itself: 65535 - 2 bytes of payload.
constexpr size_t kMaxSegmentPayload = 65533;
constexpr size_t kExifHeaderSize = 6;  // "Exif\0\0"

// The TIFF part of the block, with bounded reads and writes in its byte order.
class TTiffBytes {
 public:
  explicit TTiffBytes(std::vector<uint8_t> Data) : fData(std::move(Data)) {}
  bool Little() const { return fLittle; }
  bool ReadHeader() {
    if (fData.size() < 8) return false;
    if (fData[0] == 'I' && fData[1] == 'I') fLittle = true;
    else if (fData[0] == 'M' && fData[1] == 'M') fLittle = false;
    else return false;
    return U16(2) == 42;
  }
  size_t Size() const { return fData.size(); }
  const std::vector<uint8_t>& Data() const { return fData; }
  bool Has(size_t Offset, size_t Count) const { return TByteReader(fData).Has(Offset, Count); }
  uint16_t U16(size_t Offset) const { return TByteReader(fData, fLittle).U16At(Offset); }
  uint32_t U32(size_t Offset) const { return TByteReader(fData, fLittle).U32At(Offset); }
  void Put16(size_t Offset, uint16_t V) {
    Need(Offset, 2);
    const uint8_t b[2] = {uint8_t(V), uint8_t(V >> 8)};
    fData[Offset] = fLittle ? b[0] : b[1];
    fData[Offset + 1] = fLittle ? b[1] : b[0];
  }
  void Put32(size_t Offset, uint32_t V) {
    Need(Offset, 4);
    for (int i = 0; i < 4; ++i) fData[Offset + size_t(i)] = uint8_t(V >> (fLittle ? 8 * i : 8 * (3 - i)));
  }
  void PutBytes(size_t Offset, const uint8_t* Bytes, size_t Count) {
    Need(Offset, Count);
    if (Count > 0) std::memcpy(fData.data() + Offset, Bytes, Count);
  }
  // Room for Count bytes at the end, at an even offset as directories and
  // values must start, past the bytes KeepClear names; returns where they go.
  size_t Append(size_t Count) {
    if (fData.size() < fClearEnd) fData.resize(fClearEnd, 0);
    if (fData.size() % 2 != 0) fData.push_back(0);
    const size_t at = fData.size();
    fData.resize(at + Count, 0);
    return at;
  }
  std::vector<uint8_t> Slice(size_t Offset, size_t Count) const {
    const auto bytes = TByteReader(fData).BytesAt(Offset, Count);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // A value cut off by the block's end claims bytes past it: what is
  // appended goes after them, so that the value never reads as ours.
  void KeepClear(size_t End) { fClearEnd = std::max(fClearEnd, End); }
  void ZeroExtend(size_t Size) { fData.resize(std::max(fData.size(), Size), 0); }

 private:
  void Need(size_t Offset, size_t Count) const {
    if (!Has(Offset, Count)) throw EReadError(QStringLiteral("Read beyond the end of the data"));
  }
  std::vector<uint8_t> fData;
  bool fLittle = true;
  size_t fClearEnd = 0;
};

struct TDirectory {
  size_t Offset = 0;
  uint16_t Count = 0;
};

// A directory whose entry table and next-directory pointer lie inside the block.
bool ReadDirectory(const TTiffBytes& T, size_t Offset, TDirectory& D) {
  if (Offset < 8 || !T.Has(Offset, 2)) return false;
  D.Offset = Offset;
  D.Count = T.U16(Offset);
  return T.Has(Offset + 2, size_t(D.Count) * kEntrySize + 4);
}

size_t EntryAt(const TDirectory& D, size_t Index) { return D.Offset + 2 + Index * kEntrySize; }

int FindEntry(const TTiffBytes& T, const TDirectory& D, uint16_t Tag) {
  for (size_t i = 0; i < D.Count; ++i)
    if (T.U16(EntryAt(D, i)) == Tag) return int(i);
  return -1;
}

// The entry's value bytes: where they stand (inside the entry when they fit
// its four bytes) and how many there are; false for a count that overflows.
bool ValueSpan(const TTiffBytes& T, size_t Entry, size_t& At, size_t& Bytes) {
  const size_t unit = size_t(IETiffTypeSize(T.U16(Entry + 2)));
  const uint32_t count = T.U32(Entry + 4);
  if (unit == 0 || count > UINT32_MAX / unit) return false;
  Bytes = size_t(count) * unit;
  At = Bytes <= 4 ? Entry + 8 : size_t(T.U32(Entry + 8));
  return true;
}

// Writes the entry's type, count and value; a value of more than four bytes
// goes where the old one stood when it fits there, else to the block's end.
void WriteEntry(TTiffBytes& T, size_t Entry, uint16_t Type, uint32_t Count, const std::vector<uint8_t>& Value,
                bool Reuse) {
  size_t oldAt = 0, oldBytes = 0;
  const bool hadOld = Reuse && ValueSpan(T, Entry, oldAt, oldBytes) && oldBytes > 4 && T.Has(oldAt, oldBytes);
  T.Put16(Entry + 2, Type);
  T.Put32(Entry + 4, Count);
  if (Value.size() <= 4) {
    uint8_t inline4[4] = {0, 0, 0, 0};
    std::copy(Value.begin(), Value.end(), inline4);
    T.PutBytes(Entry + 8, inline4, 4);
    return;
  }
  size_t at = 0;
  if (hadOld && Value.size() <= oldBytes) {
    at = oldAt;
    // The old value's tail would linger as stray bytes: cleared.
    const std::vector<uint8_t> zeros(oldBytes, 0);
    T.PutBytes(at, zeros.data(), zeros.size());
  } else {
    at = T.Append(Value.size());
  }
  T.PutBytes(at, Value.data(), Value.size());
  T.Put32(Entry + 8, uint32_t(at));
}

// Removes entry Index: the entries after it and the next-directory pointer
// move up, the freed bytes at the end are cleared.
void RemoveEntry(TTiffBytes& T, const TDirectory& D, size_t Index) {
  const size_t from = EntryAt(D, Index + 1);
  const size_t end = EntryAt(D, D.Count) + 4;
  const std::vector<uint8_t> rest = T.Slice(from, end - from);
  T.PutBytes(EntryAt(D, Index), rest.data(), rest.size());
  const uint8_t zeros[kEntrySize] = {};
  T.PutBytes(end - kEntrySize, zeros, kEntrySize);
  T.Put16(D.Offset, uint16_t(D.Count - 1));
}

// Copies the directory to the block's end with one more entry in tag order
// and returns the copy's offset and the new entry's; the caller points the
// directory's parent at the copy.
size_t GrowDirectory(TTiffBytes& T, const TDirectory& D, uint16_t Tag, size_t& NewEntry) {
  size_t position = D.Count;
  for (size_t i = 0; i < D.Count; ++i)
    if (T.U16(EntryAt(D, i)) > Tag) {
      position = i;
      break;
    }
  const std::vector<uint8_t> before = T.Slice(EntryAt(D, 0), position * kEntrySize);
  const std::vector<uint8_t> after = T.Slice(EntryAt(D, position), (D.Count - position) * kEntrySize + 4);
  const size_t at = T.Append(2 + (size_t(D.Count) + 1) * kEntrySize + 4);
  T.Put16(at, uint16_t(D.Count + 1));
  T.PutBytes(at + 2, before.data(), before.size());
  NewEntry = at + 2 + position * kEntrySize;
  T.Put16(NewEntry, Tag);
  T.PutBytes(NewEntry + kEntrySize, after.data(), after.size());
  return at;
}

// A new directory of one entry (and no next one) at the block's end.
size_t NewDirectory(TTiffBytes& T, uint16_t Tag, size_t& NewEntry) {
  const size_t at = T.Append(2 + kEntrySize + 4);
  T.Put16(at, 1);
  NewEntry = at + 2;
  T.Put16(NewEntry, Tag);
  return at;
}

// Where the block's parts lie, as byte ranges: the header, every entry table
// (with its count and next-directory pointer) and every value kept outside
// its entry, the thumbnail included. An offset the camera wrote is trusted
// only once its range overlaps none of the others: a value or directory
// written over another part would damage it, and the edit is refused.
class TBlockLayout {
 public:
  struct TSpan {
    size_t Begin = 0, End = 0;
    friend bool operator==(const TSpan&, const TSpan&) = default;
  };

  // Parts cut off by the block's end claim bytes past it, which a grown
  // block fills with zeros before anything is appended: the layout is that
  // of the block so grown (where a directory cut off may turn readable, its
  // entries then count), taken again until it claims nothing more.
  explicit TBlockLayout(const TTiffBytes& T) : fView(T) {
    for (int round = 0; round < kMaxRounds; ++round) {
      Build();
      if (fClaimedEnd <= fView.Size()) {
        fStable = true;
        break;
      }
      fView.ZeroExtend(fClaimedEnd);
    }
    fClaimedEnd = std::max(fClaimedEnd, fView.Size() > T.Size() ? fView.Size() : 0);
  }

  static TSpan Table(const TDirectory& D) { return {D.Offset, EntryAt(D, D.Count) + 4}; }
  // The end of the bytes past the block that its parts claim (0: none),
  // as far as a block that fits its segment could reach.
  size_t ClaimedEnd() const { return fClaimedEnd; }
  // False when the claims kept reaching further: the block is refused.
  bool Stable() const { return fStable; }
  // Whether a directory's entries run past any block a segment holds.
  bool Endless() const { return fEndless; }

  // Whether Span overlaps a part other than itself (one range equal to it
  // is its own).
  bool OverlapsOthers(TSpan Span) const {
    bool ownSeen = false;
    for (const TSpan& s : fSpans) {
      if (s == Span && !ownSeen) {
        ownSeen = true;
        continue;
      }
      if (s.Begin < Span.End && Span.Begin < s.End) return true;
    }
    return false;
  }

 private:
  // Bounds the walk of a hostile block that points everywhere.
  static constexpr int kMaxDirectories = 32;
  static constexpr int kMaxRounds = 8;
  static constexpr size_t kMaxTiffBytes = kMaxSegmentPayload - kExifHeaderSize;

  void Build() {
    const TTiffBytes& T = fView;
    fSpans.clear(), fWalked.clear(), fPointed.clear(), fClaimedEnd = 0, fEndless = false;
    Add({0, 8});
    // The chain of main directories (the image, then the thumbnail's), then
    // what they point to. A chain that comes back to a directory ends there.
    size_t next = T.U32(4);
    for (int i = 0; i < kMaxDirectories && next != 0 && !Seen(next); ++i) {
      TDirectory d;
      if (!ReadDirectory(T, next, d)) {
        AddUnreadable(next);
        break;
      }
      Walk(d);
      next = T.U32(EntryAt(d, d.Count));
    }
    // Each pointer is followed once; two pointers to one place give two
    // ranges there, which then overlap each other.
    for (size_t i = 0; i < fPointed.size() && i < size_t(kMaxDirectories); ++i) {
      TDirectory d;
      if (!ReadDirectory(T, fPointed[i], d)) {
        AddUnreadable(fPointed[i]);
        continue;
      }
      if (Seen(d.Offset)) {
        Add(Table(d));
        continue;
      }
      Walk(d);
    }
  }

  bool Seen(size_t Offset) const { return std::find(fWalked.begin(), fWalked.end(), Offset) != fWalked.end(); }
  // A value that runs past the block's end is unreadable, so none of its
  // bytes are anyone's to keep; but a block that grows would bring them in.
  void Add(TSpan Span) {
    if (Span.Begin >= Span.End) return;
    if (Span.End <= fView.Size()) fSpans.push_back(Span);
    else if (Span.End <= kMaxTiffBytes) fClaimedEnd = std::max(fClaimedEnd, Span.End);
  }
  // A directory cut off by the block's end reads as none now, but bytes
  // appended there would give it entries: its count and next pointer at
  // least, and the entries a count in the block names, are claimed.
  // One whose entries would run past any block a segment holds claims every
  // byte from it on, whatever is appended: it is damage, and the block is
  // refused.
  void AddUnreadable(size_t Offset) {
    if (Offset < 8 || Offset >= kMaxTiffBytes) return;
    const size_t count = fView.Has(Offset, 2) ? fView.U16(Offset) : 0;
    const TSpan table{Offset, Offset + 2 + count * kEntrySize + 4};
    if (table.End > kMaxTiffBytes) fEndless = true;
    Add(table);
  }
  void Walk(const TDirectory& D) {
    constexpr uint16_t kTagInteropIFD = 0xA005, kTagThumbnailOffset = 0x0201, kTagThumbnailLength = 0x0202;
    fWalked.push_back(D.Offset);
    Add(Table(D));
    size_t thumbnail = 0, thumbnailLength = 0;
    for (size_t i = 0; i < D.Count; ++i) {
      const size_t entry = EntryAt(D, i);
      const uint16_t tag = fView.U16(entry);
      size_t at = 0, bytes = 0;
      if (ValueSpan(fView, entry, at, bytes) && bytes > 4) Add({at, at + bytes});
      if (tag == kTagExifIFD || tag == kTagGpsIFD || tag == kTagInteropIFD) fPointed.push_back(fView.U32(entry + 8));
      if (tag == kTagThumbnailOffset) thumbnail = fView.U32(entry + 8);
      if (tag == kTagThumbnailLength) thumbnailLength = fView.U32(entry + 8);
    }
    if (thumbnail > 0) Add({thumbnail, thumbnail + thumbnailLength});
  }

  TTiffBytes fView;
  bool fStable = false, fEndless = false;
  std::vector<TSpan> fSpans;
  std::vector<size_t> fWalked;
  std::vector<size_t> fPointed;
  size_t fClaimedEnd = 0;
};

struct TSegment {
  size_t Start = 0;    // the 0xFF of the marker
  size_t Payload = 0;  // after the length field
  size_t Length = 0;   // payload bytes
};

// The first APP1 segment with an EXIF header before the scan; false when the
// header segments do not read (a missing SOI, a segment past the end).
bool FindExifSegment(const std::vector<uint8_t>& Jpeg, TSegment& Found, bool& Present) {
  Present = false;
  const TByteReader r(Jpeg, false);
  if (!r.Has(0, 2) || Jpeg[0] != 0xFF || Jpeg[1] != 0xD8) return false;
  size_t pos = 2;
  for (;;) {
    if (!r.Has(pos, 2) || Jpeg[pos] != 0xFF) return false;
    size_t m = pos + 1;
    while (r.Has(m, 1) && Jpeg[m] == 0xFF) ++m;  // fill bytes
    if (!r.Has(m, 1)) return false;
    const uint8_t marker = Jpeg[m];
    if (marker == 0xDA || marker == 0xD9) return true;  // no EXIF before the scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos = m + 1;
      continue;
    }
    if (!r.Has(m + 1, 2)) return false;
    const size_t length = r.BE16At(m + 1);
    if (length < 2 || !r.Has(m + 1, length)) return false;
    if (marker == 0xE1 && length - 2 >= kExifHeaderSize && std::memcmp(Jpeg.data() + m + 3, "Exif\0\0", 6) == 0) {
      Found = TSegment{pos, m + 3, length - 2};
      Present = true;
      return true;
    }
    pos = m + 1 + length;
  }
}

// The bytes of a value in the block's byte order: each element of Unit
// bytes reversed for a big-endian block.
std::vector<uint8_t> InBlockOrder(const TTiffBytes& T, std::vector<uint8_t> Bytes, size_t Unit) {
  if (T.Little() || Unit < 2) return Bytes;
  for (size_t at = 0; at + Unit <= Bytes.size(); at += Unit)
    std::reverse(Bytes.begin() + ptrdiff_t(at), Bytes.begin() + ptrdiff_t(at + Unit));
  return Bytes;
}

// The element size that turns with the byte order: a rational's halves.
size_t SwapUnit(uint16_t Type) {
  const size_t size = size_t(IETiffTypeSize(Type));
  constexpr uint16_t kTypeRational = 5, kTypeSRational = 10;
  return Type == kTypeRational || Type == kTypeSRational ? 4 : size;
}

uint16_t PointerTag(TExifDirectory Directory) { return Directory == TExifDirectory::Gps ? kTagGpsIFD : kTagExifIFD; }

// Applies the edit to the TIFF data; false with Reason when the directories
// do not read.
bool EditTiff(TTiffBytes& T, const TExifTagEdit& Edit, bool& Changed, String& Reason) {
  Changed = false;
  TDirectory ifd0;
  if (!ReadDirectory(T, T.U32(4), ifd0)) {
    Reason = QStringLiteral("the EXIF block's first directory is damaged");
    return false;
  }
  // Every edit writes into the first directory (an entry, or the pointer to
  // a grown copy of the directory edited), so it must stand alone.
  const TBlockLayout layout(T);
  if (!layout.Stable()) {
    Reason = QStringLiteral("the EXIF block's parts keep pointing past its end");
    return false;
  }
  if (layout.Endless()) {
    Reason = QStringLiteral("a directory of the EXIF block runs past the end of any block a JPEG segment can hold");
    return false;
  }
  if (layout.OverlapsOthers(TBlockLayout::Table(ifd0))) {
    Reason = QStringLiteral("the EXIF block's first directory lies over another part of the block");
    return false;
  }
  T.KeepClear(layout.ClaimedEnd());
  const bool remove = Edit.Kind == TExifTagEdit::TKind::Remove;
  uint16_t type = kTypeUndefined;
  std::vector<uint8_t> value;
  uint32_t count = 0;
  switch (Edit.Kind) {
    case TExifTagEdit::TKind::Remove: break;
    case TExifTagEdit::TKind::SetShort:
      type = kTypeShort;
      value = InBlockOrder(T, {uint8_t(Edit.Short), uint8_t(Edit.Short >> 8)}, 2);
      count = 1;
      break;
    case TExifTagEdit::TKind::SetUndefined:
      value = Edit.Bytes;
      count = uint32_t(value.size());
      break;
    case TExifTagEdit::TKind::SetValue:
      type = Edit.Type;
      value = InBlockOrder(T, Edit.Bytes, SwapUnit(Edit.Type));
      count = Edit.Count;
      break;
    case TExifTagEdit::TKind::SetUnicodeComment: {
      value.assign(kExifUserCommentUNICODE, kExifUserCommentUNICODE + 8);
      for (QChar c : Edit.Text) {
        const uint16_t u = c.unicode();
        const uint8_t pair[2] = {T.Little() ? uint8_t(u) : uint8_t(u >> 8), T.Little() ? uint8_t(u >> 8) : uint8_t(u)};
        value.insert(value.end(), pair, pair + 2);
      }
      count = uint32_t(value.size());
      break;
    }
  }

  // The directory to edit, and how to point its parent at a grown copy.
  TDirectory dir = ifd0;
  int pointerEntry = -1;
  if (Edit.Directory != TExifDirectory::Image) {
    const uint16_t pointerTag = PointerTag(Edit.Directory);
    pointerEntry = FindEntry(T, ifd0, pointerTag);
    if (pointerEntry < 0) {
      if (remove) return true;
      // No such directory yet: a new one, then its pointer into the first.
      size_t entry = 0;
      const size_t at = NewDirectory(T, Edit.Tag, entry);
      WriteEntry(T, entry, type, count, value, false);
      size_t pointer = 0;
      const size_t grown = GrowDirectory(T, ifd0, pointerTag, pointer);
      WriteEntry(T, pointer, kTypeLong, 1, {0, 0, 0, 0}, false);
      T.Put32(pointer + 8, uint32_t(at));
      T.Put32(4, uint32_t(grown));
      Changed = true;
      return true;
    }
    if (!ReadDirectory(T, T.U32(EntryAt(ifd0, size_t(pointerEntry)) + 8), dir)) {
      Reason = Edit.Directory == TExifDirectory::Gps ? QStringLiteral("the GPS directory is damaged")
                                                     : QStringLiteral("the EXIF directory is damaged");
      return false;
    }
    if (layout.OverlapsOthers(TBlockLayout::Table(dir))) {
      Reason = Edit.Directory == TExifDirectory::Gps
                   ? QStringLiteral("the GPS directory lies over another part of the block")
                   : QStringLiteral("the EXIF directory lies over another part of the block");
      return false;
    }
  }
  const int index = FindEntry(T, dir, Edit.Tag);
  if (remove) {
    if (index < 0) return true;
    RemoveEntry(T, dir, size_t(index));
    Changed = true;
    return true;
  }
  if (index >= 0) {
    // An entry that already holds the value stays as it is.
    const size_t entry = EntryAt(dir, size_t(index));
    size_t at = 0, bytes = 0;
    if (T.U16(entry + 2) == type && T.U32(entry + 4) == count && ValueSpan(T, entry, at, bytes) &&
        bytes == value.size() && T.Has(at, bytes) && T.Slice(at, bytes) == value)
      return true;
    // The old value's place is reused when the new value fits there, so the
    // edit goes on only when that place is the entry's own and in the block.
    if (ValueSpan(T, entry, at, bytes) && bytes > 4) {
      if (!T.Has(at, bytes)) {
        Reason = QStringLiteral("the value of the entry to change runs past the end of the EXIF block");
        return false;
      }
      if (layout.OverlapsOthers({at, at + bytes})) {
        Reason = QStringLiteral(
            "the value of the entry to change lies over the EXIF block's header, a directory or another value");
        return false;
      }
    }
    WriteEntry(T, entry, type, count, value, true);
  } else {
    size_t entry = 0;
    const size_t grown = GrowDirectory(T, dir, Edit.Tag, entry);
    WriteEntry(T, entry, type, count, value, false);
    if (Edit.Directory == TExifDirectory::Image) T.Put32(4, uint32_t(grown));
    else T.Put32(EntryAt(ifd0, size_t(pointerEntry)) + 8, uint32_t(grown));
  }
  Changed = true;
  return true;
}

}  // namespace

TExifPatchResult PatchJpegExifTag(const std::vector<uint8_t>& Jpeg, const TExifTagEdit& Edit,
                                  std::vector<uint8_t>& Out, String& Reason) {
  return PatchJpegExifTags(Jpeg, {Edit}, Out, Reason);
}

TExifPatchResult PatchJpegExifTags(const std::vector<uint8_t>& Jpeg, const std::vector<TExifTagEdit>& Edits,
                                   std::vector<uint8_t>& Out, String& Reason) {
  Out.clear();
  TSegment segment;
  bool present = false;
  if (!FindExifSegment(Jpeg, segment, present)) {
    Reason = QStringLiteral("the file is not a well-formed JPEG");
    return TExifPatchResult::Failed;
  }
  if (!present) return TExifPatchResult::NoExifBlock;
  const size_t tiffStart = segment.Payload + kExifHeaderSize;
  TTiffBytes tiff(std::vector<uint8_t>(Jpeg.begin() + ptrdiff_t(tiffStart),
                                       Jpeg.begin() + ptrdiff_t(segment.Payload + segment.Length)));
  if (!tiff.ReadHeader()) {
    Reason = QStringLiteral("the EXIF block has no TIFF header");
    return TExifPatchResult::Failed;
  }
  bool changed = false;
  try {
    for (const TExifTagEdit& edit : Edits) {
      bool one = false;
      if (!EditTiff(tiff, edit, one, Reason)) return TExifPatchResult::Failed;
      changed = changed || one;
    }
  } catch (const EReadError&) {
    Reason = QStringLiteral("the EXIF block is damaged");
    return TExifPatchResult::Failed;
  }
  if (!changed) return TExifPatchResult::Unchanged;
  if (tiff.Size() + kExifHeaderSize > kMaxSegmentPayload) {
    Reason = QStringLiteral("the EXIF block would not fit its JPEG segment");
    return TExifPatchResult::Failed;
  }
  const size_t payload = tiff.Size() + kExifHeaderSize;
  Out.reserve(Jpeg.size() + payload);
  Out.insert(Out.end(), Jpeg.begin(), Jpeg.begin() + ptrdiff_t(segment.Start));
  const size_t length = payload + 2;
  const uint8_t head[4] = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length & 0xFF)};
  Out.insert(Out.end(), head, head + 4);
  Out.insert(Out.end(), Jpeg.begin() + ptrdiff_t(segment.Payload), Jpeg.begin() + ptrdiff_t(tiffStart));
  Out.insert(Out.end(), tiff.Data().begin(), tiff.Data().end());
  Out.insert(Out.end(), Jpeg.begin() + ptrdiff_t(segment.Payload + segment.Length), Jpeg.end());
  return TExifPatchResult::Patched;
}
