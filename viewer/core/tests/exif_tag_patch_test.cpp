// The in-place EXIF patcher on small blocks built here: a sound block takes
// every kind of edit where exiftool finds it, and a block whose offsets point
// an entry or a directory over another part is refused with its reason and
// no bytes, whatever the byte order.
#include "viewer/core/exif_tag_patch.h"

#include "imaging/exif/tests/exif_oracles.h"
#include "imaging/metadata/tiff_tags.h"
#include "testsupport/outside_tools.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

namespace {

// A block as a camera lays it out, with the offsets a case may turn hostile:
//   header, IFD0 (description, EXIF and GPS pointers, next -> IFD1),
//   description value, EXIF IFD (user comment, version), comment value,
//   GPS IFD (version), IFD1 (compression), end.
struct TSampleBlock {
  std::vector<uint8_t> Tiff;
  bool Little = true;
  size_t Ifd0 = 8, Description = 0, Exif = 0, Comment = 0, Gps = 0, Ifd1 = 0;
  // Where the offsets stand that the cases poke.
  size_t CommentCountField = 0, CommentOffsetField = 0, ExifPointerField = 0, GpsPointerField = 0;

  void Put16(size_t At, uint16_t V) {
    if (Tiff.size() < At + 2) Tiff.resize(At + 2);
    Tiff[At] = uint8_t(Little ? V : V >> 8);
    Tiff[At + 1] = uint8_t(Little ? V >> 8 : V);
  }
  void Put32(size_t At, uint32_t V) {
    if (Tiff.size() < At + 4) Tiff.resize(At + 4);
    for (size_t i = 0; i < 4; ++i) Tiff[At + i] = uint8_t(V >> (Little ? 8 * i : 8 * (3 - i)));
  }
  void PutBytes(size_t At, const char* Bytes, size_t Count) {
    if (Tiff.size() < At + Count) Tiff.resize(At + Count);
    std::memcpy(Tiff.data() + At, Bytes, Count);
  }
  // An entry whose value (at most four bytes inline, else at Offset).
  void Entry(size_t At, uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t ValueOrOffset) {
    Put16(At, Tag);
    Put16(At + 2, Type);
    Put32(At + 4, Count);
    if (Type == 3 && Count == 1) {
      Put16(At + 8, uint16_t(ValueOrOffset));
      Put16(At + 10, 0);
    } else {
      Put32(At + 8, ValueOrOffset);
    }
  }

  explicit TSampleBlock(bool IsLittle) : Little(IsLittle) {
    PutBytes(0, Little ? "II" : "MM", 2);
    Put16(2, 42);
    Put32(4, uint32_t(Ifd0));
    Description = Ifd0 + 2 + 3 * 12 + 4;
    Exif = Description + 12;
    Comment = Exif + 2 + 2 * 12 + 4;
    Gps = Comment + 16;
    Ifd1 = Gps + 2 + 12 + 4;
    Put16(Ifd0, 3);
    Entry(Ifd0 + 2, 0x010E, 2, 12, uint32_t(Description));
    Entry(Ifd0 + 14, 0x8769, 4, 1, uint32_t(Exif));
    ExifPointerField = Ifd0 + 14 + 8;
    Entry(Ifd0 + 26, 0x8825, 4, 1, uint32_t(Gps));
    GpsPointerField = Ifd0 + 26 + 8;
    Put32(Ifd0 + 38, uint32_t(Ifd1));
    PutBytes(Description, "A test shot", 12);
    Put16(Exif, 2);
    Entry(Exif + 2, 0x9000, 7, 4, 0);
    PutBytes(Exif + 2 + 8, "0232", 4);
    Entry(Exif + 14, kExifTagUserComment, 7, 16, uint32_t(Comment));
    CommentCountField = Exif + 14 + 4;
    CommentOffsetField = Exif + 14 + 8;
    Put32(Exif + 26, 0);
    PutBytes(Comment, "ASCII\0\0\0Personal", 16);
    Put16(Gps, 1);
    Entry(Gps + 2, 0x0000, 1, 4, 0);
    PutBytes(Gps + 2 + 8, "\2\3\0\0", 4);
    Put32(Gps + 14, 0);
    Put16(Ifd1, 1);
    Entry(Ifd1 + 2, 0x0103, 3, 1, 6);
    Put32(Ifd1 + 14, 0);
  }

