#include "imaging/metadata/gps_fields.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/metadata/io_params.h"
#include "platform/rtl/tests/english_numbers.h"
#include "imaging/metadata/tests/exiftool_oracle.h"
#include "platform/rtl/sysutils.h"

namespace {

class GpsFields : public EnglishNumbers {
 protected:
  TIOParams params;
};

// ---- Decimal degrees to degrees, minutes, seconds ----------------------------------

struct SplitCase {
  double value;
  const char* ref;
  double degrees, minutes, seconds;
};

class GpsSplit : public GpsFields, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(GpsSplit, LatitudeAndLongitudeSplitAndReadBack) {
  const SplitCase& c = GetParam();
  params.SetEXIF_GPSLatitude(c.value);
  EXPECT_EQ(params.EXIF_GPSLatitudeRef, c.ref);
  EXPECT_EQ(params.EXIF_GPSLatitudeDegrees, c.degrees);
  EXPECT_EQ(params.EXIF_GPSLatitudeMinutes, c.minutes);
  EXPECT_NEAR(params.EXIF_GPSLatitudeSeconds, c.seconds, 1e-6);
  EXPECT_NEAR(params.EXIF_GPSLatitude(), c.value, 1e-12);

  // The longitude takes "E" and "W" for the same split.
  params.SetEXIF_GPSLongitude(c.value);
  EXPECT_EQ(params.EXIF_GPSLongitudeRef, c.value < 0 ? "W" : "E");
  EXPECT_EQ(params.EXIF_GPSLongitudeDegrees, c.degrees);
  EXPECT_NEAR(params.EXIF_GPSLongitude(), c.value, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Golden, GpsSplit,
                         ::testing::Values(SplitCase{-33.8688, "S", 33, 52, 7.68}, SplitCase{51.5, "N", 51, 30, 0},
                                           SplitCase{151.2093, "N", 151, 12, 33.48},
                                           SplitCase{-0.1276, "S", 0, 7, 39.36}, SplitCase{0, "N", 0, 0, 0},
                                           SplitCase{89.999999, "N", 89, 59, 59.9964}));

TEST_F(GpsFields, APositionStartsAGpsDirectoryButZeroDoesNot) {
  params.SetEXIF_GPSLatitude(0);
  EXPECT_EQ(params.EXIF_GPSVersionID, "");
  EXPECT_EQ(params.EXIF_GPSLatitudeRef, "N");
  params.SetEXIF_GPSLongitude(-0.5);
  EXPECT_EQ(params.EXIF_GPSVersionID, "2.2.0.0");
  params.EXIF_GPSVersionID = "2.3.0.0";
  params.SetEXIF_GPSLatitude(12);
  EXPECT_EQ(params.EXIF_GPSVersionID, "2.3.0.0");
}

TEST(GpsToDecimal, OnlyAnExactSouthOrWestIsNegative) {
  const std::pair<const char*, double> table[] = {{"S", -10.5}, {"W", -10.5}, {"N", 10.5}, {"E", 10.5},
                                                  {"", 10.5},   {"s", 10.5},  {" S", 10.5}};
  for (const auto& [ref, value] : table) EXPECT_DOUBLE_EQ(IEGPSToDecimal(10, 29, 60, ref), value) << ref;
}

// ---- Text form --------------------------------------------------------------------------------

struct TextCase {
  double degrees, minutes, seconds;
  const char* ref;
  const char* text;  // UTF-8
};

class GpsText : public GpsFields, public ::testing::WithParamInterface<TextCase> {};

TEST_P(GpsText, Golden) {
  const TextCase& c = GetParam();
  params.EXIF_GPSLatitudeDegrees = c.degrees;
  params.EXIF_GPSLatitudeMinutes = c.minutes;
  params.EXIF_GPSLatitudeSeconds = c.seconds;
  params.EXIF_GPSLatitudeRef = c.ref;
  EXPECT_EQ(params.EXIF_GPSLatitude_Str(), QString::fromUtf8(c.text));
  params.EXIF_GPSLongitudeDegrees = c.degrees;
  params.EXIF_GPSLongitudeMinutes = c.minutes;
  params.EXIF_GPSLongitudeSeconds = c.seconds;
  params.EXIF_GPSLongitudeRef = c.ref;
  EXPECT_EQ(params.EXIF_GPSLongitude_Str(), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Golden, GpsText,
                         ::testing::Values(TextCase{51, 30.5, 0, "n", "51° 30' 30\" N"},
                                           TextCase{33, 52, 7.68, "S", "33° 52' 7.68\" S"},
                                           TextCase{12, 0, 7.456, " e\t", "12° 0' 7.46\" E"},
                                           TextCase{0, 30, 0, "N", "0° 30' 0\" N"},
                                           TextCase{1.9, 5.99, 0.5, "", "1° 5' 0.5\" "}, TextCase{0, 30, 0, " ", ""},
                                           TextCase{0, 0, 0, "", ""}));

// ---- Normalisation -------------------------------------------------------------------------------

struct AdjustCase {
  double degrees, minutes, seconds;
  const char* ref;
  double wantDegrees, wantMinutes, wantSeconds;
  const char* wantRefLatitude;   // for the two latitudes
  const char* wantRefLongitude;  // for the two longitudes
};

class GpsAdjust : public GpsFields, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(GpsAdjust, NormalisesAllFourPositions) {
  const AdjustCase& c = GetParam();
  struct Position {
    double *d, *m, *s;
    AnsiString* ref;
    bool latitude;
  };
  TIOParams& p = params;
  const Position positions[] = {
      {&p.EXIF_GPSLatitudeDegrees, &p.EXIF_GPSLatitudeMinutes, &p.EXIF_GPSLatitudeSeconds, &p.EXIF_GPSLatitudeRef,
       true},
      {&p.EXIF_GPSLongitudeDegrees, &p.EXIF_GPSLongitudeMinutes, &p.EXIF_GPSLongitudeSeconds, &p.EXIF_GPSLongitudeRef,
       false},
      {&p.EXIF_GPSDestLatitudeDegrees, &p.EXIF_GPSDestLatitudeMinutes, &p.EXIF_GPSDestLatitudeSeconds,
       &p.EXIF_GPSDestLatitudeRef, true},
      {&p.EXIF_GPSDestLongitudeDegrees, &p.EXIF_GPSDestLongitudeMinutes, &p.EXIF_GPSDestLongitudeSeconds,
       &p.EXIF_GPSDestLongitudeRef, false},
  };
  for (const Position& pos : positions) {
    *pos.d = c.degrees;
    *pos.m = c.minutes;
    *pos.s = c.seconds;
    *pos.ref = c.ref;
  }
  params.AdjustGPSCoordinates();
  EXPECT_EQ(params.EXIF_GPSVersionID, "");
  for (const Position& pos : positions) {
    EXPECT_EQ(*pos.d, c.wantDegrees);
    EXPECT_EQ(*pos.m, c.wantMinutes);
    EXPECT_NEAR(*pos.s, c.wantSeconds, 1e-6);
    EXPECT_EQ(*pos.ref, pos.latitude ? c.wantRefLatitude : c.wantRefLongitude);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Golden, GpsAdjust,
    ::testing::Values(AdjustCase{10, 75, 0, "N", 11, 15, 0, "N", "E"},        // minutes carried
                      AdjustCase{5, 0, 3600, "", 6, 0, 0, "N", "E"},          // seconds carried, reference made
                      AdjustCase{-33, 0, 0, "N", 33, 0, 0, "S", "W"},         // sign into the reference
                      AdjustCase{33, 52, 7.68, "S", 33, 52, 7.68, "S", "W"},  // "S" negates on either axis...
                      AdjustCase{8, 30, 0, "W", 8, 30, 0, "S", "W"},          // ...and so does "W"
                      AdjustCase{0, 0, 0, "", 0, 0, 0, "", ""}));             // absent: left absent

// ---- exiftool as the judge -------------------------------------------------------------------------

class GpsFieldsOracle : public GpsFields {
 protected:
  void SetUp() override {
    EnglishNumbers::SetUp();  // first: TearDown runs after a skip too
    if (!ExifToolOracle::Available()) GTEST_SKIP() << "exiftool is not installed";
  }
};

// Our split of a decimal position, stored by exiftool as degrees, minutes and
// seconds, must read back in exiftool as the same signed decimal; and
// exiftool's own split of that decimal must be ours.
TEST_F(GpsFieldsOracle, SplitMatchesExiftool) {
  const double values[] = {-33.8688, 51.5, 151.2093, -0.1276, 48.858222, -122.4194155};
  ExifToolOracle tool;
  for (double v : values) {
    params.SetEXIF_GPSLatitude(v);
    params.SetEXIF_GPSLongitude(v);
    const QString dms = QStringLiteral("%1 %2 %3")
                            .arg(ExifToolOracle::Num(params.EXIF_GPSLatitudeDegrees),
                                 ExifToolOracle::Num(params.EXIF_GPSLatitudeMinutes),
                                 ExifToolOracle::Num(params.EXIF_GPSLatitudeSeconds));
    tool.Add({QStringLiteral("-GPSLatitude=") + dms,
              QStringLiteral("-GPSLatitudeRef=") + QString::fromLatin1(params.EXIF_GPSLatitudeRef.c_str()),
              QStringLiteral("-GPSLongitude=") + dms,
              QStringLiteral("-GPSLongitudeRef=") + QString::fromLatin1(params.EXIF_GPSLongitudeRef.c_str())});
  }
  QString error;
  ASSERT_TRUE(tool.Write(error)) << error.toStdString();
  const auto decimal =
      tool.Read({QStringLiteral("-Composite:GPSLatitude"), QStringLiteral("-Composite:GPSLongitude")}, true, {}, error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const auto split = tool.Read({QStringLiteral("-Composite:GPSLatitude")}, false,
                               {QStringLiteral("-c"), QStringLiteral("%d %d %.6f")}, error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();

  for (size_t i = 0; i < std::size(values); ++i) {
    const double v = values[i];
    EXPECT_NEAR(ExifToolOracle::Text(decimal[i], QStringLiteral("Composite:GPSLatitude")).toDouble(), v, 1e-7) << v;
    EXPECT_NEAR(ExifToolOracle::Text(decimal[i], QStringLiteral("Composite:GPSLongitude")).toDouble(), v, 1e-7) << v;

    params.SetEXIF_GPSLatitude(v);
    const QStringList parts =
        ExifToolOracle::Text(split[i], QStringLiteral("Composite:GPSLatitude")).split(QLatin1Char(' '));
    ASSERT_EQ(parts.size(), 4) << v;
    EXPECT_EQ(parts[0].toDouble(), params.EXIF_GPSLatitudeDegrees) << v;
    EXPECT_EQ(parts[1].toDouble(), params.EXIF_GPSLatitudeMinutes) << v;
    EXPECT_NEAR(parts[2].toDouble(), params.EXIF_GPSLatitudeSeconds, 1e-5) << v;
    EXPECT_EQ(parts[3], QString::fromLatin1(params.EXIF_GPSLatitudeRef.c_str())) << v;
  }
}

}  // namespace
