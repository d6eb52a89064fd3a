// The EXIF, GPS and interoperability directories of a page, written from its
// TIOParams. A sub-directory's entries are collected by a directory writer of
// their own whose out-of-line values go to a memory stream; once the
// directory's place in the parent stream is known, the entries are moved by
// that place and the directory is written, followed by the memory stream.
#include "imaging/metadata/exif_dir_writer.h"

#include "imaging/settings/ie_global_settings.h"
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

// The entries read from the source that the record does not model, added to
// the directory W unless it has the tag already. A maker note the settings
// discarded on reading is among them, written back only in place.
void PassThroughUnmodelled(TIETIFFIFDWriter& W, TMemoryStream& M, const TIOParams* P, bool Gps, bool& Abort) {
  for (const TIOEXIFFields::TUnmodelledEntry& e : P->EXIF_Unmodelled) {
    if ((e.Directory == TIOEXIFFields::TUnmodelledEntry::Gps) != Gps || e.Value.empty()) continue;
    if (e.Tag == kTagMakerNote && !TIEExifInPlaceScope::Active()) continue;
    if (std::any_of(W.Items.begin(), W.Items.end(), [&](const TTIFFTAG& t) { return t.IdTag == e.Tag; })) continue;
    if (e.Value.size() <= 4) {
      uint32_t inline_ = 0;
      for (size_t i = 0; i < e.Value.size(); ++i) inline_ |= uint32_t(e.Value[i]) << (8 * i);
      W.AddTag(e.Tag, e.Type, int32_t(e.Count), inline_);
    } else {
      W.WriteArrayOfByte(&M, e.Tag, e.Type, e.Value, Abort);
      W.Items.back().DataNum = int32_t(e.Count);  // values, not bytes
    }
  }
}

uint32_t WriteExifDirectory(TStream* Stream, TIOParams* P, bool& Abort) {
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

  const bool decodedNote = WriteMakerNote(W, M, P, Abort);
  PassThroughUnmodelled(W, M, P, false, Abort);
  if (!P->EXIF_InteropIndex.empty()) WriteInteropDirectory(W, M, P, Abort);
  return WriteSubDirectory(Stream, W, M, decodedNote, Abort);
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

uint32_t WriteGpsDirectory(TStream* Stream, TIOParams* P, bool& Abort) {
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
  PassThroughUnmodelled(W, M, P, true, Abort);
  return WriteSubDirectory(Stream, W, M, false, Abort);
}

bool AnySet(const double* Values, int32_t Count) {
  return std::any_of(Values, Values + Count, [](double v) { return v != -1; });
}

}  // namespace

bool IEExifTagModelled(bool Gps, uint16_t Tag) {
  if (Gps) return Tag <= 26 || Tag == 29;
  // Every tag WriteExifDirectory writes, the maker note and the interoperability directory.
  static constexpr uint16_t kExif[] = {
      33434, 33437, 34850, 34855, 36864, 36867, 36868, 37122, 37377, 37378, 37379, 37380, 37381, 37382,
      37383, 37384, 37385, 37386, 37396, 37500, 37510, 37520, 37521, 37522, 40960, 40961, 40962, 40963,
      40964, 40965, 41486, 41487, 41488, 41492, 41493, 41495, 41728, 41729, 41986, 41987, 41988, 41989,
      41990, 41991, 41992, 41993, 41994, 41996, 42016, 42032, 42033, 42035, 42036, 42037, 42240};
  return std::find(std::begin(kExif), std::end(kExif), Tag) != std::end(kExif);
}

void WriteTIFFEXIFDirectories(TIETIFFIFDWriter* Writer, TStream* Stream, TIOParams* Params, bool& Abort) {
  if (Writer == nullptr || Stream == nullptr || Params == nullptr) return;
  TIETIFFIFDWriter& W = *Writer;
  TIOParams* P = Params;

  W.WriteString(Stream, kTagImageDescription, P->EXIF_ImageDescription, Abort);
  if (P->EXIF_XResolution() != 0) W.WriteSingleRational(Stream, kTagXResolution, P->EXIF_XResolution(), Abort);
  if (P->EXIF_YResolution() != 0) W.WriteSingleRational(Stream, kTagYResolution, P->EXIF_YResolution(), Abort);
  W.WriteSingleShort(kTagOrientation, uint16_t(P->TIFF_Orientation()));
  W.WriteSingleShort(kTagResolutionUnit, 2);
  W.WriteString(Stream, kTagSoftware, P->EXIF_Software, Abort);
  if (P->EXIF_XPRating >= 0) W.WriteSingleShort(18246, uint16_t(P->EXIF_XPRating));
  W.WriteWideString(Stream, 40091, P->EXIF_XPTitle, Abort);
  W.WriteWideString(Stream, 40092, P->EXIF_XPComment, Abort);
  W.WriteWideString(Stream, 40093, P->EXIF_XPAuthor, Abort);
  W.WriteWideString(Stream, 40094, P->EXIF_XPKeywords, Abort);
  W.WriteWideString(Stream, 40095, P->EXIF_XPSubject, Abort);
  W.WriteString(Stream, kTagArtist, P->EXIF_Artist, Abort);
  W.WriteString(Stream, kTagMake, P->EXIF_Make, Abort);
  W.WriteString(Stream, kTagModel, P->EXIF_Model, Abort);
  W.WriteString(Stream, kTagDateTime, P->EXIF_DateTime, Abort);
  if (AnySet(P->EXIF_WhitePoint, 2))
    W.WriteMultiRational(Stream, kTagWhitePoint, {P->EXIF_WhitePoint[0], P->EXIF_WhitePoint[1]}, Abort);
  // The absent value is -1: neither it nor 0 is a positioning.
  if (P->EXIF_YCbCrPositioning > 0) W.WriteSingleShort(kTagYCbCrPositioning, uint16_t(P->EXIF_YCbCrPositioning));
  if (AnySet(P->EXIF_PrimaryChromaticities, 6))
    W.WriteMultiRational(Stream, kTagPrimaryChromaticities,
                         std::vector<double>(P->EXIF_PrimaryChromaticities, P->EXIF_PrimaryChromaticities + 6), Abort);
  if (AnySet(P->EXIF_YCbCrCoefficients, 3))
    W.WriteMultiRational(Stream, kTagYCbCrCoefficients,
                         std::vector<double>(P->EXIF_YCbCrCoefficients, P->EXIF_YCbCrCoefficients + 3), Abort);
  if (AnySet(P->EXIF_ReferenceBlackWhite, 6))
    W.WriteMultiRational(Stream, kTagReferenceBlackWhite,
                         std::vector<double>(P->EXIF_ReferenceBlackWhite, P->EXIF_ReferenceBlackWhite + 6), Abort);
  W.WriteString(Stream, kTagCopyright, P->EXIF_Copyright, Abort);

  W.WriteSingleLong(kTagExifIFD, WriteExifDirectory(Stream, P, Abort));
  if (!P->EXIF_GPSVersionID.empty()) W.WriteSingleLong(kTagGpsIFD, WriteGpsDirectory(Stream, P, Abort));
}

void RelocateTIFFDirectory(TStream* Stream, int64_t Position, int64_t Offset, TStream* DataStream) {
  std::set<std::pair<TStream*, int64_t>> visited;
  RelocateDirectory(Stream, Position, Offset, DataStream, 0, visited);
}
