// The EXIF, GPS and interoperability directories of a page, written from its
// TIOParams. A sub-directory's entries are collected by a directory writer of
// their own whose out-of-line values go to a memory stream; once the
// directory's place in the parent stream is known, the entries are moved by
// that place and the directory is written, followed by the memory stream.
#include "imaging/metadata/exif_dir_writer.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/exif_source_entries.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/metadata/tags_handler.h"
#include "imaging/metadata/tiff_directory_walk.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_ifd_writer.h"
#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

constexpr int64_t kEntrySize = 12;

bool IsSubDirectoryTag(uint16_t Tag) { return Tag == kTagExifIFD || Tag == kTagGpsIFD || Tag == kTagInteropIFD; }

int64_t ValueLength(const TTIFFTAG& t) { return int64_t(uint32_t(t.DataNum)) * IETiffTypeSize(t.DataType); }

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// An entry as it is written to the file (little-endian).
void PutEntry(uint8_t* p, const TTIFFTAG& t) {
  Put16(p, t.IdTag);
  Put16(p + 2, t.DataType);
  Put32(p + 4, uint32_t(t.DataNum));
  std::memcpy(p + 8, &t.DataPos, 4);  // the writer keeps DataPos little-endian
}

// Entry Index of a little-endian entry table.
TTIFFTAG GetEntry(const TByteReader& Entries, size_t Index) {
  const size_t e = Index * size_t(kEntrySize);
  TTIFFTAG t;
  t.IdTag = Entries.U16At(e);
  t.DataType = Entries.U16At(e + 2);
  t.DataNum = int32_t(Entries.U32At(e + 4));
  std::memcpy(&t.DataPos, Entries.BytesAt(e + 8, 4).data(), 4);
  return t;
}

// Whether maker notes are written decoded, their offsets then following the
// note. Notes kept as raw bytes are written, and stay, unchanged.
bool MakerNotesMove() {
  const TIEEXIFMakerNotesHandling handling = IEGetGlobalSettings()->EXIFMakerNotesHandling();
  return handling != iemhMaintainRawOnly && handling != iemhDecodeAndSaveRaw;
}

uint32_t Moved(uint32_t Position, int64_t Offset) { return Int64ToDWordChecked(int64_t(Position) + Offset); }

// The relocation of RelocateTIFFDirectory, with the directories already on
// the way so that a loop ends.
void RelocateDirectory(TStream* Stream, int64_t Position, int64_t Offset, TStream* DataStream, int32_t Depth,
                       std::set<std::pair<TStream*, int64_t>>& Visited) {
  if (Stream == nullptr || Depth > kMaxTIFFSubDirectoryDepth || !Visited.insert({Stream, Position}).second) return;
  const int64_t saved = Stream->Position();
  const TTIFFDirectoryStream source(Stream, 0, true);
  TTIFFDirectory dir;
  std::vector<uint8_t> entries;
  if (source.ReadDirectory(Position, dir)) entries = source.ReadEntries(dir, 0xFFFF);
  if (entries.empty()) {
    Stream->SetPosition(saved);
    return;
  }
  const TByteReader table(entries, true);
  const int64_t n = int64_t(entries.size()) / kEntrySize;
  for (int64_t i = 0; i < n; ++i) {
    const TTIFFTAG t = GetEntry(table, size_t(i));
    const int64_t offset = table.U32At(size_t(i * kEntrySize + 8));
    if (ValueLength(t) > 4) {
      if (t.IdTag == kTagMakerNote && DataStream != nullptr && MakerNotesMove()) {
        TIETagsHandlerRelocator relocator(DataStream, offset, Offset, true);
        relocator.Relocate();
      }
    } else if (IsSubDirectoryTag(t.IdTag)) {
      RelocateDirectory(DataStream, offset, Offset, DataStream, Depth + 1, Visited);
    } else {
      continue;
    }
    const int64_t moved = offset + Offset;
    if (moved < 0 || moved > int64_t(UINT32_MAX)) continue;
    Put32(entries.data() + i * kEntrySize + 8, uint32_t(moved));
  }
  Stream->SetPosition(Position + 2);
  Stream->WriteBuffer(entries.data(), int64_t(entries.size()));
  Stream->SetPosition(saved);
}

// Texts held in their entry (count = length, no NUL) when they fit; a longer
// text still gets written, out of line with its NUL.
// Short texts keep their NUL inside the entry (a GPS reference "N" counts
// 2, as EXIF defines it), longer ones go out of line; an empty text writes
// no entry, since an ASCII value of count 0 is not valid.
void WriteInlineText(TIETIFFIFDWriter& W, TStream* S, uint16_t Tag, const AnsiString& Text, bool& Abort) {
  W.WriteString(S, Tag, Text, Abort);
}