  // A JPEG of the header segments alone: all the patcher reads.
  std::vector<uint8_t> Jpeg() const {
    std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1};
    const size_t length = 2 + 6 + Tiff.size();
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
    const char exif[] = "Exif\0";
    out.insert(out.end(), exif, exif + 6);
    out.insert(out.end(), Tiff.begin(), Tiff.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
  }
};

TExifTagEdit Label(const char* Text, size_t Size) {
  TExifTagEdit e;
  e.Directory = TExifDirectory::Exif;
  e.Tag = kExifTagUserComment;
  e.Kind = TExifTagEdit::TKind::SetUndefined;
  e.Bytes.assign(kExifUserCommentASCII, kExifUserCommentASCII + 8);
  e.Bytes.insert(e.Bytes.end(), Text, Text + Size);
  return e;
}

TExifTagEdit Rating(uint16_t Stars) {
  TExifTagEdit e;
  e.Tag = kExifTagXPRating;
  e.Kind = TExifTagEdit::TKind::SetShort;
  e.Short = Stars;
  return e;
}

TExifTagEdit LatitudeRef() {
  TExifTagEdit e;
  e.Directory = TExifDirectory::Gps;
  e.Tag = 0x0001;
  e.Kind = TExifTagEdit::TKind::SetValue;
  e.Type = 2;
  e.Count = 2;
  e.Bytes = {'N', 0};
  return e;
}

TExifTagEdit RemoveComment() {
  TExifTagEdit e;
  e.Directory = TExifDirectory::Exif;
  e.Tag = kExifTagUserComment;
  e.Kind = TExifTagEdit::TKind::Remove;
  return e;
}

const String kValueOver = QStringLiteral("the value of the entry to change lies over the EXIF block's header, a directory or another value");
const String kValuePastEnd = QStringLiteral("the value of the entry to change runs past the end of the EXIF block");
const String kFirstOver = QStringLiteral("the EXIF block's first directory lies over another part of the block");
const String kExifOver = QStringLiteral("the EXIF directory lies over another part of the block");
const String kGpsOver = QStringLiteral("the GPS directory lies over another part of the block");

}  // namespace

TEST(ExifTagPatch, SoundBlockTakesEveryKindOfEdit) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    const TSampleBlock block(little);
    const std::vector<TExifTagEdit> edits = {Label("Work", 4), Label("Important photo.", 16), Rating(3), LatitudeRef()};
    for (const TExifTagEdit& edit : edits) {
      std::vector<uint8_t> out, again;
      String reason;
      ASSERT_EQ(PatchJpegExifTag(block.Jpeg(), edit, out, reason), TExifPatchResult::Patched) << reason.toStdString();
      // Found again where it was written: setting it once more changes nothing.
      EXPECT_EQ(PatchJpegExifTag(out, edit, again, reason), TExifPatchResult::Unchanged) << reason.toStdString();
    }
    std::vector<uint8_t> out;
    String reason;
    ASSERT_EQ(PatchJpegExifTag(block.Jpeg(), RemoveComment(), out, reason), TExifPatchResult::Patched);

    if (!exif_oracles::Have("exiftool")) continue;
    ASSERT_EQ(PatchJpegExifTags(block.Jpeg(), edits, out, reason), TExifPatchResult::Patched) << reason.toStdString();
    QTemporaryDir dir;
    const QString path = exif_oracles::WriteFile(dir, QStringLiteral("sound.jpg"), outside_tools::ToByteArray(out));
    const QJsonObject v = exif_oracles::ExifToolValues(path);
    EXPECT_EQ(v.value(QStringLiteral("ExifIFD:UserComment")).toString(), QStringLiteral("Important photo."));
    EXPECT_EQ(v.value(QStringLiteral("IFD0:Rating")).toInt(), 3);
    EXPECT_EQ(v.value(QStringLiteral("GPS:GPSLatitudeRef")).toString(), QStringLiteral("N"));
    EXPECT_EQ(v.value(QStringLiteral("IFD0:ImageDescription")).toString(), QStringLiteral("A test shot"));
    EXPECT_EQ(v.value(QStringLiteral("ExifIFD:ExifVersion")).toString(), QStringLiteral("0232"));
    EXPECT_EQ(v.value(QStringLiteral("IFD1:Compression")).toInt(), 6);
  }
}

