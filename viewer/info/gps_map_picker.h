// The GPS map picker: a position picked on a tiled web map, or typed as
// decimal degrees, turned into the degrees, minutes, seconds and reference
// letters of the EXIF GPS tags. It writes nothing: the dialog that opened it
// takes Latitude() and Longitude() when it is accepted.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TGpsMapView;
class TIESlippyMap;

// Degrees, minutes and seconds of the absolute value of a decimal degree
// count, as the picker shows them: the value rounded to millionths of a
// degree, the minute fraction cut to five decimals.
struct TDegreesMinutesSeconds {
  double Degrees = 0, Minutes = 0, Seconds = 0;
};
TDegreesMinutesSeconds DegreesToDms(double Value);

// The nine EXIF GPS cells of a position, in grid order: the version
// "2.2.0.0", the latitude reference, degrees, minutes and seconds, the
// longitude reference, degrees, minutes and seconds.
QStringList GpsPositionCells(double Latitude, double Longitude);

// The map picker is made once and kept, so it opens again on the last map
// position, zoom and result.
class TGpsMapPicker;
TGpsMapPicker* GetImageGeoInfoForm(QWidget* Parent = nullptr);

class TGpsMapPicker : public QDialog {
  Q_OBJECT

 public:
  explicit TGpsMapPicker(QWidget* Parent = nullptr);
  ~TGpsMapPicker() override;

  // Centres the map on a position and fills the edits with it.
  void SetPosition(double Latitude, double Longitude);
  // The position of the last conversion (OK is enabled only after one).
  double Latitude() const { return fLatitude; }
  double Longitude() const { return fLongitude; }
  // Reads the edits and fills the result labels; false (and a message) for
  // a text that is not a number or a value out of range.
  bool UpdateDegreesMinutesSeconds();

  QLineEdit* LatEdit = nullptr;
  QLineEdit* LongEdit = nullptr;
  QLineEdit* edtProvider = nullptr;
  QLabel* LatDegrees = nullptr;
  QLabel* LatMinutes = nullptr;
  QLabel* LatSeconds = nullptr;
  QLabel* LatRef = nullptr;
  QLabel* LongDegrees = nullptr;
  QLabel* LongMinutes = nullptr;
  QLabel* LongSeconds = nullptr;
  QLabel* LongRef = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
  TGpsMapView* MapView = nullptr;

 private:
  double fLatitude = 0, fLongitude = 0;
};
