// New names of the batch rename: masks over real JPEGs whose metadata
// exiftool wrote, the expected texts taken from exiftool and stat where they
// can give them; the GPS forms; the names that must be refused.
#include "viewer/core/rename_mask.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "imaging/exif/tests/exif_oracles.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/view/hidden_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"

namespace {

QString ExifTool(const QStringList& Args) {
  QByteArray out;
  if (!exif_oracles::Run(QStringLiteral("exiftool"), Args, &out)) return QStringLiteral("<exiftool failed>");
  return QString::fromUtf8(out).trimmed();
}

// A photo with camera, exposure, GPS and IPTC values, written by exiftool.
QString CameraPhoto(const QTemporaryDir& Dir, const QByteArray& Jpeg, const QString& Name) {
  const QString path = exif_oracles::WriteFile(Dir, Name, Jpeg);
  // The 16 x 8 photo is its own EXIF thumbnail.
  const QString thumbnail = exif_oracles::WriteFile(Dir, QStringLiteral("thumbnail.jpg"), Jpeg);
  const QStringList tags = {QStringLiteral("-Make=Acme/Optics"),
                            QStringLiteral("-Model=X 100"),
                            QStringLiteral("-DateTimeOriginal=2005:07:14 13:45:30"),
                            QStringLiteral("-ModifyDate=2006:01:02 03:04:05"),
                            QStringLiteral("-ExposureTime=0.004"),
                            QStringLiteral("-FNumber=2.8"),
                            QStringLiteral("-ISO=200"),
                            QStringLiteral("-FocalLength=5.8"),
                            QStringLiteral("-BrightnessValue=3.45"),
                            QStringLiteral("-Flash#=16"),
                            QStringLiteral("-MeteringMode#=5"),
                            QStringLiteral("-ColorSpace#=65535"),
                            QStringLiteral("-Artist=Ann\\Lee"),
                            QStringLiteral("-IPTC:City=Paris"),
                            QStringLiteral("-IPTC:By-line=Ann"),
                            QStringLiteral("-IPTC:ObjectName=Shot #5"),
                            QStringLiteral("-IPTC:Keywords=first"),
                            QStringLiteral("-IPTC:Keywords=second"),
                            QStringLiteral("-IPTC:Keywords=third"),
                            QStringLiteral("-IPTC:Credit=<Make>"),
                            QStringLiteral("-ThumbnailImage<=") + thumbnail,
                            QStringLiteral("-overwrite_original"),
                            path};
  if (!exif_oracles::Run(QStringLiteral("exiftool"), tags)) return QString();
  // exiv2 stores the position's rationals as given (exiftool would go
  // through decimal degrees and round the seconds).
  const QStringList gps = {QStringLiteral("-M"),
                           QStringLiteral("set Exif.GPSInfo.GPSVersionID 2 2 0 0"),
                           QStringLiteral("-M"),
                           QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef N"),
                           QStringLiteral("-M"),
                           QStringLiteral("set Exif.GPSInfo.GPSLatitude 48/1 51/1 296/10"),
                           QStringLiteral("-M"),
                           QStringLiteral("set Exif.GPSInfo.GPSLongitudeRef E"),
                           QStringLiteral("-M"),
                           QStringLiteral("set Exif.GPSInfo.GPSLongitude 2/1 17/1 402/10"),
                           path};
  if (!exif_oracles::Run(QStringLiteral("exiv2"), gps)) return QString();
  return path;
}

bool HaveTools() {
  return exif_oracles::Have("exiftool") && exif_oracles::Have("exiv2") && exif_oracles::Have("cjpeg");
}

struct TMaskCase {
  const char* Mask;
  QString Expected;  // the expanded mask, without folder and extension
};

TEST(RenameMask, TokensOfACameraPhotoAgreeWithExifTool) {
  if (!HaveTools()) GTEST_SKIP() << "exiftool, exiv2 or cjpeg missing";
  QTemporaryDir dir;
  const QString photo = CameraPhoto(dir, exif_oracles::SmallJpeg(dir), QStringLiteral("holiday.jpg"));
  ASSERT_FALSE(photo.isEmpty());
  const QString exifDate = ExifTool({QStringLiteral("-d"), QStringLiteral("%Y%m%d %H.%M.%S"), QStringLiteral("-p"),
                                     QStringLiteral("$DateTimeOriginal"), photo});
  const QString modifyDate = ExifTool({QStringLiteral("-d"), QStringLiteral("%Y%m%d %H.%M.%S"), QStringLiteral("-p"),
                                       QStringLiteral("$EXIF:ModifyDate"), photo});
  const QString width = ExifTool({QStringLiteral("-p"), QStringLiteral("$ImageWidth"), photo});
  const QString height = ExifTool({QStringLiteral("-p"), QStringLiteral("$ImageHeight"), photo});
  const QString folder = QFileInfo(dir.path()).fileName();
  const std::vector<TMaskCase> cases = {
      {"<File Name>_<Folder>", QStringLiteral("holiday_") + folder},
      {"<Date & Time Original>", exifDate},
      {"<Date & Time>", modifyDate},
      {"<Image Pixel X Dimension>x<Image Pixel Y Dimension>", width + u'x' + height},
      {"<Megapixels> <Aspect Ratio>", QStringLiteral("0.00 2.00")},
      // Values never add a folder level: "/" and "\" become "_".
      {"<Make> <Model>", QStringLiteral("Acme_Optics X 100")},
      {"<Artist>", QStringLiteral("Ann_Lee")},
      {"<Exposure Time>", QStringLiteral("1_250 sec")},
      {"<FNumber>-<ISO Speed Ratings>", QStringLiteral("2.8-200")},
      {"<Focal Length>", QStringLiteral("5.8  mm")},
      {"[<Brightness Value>]", QStringLiteral("[3.45    ]")},
      // Flash code 16 has no phrase.
      {"<Flash>|<Metering Mode>|<Color Space>", QStringLiteral("|Multi-segment|Uncalibrated")},
      {"<City> by <By-line>", QStringLiteral("Paris by Ann")},
      {"<Keywords>", QStringLiteral("first")},
      // A "#" in a value is never numbered; a token in a value is expanded
      // by the token's own step when that comes later.
      {"#_<Object name>", QStringLiteral("007_Shot #5")},
      {"<Credit>", QStringLiteral("<Make>")},
      {"<Exif Image Width>x<Exif Image Height>", QStringLiteral("16x8")},
      // Absent values and tokens that are not tokens.
      {"a<User Comment>b<XP Title>c<XP Rating>d", QStringLiteral("abcd")},
      {"<file name> <Nothing>", QStringLiteral("<file name> <Nothing>")},
  };
  const TRenameNumbering numbering{QStringLiteral("7"), 3};
  // A locale with a decimal comma changes none of the numbers.
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  for (const TMaskCase& c : cases)
    EXPECT_EQ(ExpandRenameMaskForFile(QString::fromUtf8(c.Mask), photo, 0, numbering), c.Expected) << c.Mask;
  FormatSettings = saved;
  // The position in degrees, minutes and seconds is the one exiftool reads
  // (the library keeps the position as decimal degrees, so the seconds may
  // carry the last digits of that conversion).
  const QString gps = ExpandRenameMaskForFile(QStringLiteral("<GPS Latitude,Longitude>"), photo, 0, numbering);
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^(\\d+) (\\d+) ([0-9.]+)N,(\\d+) (\\d+) ([0-9.]+)E$")).match(gps);
  ASSERT_TRUE(m.hasMatch()) << gps.toStdString();
  auto degrees = [&](int First) {
    return m.captured(First).toDouble() + m.captured(First + 1).toDouble() / 60 +
           m.captured(First + 2).toDouble() / 3600;
  };
  const auto oracle = [&](const char* Tag) {
    return ExifTool({QStringLiteral("-n"), QStringLiteral("-p"), QString::fromLatin1(Tag), photo}).toDouble();
  };
  EXPECT_NEAR(degrees(1), oracle("$GPSLatitude"), 1e-9) << gps.toStdString();
  EXPECT_NEAR(degrees(4), oracle("$GPSLongitude"), 1e-9) << gps.toStdString();
  EXPECT_NEAR(m.captured(3).toDouble(), 29.6, 1e-6);
  EXPECT_EQ(RenameExampleName(photo, QStringLiteral("#_Pics_2005"), numbering),
            dir.filePath(QStringLiteral("007_Pics_2005.jpg")));
}

// IPTC texts the record declares as UTF-8 (ESC % G) reach the name as typed,
// not as their bytes read one by one; 8-bit texts keep the system code page.
TEST(RenameMask, IptcTextsFollowTheRecordsCoding) {
  if (!HaveTools()) GTEST_SKIP() << "exiftool, exiv2 or cjpeg missing";
  QTemporaryDir dir;
  const QByteArray jpeg = exif_oracles::SmallJpeg(dir);
  struct TCodingCase {
    const char* Name;
    QStringList Tags;
    QString Expected;
  };
  const std::vector<TCodingCase> cases = {
      {"utf8.jpg",
       {QStringLiteral("-IPTC:CodedCharacterSet=UTF8"), QStringLiteral("-IPTC:City=Krak\u00f3w"),
        QStringLiteral("-IPTC:ObjectName=\u5199\u771f"), QStringLiteral("-IPTC:Keywords=\u00c5rhus")},
       QStringLiteral("Krak\u00f3w \u5199\u771f \u00c5rhus")},
      {"latin.jpg",
       {QStringLiteral("-charset"), QStringLiteral("iptc=cp1252"), QStringLiteral("-IPTC:City=Caf\u00e9"),
        QStringLiteral("-IPTC:ObjectName=Na\u00efve"), QStringLiteral("-IPTC:Keywords=\u00fc")},
       QStringLiteral("Caf\u00e9 Na\u00efve \u00fc")},
  };
  for (const TCodingCase& c : cases) {
    const QString path = exif_oracles::WriteFile(dir, QString::fromLatin1(c.Name), jpeg);
    ASSERT_TRUE(exif_oracles::Run(QStringLiteral("exiftool"),
                                  c.Tags + QStringList{QStringLiteral("-overwrite_original"), path}))
        << c.Name;
    EXPECT_EQ(ExpandRenameMaskForFile(QStringLiteral("<City> <Object name> <Keywords>"), path, 0, {}), c.Expected)
        << c.Name;
  }
}

TEST(RenameMask, FileTimesSizeAndCurrentDate) {
  if (!exif_oracles::Have("touch") || !exif_oracles::Have("stat") || !exif_oracles::Have("date"))
    GTEST_SKIP() << "coreutils missing";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("notes.txt"));
  ASSERT_TRUE(outside_tools::WriteFileBytes(file, QByteArray(3460300, 'x')));
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("touch"), {QStringLiteral("-m"), QStringLiteral("-d"),
                                                          QStringLiteral("2024-01-02 03:04:05"), file}));
  ASSERT_TRUE(exif_oracles::Run(QStringLiteral("touch"), {QStringLiteral("-a"), QStringLiteral("-d"),
                                                          QStringLiteral("2023-12-24 18:30:59"), file}));
  auto dateOf = [&](const char* Format) {
    QByteArray seconds, out;
    exif_oracles::Run(QStringLiteral("stat"), {QStringLiteral("-c"), QString::fromLatin1(Format), file}, &seconds);
    exif_oracles::Run(
        QStringLiteral("date"),
        {QStringLiteral("-d"), u'@' + QString::fromLatin1(seconds.trimmed()), QStringLiteral("+%Y%m%d %H.%M.%S")},
        &out);
    return QString::fromLatin1(out.trimmed());
  };
  const TRenameNumbering none;
  // Reading the file may move its access time to now (relatime): the first
  // reading settles it before stat is asked.
  ExpandRenameMaskForFile(QStringLiteral("<Accessed Date>"), file, 0, none);
  const QDate today = QDate::currentDate();
  const std::vector<TMaskCase> cases = {
      {"<Modified Date>", dateOf("%Y")},
      {"<Accessed Date>", dateOf("%X")},
      {"<Size>", QStringLiteral("3.30 MB")},
      {"<Current Date|yyyymmdd>", today.toString(QStringLiteral("yyyyMMdd"))},
      {"<Current Date|dd mm yyyy>", today.toString(QStringLiteral("dd MM yyyy"))},
      {"<Current Date|mmddyyyy>", today.toString(QStringLiteral("MMddyyyy"))},
      // A file that is not an image has no metadata and no known size.
      {"<Make><City><GPS Latitude,Longitude>x", QStringLiteral("x")},
      {"<Megapixels>", QStringLiteral("<Megapixels>")},
  };
  for (const TMaskCase& c : cases) {
    const QString got = ExpandRenameMaskForFile(QString::fromUtf8(c.Mask), file, 0, none);
    // The clock may pass midnight between the two readings.
    if (QDate::currentDate() != today && QString::fromUtf8(c.Mask).startsWith(QStringLiteral("<Current"))) continue;
    EXPECT_EQ(got, c.Expected) << c.Mask;
  }
  // Times of a file that is gone stay as tokens.
  EXPECT_EQ(
      ExpandRenameMaskForFile(QStringLiteral("<Modified Date>"), dir.filePath(QStringLiteral("gone.txt")), 0, none),
      QStringLiteral("<Modified Date>"));
}

