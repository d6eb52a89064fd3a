// The metadata windows' edits of a JPEG's own EXIF entries and their write.
#include "viewer/info/exif_cell_edits.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <QFile>

#include <cmath>

namespace {

constexpr uint16_t kTagXPTitle = 0x9C9B;  // the five XP tags follow in row order
constexpr uint16_t kTypeByte = 1, kTypeAscii = 2, kTypeRational = 5;

bool PlainAscii(const String& Text) {
  for (QChar c : Text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

TExifTagEdit Remove(TExifDirectory Directory, uint16_t Tag) {
  TExifTagEdit edit;
  edit.Directory = Directory;
  edit.Tag = Tag;
  return edit;
}

TExifTagEdit Value(TExifDirectory Directory, uint16_t Tag, uint16_t Type, uint32_t Count, std::vector<uint8_t> Bytes) {
  TExifTagEdit edit = Remove(Directory, Tag);
  edit.Kind = TExifTagEdit::TKind::SetValue;
  edit.Type = Type;
  edit.Count = Count;
  edit.Bytes = std::move(Bytes);
  return edit;
}

// An ASCII value with its NUL. Text beyond ASCII goes as UTF-8: the form
// exiftool and exiv2 write and read back, where an 8-bit code page would
// lose every character outside it.
TExifTagEdit Ascii(TExifDirectory Directory, uint16_t Tag, const String& Text) {
  const QByteArray bytes = PlainAscii(Text) ? Text.toLatin1() : Text.toUtf8();
  std::vector<uint8_t> value(bytes.begin(), bytes.end());
  value.push_back(0);
  const uint32_t count = uint32_t(value.size());
  return Value(Directory, Tag, kTypeAscii, count, std::move(value));
}

// Windows' XP texts: UTF-16 little-endian whatever the block's order, with
// a terminating NUL, as BYTE values.
TExifTagEdit WideText(uint16_t Tag, const String& Text) {
  std::vector<uint8_t> value;
  for (QChar c : Text) {
    value.push_back(uint8_t(c.unicode()));
    value.push_back(uint8_t(c.unicode() >> 8));
  }
  value.push_back(0);
  value.push_back(0);
  const uint32_t count = uint32_t(value.size());
  // One byte per value: nothing to turn for a big-endian block.
  return Value(TExifDirectory::Image, Tag, kTypeByte, count, std::move(value));
}

void PutRational(std::vector<uint8_t>& Bytes, uint32_t Numerator, uint32_t Denominator) {
  for (uint32_t v : {Numerator, Denominator})
    for (int i = 0; i < 4; ++i) Bytes.push_back(uint8_t(v >> (8 * i)));
}

// Degrees, minutes and seconds as three unsigned rationals: whole numbers
// over 1, others over the power of ten that keeps what was typed.
bool Position(const double (&Values)[3], const String& Name, std::vector<uint8_t>& Bytes, String& Error) {
  for (double v : Values) {
    if (!std::isfinite(v) || v < 0 || v > 1e6) {
      Error = QStringLiteral("\"%1\" in %2 cannot be stored as a GPS position").arg(QString::number(v), Name);
      return false;
    }
    uint32_t denominator = 1;
    while (denominator < 1000000 && std::fabs(v * denominator - std::nearbyint(v * denominator)) > 1e-9 * denominator)
      denominator *= 10;
    PutRational(Bytes, uint32_t(std::nearbyint(v * denominator)), denominator);
  }
  return true;
}

// A reference letter: one ASCII character and its NUL.
bool Reference(TExifDirectory Directory, uint16_t Tag, const String& Text, const char* Allowed, const String& Name,
               std::vector<TExifTagEdit>& Edits, String& Error) {
  const String ref = Text.trimmed().toUpper();
  if (ref.size() != 1 || !QByteArray(Allowed).contains(char(ref[0].unicode()))) {
    Error = QStringLiteral("\"%1\" in %2 is not one of %3").arg(Text, Name, QString::fromLatin1(Allowed));
    return false;
  }
  Edits.push_back(Ascii(Directory, Tag, ref));
  return true;
}

}  // namespace

bool ExifCellEdit(TExifCellField Field, const String& Text, bool WasUnicodeComment, TExifTagEdit& Edit,
                  String& Error) {
  const bool empty = Text.isEmpty();
  switch (Field) {
    case TExifCellField::ImageDescription:
      Edit = empty ? Remove(TExifDirectory::Image, kTagImageDescription)
                   : Ascii(TExifDirectory::Image, kTagImageDescription, Text);
      return true;
    case TExifCellField::Copyright:
      Edit = empty ? Remove(TExifDirectory::Image, kTagCopyright) : Ascii(TExifDirectory::Image, kTagCopyright, Text);
      return true;
    case TExifCellField::Artist:
      Edit = empty ? Remove(TExifDirectory::Image, kTagArtist) : Ascii(TExifDirectory::Image, kTagArtist, Text);
      return true;
    case TExifCellField::UserComment:
      if (empty) {
        Edit = Remove(TExifDirectory::Exif, kExifTagUserComment);
      } else if (PlainAscii(Text) && !WasUnicodeComment) {
        std::vector<uint8_t> value(kExifUserCommentASCII, kExifUserCommentASCII + 8);
        const QByteArray bytes = Text.toLatin1();
        value.insert(value.end(), bytes.begin(), bytes.end());
        Edit = Remove(TExifDirectory::Exif, kExifTagUserComment);
        Edit.Kind = TExifTagEdit::TKind::SetUndefined;
        Edit.Bytes = std::move(value);
      } else {
        Edit = Remove(TExifDirectory::Exif, kExifTagUserComment);
        Edit.Kind = TExifTagEdit::TKind::SetUnicodeComment;
        Edit.Text = Text;
      }
      return true;
    case TExifCellField::XPTitle:
    case TExifCellField::XPComment:
    case TExifCellField::XPAuthor:
    case TExifCellField::XPKeywords:
    case TExifCellField::XPSubject: {
      const uint16_t tag = uint16_t(kTagXPTitle + (int(Field) - int(TExifCellField::XPTitle)));
      Edit = empty ? Remove(TExifDirectory::Image, tag) : WideText(tag, Text);
      return true;
    }
    case TExifCellField::XPRating: {
      if (empty) {
        Edit = Remove(TExifDirectory::Image, kExifTagXPRating);
        return true;
      }
      bool ok = false;
      const int rating = Text.trimmed().toInt(&ok);
      if (!ok || rating < 0 || rating > 0xFFFF) {
        Error = QStringLiteral("the XP rating \"") + Text + QStringLiteral("\" is not a whole number");
        return false;
      }
      Edit = Remove(TExifDirectory::Image, kExifTagXPRating);
      Edit.Kind = TExifTagEdit::TKind::SetShort;
      Edit.Short = uint16_t(rating);
      return true;
    }
  }
  return false;
}

bool GpsCellEdits(const TGpsCells& Gps, std::vector<TExifTagEdit>& Edits, String& Error) {
  // The version: up to four numbers from 0 to 255 with dots between.
  std::vector<uint8_t> version;
  const QStringList parts = Gps.Version.trimmed().split(u'.');
  for (const String& part : parts) {
    bool ok = false;
    const int v = part.toInt(&ok);
    if (!ok || v < 0 || v > 255 || version.size() == 4) {
      Error = QStringLiteral("\"%1\" is not a GPS version such as 2.2.0.0").arg(Gps.Version);
      return false;
    }
    version.push_back(uint8_t(v));
  }
  version.resize(4, 0);
  Edits.push_back(Value(TExifDirectory::Gps, 0, kTypeByte, 4, version));
  if (!Reference(TExifDirectory::Gps, 1, Gps.LatitudeRef, "NS", QStringLiteral("GPS Latitude Ref"), Edits, Error))
    return false;
  std::vector<uint8_t> latitude, longitude;
  if (!Position(Gps.Latitude, QStringLiteral("GPS Latitude"), latitude, Error)) return false;
  Edits.push_back(Value(TExifDirectory::Gps, 2, kTypeRational, 3, latitude));
  if (!Reference(TExifDirectory::Gps, 3, Gps.LongitudeRef, "EW", QStringLiteral("GPS Longitude Ref"), Edits, Error))
    return false;
  if (!Position(Gps.Longitude, QStringLiteral("GPS Longitude"), longitude, Error)) return false;
  Edits.push_back(Value(TExifDirectory::Gps, 4, kTypeRational, 3, longitude));
  return true;
}

bool WriteJpegMetadataEdits(const String& FileName, const TFileState& Expected, const std::vector<TExifTagEdit>& Exif,
                            const TIEIPTCInfoList* Iptc, String& Error) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    Error = file.errorString();
    return false;
  }
  const QByteArray read = file.readAll();
  file.close();
  std::vector<uint8_t> bytes(read.begin(), read.end());
  try {
    if (!Exif.empty()) {
      std::vector<uint8_t> patched;
      TExifPatchResult result = PatchJpegExifTags(bytes, Exif, patched, Error);
      if (result == TExifPatchResult::NoExifBlock) {
        // A new block of the library's defaults, then the edits into it.
        TVazuzAdIO holder;
        holder.Params()->ResetEXIF();
        holder.Params()->EXIF_HasEXIFData = true;
        TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
        TMemoryStream out;
        if (!holder.InjectJpegEXIF(&in, &out)) {
          Error = QStringLiteral("the file is not a well-formed JPEG");
          return false;
        }
        const std::vector<uint8_t>& withBlock = out.Bytes();
        result = PatchJpegExifTags(std::vector<uint8_t>(withBlock.begin(), withBlock.begin() + ptrdiff_t(out.Size())),
                                   Exif, patched, Error);
      }
      if (result == TExifPatchResult::Failed || result == TExifPatchResult::NoExifBlock) return false;
      if (result == TExifPatchResult::Patched) bytes = std::move(patched);
    }
    if (Iptc != nullptr) {
      TVazuzAdIO holder;
      holder.Params()->IPTC_Info()->Assign(Iptc);
      TReadOnlyMemoryStream in(bytes.data(), int64_t(bytes.size()));
      TMemoryStream out;
      if (!holder.InjectJpegIPTC(&in, &out)) {
        Error = QStringLiteral("the file is not a well-formed JPEG, or its IPTC record does not fit one segment");
        return false;
      }
      bytes.assign(out.Bytes().begin(), out.Bytes().begin() + ptrdiff_t(out.Size()));
    }
    SafeSaveToFileOrRaise(FileName, bytes.data(), bytes.size(), &Expected);
  } catch (const Exception& e) {
    Error = e.Message();
    return false;
  } catch (const std::exception& e) {
    Error = QString::fromUtf8(e.what());
    return false;
  }
  return true;
}