TEST(ExifTagPatch, OffsetsOverOtherPartsAreRefused) {
  enum TField { CommentOffset, ExifPointer, GpsPointer };
  struct Case {
    const char* name;
    TField field;
    // The offset written there, from the sound block's layout.
    std::function<uint32_t(const TSampleBlock&)> offset;
    TExifTagEdit edit;
    String reason;
    uint32_t commentCount = 16;
  };
  const std::vector<Case> cases = {
      // The comment's 16 bytes reach into the first directory.
      {"comment over the header, shorter label", CommentOffset, [](auto&) { return 0u; }, Label("Work", 4), kFirstOver},
      {"comment over the header, longer label", CommentOffset, [](auto&) { return 0u; }, Label("Important photo.", 16),
       kFirstOver},
      {"comment of 8 bytes over the header alone", CommentOffset, [](auto&) { return 0u; }, Label("Work", 4),
       kValueOver, 8},
      {"comment over the first directory", CommentOffset, [](auto& b) { return uint32_t(b.Ifd0); }, Label("Work", 4),
       kFirstOver},
      {"comment over its own directory", CommentOffset, [](auto& b) { return uint32_t(b.Exif + 2); }, Label("Work", 4),
       kExifOver},
      {"comment over the GPS directory", CommentOffset, [](auto& b) { return uint32_t(b.Gps); }, Label("Work", 4),
       kValueOver},
      {"comment over the next directory", CommentOffset, [](auto& b) { return uint32_t(b.Ifd1 - 4); },
       Label("Work", 4), kValueOver},
      {"comment over the description", CommentOffset, [](auto& b) { return uint32_t(b.Description); },
       Label("Work", 4), kValueOver, 8},
      {"comment over half the description", CommentOffset, [](auto& b) { return uint32_t(b.Description + 6); },
       Label("Work", 4), kValueOver, 6},
      // 16 bytes from the description on reach the EXIF directory.
      {"comment over the description and the EXIF directory", CommentOffset,
       [](auto& b) { return uint32_t(b.Description); }, Label("Work", 4), kExifOver},
      {"comment past the block's end", CommentOffset, [](auto& b) { return uint32_t(b.Tiff.size() - 8); },
       Label("Work", 4), kValuePastEnd},
      {"comment far beyond the block", CommentOffset, [](auto&) { return 0xFFFFFF00u; }, Label("Work", 4),
       kValuePastEnd},
      {"EXIF directory is the first", ExifPointer, [](auto& b) { return uint32_t(b.Ifd0); }, Label("Work", 4),
       kFirstOver},
      {"EXIF directory is the first, rating", ExifPointer, [](auto& b) { return uint32_t(b.Ifd0); }, Rating(2),
       kFirstOver},
      {"EXIF directory is the first, removal", ExifPointer, [](auto& b) { return uint32_t(b.Ifd0); }, RemoveComment(),
       kFirstOver},
      {"GPS directory is the EXIF one", GpsPointer, [](auto& b) { return uint32_t(b.Exif); }, LatitudeRef(), kGpsOver},
      {"GPS directory is the EXIF one, label", GpsPointer, [](auto& b) { return uint32_t(b.Exif); }, Label("Work", 4),
       kExifOver},
      // Its count reads as the version entry's count, 4, in either order.
      {"GPS directory inside the EXIF one", GpsPointer, [](auto& b) { return uint32_t(b.Exif + 8); }, LatitudeRef(),
       kGpsOver},
  };
  for (const bool little : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (little ? " (II)" : " (MM)"));
      TSampleBlock block(little);
      const size_t field = c.field == CommentOffset ? block.CommentOffsetField
                           : c.field == ExifPointer ? block.ExifPointerField
                                                    : block.GpsPointerField;
      block.Put32(field, c.offset(block));
      block.Put32(block.CommentCountField, c.commentCount);
      std::vector<uint8_t> out = {1};
      String reason;
      EXPECT_EQ(PatchJpegExifTag(block.Jpeg(), c.edit, out, reason), TExifPatchResult::Failed);
      EXPECT_EQ(reason, c.reason);
      EXPECT_TRUE(out.empty());
      // Among other edits the refusal holds for the whole call.
      EXPECT_EQ(PatchJpegExifTags(block.Jpeg(), {Rating(5), c.edit}, out, reason), TExifPatchResult::Failed);
      EXPECT_TRUE(out.empty());
    }
  }
}