TEST(RenameMask, NumberSign) {
  TIEHiddenView view;
  const TIOParams& params = *view.IO()->GetParams();
  struct TCase {
    const char* Mask;
    const char* Start;
    int32_t Digits;
    int32_t Row;
    const char* Expected;
  } cases[] = {
      {"#_Pics_2005", "1", 3, 0, "001_Pics_2005"},
      {"#_Pics_2005", "1", 3, 1, "002_Pics_2005"},
      {"##", "1", 3, 0, "001001"},
      {"#", "9", 1, 9, "18"},
      {"#", "1000", 3, 0, "1000"},
      {"#", "", 3, 4, "#"},
      {"#", "2147483647", 1, 1, "2147483648"},
      {"#", "0", 7, 0, "0000000"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ExpandRenameMask(QString::fromLatin1(c.Mask), QStringLiteral("/tmp/a.jpg"), c.Row,
                               {QString::fromLatin1(c.Start), c.Digits}, params),
              QString::fromLatin1(c.Expected))
        << c.Mask << " start " << c.Start << " row " << c.Row;
  for (const char* bad : {"2147483648", "99999999999", "12a", "-1"}) {
    const TRenameNumbering numbering{QString::fromLatin1(bad), 1};
    try {
      ExpandRenameMask(QStringLiteral("#"), QStringLiteral("/tmp/a.jpg"), 0, numbering, params);
      ADD_FAILURE() << bad << " was taken as a start number";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), RenameStartNumberError(QString::fromLatin1(bad)));
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(bad))) << e.Message().toStdString();
    }
    EXPECT_THROW(PreviewRename({QStringLiteral("/tmp/a.jpg")}, QStringLiteral("#"), numbering), EIEException);
  }
}