// Version fields ("0230") are four UNDEFINED bytes in EXIF, not text.
void WriteVersion(TIETIFFIFDWriter& W, uint16_t Tag, const AnsiString& Text) {
  const AnsiString v = Text.substr(0, 4);
  if (v.empty()) return;
  uint8_t b[4] = {0, 0, 0, 0};
  std::memcpy(b, v.data(), v.size());
  W.AddTag(Tag, ttUndefined, int32_t(v.size()), uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                                     uint32_t(b[3]) << 24);
}

// Brightness and exposure bias are signed quantities: SRATIONAL, so that
// other readers see the sign.
void WriteSignedRational(TIETIFFIFDWriter& W, TStream* S, uint16_t Tag, double Value, bool& Abort,
                         const TIEArrayOfInteger* List) {
  if (!IETagInList(List, Tag)) return;
  int32_t num = 0, den = 1;
  RationalFromFloat(Value, num, den, 5e-9);
  uint8_t b[8];
  Put32(b, uint32_t(num));
  Put32(b + 4, uint32_t(den));
  const int64_t pos = IEAlignStreamWord(S, Abort);
  SafeStreamWrite(S, Abort, b, 8);
  W.AddTag(Tag, ttSRational, 1, Int64ToDWordChecked(pos));
}

// A dimension as LONG: EXIF allows SHORT too, but libtiff takes only LONG
// and warns on every read of a page that has the other.
void WriteDimension(TIETIFFIFDWriter& W, uint16_t Tag, int32_t Value, const TIEArrayOfInteger* List) {
  if (!IETagInList(List, Tag)) return;
  W.WriteSingleLong(Tag, uint32_t(std::max(Value, 0)));
}

void WriteShortIfSet(TIETIFFIFDWriter& W, uint16_t Tag, int32_t Value) {
  if (Value != -1) W.WriteSingleShort(Tag, uint16_t(Value));
}

void WriteRationalIfSet(TIETIFFIFDWriter& W, TStream* S, uint16_t Tag, double Value, bool& Abort) {
  if (Value != -1) W.WriteSingleRational(S, Tag, Value, Abort);
}

// Writes the sub-directory W (whose out-of-line values sit in M, positions
// counted from M's start) at the parent stream's next even position, moves
// its offsets (and those of the directories and maker note it points to
// inside M) by where M lands, and appends M. Returns the directory's
// position.
uint32_t WriteSubDirectory(TStream* Parent, TIETIFFIFDWriter& W, TMemoryStream& M, bool RelocateMakerNote,
                           bool& Abort) {
  IEAlignStreamWord(Parent, Abort);
  const int64_t P = Parent->Position();
  W.ReorderTags();
  const int64_t n = W.Count();
  const int64_t D = P + kEntrySize * n + 6;
  std::set<std::pair<TStream*, int64_t>> visited;
  for (TTIFFTAG& t : W.Items) {
    if (ValueLength(t) > 4) {
      if (t.IdTag == kTagMakerNote && RelocateMakerNote) {
        TIETagsHandlerRelocator relocator(&M, t.DataPos, D, true);
        relocator.Relocate();
      }
      t.DataPos = Moved(t.DataPos, D);
    } else if (IsSubDirectoryTag(t.IdTag)) {
      RelocateDirectory(&M, t.DataPos, D, &M, 1, visited);
      t.DataPos = Moved(t.DataPos, D);
    }
  }
  std::vector<uint8_t> dir(static_cast<size_t>(2 + kEntrySize * n + 4), 0);
  Put16(dir.data(), uint16_t(n));
  for (int64_t i = 0; i < n; ++i) PutEntry(dir.data() + 2 + i * kEntrySize, W.Items[size_t(i)]);
  SafeStreamWrite(Parent, Abort, dir.data(), int64_t(dir.size()));
  SafeStreamWrite(Parent, Abort, M.Memory(), M.Size());
  return Int64ToDWordChecked(P);
}

// The interoperability directory inside the EXIF directory's data area.
void WriteInteropDirectory(TIETIFFIFDWriter& Exif, TMemoryStream& M, TIOParams* P, bool& Abort) {
  TIETIFFIFDWriter interop;
  interop.WriteString(&M, 1, P->EXIF_InteropIndex, Abort);
  WriteVersion(interop, 2, P->EXIF_InteropVersion);
  const int64_t at = interop.WriteIFD(&M, 0, Abort);
  Exif.WriteSingleLong(kTagInteropIFD, Int64ToDWordChecked(at));
}