// A value or a directory cut off by the block's end claims bytes past it:
// the block grows past them, so that one edit never makes the next refuse
// the block (an appended copy of the first directory keeps its pointer to
// the next one).
TEST(ExifTagPatch, PartsCutOffByTheEndStayClearOfWhatIsAppended) {
  struct Case {
    const char* name;
    // Makes the part cut off; returns how many bytes past the end it claims.
    std::function<size_t(TSampleBlock&)> cut;
  };
  const std::vector<Case> cases = {
      {"description value",
       [](TSampleBlock& b) {
         b.Put32(b.Ifd0 + 2 + 8, uint32_t(b.Tiff.size() - 4));  // its 12 bytes
         return size_t(8);
       }},
      {"next directory just past the end",
       [](TSampleBlock& b) {
         b.Put32(b.Ifd0 + 2 + 3 * 12, uint32_t(b.Tiff.size()));
         return size_t(6);  // a count and a next pointer
       }},
      {"next directory whose entries run past the end",
       [](TSampleBlock& b) {
         b.Put16(b.Ifd1, 3);
         return 2 + 3 * size_t(12) + 4 - (b.Tiff.size() - b.Ifd1);
       }},
  };
  for (const bool little : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (little ? " (II)" : " (MM)"));
      TSampleBlock block(little);
      const size_t end = block.Tiff.size(), claimed = c.cut(block);
      std::vector<uint8_t> jpeg = block.Jpeg(), out;
      String reason;
      for (const TExifTagEdit& edit : {Rating(1), LatitudeRef(), Label("Important photo.", 16), Rating(2)}) {
        ASSERT_EQ(PatchJpegExifTag(jpeg, edit, out, reason), TExifPatchResult::Patched) << reason.toStdString();
        jpeg = out;
      }
      EXPECT_EQ(PatchJpegExifTag(jpeg, Rating(2), out, reason), TExifPatchResult::Unchanged) << reason.toStdString();
      // The claimed bytes after the old end hold nothing of the edits.
      const size_t tiff = 2 + 4 + 6;
      ASSERT_GT(jpeg.size(), tiff + end + claimed);
      EXPECT_EQ(std::vector<uint8_t>(jpeg.begin() + ptrdiff_t(tiff + end), jpeg.begin() + ptrdiff_t(tiff + end + claimed)),
                std::vector<uint8_t>(claimed, 0));
    }
  }
}

// A directory cut off by the block's end turns readable once the block
// grows: its entries already in the block count from the first edit on, so
// one that lies over the first directory refuses the first edit, rather
// than the second, which would find it.
TEST(ExifTagPatch, EntriesOfADirectoryCutOffCountFromTheFirstEdit) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    TSampleBlock block(little);
    block.Put16(block.Ifd1, 3);
    block.Entry(block.Ifd1 + 2, 0x010F, 2, 16, uint32_t(block.Ifd0));  // a Make over the first directory
    std::vector<uint8_t> out = {1};
    String reason;
    EXPECT_EQ(PatchJpegExifTag(block.Jpeg(), Rating(4), out, reason), TExifPatchResult::Failed);
    EXPECT_EQ(reason, kFirstOver);
    EXPECT_TRUE(out.empty());
  }
}

// A directory whose count reaches past any block a segment holds claims
// every byte from it on, what an edit appends included: the photo is
// refused before anything is written, not after.
TEST(ExifTagPatch, DirectoryLongerThanAnySegmentIsRefused) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    TSampleBlock block(little);
    block.Put32(block.Ifd0 + 2 + 3 * 12, uint32_t(block.Description));  // "A " read as the count: over 8,000
    for (const TExifTagEdit& edit : {Rating(4), Label("Work", 4)}) {
      std::vector<uint8_t> out = {1};
      String reason;
      EXPECT_EQ(PatchJpegExifTag(block.Jpeg(), edit, out, reason), TExifPatchResult::Failed);
      EXPECT_EQ(reason, QStringLiteral("a directory of the EXIF block runs past the end of any block a JPEG segment can hold"));
      EXPECT_TRUE(out.empty());
    }
  }
}
