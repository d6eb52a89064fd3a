// The metadata windows on real camera and phone photographs: an edit of one
// field changes that field and nothing else, as exiftool and exiv2 read the
// file before and after.
#include "viewer/info/image_info_form.h"
#include "viewer/info/set_image_info_form.h"

#include "viewer/core/metadata_value_texts.h"

#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>

#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/message_recorder.h"
#include "testsupport/photo_metadata.h"

namespace {

// exiftool's validation finds no warning it did not find before, but one
// about the tag the user asked for.
void ExpectNoNewWarnings(const QStringList& Before, const QStringList& After, const QString& Allowed) {
  QStringList added;
  for (const QString& change : photo_metadata::Changes(Before, After)) {
    if (change.startsWith(u'-')) continue;
    if (!Allowed.isEmpty() && change.contains(Allowed)) continue;
    added << change;
  }
  EXPECT_EQ(added, QStringList()) << added.join(u'\n').toStdString();
}

// One photograph a case, so that the cases can run side by side.
class RealPhotoEdits : public photo_metadata::TRealPhotoTest</*ValidOnly=*/false> {
 protected:
  // A copy of Path in the test's folder.
  QString Copy(const QString& Path) {
    const QString copy = fDir.filePath(QFileInfo(Path).fileName());
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(Path, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
  }

 public:
  void ExpectNoMessage() {
    EXPECT_TRUE(fMessages.Messages.isEmpty()) << fMessages.Messages.join(u'|').toStdString();
    fMessages.Messages.clear();
  }

 protected:
  TMessageRecorder fMessages;
};

// One edit in one window, and the tags it may change as exiftool and exiv2
// name them. Pointers to a directory the edit had to grow or make may move.
struct TOneEdit {
  const char* Name;
  std::function<void(RealPhotoEdits&, const QString&)> Edit;
  QStringList ToolTags;
  QStringList Exiv2Keys;
  // What exiftool must read back: "[Group] Name=value".
  QStringList Expected;
  // A warning of exiftool's validation the asked tag itself brings (the
  // rating is not a standard EXIF tag).
  QString Warning = {};
};

TEST_P(RealPhotoEdits, OneFieldEditChangesOnlyThatField) {
  const String typed = QStringLiteral("Test desc \u00e9\u00fc \u5199\u771f");
  const auto imageInfo = [](int Row, const String& Text) {
    return [Row, Text](RealPhotoEdits& T, const QString& Path) {
      TImageInfoForm form;
      ASSERT_TRUE(form.FillFromFile(Path));
      form.SetExifCell(Row, Text);
      form.SaveEXIFinfoClick();
      T.ExpectNoMessage();
      // The window shows what the file now holds: what was typed.
      ASSERT_TRUE(form.FillFromFile(Path));
      EXPECT_EQ(form.ExifCell(Row), Text);
    };
  };
  const TOneEdit edits[] = {
      {"Image Info: description", imageInfo(1, QStringLiteral("Edited description")), {"[IFD0] ImageDescription"},
       {"Exif.Image.ImageDescription"}, {"[IFD0] ImageDescription=Edited description"}},
      {"Image Info: artist beyond ASCII", imageInfo(51, typed), {"[IFD0] Artist"}, {"Exif.Image.Artist"},
       {"[IFD0] Artist=" + typed}},
      {"Image Info: user comment", imageInfo(49, QStringLiteral("L\u00e9gende")), {"[ExifIFD] UserComment"},
       {"Exif.Photo.UserComment", "Exif.Image.ExifTag"}, {QStringLiteral("[ExifIFD] UserComment=L\u00e9gende")}},
      {"Image Info: rating", imageInfo(57, QStringLiteral("3")), {"[IFD0] Rating"}, {"Exif.Image.Rating"},
       {"[IFD0] Rating=3"}, "tag 0x4746 Rating"},
      {"Image Info: GPS position",
       [](RealPhotoEdits& T, const QString& Path) {
         TImageInfoForm form;
         ASSERT_TRUE(form.FillFromFile(Path));
         form.SetGpsPosition(48.8566, -2.3522);
         form.SaveEXIFinfoClick();
         T.ExpectNoMessage();
       },
       {"[GPS] GPSVersionID", "[GPS] GPSLatitudeRef", "[GPS] GPSLatitude", "[GPS] GPSLongitudeRef",
        "[GPS] GPSLongitude"},
       {"Exif.GPSInfo.GPSVersionID", "Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLatitude",
        "Exif.GPSInfo.GPSLongitudeRef", "Exif.GPSInfo.GPSLongitude", "Exif.Image.GPSTag"},
       {"[GPS] GPSLatitudeRef=N", "[GPS] GPSLongitudeRef=W"}},
      {"Image Info: IPTC city",
       [](RealPhotoEdits& T, const QString& Path) {
         TImageInfoForm form;
         ASSERT_TRUE(form.FillFromFile(Path));
         form.SetIptcCell(9, QStringLiteral("Lyon"));
         form.SaveIPTCinfoClick();
         T.ExpectNoMessage();
       },
       {"[IPTC] City", "[Photoshop] IPTCDigest"}, {}, {"[IPTC] City=Lyon"}},
      {"Image Info: IPTC city beyond Latin-1",
       [typed](RealPhotoEdits& T, const QString& Path) {
         TImageInfoForm form;
         ASSERT_TRUE(form.FillFromFile(Path));
         form.SetIptcCell(9, typed);
         form.SaveIPTCinfoClick();
         T.ExpectNoMessage();
         // The window reads back what was typed, as exiftool does.
         ASSERT_TRUE(form.FillFromFile(Path));
         EXPECT_EQ(form.IptcCell(9), typed);
       },
       {"[IPTC] City", "[IPTC] CodedCharacterSet", "[IPTC] EnvelopeRecordVersion", "[Photoshop] IPTCDigest"},
       {},
       // exiftool shows the escape of ESC % G as a dot.
       {"[IPTC] City=" + typed, "[IPTC] CodedCharacterSet=.%G"}},
      {"Set Image Info: copyright and IPTC city",
       [](RealPhotoEdits& T, const QString& Path) {
         TSetImageInfoValues values;
         for (int i = 0; i < SetImageInfoExifRows; ++i) values.Exif << String();
         for (int i = 0; i < IptcFieldCount; ++i) values.Iptc << String();
         values.Exif[1] = QStringLiteral("\u00a9 Ann");
         values.Iptc[8] = QStringLiteral("Lyon");
         String error;
         EXPECT_EQ(SetImageInfoOnFile(Path, values, error), TSetImageInfoOutcome::Written) << error.toStdString();
         (void)T;
       },
       {"[IFD0] Copyright", "[IPTC] City", "[Photoshop] IPTCDigest"}, {"Exif.Image.Copyright"},
       {QStringLiteral("[IFD0] Copyright=\u00a9 Ann"), "[IPTC] City=Lyon"}},
      {"Set Image Info: IPTC city beyond Latin-1",
       [typed](RealPhotoEdits& T, const QString& Path) {
         TSetImageInfoValues values;
         for (int i = 0; i < SetImageInfoExifRows; ++i) values.Exif << String();
         for (int i = 0; i < IptcFieldCount; ++i) values.Iptc << String();
         values.Iptc[8] = typed;
         String error;
         EXPECT_EQ(SetImageInfoOnFile(Path, values, error), TSetImageInfoOutcome::Written) << error.toStdString();
         (void)T;
       },
       {"[IPTC] City", "[IPTC] CodedCharacterSet", "[IPTC] EnvelopeRecordVersion", "[Photoshop] IPTCDigest"},
       {},
       // exiftool shows the escape of ESC % G as a dot.
       {"[IPTC] City=" + typed, "[IPTC] CodedCharacterSet=.%G"}},
  };
  {
    const QString& photo = fPhoto;
    const photo_metadata::TExifToolView toolBefore = photo_metadata::ExifToolRead(photo);
    const QStringList exivBefore = photo_metadata::Exiv2Entries(photo);
    for (const TOneEdit& edit : edits) {
      SCOPED_TRACE(photo.toStdString() + ": " + edit.Name);
      const QString path = Copy(photo);
      edit.Edit(*this, path);
      const photo_metadata::TExifToolView toolAfter = photo_metadata::ExifToolRead(path);
      const QStringList tool = photo_metadata::Changes(toolBefore.Tags, toolAfter.Tags);
      const QStringList exiv = photo_metadata::Changes(exivBefore, photo_metadata::Exiv2Entries(path));
      for (const QString& expected : edit.Expected)
        EXPECT_TRUE(toolAfter.Tags.contains(expected)) << expected.toStdString();
      EXPECT_EQ(photo_metadata::Unexpected(tool, edit.ToolTags), QStringList()) << tool.join(u'\n').toStdString();
      EXPECT_EQ(photo_metadata::Unexpected(exiv, edit.Exiv2Keys), QStringList()) << exiv.join(u'\n').toStdString();
      ExpectNoNewWarnings(toolBefore.Warnings, toolAfter.Warnings, edit.Warning);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CamerasAndPhones, RealPhotoEdits, ::testing::ValuesIn(photo_metadata::kRealPhotoPaths));

}  // namespace