// 8 code bytes, then the comment: UTF-16 and two zero bytes for the
// "UNICODE" code, else 8-bit text and one zero byte.
std::vector<uint8_t> UserCommentBytes(const AnsiString& Code, const String& Comment) {
  std::vector<uint8_t> b(Code.begin(), Code.end());
  if (std::memcmp(Code.data(), kExifUserCommentUNICODE, 8) == 0) {
    for (QChar c : Comment) {
      b.push_back(uint8_t(c.unicode()));
      b.push_back(uint8_t(c.unicode() >> 8));
    }
    b.push_back(0);
    b.push_back(0);
  } else {
    const AnsiString text = StringToAnsi(Comment);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
  }
  return b;
}

// Returns whether the maker note went out decoded (its offsets then move with
// the directory).
bool WriteMakerNote(TIETIFFIFDWriter& W, TMemoryStream& M, TIOParams* P, bool& Abort) {
  TIETagsHandler* note = P->EXIF_MakerNote();
  if (note == nullptr) return false;
  const TIEEXIFMakerNotesHandling handling = IEGetGlobalSettings()->EXIFMakerNotesHandling();
  if (handling == iemhDiscard) return false;
  const bool decodedEmpty = note->TagCount() <= 0;
  // A decoded note whose offsets count from its own start or header does not
  // depend on where it sits: its raw bytes are the same note with nothing
  // lost (sub-directories inside it included, which decoding cannot carry).
  const bool selfContained = !decodedEmpty && note->EXIFMakerInfo().base == iemnTIFFHeader;
  // A note that could not be decoded goes out as it came in, whatever the
  // setting (short of iemhDiscard): writing nothing would lose it.
  const bool raw = !note->UnparsedData().empty() &&
                   (handling == iemhDecodeAndSaveRaw || handling == iemhMaintainRawOnly || selfContained ||
                    decodedEmpty);
  if (raw) {
    W.WriteArrayOfByte(&M, kTagMakerNote, ttUndefined, note->UnparsedData(), Abort);
    return false;
  }
  if (decodedEmpty) return false;
  const int64_t at = IEAlignStreamWord(&M, Abort);
  const uint32_t length = note->WriteToStream(&M, 0, &Abort);
  if (length == 0) return false;
  W.AddTag(kTagMakerNote, ttUndefined, int32_t(length), Int64ToDWordChecked(at));
  return true;
}

using TSourceEntry = TIOEXIFFields::TUnmodelledEntry;

// An entry added to W with Count values of Type in Bytes (little-endian):
// in the entry when they fit, else out of line in Out.
void AddEntry(TIETIFFIFDWriter& W, TStream* Out, uint16_t Tag, uint16_t Type, uint32_t Count,
              const std::vector<uint8_t>& Bytes, bool& Abort) {
  if (Bytes.size() <= 4) {
    uint32_t field = 0;
    for (size_t i = 0; i < Bytes.size(); ++i) field |= uint32_t(Bytes[i]) << (8 * i);
    W.AddTag(Tag, Type, int32_t(Count), field);
  } else {
    W.WriteArrayOfByte(Out, Tag, Type, Bytes, Abort);
    W.Items.back().DataNum = int32_t(Count);  // values, not bytes
  }
}

bool HasTag(const TIETIFFIFDWriter& W, uint16_t Tag) {
  return std::any_of(W.Items.begin(), W.Items.end(), [&](const TTIFFTAG& t) { return t.IdTag == Tag; });
}

// The entries read from the source that the record does not model, added to
// the directory W unless it has the tag already. A maker note the settings
// discarded on reading is among them, written back only in place.
void PassThroughUnmodelled(TIETIFFIFDWriter& W, TStream* Out, const TIOParams* P, TSourceEntry::TDirectory Directory,
                           bool& Abort) {
  for (const TSourceEntry& e : P->EXIF_Unmodelled) {
    if (e.Directory != Directory || e.Value.empty()) continue;
    if (e.Tag == kTagMakerNote && !TIEExifInPlaceScope::Active()) continue;
    if (Directory == TSourceEntry::Image && IEExifImageTagOfThePage(e.Tag)) continue;
    if (HasTag(W, e.Tag)) continue;
    AddEntry(W, Out, e.Tag, e.Type, e.Count, e.Value, Abort);
  }
}

// ---- A field written in its source entry's form ----------------------------------

enum class TValueKind { Text, Integer, Rational, Bytes };

TValueKind KindOf(uint16_t Type) {
  switch (Type) {
    case ttAscii: return TValueKind::Text;
    case ttByte:
    case ttShort:
    case ttLong:
    case ttSByte:
    case ttSShort:
    case ttSLong: return TValueKind::Integer;
    case ttRational:
    case ttSRational: return TValueKind::Rational;
    default: return TValueKind::Bytes;
  }
}