TEST(RenameMask, GpsForms) {
  struct TCase {
    double LatD, LatM, LatS, LonD, LonM, LonS;
    const char* Expected;
  } cases[] = {
      {48, 51, 29.6, 2, 17, 40.2, "48 51 29.6N,2 17 40.2E"},
      {48, 51.4933, 0, 2, 17.6703, 0, "48 51.4933N,2 17.6703E"},
      {0, 30, 0, 2, 17.5, 0, "0 30 0N,2 17.5 0E"},
      // One side with seconds and one without: the full form, never the token.
      {48, 51, 0, 2, 17, 12.5, "48 51 0N,2 17 12.5E"},
      {48, 51, 12.5, 2, 17, 0, "48 51 12.5N,2 17 0E"},
  };
  for (const TCase& c : cases) {
    TIEHiddenView view;
    TIOParams& p = *view.IO()->GetParams();
    p.EXIF_GPSVersionID = "2.2.0.0";
    p.EXIF_GPSLatitudeRef = "N";
    p.EXIF_GPSLongitudeRef = "E";
    p.EXIF_GPSLatitudeDegrees = c.LatD;
    p.EXIF_GPSLatitudeMinutes = c.LatM;
    p.EXIF_GPSLatitudeSeconds = c.LatS;
    p.EXIF_GPSLongitudeDegrees = c.LonD;
    p.EXIF_GPSLongitudeMinutes = c.LonM;
    p.EXIF_GPSLongitudeSeconds = c.LonS;
    EXPECT_EQ(ExpandRenameMask(QStringLiteral("<GPS Latitude,Longitude>"), QStringLiteral("/tmp/a.jpg"), 0, {}, p),
              QString::fromLatin1(c.Expected));
  }
}

