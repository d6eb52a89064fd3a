// The GPS map picker over the web-map tile provider.
#include "viewer/info/gps_map_picker.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/slippy_map.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/dialogs.h"
#include "suite/about_box.h"
#include "viewer/core/metadata_value_texts.h"


#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

TDegreesMinutesSeconds DegreesToDms(double Value) {
  const double r = std::nearbyint(std::fabs(Value * 1000000)) / 1000000;
  TDegreesMinutesSeconds dms;
  dms.Degrees = std::floor(r);
  dms.Minutes = std::floor((r - dms.Degrees) * 60);
  // Cut to five decimals of a minute, then six seconds per tenth of a minute;
  // the last step rounds away the binary noise of the product.
  const double fraction = std::floor(((r - dms.Degrees) * 60 - dms.Minutes) * 100000 + 1e-6);
  dms.Seconds = std::nearbyint(fraction * 60) / 100000;
  return dms;
}

QStringList GpsPositionCells(double Latitude, double Longitude) {
  auto num = [](double x) { return Trim(GeneralNumberText(x)); };
  const TDegreesMinutesSeconds lat = DegreesToDms(Latitude), lon = DegreesToDms(Longitude);
  return {QStringLiteral("2.2.0.0"),
          Latitude < 0 ? QStringLiteral("S") : QStringLiteral("N"),
          num(lat.Degrees),
          num(lat.Minutes),
          num(lat.Seconds),
          Longitude < 0 ? QStringLiteral("W") : QStringLiteral("E"),
          num(lon.Degrees),
          num(lon.Minutes),
          num(lon.Seconds)};
}

// The map: drawn by the tile provider into a bitmap of the widget's size
// around the map's centre; a drag pans, a click picks, the wheel zooms.
class TGpsMapView : public QWidget {
 public:
  explicit TGpsMapView(QWidget* Parent) : QWidget(Parent) {
    setMinimumSize(320, 240);
    setMouseTracking(true);
    // Tiles come over TLS with the certificate checked: the provider's
    // address asks for plain HTTP.
    String url = TIESlippyMap::ProviderURL(iesmpOSM_Mapnik);
    if (url.startsWith(QStringLiteral("http://"))) url.replace(0, 7, QStringLiteral("https://"));
    fMap = std::make_unique<TIESlippyMap>(url, String());
    fMap->SetZoom(4);
    fMap->SetLatitude(60.20361457405602);
    fMap->SetLongitude(25.1277475079346);
  }
  TIESlippyMap& Map() { return *fMap; }
  std::function<void(double Lat, double Lon)> OnHover, OnPick;

  void Pan(int Dx, int Dy) {
    const TPoint c = fMap->PointPosition();
    if (Dx != 0) fMap->SetLongitude(fMap->BmpXToLongitude(fMap->LongitudeToBmpX(fMap->Longitude()) + Dx));
    if (Dy != 0) fMap->SetLatitude(fMap->BmpYToLatitude(fMap->LatitudeToBmpY(fMap->Latitude()) + Dy));
    (void)c;
    Redraw();
  }
  void ZoomBy(int Step) {
    if (Step < 0 && fMap->Zoom() <= 0) return;
    fMap->SetZoom(fMap->Zoom() + Step);
    Redraw();
  }
  void Redraw() {
    fDirty = true;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (fDirty || fImage.size() != size()) {
      fDirty = false;
      fMap->SetPointPosition(TPoint{width() / 2, height() / 2});
      TIEBitmap bitmap;
      if (width() > 0 && height() > 0 && bitmap.Allocate(width(), height(), ie24RGB)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        fMap->DrawTo(&bitmap);
        QApplication::restoreOverrideCursor();
        TBitmap platform;
        bitmap.CopyToTBitmap(&platform, true);
        fImage = platform.AsQImage().copy();
      }
    }
    p.drawImage(0, 0, fImage);
    p.setPen(Qt::red);
    p.drawLine(width() / 2 - 6, height() / 2, width() / 2 + 6, height() / 2);
    p.drawLine(width() / 2, height() / 2 - 6, width() / 2, height() / 2 + 6);
  }
  void mousePressEvent(QMouseEvent* Event) override {
    fDown = Event->position().toPoint();
    fDownLat = fMap->Latitude();
    fDownLon = fMap->Longitude();
    fDragged = false;
  }
  void mouseMoveEvent(QMouseEvent* Event) override {
    const QPoint at = Event->position().toPoint();
    if (OnHover) OnHover(fMap->BmpYToLatitude(at.y()), fMap->BmpXToLongitude(at.x()));
    if (!(Event->buttons() & Qt::LeftButton)) return;
    if ((at - fDown).manhattanLength() < 4 && !fDragged) return;
    fDragged = true;
    // The point under the mouse at the press stays under the mouse.
    fMap->SetLatitude(fDownLat);
    fMap->SetLongitude(fDownLon);
    const double lon = fMap->BmpXToLongitude(fMap->LongitudeToBmpX(fDownLon) + fDown.x() - at.x());
    const double lat = fMap->BmpYToLatitude(fMap->LatitudeToBmpY(fDownLat) + fDown.y() - at.y());
    fMap->SetLongitude(lon);
    fMap->SetLatitude(lat);
    Redraw();
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    if (fDragged) return;
    const QPoint at = Event->position().toPoint();
    if (OnPick) OnPick(fMap->BmpYToLatitude(at.y()), fMap->BmpXToLongitude(at.x()));
  }
  void wheelEvent(QWheelEvent* Event) override { ZoomBy(Event->angleDelta().y() > 0 ? 1 : -1); }

