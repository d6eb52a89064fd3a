// The GPS picker's conversion of decimal degrees and its range checks.
#include "viewer/info/gps_map_picker.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "imaging/io/slippy_map.h"
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/local_ports.h"
#include "testsupport/message_recorder.h"

namespace {

TEST(GpsMapPicker, DegreesBecomeDegreesMinutesAndSeconds) {
  struct TCase {
    double Value, D, M, S;
  } cases[] = {{48.8566, 48, 51, 23.76}, {151.2093, 151, 12, 33.48}, {-33.5, 33, 30, 0}, {90, 90, 0, 0}, {0.000001, 0, 0, 0.0036}};
  for (const TCase& c : cases) {
    const TDegreesMinutesSeconds d = DegreesToDms(c.Value);
    EXPECT_EQ(d.Degrees, c.D) << c.Value;
    EXPECT_EQ(d.Minutes, c.M) << c.Value;
    EXPECT_NEAR(d.Seconds, c.S, 1e-9) << c.Value;
  }
}

TEST(GpsMapPicker, TypedPositionsAreCheckedAndConverted) {
  // No tile server is reached from a test: the map asks a port nothing
  // listens on and draws its missing tiles.
  const QString host = QStringLiteral("127.0.0.1:%1").arg(UnusedLocalPort());
  TIESlippyMap::SetProviderHost(iesmpOSM_Mapnik, host);
  TMessageRecorder messages;
  TGpsMapPicker picker;
  struct TCase {
    const char* Lat;
    const char* Lon;
    const char* Message;  // empty: accepted
  } cases[] = {{"90", "180.0000004", ""},
               {"90.0000006", "0", "Degrees Latitude must be in the range of -90. to 90."},
               {"0", "180.000001", "Degrees Longitude must be in the range of -180 to 180."},
               {".", "0", "\n\rThe latitude and the longitude must be decimal numbers."},
               {"-48.8566", "-2.3522", ""}};
  for (const TCase& c : cases) {
    messages.Messages.clear();
    picker.LatEdit->setText(QString::fromLatin1(c.Lat));
    picker.LongEdit->setText(QString::fromLatin1(c.Lon));
    const bool ok = picker.UpdateDegreesMinutesSeconds();
    EXPECT_EQ(ok, *c.Message == 0) << c.Lat;
    if (!ok) {
      EXPECT_EQ(messages.Messages.value(0), QString::fromLatin1(c.Message));
    }
  }
  EXPECT_EQ(picker.LatRef->text(), QStringLiteral("S"));
  EXPECT_EQ(picker.LatDegrees->text(), QStringLiteral("48"));
  EXPECT_EQ(picker.LatSeconds->text(), QStringLiteral("23.76"));
  EXPECT_EQ(picker.LongRef->text(), QStringLiteral("W"));
  EXPECT_TRUE(picker.OkButton->isEnabled());
  EXPECT_TRUE(picker.edtProvider->text().startsWith(QStringLiteral("https://")) && picker.edtProvider->text().contains(host))
      << picker.edtProvider->text().toStdString();
  EXPECT_DOUBLE_EQ(picker.Latitude(), -48.8566);
}

}  // namespace