TEST(RenameMask, MetadataNeverBreaksTheName) {
  TIEHiddenView view;
  TIOParams& p = *view.IO()->GetParams();
  p.EXIF_Make =
      "a/b\\c\x01"
      "d";
  p.EXIF_XPTitle = QStringLiteral("Title") + QChar(0) + QStringLiteral("rest");
  const QString got = ExpandRenameMask(QStringLiteral("<Make>_<XP Title>"), QStringLiteral("/tmp/a.jpg"), 0, {}, p);
  EXPECT_EQ(got, QStringLiteral("a_b_c_d_Title"));
}

struct TRefusalCase {
  const char* Why;
  QStringList Files;   // created in the folder, in list order
  QStringList Others;  // other files of the folder, not renamed
  const char* Mask;
  QString Message;  // the one problem, with "%1" for the folder
};

TEST(RenamePreview, NamesThatCannotBeUsedAreRefusedWithTheFileNamed) {
  const std::vector<TRefusalCase> cases = {
      {"same name twice",
       {"a.jpg", "b.jpg"},
       {},
       "same",
       QStringLiteral("\"%1a.jpg\" and \"%1b.jpg\" would both be renamed to \"%1same.jpg\".")},
      {"name of another file",
       {"a.jpg"},
       {"taken.jpg"},
       "taken",
       QStringLiteral("The new name of \"%1a.jpg\", \"%1taken.jpg\", is taken by another file.")},
      {"empty", {"a.jpg"}, {}, "<Make>", QStringLiteral("The new name of \"%1a.jpg\" would be empty.")},
      {"dot dot",
       {"a"},
       {},
       "..",
       QStringLiteral("The new name of \"%1a\" would be \"..\", which is not a file name.")},
      {"slash", {"a.jpg"}, {}, "x/y", QStringLiteral("The new name of \"%1a.jpg\" contains a \"/\": \"x/y\".")},
      {"control",
       {"a.jpg"},
       {},
       "x\ty",
       QStringLiteral("The new name of \"%1a.jpg\" contains a NUL or control character.")},
      {"too long",
       {"a.jpg"},
       {},
       nullptr,
       QStringLiteral("The new name of \"%1a.jpg\" is longer than 255 bytes: \"") + QString(126, QChar(0xE9)) +
           QStringLiteral(".jpg\".")},
  };
  for (const TRefusalCase& c : cases) {
    QTemporaryDir folder;
    const QString f = folder.path() + u'/';
    QStringList paths;
    for (const QString& name : c.Files) {
      ASSERT_TRUE(outside_tools::WriteFileBytes(f + name, "x"));
      paths << f + name;
    }
    for (const QString& name : c.Others) ASSERT_TRUE(outside_tools::WriteFileBytes(f + name, "x"));
    const QString mask = c.Mask ? QString::fromUtf8(c.Mask) : QString(126, QChar(0xE9));
    const TRenamePreview preview = PreviewRename(paths, mask, {});
    EXPECT_EQ(preview.Problems, QStringList{c.Message.arg(f)}) << c.Why;
  }
}