uint32_t LE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Value Index of an integer type, sign and all.
int64_t IntegerAt(uint16_t Type, const std::vector<uint8_t>& Bytes, size_t Index) {
  switch (Type) {
    case ttByte: return Bytes[Index];
    case ttSByte: return int8_t(Bytes[Index]);
    case ttShort: return uint16_t(Bytes[2 * Index] | Bytes[2 * Index + 1] << 8);
    case ttSShort: return int16_t(uint16_t(Bytes[2 * Index] | Bytes[2 * Index + 1] << 8));
    case ttLong: return LE32(Bytes.data() + 4 * Index);
    default: return int32_t(LE32(Bytes.data() + 4 * Index));
  }
}

// Rational Index of Bytes as a numerator and a denominator.
std::pair<double, double> RationalAt(uint16_t Type, const std::vector<uint8_t>& Bytes, size_t Index) {
  const uint32_t n = LE32(Bytes.data() + 8 * Index), d = LE32(Bytes.data() + 8 * Index + 4);
  if (Type == ttSRational) return {double(int32_t(n)), double(int32_t(d))};
  return {double(n), double(d)};
}

// A text as readers take it: up to its first NUL, without trailing blanks.
std::string TextOf(const std::vector<uint8_t>& Bytes) {
  std::string text(Bytes.begin(), std::find(Bytes.begin(), Bytes.end(), uint8_t(0)));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The size of Bytes without its trailing zeros.
size_t WithoutTrailingZeros(const std::vector<uint8_t>& Bytes) {
  size_t n = Bytes.size();
  while (n > 0 && Bytes[n - 1] == 0) --n;
  return n;
}

// Whether the entry the writer made (Type, Count, Bytes) says what Source
// says: the same text, the same numbers (in whatever integer or rational
// type), or the same bytes but for trailing zeros (a user comment's end).
bool SameValue(const TSourceEntry& Source, uint16_t Type, uint32_t Count, const std::vector<uint8_t>& Bytes) {
  const TValueKind kind = KindOf(Type);
  if (kind != KindOf(Source.Type)) return false;
  const std::vector<uint8_t>& s = Source.Value;
  const auto holds = [&](const std::vector<uint8_t>& B, uint16_t T) {
    return Count == Source.Count && B.size() == size_t(Count) * size_t(IETiffTypeSize(T));
  };
  switch (kind) {
    case TValueKind::Text: return TextOf(s) == TextOf(Bytes);
    case TValueKind::Integer:
      if (!holds(s, Source.Type) || !holds(Bytes, Type)) return false;
      for (size_t i = 0; i < Count; ++i)
        if (IntegerAt(Source.Type, s, i) != IntegerAt(Type, Bytes, i)) return false;
      return true;
    case TValueKind::Rational:
      if (!holds(s, Source.Type) || !holds(Bytes, Type)) return false;
      for (size_t i = 0; i < Count; ++i) {
        const auto [sn, sd] = RationalAt(Source.Type, s, i);
        const auto [n, d] = RationalAt(Type, Bytes, i);
        if (sd == 0 || d == 0) {
          if (sn != n || sd != d) return false;
        } else if (std::fabs(sn / sd - n / d) > 1e-8 * std::max(1.0, std::fabs(n / d))) {
          return false;
        }
      }
      return true;
    case TValueKind::Bytes: {
      const size_t length = WithoutTrailingZeros(s);
      return Type == Source.Type && length == WithoutTrailingZeros(Bytes) &&
             std::equal(s.begin(), s.begin() + ptrdiff_t(length), Bytes.begin());
    }
  }
  return false;
}

// The value bytes of an entry whose out-of-line values lie in Values.
std::vector<uint8_t> ValueBytes(const TTIFFTAG& t, TMemoryStream& Values) {
  const int64_t n = ValueLength(t);
  if (n <= 4) {
    uint8_t field[4];
    std::memcpy(field, &t.DataPos, 4);  // the writer keeps DataPos little-endian
    return std::vector<uint8_t>(field, field + std::max<int64_t>(n, 0));
  }
  if (int64_t(t.DataPos) + n > Values.Size()) return {};
  return std::vector<uint8_t>(Values.Memory() + t.DataPos, Values.Memory() + t.DataPos + n);
}

// Moves the entries the fields gave (Fields, their values in Values) into
// the directory W, values out of line in Out. A field that says what its
// source entry said is written as that entry was: in the entry's type too
// where AnyType allows one the writer would not choose (an EXIF block; a
// TIFF page keeps the types its readers expect). A blank text the source
// had stays while its field is empty.
void AddFieldEntries(const TIETIFFIFDWriter& Fields, TMemoryStream& Values, TIETIFFIFDWriter& W, TStream* Out,
                     const TIOParams* P, TSourceEntry::TDirectory Directory, bool AnyType, bool& Abort) {
  const auto source = [&](uint16_t Tag) -> const TSourceEntry* {
    for (const TSourceEntry& e : P->EXIF_SourceForms)
      if (e.Directory == Directory && e.Tag == Tag) return &e;
    return nullptr;
  };
  // libtiff cuts a text at its first NUL and warns on every read where more
  // follows: a page's texts go without a camera's padding.
  const auto fits = [&](const TSourceEntry& e) {
    if (AnyType || e.Type != ttAscii) return true;
    const auto nul = std::find(e.Value.begin(), e.Value.end(), uint8_t(0));
    return nul == e.Value.end() || nul + 1 == e.Value.end();
  };
  for (const TTIFFTAG& t : Fields.Items) {
    const std::vector<uint8_t> bytes = ValueBytes(t, Values);
    const TSourceEntry* from = source(t.IdTag);
    if (from != nullptr && (AnyType || from->Type == t.DataType) && fits(*from) &&
        SameValue(*from, t.DataType, uint32_t(t.DataNum), bytes))
      AddEntry(W, Out, from->Tag, from->Type, from->Count, from->Value, Abort);
    else
      AddEntry(W, Out, t.IdTag, t.DataType, uint32_t(t.DataNum), bytes, Abort);
  }
  // A blank text the field cannot hold (it reads as empty) stays a tag.
  for (const TSourceEntry& e : P->EXIF_SourceForms)
    if (e.Directory == Directory && e.Type == ttAscii && TextOf(e.Value).empty() && !HasTag(Fields, e.Tag) &&
        !HasTag(W, e.Tag)) {
      if (fits(e)) AddEntry(W, Out, e.Tag, e.Type, e.Count, e.Value, Abort);
      else AddEntry(W, Out, e.Tag, ttAscii, 1, {0}, Abort);
    }
}

uint32_t WriteExifDirectory(TStream* Stream, TIOParams* P, bool AnyType, bool& Abort) {
  // The fields' entries first, apart: each then goes in as it is or in its
  // source entry's form.
  TIETIFFIFDWriter W;
  TMemoryStream M;
  const TIEArrayOfInteger* list = &P->EXIF_Tags;

  W.WriteSingleRational(&M, 33434, P->EXIF_ExposureTime(), Abort, list);
  W.WriteSingleRational(&M, 33437, P->EXIF_FNumber(), Abort, list);
  W.WriteSingleShort(34850, uint16_t(P->EXIF_ExposureProgram()), list);
  if (P->EXIF_ISOSpeedRatings[1] != 0)
    W.WriteMultiShort(&M, 34855, {uint16_t(P->EXIF_ISOSpeedRatings[0]), uint16_t(P->EXIF_ISOSpeedRatings[1])}, Abort);
  else if (P->EXIF_ISOSpeedRatings[0] != 0)
    W.WriteSingleShort(34855, uint16_t(P->EXIF_ISOSpeedRatings[0]));
  WriteVersion(W, 36864, P->EXIF_ExifVersion);
  W.WriteString(&M, 36867, P->EXIF_DateTimeOriginal, Abort);
  W.WriteString(&M, 36868, P->EXIF_DateTimeDigitized, Abort);
  W.WriteSingleRational(&M, 37122, P->EXIF_CompressedBitsPerPixel(), Abort, list);
  // An APEX shutter speed is signed (exposures longer than a second).
  WriteSignedRational(W, &M, 37377, P->EXIF_ShutterSpeedValue(), Abort, list);
  W.WriteSingleRational(&M, 37378, P->EXIF_ApertureValue(), Abort, list);
  WriteSignedRational(W, &M, 37379, P->EXIF_BrightnessValue(), Abort, list);
  WriteSignedRational(W, &M, 37380, P->EXIF_ExposureBiasValue(), Abort, list);
  W.WriteSingleRational(&M, 37381, P->EXIF_MaxApertureValue(), Abort, list);
  W.WriteSingleRational(&M, 37382, P->EXIF_SubjectDistance(), Abort, list);
  W.WriteSingleShort(37383, uint16_t(P->EXIF_MeteringMode()), list);
  W.WriteSingleShort(37384, uint16_t(P->EXIF_LightSource()), list);
  W.WriteSingleShort(37385, uint16_t(P->EXIF_Flash()), list);
  W.WriteSingleRational(&M, 37386, P->EXIF_FocalLength(), Abort, list);
  W.WriteString(&M, 37520, P->EXIF_SubsecTime, Abort);
  W.WriteString(&M, 37521, P->EXIF_SubsecTimeOriginal, Abort);
  W.WriteString(&M, 37522, P->EXIF_SubsecTimeDigitized, Abort);
  WriteVersion(W, 40960, P->EXIF_FlashPixVersion);
  W.WriteSingleShort(40961, uint16_t(P->EXIF_ColorSpace()), list);
  WriteDimension(W, 40962, P->EXIF_ExifImageWidth(), list);
  WriteDimension(W, 40963, P->EXIF_ExifImageHeight(), list);
  W.WriteString(&M, 40964, P->EXIF_RelatedSoundFile, Abort);
  W.WriteSingleRational(&M, 41486, P->EXIF_FocalPlaneXResolution(), Abort, list);
  W.WriteSingleRational(&M, 41487, P->EXIF_FocalPlaneYResolution(), Abort, list);
  W.WriteSingleShort(41488, uint16_t(P->EXIF_FocalPlaneResolutionUnit()), list);
  W.WriteSingleRational(&M, 41493, P->EXIF_ExposureIndex(), Abort, list);
  W.WriteSingleShort(41495, uint16_t(P->EXIF_SensingMethod()), list);
  W.WriteSingleUndefined(41728, uint32_t(P->EXIF_FileSource()) & 0xFF, list);
  W.WriteSingleUndefined(41729, uint32_t(P->EXIF_SceneType()) & 0xFF, list);
  WriteShortIfSet(W, 41986, P->EXIF_ExposureMode);
  WriteShortIfSet(W, 41987, P->EXIF_WhiteBalance);
  WriteRationalIfSet(W, &M, 41988, P->EXIF_DigitalZoomRatio, Abort);
  WriteShortIfSet(W, 41989, P->EXIF_FocalLengthIn35mmFilm);
  WriteShortIfSet(W, 41990, P->EXIF_SceneCaptureType);
  WriteShortIfSet(W, 41991, P->EXIF_GainControl);
  WriteShortIfSet(W, 41992, P->EXIF_Contrast);
  WriteShortIfSet(W, 41993, P->EXIF_Saturation);
  WriteShortIfSet(W, 41994, P->EXIF_Sharpness);
  WriteShortIfSet(W, 41996, P->EXIF_SubjectDistanceRange);
  W.WriteString(&M, 42016, P->EXIF_ImageUniqueID, Abort);
  W.WriteString(&M, 42032, P->EXIF_CameraOwnerName, Abort);
  W.WriteString(&M, 42033, P->EXIF_BodySerialNumber, Abort);
  W.WriteString(&M, 42035, P->EXIF_LensMake, Abort);
  W.WriteString(&M, 42036, P->EXIF_LensModel, Abort);
  W.WriteString(&M, 42037, P->EXIF_LensSerialNumber, Abort);
  WriteRationalIfSet(W, &M, 42240, P->EXIF_Gamma, Abort);

  const int32_t* area = P->EXIF_SubjectArea;
  const int32_t areaCount = area[3] != -1 ? 4 : area[2] != -1 ? 3 : area[1] != -1 ? 2 : 0;
  if (areaCount > 0) {
    std::vector<uint16_t> values;
    for (int32_t i = 0; i < areaCount; ++i) values.push_back(uint16_t(area[i]));
    W.WriteMultiShort(&M, 37396, values, Abort);
  }
  if (P->EXIF_SubjectLocationX != -1 && P->EXIF_SubjectLocationY != -1)
    W.WriteMultiShort(&M, 41492, {uint16_t(P->EXIF_SubjectLocationX), uint16_t(P->EXIF_SubjectLocationY)}, Abort);

  AnsiString code = P->EXIF_UserCommentCode;
  if (code.empty()) code.assign(kExifUserCommentUNICODE, 8);
  if (!P->EXIF_UserComment.isEmpty() && code.size() == 8)
    W.WriteArrayOfByte(&M, kTagUserComment, ttUndefined, UserCommentBytes(code, P->EXIF_UserComment), Abort);

  TIETIFFIFDWriter dir;
  TMemoryStream data;
  AddFieldEntries(W, M, dir, &data, P, TSourceEntry::Exif, AnyType, Abort);
  const bool decodedNote = WriteMakerNote(dir, data, P, Abort);
  PassThroughUnmodelled(dir, &data, P, TSourceEntry::Exif, Abort);
  if (!P->EXIF_InteropIndex.empty()) WriteInteropDirectory(dir, data, P, Abort);
  return WriteSubDirectory(Stream, dir, data, decodedNote, Abort);
}

// A dotted version as four bytes: each number one byte, padded with zeros.
AnsiString GPSVersionBytes(const AnsiString& Version) {
  AnsiString bytes;
  size_t start = 0;
  while (bytes.size() < 4 && start <= Version.size()) {
    const size_t dot = std::min(Version.find('.', start), Version.size());
    int32_t v = 0;
    bool ok = dot > start;
    for (size_t k = start; k < dot && ok; ++k) {
      if (Version[k] < '0' || Version[k] > '9') ok = false;
      else v = std::min(v * 10 + (Version[k] - '0'), 255);
    }
    bytes.push_back(char(ok ? v : 0));
    start = dot + 1;
  }
  bytes.resize(4, '\0');
  return bytes;
}

// An integer text, 0 when it does not read.
int32_t TextToIntDef0(const AnsiString& Text) {
  bool ok = false;
  const int v = QString::fromLatin1(Text.data(), qsizetype(Text.size())).trimmed().toInt(&ok);
  return ok ? v : 0;
}

bool AnySet(const double* Values, int32_t Count);

uint32_t WriteGpsDirectory(TStream* Stream, TIOParams* P, bool AnyType, bool& Abort) {
  TIETIFFIFDWriter W;
  TMemoryStream M;
  if (!P->EXIF_GPSVersionAbsent) W.WriteMiniByteString(0, GPSVersionBytes(P->EXIF_GPSVersionID));
  auto position = [&](uint16_t RefTag, const AnsiString& Ref, double Deg, double Min, double Sec) {
    if (Ref.empty()) return;
    WriteInlineText(W, &M, RefTag, Ref, Abort);
    W.WriteMultiRational(&M, uint16_t(RefTag + 1), {Deg, Min, Sec}, Abort);
  };
  auto single = [&](uint16_t RefTag, const AnsiString& Ref, double Value) {
    if (Ref.empty()) return;
    WriteInlineText(W, &M, RefTag, Ref, Abort);
    W.WriteSingleRational(&M, uint16_t(RefTag + 1), Value, Abort);
  };
  position(1, P->EXIF_GPSLatitudeRef, P->EXIF_GPSLatitudeDegrees, P->EXIF_GPSLatitudeMinutes,
           P->EXIF_GPSLatitudeSeconds);
  position(3, P->EXIF_GPSLongitudeRef, P->EXIF_GPSLongitudeDegrees, P->EXIF_GPSLongitudeMinutes,
           P->EXIF_GPSLongitudeSeconds);
  if (!P->EXIF_GPSAltitudeRef.empty()) {
    W.WriteSingleByte(5, uint8_t(TextToIntDef0(P->EXIF_GPSAltitudeRef)));
    W.WriteSingleRational(&M, 6, P->EXIF_GPSAltitude, Abort);
  }
  // A time the photo did not give (-1) is not written as midnight.
  const double time[3] = {P->EXIF_GPSTimeStampHour, P->EXIF_GPSTimeStampMinute, P->EXIF_GPSTimeStampSecond};
  if (AnySet(time, 3))
    W.WriteMultiRational(&M, 7, {std::max(time[0], 0.0), std::max(time[1], 0.0), std::max(time[2], 0.0)}, Abort);
  W.WriteString(&M, 8, P->EXIF_GPSSatellites, Abort);
  WriteInlineText(W, &M, 9, P->EXIF_GPSStatus, Abort);
  WriteInlineText(W, &M, 10, P->EXIF_GPSMeasureMode, Abort);
  // No precision is 0: an absent value is not written as one.
  if (P->EXIF_GPSDOP != 0) W.WriteSingleRational(&M, 11, P->EXIF_GPSDOP, Abort);
  single(12, P->EXIF_GPSSpeedRef, P->EXIF_GPSSpeed);
  single(14, P->EXIF_GPSTrackRef, P->EXIF_GPSTrack);
  single(16, P->EXIF_GPSImgDirectionRef, P->EXIF_GPSImgDirection);
  W.WriteString(&M, 18, P->EXIF_GPSMapDatum, Abort);
  position(19, P->EXIF_GPSDestLatitudeRef, P->EXIF_GPSDestLatitudeDegrees, P->EXIF_GPSDestLatitudeMinutes,
           P->EXIF_GPSDestLatitudeSeconds);
  position(21, P->EXIF_GPSDestLongitudeRef, P->EXIF_GPSDestLongitudeDegrees, P->EXIF_GPSDestLongitudeMinutes,
           P->EXIF_GPSDestLongitudeSeconds);
  single(23, P->EXIF_GPSDestBearingRef, P->EXIF_GPSDestBearing);
  single(25, P->EXIF_GPSDestDistanceRef, P->EXIF_GPSDestDistance);
  W.WriteString(&M, 29, P->EXIF_GPSDateStamp, Abort);
  TIETIFFIFDWriter dir;
  TMemoryStream data;
  AddFieldEntries(W, M, dir, &data, P, TSourceEntry::Gps, AnyType, Abort);
  PassThroughUnmodelled(dir, &data, P, TSourceEntry::Gps, Abort);
  return WriteSubDirectory(Stream, dir, data, false, Abort);
}

bool AnySet(const double* Values, int32_t Count) {
  return std::any_of(Values, Values + Count, [](double v) { return v != -1; });
}

}  // namespace

