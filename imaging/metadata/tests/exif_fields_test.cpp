#include "imaging/metadata/exif_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/tests/english_numbers.h"
#include "imaging/metadata/tests/exiftool_oracle.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ExifFields : public EnglishNumbers {
 protected:
  bool HasTag(int32_t Tag) const { return std::count(params.EXIF_Tags.begin(), params.EXIF_Tags.end(), Tag) == 1; }

  TIOParams params;
};

// The message of the EConvertError that F raises; empty when it raises none.
String ConvertErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return String();
}

// ---- Absent values ------------------------------------------------------------------

TEST_F(ExifFields, AResetRecordShowsNoTexts) {
  params.SetEXIF_ShutterSpeedValue(7);
  params.SetEXIF_ApertureValue(5);
  params.SetEXIF_MaxApertureValue(3);
  params.SetEXIF_ExposureTime(0.008);
  params.SetEXIF_FNumber(4);
  params.EXIF_DateTime = "2021:02:03 04:05:06";
  params.SetEXIF_GPSLatitude(51.5);
  params.ResetEXIF();
  EXPECT_EQ(params.EXIF_ShutterSpeedValue2(), String());
  EXPECT_EQ(params.EXIF_ApertureValue2(), String());
  EXPECT_EQ(params.EXIF_MaxApertureValue2(), String());  // -1000 is too small a power to show
  EXPECT_EQ(params.EXIF_ExposureTime2(), String());
  EXPECT_EQ(params.EXIF_FNumber2(), String());
  EXPECT_EQ(params.EXIF_XResolution2(), String());
  EXPECT_EQ(params.EXIF_DateTime2(), 0.0);
  EXPECT_EQ(params.EXIF_GPSLatitude(), 0.0);
  EXPECT_EQ(params.EXIF_GPSLatitude_Str(), String());
}

// ---- Dates ------------------------------------------------------------------------------

struct DateCase {
  const char* text;
  int year, month, day, hour, minute, second;  // year 0: the text reads as 0
};

class ExifDateParse : public ::testing::TestWithParam<DateCase> {};