TEST(RenamePreview, RowsKeepOrderFolderAndExtension) {
  QTemporaryDir dir;
  const QString d = dir.path() + u'/';
  for (const char* name : {"one.png", "two.jpg", "three", "four.jpg"})
    ASSERT_TRUE(outside_tools::WriteFileBytes(d + QString::fromLatin1(name), "x"));
  // "four.jpg" becomes "003.jpg" and "two.jpg" becomes "001.jpg": names of
  // files of the list that move away in the same run are free.
  const QStringList paths = {d + QStringLiteral("two.jpg"), d + QStringLiteral("one.png"), d + QStringLiteral("three"),
                             d + QStringLiteral("four.jpg")};
  ASSERT_TRUE(outside_tools::WriteFileBytes(d + QStringLiteral("002.jpg"), "x"));
  const TRenamePreview preview = PreviewRename(paths, QStringLiteral("#"), {QStringLiteral("1"), 3});
  ASSERT_EQ(preview.Rows.size(), 4u);
  const QStringList expected = {d + QStringLiteral("001.jpg"), d + QStringLiteral("002.png"), d + QStringLiteral("003"),
                                d + QStringLiteral("004.jpg")};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(preview.Rows[i].CurrentPath, paths[qsizetype(i)]);
    EXPECT_EQ(preview.Rows[i].NewPath, expected[qsizetype(i)]);
  }
  EXPECT_TRUE(preview.Problems.isEmpty()) << preview.Problems.join(u'\n').toStdString();
  // A swap of two names of the list is no conflict; a file keeping its own
  // name is none either.
  const TRenamePreview same = PreviewRename({d + QStringLiteral("two.jpg")}, QStringLiteral("two"), {});
  EXPECT_TRUE(same.Problems.isEmpty()) << same.Problems.join(u'\n').toStdString();
}

}  // namespace