void WriteTIFFEXIFDirectories(TIETIFFIFDWriter* Writer, TStream* Stream, TIOParams* Params, bool ExifBlock,
                              bool& Abort) {
  if (Writer == nullptr || Stream == nullptr || Params == nullptr) return;
  TIOParams* P = Params;
  // The fields' entries apart, values in M, as in the sub-directories.
  TIETIFFIFDWriter W;
  TMemoryStream M;

  W.WriteString(&M, kTagImageDescription, P->EXIF_ImageDescription, Abort);
  if (P->EXIF_XResolution() != 0) W.WriteSingleRational(&M, kTagXResolution, P->EXIF_XResolution(), Abort);
  if (P->EXIF_YResolution() != 0) W.WriteSingleRational(&M, kTagYResolution, P->EXIF_YResolution(), Abort);
  W.WriteSingleShort(kTagOrientation, uint16_t(P->TIFF_Orientation()));
  W.WriteSingleShort(kTagResolutionUnit, 2);
  W.WriteString(&M, kTagSoftware, P->EXIF_Software, Abort);
  if (P->EXIF_XPRating >= 0) W.WriteSingleShort(18246, uint16_t(P->EXIF_XPRating));
  W.WriteWideString(&M, 40091, P->EXIF_XPTitle, Abort);
  W.WriteWideString(&M, 40092, P->EXIF_XPComment, Abort);
  W.WriteWideString(&M, 40093, P->EXIF_XPAuthor, Abort);
  W.WriteWideString(&M, 40094, P->EXIF_XPKeywords, Abort);
  W.WriteWideString(&M, 40095, P->EXIF_XPSubject, Abort);
  W.WriteString(&M, kTagArtist, P->EXIF_Artist, Abort);
  W.WriteString(&M, kTagMake, P->EXIF_Make, Abort);
  W.WriteString(&M, kTagModel, P->EXIF_Model, Abort);
  W.WriteString(&M, kTagDateTime, P->EXIF_DateTime, Abort);
  if (AnySet(P->EXIF_WhitePoint, 2))
    W.WriteMultiRational(&M, kTagWhitePoint, {P->EXIF_WhitePoint[0], P->EXIF_WhitePoint[1]}, Abort);
  // The absent value is -1: neither it nor 0 is a positioning.
  if (P->EXIF_YCbCrPositioning > 0) W.WriteSingleShort(kTagYCbCrPositioning, uint16_t(P->EXIF_YCbCrPositioning));
  if (AnySet(P->EXIF_PrimaryChromaticities, 6))
    W.WriteMultiRational(&M, kTagPrimaryChromaticities,
                         std::vector<double>(P->EXIF_PrimaryChromaticities, P->EXIF_PrimaryChromaticities + 6), Abort);
  if (AnySet(P->EXIF_YCbCrCoefficients, 3))
    W.WriteMultiRational(&M, kTagYCbCrCoefficients,
                         std::vector<double>(P->EXIF_YCbCrCoefficients, P->EXIF_YCbCrCoefficients + 3), Abort);
  if (AnySet(P->EXIF_ReferenceBlackWhite, 6))
    W.WriteMultiRational(&M, kTagReferenceBlackWhite,
                         std::vector<double>(P->EXIF_ReferenceBlackWhite, P->EXIF_ReferenceBlackWhite + 6), Abort);
  W.WriteString(&M, kTagCopyright, P->EXIF_Copyright, Abort);

  AddFieldEntries(W, M, *Writer, Stream, P, TSourceEntry::Image, ExifBlock, Abort);
  PassThroughUnmodelled(*Writer, Stream, P, TSourceEntry::Image, Abort);
  Writer->WriteSingleLong(kTagExifIFD, WriteExifDirectory(Stream, P, ExifBlock, Abort));
  if (!P->EXIF_GPSVersionID.empty()) Writer->WriteSingleLong(kTagGpsIFD, WriteGpsDirectory(Stream, P, ExifBlock, Abort));
}

void RelocateTIFFDirectory(TStream* Stream, int64_t Position, int64_t Offset, TStream* DataStream) {
  std::set<std::pair<TStream*, int64_t>> visited;
  RelocateDirectory(Stream, Position, Offset, DataStream, 0, visited);
}