 private:
  std::unique_ptr<TIESlippyMap> fMap;
  QImage fImage;
  bool fDirty = true;
  QPoint fDown;
  double fDownLat = 0, fDownLon = 0;
  bool fDragged = false;
};

TGpsMapPicker::TGpsMapPicker(QWidget* Parent) : QDialog(Parent) {
  AddHelpKey(this);
  setObjectName(QStringLiteral("ImageGeoInfoForm"));
  setWindowTitle(QStringLiteral("Image Geo Info"));
  resize(798, 632);
  setMinimumSize(640, 480);
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QGridLayout;
  auto label = [this](const char* Text) { return new QLabel(QString::fromLatin1(Text), this); };
  // Digits, one "." and a leading minus: negative degrees are south and west.
  auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), this);
  LatEdit = new QLineEdit(this);
  LatEdit->setObjectName(QStringLiteral("LatEdit"));
  LatEdit->setValidator(validator);
  LongEdit = new QLineEdit(this);
  LongEdit->setObjectName(QStringLiteral("LongEdit"));
  LongEdit->setValidator(validator);
  panel->addWidget(label("Latitude:"), 0, 0);
  panel->addWidget(LatEdit, 0, 1);
  panel->addWidget(label("/"), 0, 2);
  panel->addWidget(label("Longitude:"), 0, 3);
  panel->addWidget(LongEdit, 0, 4);
  edtProvider = new QLineEdit(this);
  edtProvider->setObjectName(QStringLiteral("edtProvider"));
  edtProvider->setReadOnly(true);
  panel->addWidget(label("Map Provider"), 1, 0);
  panel->addWidget(edtProvider, 1, 1, 1, 4);
  auto result = [this](const char* Name, const char* Caption) {
    auto* l = new QLabel(QString::fromLatin1(Caption), this);
    l->setObjectName(QString::fromLatin1(Name));
    return l;
  };
  LatDegrees = result("LatDegrees", "Degrees");
  LatMinutes = result("LatMinutes", "Minutes");
  LatSeconds = result("LatSeconds", "Seconds");
  LatRef = result("LatRef", "");
  LongDegrees = result("LongDegrees", "Degrees");
  LongMinutes = result("LongMinutes", "Minutes");
  LongSeconds = result("LongSeconds", "Seconds");
  LongRef = result("LongRef", "");
  panel->addWidget(label("Latitude:"), 2, 0);
  panel->addWidget(LatDegrees, 2, 1);
  panel->addWidget(LatMinutes, 2, 2);
  panel->addWidget(LatSeconds, 2, 3);
  panel->addWidget(LatRef, 2, 4);
  panel->addWidget(label("Longitude:"), 3, 0);
  panel->addWidget(LongDegrees, 3, 1);
  panel->addWidget(LongMinutes, 3, 2);
  panel->addWidget(LongSeconds, 3, 3);
  panel->addWidget(LongRef, 3, 4);
  const TOkCancelButtons okCancel = AddOkCancelButtons(this, nullptr, QStringLiteral("&Ok"), QStringLiteral("&Cancel"));
  OkButton = okCancel.Ok;
  CancelButton = okCancel.Cancel;
  OkButton->setToolTip(QStringLiteral("Marks Latitude / Longitude in to EXIF GPS Tags"));
  OkButton->setEnabled(false);
  OkButton->setAutoDefault(false);
  CancelButton->setToolTip(QStringLiteral("Closes Image Geo Info Window"));
  CancelButton->setAutoDefault(false);
  panel->addWidget(OkButton, 0, 5);
  panel->addWidget(CancelButton, 1, 5);
  layout->addLayout(panel);

  MapView = new TGpsMapView(this);
  MapView->setObjectName(QStringLiteral("VazuzAdView1"));
  edtProvider->setText(MapView->Map().ProviderURLTemplate());
  auto* buttons = new QHBoxLayout;
  auto tool = [&](const char* Name, const char* Caption, std::function<void()> Action) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QString::fromLatin1(Caption));
    b->setToolTip(QString::fromLatin1(Caption));
    connect(b, &QToolButton::clicked, this, Action);
    buttons->addWidget(b);
  };
  tool("ButtonUp", "Scroll Up", [this] { MapView->Pan(0, -64); });
  tool("ButtonLeft", "Scroll Left", [this] { MapView->Pan(-64, 0); });
  tool("ButtonDown", "Scroll Down", [this] { MapView->Pan(0, 64); });
  tool("ButtonRight", "Scroll Right", [this] { MapView->Pan(64, 0); });
  tool("ButtonZoomIn", "Zoom In", [this] { MapView->ZoomBy(1); });
  tool("ButtonZoomOut", "Zoom Out", [this] { MapView->ZoomBy(-1); });
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addWidget(MapView, 1);

  auto show = [this](double Lat, double Lon) {
    LatEdit->setText(Trim(GeneralNumberText(Lat)));
    LongEdit->setText(Trim(GeneralNumberText(Lon)));
  };
  MapView->OnHover = show;
  MapView->OnPick = [this, show](double Lat, double Lon) {
    show(Lat, Lon);
    UpdateDegreesMinutesSeconds();
  };
  for (QLineEdit* edit : {LatEdit, LongEdit})
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      if (!LatEdit->text().isEmpty() && !LongEdit->text().isEmpty()) UpdateDegreesMinutesSeconds();
    });
}