TEST_P(ExifDateParse, ReadsByPositionAndGivesZeroForAnythingInvalid) {
  const DateCase& c = GetParam();
  const TDateTime expected = c.year == 0 ? 0.0
                                         : EncodeDateTime(Word(c.year), Word(c.month), Word(c.day), Word(c.hour),
                                                          Word(c.minute), Word(c.second), 0);
  EXPECT_DOUBLE_EQ(IEParseExifDate(String::fromLatin1(c.text)), expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Golden, ExifDateParse,
    ::testing::Values(DateCase{"2021:02:03 04:05:06", 2021, 2, 3, 4, 5, 6},
                      DateCase{"2021-02-03T04.05.06", 2021, 2, 3, 4, 5, 6},  // separators are not checked
                      DateCase{"2021:02:03 04:05:06 extra", 2021, 2, 3, 4, 5, 6},
                      DateCase{"1850:06:15 18:00:00", 1850, 6, 15, 18, 0, 0},  // before the day count's start
                      DateCase{"0000:00:00 00:00:00", 0, 0, 0, 0, 0, 0}, DateCase{"", 0, 0, 0, 0, 0, 0},
                      DateCase{"   ", 0, 0, 0, 0, 0, 0}, DateCase{"2021:02:30 10:00:00", 0, 0, 0, 0, 0, 0},
                      DateCase{"2021:13:01 10:00:00", 0, 0, 0, 0, 0, 0},
                      DateCase{"2021:02:03 24:00:00", 0, 0, 0, 0, 0, 0},
                      DateCase{"2021:02:03 04:60:00", 0, 0, 0, 0, 0, 0}, DateCase{"2021:02:03", 0, 0, 0, 0, 0, 0},
                      DateCase{"abcd:02:03 04:05:06", 0, 0, 0, 0, 0, 0},
                      DateCase{"2021:+2:03 04:05:06", 0, 0, 0, 0, 0, 0},
                      DateCase{"    :  :     :  :  ", 0, 0, 0, 0, 0, 0}));

TEST_F(ExifFields, DatesAreWrittenWithColonsWhateverTheLocale) {
  FormatSettings.TimeSeparator = u'.';
  FormatSettings.DateSeparator = u'-';
  const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(IEFormatExifDate(moment), QStringLiteral("2024:03:05 14:07:09"));
  EXPECT_EQ(IEFormatExifDate(0), String());

  params.SetEXIF_DateTimeOriginal2(moment);
  EXPECT_EQ(params.EXIF_DateTimeOriginal, "2024:03:05 14:07:09");
  EXPECT_DOUBLE_EQ(params.EXIF_DateTimeOriginal2(), moment);
  const TDateTime old = EncodeDateTime(1850, 6, 15, 18, 0, 0, 0);
  params.SetEXIF_DateTimeDigitized2(old);
  EXPECT_EQ(params.EXIF_DateTimeDigitized, "1850:06:15 18:00:00");
  params.SetEXIF_DateTime2(0);
  EXPECT_EQ(params.EXIF_DateTime, "");
}

// ---- Exposure time ----------------------------------------------------------------------

struct ExposureReadCase {
  double seconds;
  const char* text;
};

class ExposureTimeText : public ExifFields, public ::testing::WithParamInterface<ExposureReadCase> {};

TEST_P(ExposureTimeText, Reads) {
  params.SetEXIF_ExposureTime(GetParam().seconds);
  EXPECT_EQ(params.EXIF_ExposureTime2(), String::fromLatin1(GetParam().text)) << GetParam().seconds;
}

INSTANTIATE_TEST_SUITE_P(Golden, ExposureTimeText,
                         ::testing::Values(ExposureReadCase{0.008, "1/125"}, ExposureReadCase{2.5, "2"},
                                           ExposureReadCase{3.5, "4"}, ExposureReadCase{1, "1/1"},
                                           ExposureReadCase{0.5, "1/2"}, ExposureReadCase{1.0 / 3, "1/3"},
                                           ExposureReadCase{30, "30"}, ExposureReadCase{-1, ""},
                                           ExposureReadCase{0, ""}, ExposureReadCase{kNaN, ""},
                                           ExposureReadCase{kInf, ""}, ExposureReadCase{1e15, "1000000000000000"},
                                           ExposureReadCase{4e-324, ""}));

struct TextWriteCase {
  const char* text;
  double stored;      // when error is empty
  const char* error;  // the EConvertError message, "" for none
};

class ExposureTimeWrite : public ExifFields, public ::testing::WithParamInterface<TextWriteCase> {};

TEST_P(ExposureTimeWrite, StoresOrRaisesAndKeepsTheOldValue) {
  const TextWriteCase& c = GetParam();
  params.SetEXIF_ExposureTime(0.1);
  const String error = ConvertErrorOf([&] { params.SetEXIF_ExposureTime2(String::fromLatin1(c.text)); });
  EXPECT_EQ(error, String::fromLatin1(c.error)) << c.text;
  EXPECT_DOUBLE_EQ(params.EXIF_ExposureTime(), *c.error ? 0.1 : c.stored) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Golden, ExposureTimeWrite,
                         ::testing::Values(TextWriteCase{"1/250 Seconds", 0.004, ""},
                                           TextWriteCase{"1/125 SECOND", 0.008, ""},
                                           TextWriteCase{"1/250 sec", 0, "Not a float"}, TextWriteCase{"30", 30, ""},
                                           TextWriteCase{"2 seconds", 2, ""}, TextWriteCase{"1/2,5", 0.4, ""},
                                           TextWriteCase{"x 1/250", 0, "Not a fraction"},
                                           TextWriteCase{"2.5", 0, "'2.5' is not a valid integer value"},
                                           TextWriteCase{"1/0", 0, "Not a float"}));

// ---- F-number ------------------------------------------------------------------------------

TEST_F(ExifFields, FNumberReadsWithItsPrefixOrEmptyWhenAbsent) {
  const std::pair<double, const char*> table[] = {{4, "f/4"}, {2.8, "f/2.8"}, {0, ""}, {-1, ""}, {22, "f/22"}};
  for (const auto& [value, text] : table) {
    params.SetEXIF_FNumber(value);
    EXPECT_EQ(params.EXIF_FNumber2(), String::fromLatin1(text)) << value;
  }
}

TEST_F(ExifFields, FNumberWritingDropsTheLetterAndItsSlashOnly) {
  const std::pair<const char*, double> table[] = {{"F/4", 4}, {"f/2.8", 2.8}, {"f5,6", 5.6}, {"11", 11},
                                                  {"/4", -1}, {"F", -1},      {"", -1},      {"f/x", -1}};
  for (const auto& [text, stored] : table) {
    params.SetEXIF_FNumber(8);
    params.SetEXIF_FNumber2(String::fromLatin1(text));
    EXPECT_DOUBLE_EQ(params.EXIF_FNumber(), stored) << text;
    EXPECT_EQ(HasTag(33437), stored != -1) << text;
  }
}

// ---- Resolution ---------------------------------------------------------------------------------

TEST_F(ExifFields, ResolutionTextsRoundTripAndMoveTheDpi) {
  params.SetEXIF_XResolution(299.7);
  EXPECT_EQ(params.EXIF_XResolution2(), QStringLiteral("1/299.7"));
  params.SetEXIF_YResolution(0);
  EXPECT_EQ(params.EXIF_YResolution2(), String());

  params.SetEXIF_XResolution2(QStringLiteral("1/72 inch"));
  EXPECT_DOUBLE_EQ(params.EXIF_XResolution(), 72);
  EXPECT_EQ(params.DpiX(), 72);
  params.SetEXIF_YResolution2(QStringLiteral("1/150,5 INCH"));
  EXPECT_DOUBLE_EQ(params.EXIF_YResolution(), 150.5);
  EXPECT_EQ(params.DpiY(), 150);

  EXPECT_EQ(ConvertErrorOf([&] { params.SetEXIF_XResolution2(QStringLiteral("300")); }),
            QStringLiteral("Not a fraction"));
  EXPECT_EQ(ConvertErrorOf([&] { params.SetEXIF_XResolution2(QStringLiteral("1/dpi")); }),
            QStringLiteral("Not a float"));
  EXPECT_DOUBLE_EQ(params.EXIF_XResolution(), 72);
}

TEST_F(ExifFields, DecimalsReadWithEitherMark) {
  FormatSettings.DecimalSeparator = u',';
  double v = 0;
  EXPECT_TRUE(IETryReadExifDecimal(QStringLiteral("2,8"), v));
  EXPECT_DOUBLE_EQ(v, 2.8);
  EXPECT_TRUE(IETryReadExifDecimal(QStringLiteral("2.8"), v));
  EXPECT_DOUBLE_EQ(v, 2.8);
  EXPECT_FALSE(IETryReadExifDecimal(QStringLiteral("2.8.1"), v));
  EXPECT_FALSE(IETryReadExifDecimal(QStringLiteral("1e999"), v));
  EXPECT_FALSE(IETryReadExifDecimal(String(), v));
  // Shown with the locale's mark too.
  params.SetEXIF_ApertureValue(5);
  EXPECT_EQ(params.EXIF_ApertureValue2(), QStringLiteral("f/5,7"));
}

// ---- APEX values ----------------------------------------------------------------------------------

struct ApexReadCase {
  double value;
  const char* shutter;   // EXIF_ShutterSpeedValue2
  const char* aperture;  // EXIF_ApertureValue2 and EXIF_MaxApertureValue2
};

class ApexText : public ExifFields, public ::testing::WithParamInterface<ApexReadCase> {};

TEST_P(ApexText, Reads) {
  const ApexReadCase& c = GetParam();
  params.SetEXIF_ShutterSpeedValue(c.value);
  params.SetEXIF_ApertureValue(c.value);
  params.SetEXIF_MaxApertureValue(c.value);
  EXPECT_EQ(params.EXIF_ShutterSpeedValue2(), String::fromLatin1(c.shutter)) << c.value;
  EXPECT_EQ(params.EXIF_ApertureValue2(), String::fromLatin1(c.aperture)) << c.value;
  EXPECT_EQ(params.EXIF_MaxApertureValue2(), String::fromLatin1(c.aperture)) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Golden, ApexText,
                         ::testing::Values(ApexReadCase{7, "1/128", "f/11.3"},
                                           ApexReadCase{6.965784284662087, "1/125", "f/11.2"},
                                           ApexReadCase{5, "1/32", "f/5.7"}, ApexReadCase{4, "1/16", "f/4"},
                                           ApexReadCase{5.5, "1/45.3", "f/6.7"}, ApexReadCase{0, "1", "f/1"},
                                           ApexReadCase{-2, "4", "f/0.5"},  // a 4-second exposure reads in seconds
                                           ApexReadCase{-1, "", ""},        // the absent value
                                           ApexReadCase{10000, "", ""}, ApexReadCase{2050, "", ""},
                                           ApexReadCase{kNaN, "", ""}, ApexReadCase{-7, "128", "f/0.08"}));

class ApexShutterWrite : public ExifFields, public ::testing::WithParamInterface<TextWriteCase> {};

TEST_P(ApexShutterWrite, StoresTheLogarithmOrRaises) {
  const TextWriteCase& c = GetParam();
  params.SetEXIF_ShutterSpeedValue(3);
  const String error = ConvertErrorOf([&] { params.SetEXIF_ShutterSpeedValue2(String::fromLatin1(c.text)); });
  EXPECT_EQ(error, String::fromLatin1(c.error)) << c.text;
  EXPECT_NEAR(params.EXIF_ShutterSpeedValue(), *c.error ? 3 : c.stored, 1e-9) << c.text;
  EXPECT_EQ(HasTag(37377), params.EXIF_ShutterSpeedValue() != -1) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Golden, ApexShutterWrite,
                         ::testing::Values(TextWriteCase{"1/125", 6.965784284662087, ""},
                                           TextWriteCase{"1/128 seconds", 7, ""}, TextWriteCase{"2", -1, ""},
                                           TextWriteCase{"4 Seconds", -2, ""}, TextWriteCase{"0,5", 1, ""},
                                           TextWriteCase{"1/abc", 0, "Not a float"},
                                           TextWriteCase{"0", 0, "Not a float"}, TextWriteCase{"1/0", 0, "Not a float"},
                                           TextWriteCase{"1/-8", 0, "Not a float"}));

class ApexApertureWrite : public ExifFields, public ::testing::WithParamInterface<TextWriteCase> {};

TEST_P(ApexApertureWrite, StoresTheLogarithmOrRaises) {
  const TextWriteCase& c = GetParam();
  for (bool max : {false, true}) {
    auto get = [&] { return max ? params.EXIF_MaxApertureValue() : params.EXIF_ApertureValue(); };
    max ? params.SetEXIF_MaxApertureValue(3) : params.SetEXIF_ApertureValue(3);
    const String error = ConvertErrorOf([&] {
      max ? params.SetEXIF_MaxApertureValue2(String::fromLatin1(c.text))
          : params.SetEXIF_ApertureValue2(String::fromLatin1(c.text));
    });
    EXPECT_EQ(error, String::fromLatin1(c.error)) << c.text;
    EXPECT_NEAR(get(), *c.error ? 3 : c.stored, 1e-9) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, ApexApertureWrite,
                         ::testing::Values(TextWriteCase{"f/2.8", 2.9708536543404836, ""}, TextWriteCase{"F/4", 4, ""},
                                           TextWriteCase{"5,656854249492381", 5, ""},
                                           TextWriteCase{"f/abc", 0, "Not a float"},
                                           TextWriteCase{"f/0", 0, "Not a float"}));

// ---- Whether a record carries EXIF data ------------------------------------------------------------

TEST_F(ExifFields, FivePointsOfFifteenMakeEXIFData) {
  params.EXIF_Make = "Maker";
  params.EXIF_Model = "Model";
  params.EXIF_DateTime = "2021:02:03 04:05:06";
  params.SetEXIF_FocalLength(50);
  params.SetEXIF_GPSLatitude(-1.5);  // Trunc gives -1: no point
  params.CheckHasEXIFData();
  EXPECT_FALSE(params.EXIF_HasEXIFData);

  params.SetEXIF_ApertureValue(5);
  params.CheckHasEXIFData();
  EXPECT_TRUE(params.EXIF_HasEXIFData);

  // Once set it stays, whatever the fields say.
  params.ResetEXIF();
  params.EXIF_HasEXIFData = true;
  params.CheckHasEXIFData();
  EXPECT_TRUE(params.EXIF_HasEXIFData);
}

TEST_F(ExifFields, NumbersThatRoundToZeroOrMinusOneEarnNoPoint) {
  params.EXIF_Make = "a";
  params.EXIF_Model = "b";
  params.EXIF_Software = "c";
  params.EXIF_Artist = "d";
  struct Case {
    const char* name;
    std::function<void(TIOParams&)> set;
    bool counts;
  };
  const Case table[] = {
      {"focal length 0.4", [](TIOParams& p) { p.SetEXIF_FocalLength(0.4); }, false},
      {"focal length -1.4", [](TIOParams& p) { p.SetEXIF_FocalLength(-1.4); }, false},
      {"focal length 1.5", [](TIOParams& p) { p.SetEXIF_FocalLength(1.5); }, true},
      {"focal length NaN", [](TIOParams& p) { p.SetEXIF_FocalLength(kNaN); }, false},
      {"metering mode 0", [](TIOParams& p) { p.SetEXIF_MeteringMode(0); }, false},
      {"metering mode 2", [](TIOParams& p) { p.SetEXIF_MeteringMode(2); }, true},
      {"35 mm focal length 28", [](TIOParams& p) { p.EXIF_FocalLengthIn35mmFilm = 28; }, true},
      {"longitude 151.2", [](TIOParams& p) { p.SetEXIF_GPSLongitude(151.2); }, true},
      {"longitude 0.9", [](TIOParams& p) { p.SetEXIF_GPSLongitude(0.9); }, false},
      {"max aperture 3", [](TIOParams& p) { p.SetEXIF_MaxApertureValue(3); }, true},
      {"lens model", [](TIOParams& p) { p.EXIF_LensModel = "L"; }, true},
  };
  for (const Case& c : table) {
    TIOParams p;
    p.EXIF_Make = params.EXIF_Make;
    p.EXIF_Model = params.EXIF_Model;
    p.EXIF_Software = params.EXIF_Software;
    p.EXIF_Artist = params.EXIF_Artist;
    c.set(p);
    p.CheckHasEXIFData();
    EXPECT_EQ(p.EXIF_HasEXIFData, c.counts) << c.name;
  }
}

TEST_F(ExifFields, BlankPaddedTextsCountOnlyWithSomethingInThem) {
  struct Case {
    const char* make;
    bool counts;
  };
  const Case table[] = {{"", false}, {"   ", false}, {"Maker   ", true}, {" x", true}};
  for (const Case& c : table) {
    TIOParams p;
    p.EXIF_Make = c.make;
    p.EXIF_Model = "Model";
    p.EXIF_DateTime = "2021:02:03 04:05:06";
    p.SetEXIF_FocalLength(50);
    p.SetEXIF_ApertureValue(5);  // with these, the make is the fifth point
    p.CheckHasEXIFData();
    EXPECT_EQ(p.EXIF_HasEXIFData, c.counts) << "'" << c.make << "'";
    EXPECT_EQ(p.EXIF_Make, c.make) << "the record keeps the padding";
    EXPECT_EQ(IEExifTextIsBlank(c.make), !c.counts) << "'" << c.make << "'";
  }
}

// ---- Thumbnail ------------------------------------------------------------------------------------------

TEST_F(ExifFields, ThumbnailWithoutAnOwnerImageIsOnlyCreated) {
  params.UpdateEXIFThumbnail(16, 16, rfNone, true);
  ASSERT_NE(params.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(params.EXIF_Bitmap()->Width(), 0);
}

TEST_F(ExifFields, ThumbnailIsResampledFromTheOwningBitmap) {
  TIEBitmap owner(40, 20, ie24RGB);
  TIOParams owned(&owner);
  ASSERT_EQ(owned.IEBitmap(), &owner);
  try {
    owned.UpdateEXIFThumbnail(10, 10, rfNone, true);
  } catch (const EIEException& e) {
    // The container's copy and resample are still placeholders in this tree.
    if (QString::fromUtf8(e.what()).startsWith(QStringLiteral("Not implemented yet"))) GTEST_SKIP() << e.what();
    throw;
  }
  ASSERT_NE(owned.EXIF_Bitmap(), nullptr);
  EXPECT_EQ(owned.EXIF_Bitmap()->Width(), 10);
  EXPECT_EQ(owned.EXIF_Bitmap()->Height(), 5);
  EXPECT_EQ(owner.Width(), 40);
}

TEST_F(ExifFields, ThumbnailIsKeptWhenTheOwningBitmapIsEmpty) {
  TIEBitmap owner;
  TIOParams owned(&owner);
  auto old = std::make_unique<TIEBitmap>(3, 2, ie24RGB);
  TIEBitmap* kept = old.get();
  owned.SetEXIF_Bitmap(std::move(old));
  owned.UpdateEXIFThumbnail(10, 10, rfNone, true);
  ASSERT_EQ(owned.EXIF_Bitmap(), kept);
  EXPECT_EQ(kept->Width(), 3);
  EXPECT_EQ(kept->Height(), 2);
}

// ---- exiftool as the judge ----------------------------------------------------------------------------------

class ExifFieldsOracle : public ExifFields {
 protected:
  void SetUp() override {
    EnglishNumbers::SetUp();  // first: TearDown runs after a skip too
    if (!ExifToolOracle::Available()) GTEST_SKIP() << "exiftool is not installed";
  }
};

// exiftool turns the APEX shutter speed into an exposure time and the APEX
// apertures into f-numbers: for standard stops our texts must say the same.
TEST_F(ExifFieldsOracle, ApexTextsMeanWhatExiftoolShows) {
  const double shutterValues[] = {7, 6.965784284662087, 8, 9.965784284662087, 5.906890595608519, 2, 0, -2, -3};
  const double apertureValues[] = {5, 4, 3, 6, 2.9708536543404836, 8, 1, 7.0};
  ExifToolOracle tool;
  std::vector<std::pair<int, double>> shutter, aperture;
  // exiftool takes times and f-numbers and stores their APEX values itself.
  for (double v : shutterValues)
    shutter.emplace_back(tool.Add({QStringLiteral("-ShutterSpeedValue#=") + ExifToolOracle::Num(std::pow(2.0, -v))}),
                         v);
  for (double v : apertureValues)
    aperture.emplace_back(
        tool.Add({QStringLiteral("-ApertureValue#=") + ExifToolOracle::Num(std::pow(std::sqrt(2.0), v)),
                  QStringLiteral("-MaxApertureValue#=") + ExifToolOracle::Num(std::pow(std::sqrt(2.0), v))}),
        v);
  QString error;
  ASSERT_TRUE(tool.Write(error)) << error.toStdString();
  const auto shown = tool.Read(
      {QStringLiteral("-ShutterSpeedValue"), QStringLiteral("-ApertureValue"), QStringLiteral("-MaxApertureValue")},
      false, {}, error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();

  // Ours groups thousands ("1/1,000"), exiftool does not.
  for (const auto& [file, v] : shutter) {
    params.SetEXIF_ShutterSpeedValue(v);
    EXPECT_EQ(params.EXIF_ShutterSpeedValue2().remove(FormatSettings.ThousandSeparator),
              ExifToolOracle::Text(shown[file], QStringLiteral("ExifIFD:ShutterSpeedValue")))
        << "APEX " << v;
  }
  // exiftool keeps one decimal ("4.0"), we drop a trailing zero ("f/4").
  for (const auto& [file, v] : aperture) {
    params.SetEXIF_ApertureValue(v);
    params.SetEXIF_MaxApertureValue(v);
    const String ours = params.EXIF_ApertureValue2();
    ASSERT_TRUE(ours.startsWith(QStringLiteral("f/"))) << ours.toStdString();
    const double theirs = ExifToolOracle::Text(shown[file], QStringLiteral("ExifIFD:ApertureValue")).toDouble();
    EXPECT_DOUBLE_EQ(ours.mid(2).toDouble(), theirs) << "APEX " << v;
    EXPECT_EQ(params.EXIF_MaxApertureValue2(), ours);
    EXPECT_DOUBLE_EQ(ExifToolOracle::Text(shown[file], QStringLiteral("ExifIFD:MaxApertureValue")).toDouble(), theirs);
  }
}

// And what we store from a typed text is the APEX value exiftool makes of
// the same time or f-number.
TEST_F(ExifFieldsOracle, TypedTextsStoreTheApexValueExiftoolStores) {
  const char* times[] = {"1/125", "1/4000", "1/60", "1/2", "4"};
  const char* fnumbers[] = {"f/2.8", "f/16", "f/1.4"};
  ExifToolOracle tool;
  std::vector<std::pair<int, double>> shutter, aperture;
  for (const char* t : times) {
    params.SetEXIF_ShutterSpeedValue2(String::fromLatin1(t));
    const double seconds = String::fromLatin1(t).startsWith(QStringLiteral("1/"))
                               ? 1 / String::fromLatin1(t).mid(2).toDouble()
                               : String::fromLatin1(t).toDouble();
    shutter.emplace_back(tool.Add({QStringLiteral("-ShutterSpeedValue#=") + ExifToolOracle::Num(seconds)}),
                         params.EXIF_ShutterSpeedValue());
  }
  for (const char* f : fnumbers) {
    params.SetEXIF_ApertureValue2(String::fromLatin1(f));
    aperture.emplace_back(tool.Add({QStringLiteral("-ApertureValue#=") + String::fromLatin1(f).mid(2)}),
                          params.EXIF_ApertureValue());
  }
  QString error;
  ASSERT_TRUE(tool.Write(error)) << error.toStdString();
  // exiftool's numbers are its own conversions of the APEX values it stored
  // (2^-v seconds, sqrt(2)^v): undone, they give those values back.
  const auto raw = tool.Read({QStringLiteral("-ShutterSpeedValue"), QStringLiteral("-ApertureValue")}, true, {}, error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  for (const auto& [file, ours] : shutter) {
    const double seconds = ExifToolOracle::Text(raw[file], QStringLiteral("ExifIFD:ShutterSpeedValue")).toDouble();
    EXPECT_NEAR(-std::log2(seconds), ours, 1e-6);
  }
  for (const auto& [file, ours] : aperture) {
    const double f = ExifToolOracle::Text(raw[file], QStringLiteral("ExifIFD:ApertureValue")).toDouble();
    EXPECT_NEAR(2 * std::log2(f), ours, 1e-6);
  }
}

// Exposure times and f-numbers are stored as they are; the texts must agree
// with exiftool's where both show whole numbers (short times as 1/n, long
// ones in seconds).
TEST_F(ExifFieldsOracle, ExposureTimeAndFNumberTextsMatchExiftool) {
  const double times[] = {0.008, 0.004, 1.0 / 3200, 0.25, 1.0 / 60, 2, 30, 1.0 / 8000};
  const double fnumbers[] = {2.8, 4, 11, 5.6, 1.8};
  ExifToolOracle tool;
  std::vector<std::pair<int, double>> exposure, fnumber;
  for (double t : times)
    exposure.emplace_back(tool.Add({QStringLiteral("-ExposureTime#=") + ExifToolOracle::Num(t)}), t);
  for (double f : fnumbers) fnumber.emplace_back(tool.Add({QStringLiteral("-FNumber#=") + ExifToolOracle::Num(f)}), f);
  QString error;
  ASSERT_TRUE(tool.Write(error)) << error.toStdString();
  const auto shown = tool.Read({QStringLiteral("-ExposureTime"), QStringLiteral("-FNumber")}, false, {}, error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  for (const auto& [file, t] : exposure) {
    params.SetEXIF_ExposureTime(t);
    EXPECT_EQ(params.EXIF_ExposureTime2(), ExifToolOracle::Text(shown[file], QStringLiteral("ExifIFD:ExposureTime")))
        << t;
  }
  for (const auto& [file, f] : fnumber) {
    params.SetEXIF_FNumber(f);
    EXPECT_DOUBLE_EQ(params.EXIF_FNumber2().mid(2).toDouble(),
                     ExifToolOracle::Text(shown[file], QStringLiteral("ExifIFD:FNumber")).toDouble())
        << f;
  }
}

}  // namespace
