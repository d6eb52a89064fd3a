// The set image info window and the write of one file.
#include "viewer/info/set_image_info_form.h"

#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_fields.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/view/hidden_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/dialogs.h"
#include "suite/about_box.h"
#include "viewer/core/metadata_value_texts.h"
#include "viewer/core/photo_marks.h"
#include "viewer/info/exif_cell_edits.h"
#include "viewer/info/gps_map_picker.h"
#include "viewer/info/property_grid.h"


#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char* const kExifLabels[SetImageInfoExifRows] = {
    "Image Description",     "Copyright",           "User Comment",         "Artist",
    "XP Title",              "XP Comment",          "XP Author",            "XP Keywords",
    "XP Subject",            "XP Rating",           "GPS Version ID",       "GPS Latitude Ref",
    "GPS Latitude Degrees",  "GPS Latitude Minutes", "GPS Latitude Seconds", "GPS Longitude Ref",
    "GPS Longitude Degrees", "GPS Longitude Minutes", "GPS Longitude Seconds"};

String Cell(const QStringList& Cells, int Row) { return Cells.value(Row - 1); }

bool Number(const String& Text, double& Value) {
  bool ok = false;
  Value = Trim(Text).toDouble(&ok);
  return ok && std::isfinite(Value);
}

// The GPS rows are written only when the version, both references and the
// degrees and minutes are all given.
bool HasGps(const QStringList& E) {
  for (int row : {11, 12, 13, 14, 16, 17, 18})
    if (Cell(E, row).isEmpty()) return false;
  return true;
}

bool AnyCell(const QStringList& Cells) {
  for (const String& c : Cells)
    if (!c.isEmpty()) return true;
  return false;
}

void SetLabel(QTableWidget* Grid, int Index, const String& Text) {
  auto* item = new QTableWidgetItem(Text);
  item->setFlags(Qt::ItemIsEnabled);
  Grid->setItem(Index, 0, item);
  Grid->setItem(Index, 1, new QTableWidgetItem(String()));
}

String Text(const QTableWidget* Grid, int Index) {
  const QTableWidgetItem* item = Grid->item(Index, 1);
  return item == nullptr ? String() : item->text();
}

}  // namespace

bool CheckSetImageInfoValues(const TSetImageInfoValues& Values, String& Error) {
  const String rating = Cell(Values.Exif, 10);
  bool ok = true;
  if (!rating.isEmpty() && rating != SetImageInfoClearWord) {
    Trim(rating).toInt(&ok);
    if (!ok) {
      Error = QStringLiteral("XP Rating \"") + rating + QStringLiteral("\" is not a whole number.");
      return false;
    }
  }
  if (HasGps(Values.Exif)) {
    for (int row : {13, 14, 15, 17, 18, 19}) {
      double v;
      const String c = Cell(Values.Exif, row);
      if (c.isEmpty() && (row == 15 || row == 19)) continue;
      if (!Number(c, v)) {
        Error = QString::fromLatin1(kExifLabels[row - 1]) + QStringLiteral(" \"") + c + QStringLiteral("\" is not a number.");
        return false;
      }
    }
  }
  return true;
}

TSetImageInfoOutcome SetImageInfoOnFile(const String& FileName, const TSetImageInfoValues& Values, String& Error) {
  if (!HasJpegExtension(FileName)) return TSetImageInfoOutcome::Skipped;
  TIEHiddenView view;
  TVazuzAdIO* io = view.IO();
  auto failed = [&](const String& Why) {
    Error = FileName + QStringLiteral(": ") + (Why.isEmpty() ? QStringLiteral("cannot be written") : Why);
    return TSetImageInfoOutcome::Failed;
  };
  try {
    if (!io->ParamsFromFile(FileName)) return failed(io->LastError().isEmpty() ? QStringLiteral("not a readable image") : io->LastError());
    const QStringList& e = Values.Exif;
    TIOParams* p = io->Params();
    // The cells given become edits of the file's own entries: what is left
    // empty stays as each file has it, bytes and all.
    std::vector<TExifTagEdit> edits;
    String why;
    const bool unicode = p->EXIF_UserCommentCode == AnsiString(kExifUserCommentUNICODE, 8);
    for (int row = 1; row <= ExifCellFieldCount; ++row) {
      const String cell = Cell(e, row);
      if (cell.isEmpty()) continue;
      TExifTagEdit edit;
      const String text = cell == SetImageInfoClearWord ? String() : row == 10 ? Trim(cell) : cell;
      if (!ExifCellEdit(TExifCellField(row - 1), text, unicode, edit, why)) return failed(why);
      edits.push_back(edit);
    }
    if (HasGps(e)) {
      TGpsCells gps;
      double* n[6] = {&gps.Latitude[0], &gps.Latitude[1], &gps.Latitude[2],
                      &gps.Longitude[0], &gps.Longitude[1], &gps.Longitude[2]};
      const int rows[6] = {13, 14, 15, 17, 18, 19};
      for (int i = 0; i < 6; ++i) Number(Cell(e, rows[i]), *n[i]);
      gps.Version = Cell(e, 11);
      gps.LatitudeRef = Cell(e, 12);
      gps.LongitudeRef = Cell(e, 16);
      if (!GpsCellEdits(gps, edits, why)) return failed(why);
    }
    TIEIPTCInfoList* iptc = nullptr;
    if (AnyCell(Values.Iptc)) {
      iptc = p->IPTC_Info();
      QStringList pieces;
      for (const String& cell : Values.Iptc)
        if (cell != SetImageInfoClearWord) pieces << SplitSemicolonList(cell);
      IEPrepareIPTCForTexts(*iptc, pieces);
      for (int row = 1; row <= IptcFieldCount; ++row) {
        const String cell = Cell(Values.Iptc, row);
        if (cell.isEmpty()) continue;
        const TIptcField& field = IptcFieldTable[row - 1];
        for (int32_t i = iptc->Count() - 1; i >= 0; --i)
          if (iptc->RecordNumber(i) == field.Record && iptc->DataSet(i) == field.DataSet) iptc->DeleteItem(i);
        if (cell == SetImageInfoClearWord) continue;
        for (const String& piece : SplitSemicolonList(cell))
          if (!piece.isEmpty()) IEAddIPTCText(*iptc, field.Record, field.DataSet, piece);
      }
    }
    // EXIF and IPTC go into the file in one replacement: a write stopped at
    // any point leaves the old file or the new one, never half of the edit.
    if (!WriteJpegMetadataEdits(FileName, io->ExpectedParamsFileState(FileName), edits, iptc, why))
      return failed(why);
  } catch (const std::exception& x) {
    return failed(QString::fromUtf8(x.what()));
  }
  return TSetImageInfoOutcome::Written;
}