TGpsMapPicker::~TGpsMapPicker() = default;

void TGpsMapPicker::SetPosition(double Latitude, double Longitude) {
  MapView->Map().SetLatitude(Latitude);
  MapView->Map().SetLongitude(Longitude);
  MapView->Redraw();
  LatEdit->setText(Trim(GeneralNumberText(Latitude)));
  LongEdit->setText(Trim(GeneralNumberText(Longitude)));
}

bool TGpsMapPicker::UpdateDegreesMinutesSeconds() {
  bool latOk = false, lonOk = false;
  const double a = LatEdit->text().toDouble(&latOk);
  const double b = LongEdit->text().toDouble(&lonOk);
  if (!latOk || !lonOk || !std::isfinite(a) || !std::isfinite(b)) {
    MessageDlg(QStringLiteral("\n\rThe latitude and the longitude must be decimal numbers."), mtWarning, {mbOK});
    return false;
  }
  if (std::nearbyint(std::fabs(a * 1000000)) > 90000000) {
    MessageDlg(QStringLiteral("Degrees Latitude must be in the range of -90. to 90."), mtWarning, {mbOK});
    return false;
  }
  if (std::nearbyint(std::fabs(b * 1000000)) > 180000000) {
    MessageDlg(QStringLiteral("Degrees Longitude must be in the range of -180 to 180."), mtWarning, {mbOK});
    return false;
  }
  auto num = [](double x) { return Trim(GeneralNumberText(x)); };
  const TDegreesMinutesSeconds lat = DegreesToDms(a), lon = DegreesToDms(b);
  LatDegrees->setText(num(lat.Degrees));
  LatMinutes->setText(num(lat.Minutes));
  LatSeconds->setText(num(lat.Seconds));
  LatRef->setText(a < 0 ? QStringLiteral("S") : QStringLiteral("N"));
  LongDegrees->setText(num(lon.Degrees));
  LongMinutes->setText(num(lon.Minutes));
  LongSeconds->setText(num(lon.Seconds));
  LongRef->setText(b < 0 ? QStringLiteral("W") : QStringLiteral("E"));
  fLatitude = a;
  fLongitude = b;
  OkButton->setEnabled(true);
  return true;
}

TGpsMapPicker* GetImageGeoInfoForm(QWidget* Parent) {
  static QPointer<TGpsMapPicker> form;
  if (form.isNull()) form = new TGpsMapPicker(Parent);
  return form.data();
}