TSetImageInfoForm::TSetImageInfoForm(QWidget* Parent) : QDialog(Parent) {
  AddHelpKey(this);
  setObjectName(QStringLiteral("SetImageInfoForm"));
  setWindowTitle(QStringLiteral("Set Image Info"));
  resize(996, 711);
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  StringGrid1 = MakePropertyGrid(SetImageInfoExifRows, 170, 828, PageControl1);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  for (int i = 0; i < SetImageInfoExifRows; ++i) SetLabel(StringGrid1, i, QString::fromLatin1(kExifLabels[i]));
  PageControl1->addTab(StringGrid1, QStringLiteral("EXIF"));
  StringGrid2 = MakePropertyGrid(IptcFieldCount, 230, 768, PageControl1);
  StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
  for (int i = 0; i < IptcFieldCount; ++i) SetLabel(StringGrid2, i, QString::fromUtf8(IptcFieldTable[i].Label));
  PageControl1->addTab(StringGrid2, QStringLiteral("IPTC"));
  layout->addWidget(PageControl1, 2);
  HintLabel = new QLabel(QStringLiteral("An empty cell leaves that value as it is in every file. Type ") +
                             SetImageInfoClearWord + QStringLiteral(" into a cell to remove that value from every file."),
                         this);
  HintLabel->setObjectName(QStringLiteral("HintLabel"));
  HintLabel->setWordWrap(true);
  layout->addWidget(HintLabel);
  Progress1 = new QProgressBar(this);
  Progress1->setObjectName(QStringLiteral("Progress1"));
  Progress1->setFixedHeight(15);
  Progress1->setTextVisible(false);
  layout->addWidget(Progress1);
  VST1 = new QTableWidget(0, 1, this);
  VST1->setObjectName(QStringLiteral("VST1"));
  VST1->setHorizontalHeaderLabels({QStringLiteral("File Name")});
  VST1->horizontalHeader()->setStretchLastSection(true);
  VST1->verticalHeader()->setVisible(false);
  VST1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(VST1, 1);
  auto* toolBar = new QToolBar(this);
  auto button = [&](QToolButton*& B, const char* Name, const char* Caption, const char* Hint) {
    B = new QToolButton(toolBar);
    B->setObjectName(QString::fromLatin1(Name));
    B->setText(QString::fromLatin1(Caption));
    if (Hint != nullptr) B->setToolTip(QString::fromLatin1(Hint));
    toolBar->addWidget(B);
  };
  button(GoandSaveEXIFIPTCInfo, "GoandSaveEXIFIPTCInfo", "Go and Save EXIF/IPTC Info", nullptr);
  button(PickupImageGeoInfo, "PickupImageGeoInfo", "Pickup Image Geo Info", nullptr);
  toolBar->addSeparator();
  button(CloseButton1, "CloseButton1", "Clos&e", "Closes Set Image Info Window");
  layout->addWidget(toolBar);
  GoandSaveEXIFIPTCInfo->setEnabled(false);
  connect(GoandSaveEXIFIPTCInfo, &QToolButton::clicked, this, &TSetImageInfoForm::GoandSaveEXIFIPTCInfoClick);
  connect(PickupImageGeoInfo, &QToolButton::clicked, this, &TSetImageInfoForm::PickupImageGeoInfoClick);
  connect(CloseButton1, &QToolButton::clicked, this, &QDialog::close);
  for (QTableWidget* g : {StringGrid1, StringGrid2})
    connect(g, &QTableWidget::itemChanged, this, [this] {
      if (!fFilling) GoandSaveEXIFIPTCInfo->setEnabled(true);
    });
}

void TSetImageInfoForm::Prepare(const QStringList& Paths) {
  fPaths = Paths;
  Progress1->setValue(0);
  setWindowTitle(QStringLiteral("Set Image Info"));
  VST1->setRowCount(int(Paths.size()));
  for (int i = 0; i < Paths.size(); ++i) VST1->setItem(i, 0, new QTableWidgetItem(Paths[i]));
  SetRunning(false);
  GoandSaveEXIFIPTCInfo->setEnabled(AnyCell(Values().Exif) || AnyCell(Values().Iptc));
}

void TSetImageInfoForm::SetRunning(bool Running) {
  VST1->setVisible(!Running);
  PageControl1->setEnabled(!Running);
  GoandSaveEXIFIPTCInfo->setEnabled(!Running);
  PickupImageGeoInfo->setEnabled(!Running);
  CloseButton1->setEnabled(!Running);
}

void TSetImageInfoForm::SetExifCell(int Row, const String& Value) {
  if (Row >= 1 && Row <= SetImageInfoExifRows) StringGrid1->item(Row - 1, 1)->setText(Value);
}

void TSetImageInfoForm::SetIptcCell(int Row, const String& Value) {
  if (Row >= 1 && Row <= IptcFieldCount) StringGrid2->item(Row - 1, 1)->setText(Value);
}

String TSetImageInfoForm::ExifCell(int Row) const { return Text(StringGrid1, Row - 1); }

TSetImageInfoValues TSetImageInfoForm::Values() const {
  TSetImageInfoValues v;
  for (int i = 0; i < SetImageInfoExifRows; ++i) v.Exif << Text(StringGrid1, i);
  for (int i = 0; i < IptcFieldCount; ++i) v.Iptc << Text(StringGrid2, i);
  return v;
}

void TSetImageInfoForm::SetGpsPosition(double Latitude, double Longitude) {
  const QStringList cells = GpsPositionCells(Latitude, Longitude);
  for (int i = 0; i < cells.size(); ++i) SetExifCell(11 + i, cells[i]);
  GoandSaveEXIFIPTCInfo->setEnabled(true);
}

void TSetImageInfoForm::PickupImageGeoInfoClick() {
  TGpsMapPicker* picker = GetImageGeoInfoForm(this);
  if (picker->exec() == QDialog::Accepted) SetGpsPosition(picker->Latitude(), picker->Longitude());
}

void TSetImageInfoForm::GoandSaveEXIFIPTCInfoClick() {
  const TSetImageInfoValues values = Values();
  String error;
  if (!CheckSetImageInfoValues(values, error)) {
    MessageDlg(QStringLiteral("\n\r") + error + QStringLiteral("\n\rNo file was changed."), mtWarning, {mbOK});
    return;
  }
  SetRunning(true);
  setWindowTitle(QStringLiteral("Set Image Info - Setting EXIF Info ..."));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Progress1->setRange(0, std::max<int>(1, int(fPaths.size())));
  Progress1->setValue(0);
  QApplication::processEvents();
  int written = 0, failed = 0;
  bool stopped = false;
  for (int i = 0; i < fPaths.size(); ++i) {
    String why;
    const TSetImageInfoOutcome outcome = SetImageInfoOnFile(fPaths[i], values, why);
    if (outcome == TSetImageInfoOutcome::Written) ++written;
    if (outcome == TSetImageInfoOutcome::Failed) {
      ++failed;
      emit FileFailed(fPaths[i]);
      QApplication::restoreOverrideCursor();
      const bool more = i + 1 < fPaths.size();
      const TModalResult answer =
          MessageDlg(QStringLiteral("\n\rSorry, failed to set the image info of\n\r") + why +
                         (more ? QStringLiteral("\n\rGo on with the other files?") : String()),
                     mtWarning, more ? TMsgDlgButtons{mbYes, mbNo} : TMsgDlgButtons{mbOK});
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (more && answer != mrYes) {
        stopped = true;
        break;
      }
    } else if (outcome == TSetImageInfoOutcome::Written) {
      emit FileWritten(fPaths[i]);
    }
    Progress1->setValue(i + 1);
    if (i % 50 == 0) QApplication::processEvents();
  }
  QApplication::restoreOverrideCursor();
  if (stopped || failed > 0) {
    // Back to a usable window: the values stay for another try.
    SetRunning(false);
    setWindowTitle(QStringLiteral("Set Image Info - %1 of %2 files written").arg(written).arg(fPaths.size()));
    return;
  }
  PageControl1->setEnabled(false);
  CloseButton1->setEnabled(true);
  setWindowTitle(QStringLiteral("Set Image Info - Done"));
}

TSetImageInfoForm* GetSetImageInfoForm(QWidget* Parent) {
  static QPointer<TSetImageInfoForm> form;
  if (form.isNull()) form = new TSetImageInfoForm(Parent);
  return form.data();
}
