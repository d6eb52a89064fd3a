// The image-information window: filling, editing, saving and exports.
#include "viewer/info/image_info_form.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_fields.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/hidden_view.h"
#include "imaging/view/histogram_box.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/os/clipboard.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/dialogs.h"
#include "viewer/core/image_info_export.h"
#include "viewer/core/metadata_value_texts.h"
#include "viewer/core/text_export.h"
#include "viewer/info/exif_cell_edits.h"
#include "viewer/info/gps_map_picker.h"
#include "viewer/info/property_grid.h"
#include "viewer/info/xmp_tree.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <QPointer>

#include <cmath>
#include <functional>

namespace {

const String kFailedExif = QStringLiteral("\n\rSorry, failed to inject EXIF tags");
const String kFailedIptc = QStringLiteral("\n\rSorry, failed to inject IPTC tags");

// The EXIF rows that can be typed into for a JPEG.
bool EditableExifRow(int Row) { return Row == 1 || Row == 15 || Row == 47 || Row == 49 || (Row >= 51 && Row <= 66); }

void SetText(QTableWidget* Grid, int Index, int Column, const String& Text, bool Editable) {
  QTableWidgetItem* item = Grid->item(Index, Column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    Grid->setItem(Index, Column, item);
  }
  item->setText(Text);
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Editable) flags |= Qt::ItemIsEditable;
  item->setFlags(flags);
  // The value shows in full where the cell is too narrow for it.
  if (Column == 1) item->setToolTip(Text);
}

String Text(const QTableWidget* Grid, int Index, int Column) {
  const QTableWidgetItem* item = Grid->item(Index, Column);
  return item == nullptr ? String() : item->text();
}

// A number the user typed, with "." as the separator whatever the locale.
bool ParseNumber(const String& Text, double& Value) {
  bool ok = false;
  Value = Trim(Text).toDouble(&ok);
  return ok && std::isfinite(Value);
}

// The grid's selected rectangle, cells joined by tabs, rows ended by CR LF.
String GridSelectionText(const QTableWidget* Grid) {
  String text;
  for (const QTableWidgetSelectionRange& r : Grid->selectedRanges())
    for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
      QStringList cells;
      for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) cells << Text(Grid, row, col);
      text += cells.join(u'\t') + QStringLiteral("\r\n");
    }
  return text;
}

}  // namespace

TImageInfoForm::TImageInfoForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ImageInfoForm"));
  setWindowTitle(QStringLiteral("Image Info"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  resize(662, 629);
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  auto* top = new QWidget(splitter);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  Memo1 = new QPlainTextEdit(top);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  VazuzAdView1 = new TVazuzAdView(top);
  VazuzAdView1->setObjectName(QStringLiteral("VazuzAdView1"));
  VazuzAdView1->setFixedWidth(222);
  VazuzAdView1->SetAutoShrink(true);
  auto* thumbMenu = new QMenu(VazuzAdView1);
  thumbMenu->setObjectName(QStringLiteral("PopupMenu5"));
  QAction* saveThumb = thumbMenu->addAction(QStringLiteral("Save EXIF Thumbnail"));
  saveThumb->setObjectName(QStringLiteral("SaveEXIFThumbnail1"));
  connect(saveThumb, &QAction::triggered, this, &TImageInfoForm::SaveEXIFThumbnail1Click);
  QAction* updateThumb = thumbMenu->addAction(QStringLiteral("Update EXIF Thumbnail"));
  updateThumb->setObjectName(QStringLiteral("UpdateEXIFThumbnail"));
  connect(updateThumb, &QAction::triggered, this, &TImageInfoForm::UpdateEXIFThumbnailClick);
  VazuzAdView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VazuzAdView1, &QWidget::customContextMenuRequested, this,
          [this, thumbMenu](const QPoint& At) { thumbMenu->popup(VazuzAdView1->mapToGlobal(At)); });
  topLayout->addWidget(Memo1, 1);
  topLayout->addWidget(VazuzAdView1);
  top->setMinimumHeight(100);
  splitter->addWidget(top);

  auto* middle = new QWidget(splitter);
  auto* middleLayout = new QVBoxLayout(middle);
  middleLayout->setContentsMargins(0, 0, 0, 0);
  auto* toolBar2 = new QToolBar(middle);
  CopyButton = new QToolButton(toolBar2);
  CopyButton->setObjectName(QStringLiteral("CopyButton"));
  CopyButton->setText(QStringLiteral("Copy"));
  CopyButton->setToolTip(QStringLiteral("Copy to Clipboard"));
  auto* copyMenu = new QMenu(CopyButton);
  copyMenu->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* copyGeneral = copyMenu->addAction(QStringLiteral("General"));
  copyGeneral->setObjectName(QStringLiteral("CopyToClipboardGeneral1"));
  connect(copyGeneral, &QAction::triggered, this, &TImageInfoForm::CopyToClipboardGeneral1Click);
  QAction* copyGrid = copyMenu->addAction(QStringLiteral("EXIF/IPTC/Other"));
  copyGrid->setObjectName(QStringLiteral("CopyToClipboardEXIFIPTCOther1"));
  connect(copyGrid, &QAction::triggered, this, &TImageInfoForm::CopyToClipboardEXIFIPTCOther1Click);
  CopyButton->setMenu(copyMenu);
  CopyButton->setPopupMode(QToolButton::InstantPopup);
  SaveButton = new QToolButton(toolBar2);
  SaveButton->setObjectName(QStringLiteral("SaveButton"));
  SaveButton->setText(QStringLiteral("Save"));
  SaveButton->setToolTip(QStringLiteral("Save EXIF/IPTC/XMP Info"));
  auto* saveMenu = new QMenu(SaveButton);
  saveMenu->setObjectName(QStringLiteral("PopupMenu2"));
  QAction* toCsv = saveMenu->addAction(QStringLiteral("EXIF/IPTC to CSV"));
  toCsv->setObjectName(QStringLiteral("SaveEXIFIPTCtoCSV"));
  connect(toCsv, &QAction::triggered, this, &TImageInfoForm::SaveEXIFIPTCtoCSVClick);
  QAction* toFile = saveMenu->addAction(QStringLiteral("XMP to File"));
  toFile->setObjectName(QStringLiteral("SaveXMPToFile"));
  connect(toFile, &QAction::triggered, this, &TImageInfoForm::SaveXMPToFileClick);
  SaveButton->setMenu(saveMenu);
  SaveButton->setPopupMode(QToolButton::InstantPopup);
  toolBar2->addWidget(CopyButton);
  toolBar2->addWidget(SaveButton);
  middleLayout->addWidget(toolBar2);
  PageControl1 = new QTabWidget(middle);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  middleLayout->addWidget(PageControl1, 1);
  splitter->addWidget(middle);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);
  BuildPages();

  auto* toolBar1 = new QToolBar(this);
  auto button = [&](QToolButton*& Button, const char* Name, const char* Caption, const char* Hint,
                    void (TImageInfoForm::*Handler)()) {
    Button = new QToolButton(toolBar1);
    Button->setObjectName(QString::fromLatin1(Name));
    Button->setText(QString::fromLatin1(Caption));
    Button->setToolTip(QString::fromLatin1(Hint));
    connect(Button, &QToolButton::clicked, this, Handler);
    toolBar1->addWidget(Button);
  };
  button(SaveEXIFinfo, "SaveEXIFinfo", "Save EXIF Info", "Saves EXIF Info", &TImageInfoForm::SaveEXIFinfoClick);
  button(SaveIPTCinfo, "SaveIPTCinfo", "Save IPTC Info", "Saves IPTC Info", &TImageInfoForm::SaveIPTCinfoClick);
  toolBar1->addSeparator();
  button(ShowInGoogleMaps, "ShowInGoogleMaps", "Show in Google Maps", "Shows Image Location in Google Maps",
         &TImageInfoForm::ShowInGoogleMapsClick);
  button(PickupImageGeoInfo, "PickupImageGeoInfo", "Pickup Image Geo Info", "Picks a Position on a Map",
         &TImageInfoForm::PickupImageGeoInfoClick);
  toolBar1->addSeparator();
  CloseButton1 = new QToolButton(toolBar1);
  CloseButton1->setObjectName(QStringLiteral("CloseButton1"));
  CloseButton1->setText(QStringLiteral("Clos&e"));
  CloseButton1->setToolTip(QStringLiteral("Closes Image Info Window"));
  connect(CloseButton1, &QToolButton::clicked, this, &QDialog::close);
  toolBar1->addWidget(CloseButton1);
  layout->addWidget(toolBar1);
  SaveEXIFinfo->setEnabled(false);
  SaveIPTCinfo->setEnabled(false);
  ShowInGoogleMaps->setEnabled(false);
}

TImageInfoForm::~TImageInfoForm() = default;

void TImageInfoForm::BuildPages() {
  StringGrid1 = MakePropertyGrid(ExifGridRowCount, 180, 462, PageControl1);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  for (int i = 0; i < ExifGridRowCount; ++i) SetText(StringGrid1, i, 0, ExifGridLabels()[i], false);
  PageControl1->addTab(StringGrid1, QStringLiteral("EXIF"));

  StringGrid2 = MakePropertyGrid(IptcFieldCount, 250, 393, PageControl1);
  StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
  for (int i = 0; i < IptcFieldCount; ++i)
    SetText(StringGrid2, i, 0, QString::fromUtf8(IptcFieldTable[i].Label), false);
  PageControl1->addTab(StringGrid2, QStringLiteral("IPTC"));

  auto* xmpPage = new QWidget(PageControl1);
  auto* xmpLayout = new QVBoxLayout(xmpPage);
  TreeView1 = new QTreeWidget(xmpPage);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  XMPRichEdit = new QPlainTextEdit(xmpPage);
  XMPRichEdit->setObjectName(QStringLiteral("XMPRichEdit"));
  XMPRichEdit->setReadOnly(true);
  XMPRichEdit->setFixedHeight(89);
  XMPRichEdit->hide();
  xmpLayout->addWidget(TreeView1, 1);
  xmpLayout->addWidget(XMPRichEdit);
  PageControl1->addTab(xmpPage, QStringLiteral("XMP"));

  auto* otherPage = new QWidget(PageControl1);
  auto* otherLayout = new QVBoxLayout(otherPage);
  StringGrid3 = MakePropertyGrid(0, 180, 485, otherPage);
  StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
  StringGrid3->setHorizontalHeaderLabels({QStringLiteral("Keys"), QStringLiteral("Value")});
  OtherRichEdit = new QPlainTextEdit(otherPage);
  OtherRichEdit->setObjectName(QStringLiteral("OtherRichEdit"));
  OtherRichEdit->setReadOnly(true);
  OtherRichEdit->setFixedHeight(89);
  OtherRichEdit->hide();
  otherLayout->addWidget(StringGrid3, 1);
  otherLayout->addWidget(OtherRichEdit);
  PageControl1->addTab(otherPage, QStringLiteral("Other"));

  auto* histPage = new QWidget(PageControl1);
  auto* histLayout = new QVBoxLayout(histPage);
  auto* panel3 = new QHBoxLayout;
  panel3->addWidget(new QLabel(QStringLiteral("Channel:"), histPage));
  ComboBox1 = new QComboBox(histPage);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems({"RGB (Gray)", "Red", "Green", "Blue", "All"});
  panel3->addWidget(ComboBox1);
  panel3->addWidget(new QLabel(QStringLiteral("Style:"), histPage));
  ComboBox2 = new QComboBox(histPage);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->addItems({"Bars", "Lines", "Filled Lines"});
  panel3->addWidget(ComboBox2);
  panel3->addStretch(1);
  histLayout->addLayout(panel3);
  HistogramBox1 = new THistogramBox(histPage);
  HistogramBox1->setObjectName(QStringLiteral("HistogramBox1"));
  histLayout->addWidget(HistogramBox1, 1);
  PageControl1->addTab(histPage, QStringLiteral("Histogram"));
  ComboBox1->setCurrentIndex(4);
  ComboBox2->setCurrentIndex(1);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int Index) {
    static const THistogramKind kinds[] = {{hkGray}, {hkRed}, {hkGreen}, {hkBlue}, {hkGray, hkRed, hkGreen, hkBlue}};
    if (Index >= 0 && Index < 5) HistogramBox1->SetHistogramKind(kinds[Index]);
  });
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this](int Index) {
    if (Index >= 0 && Index < 3) HistogramBox1->SetHistogramStyle(THistogramBoxStyle(Index));
  });

  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Page) {
    if (fFilling) return;
    if (Page == 1) ReadIPTCInfo();
    if (Page == 2) ReadXMPInfo();
    if (Page == 3) ReadOtherInfo();
  });
  for (QTableWidget* grid : {StringGrid1, StringGrid2})
    connect(grid, &QTableWidget::itemChanged, this, [this, grid](QTableWidgetItem* Item) {
      if (!fFilling && Item->column() == 1) GridEdited(grid);
    });
}

TIOParams* TImageInfoForm::Params() const { return VazuzAdView1->IO()->Params(); }

bool TImageInfoForm::IsJpeg() const { return Params()->FileType == ioJPEG; }

bool TImageInfoForm::FillFromFile(const String& FileName, String* Error) {
  fSourceFile = FileName;
  VazuzAdView1->Blank();
  TVazuzAdIO* io = VazuzAdView1->IO();
  const bool read = io->ParamsFromFile(FileName);
  if (!read) Params()->SetDefaultParams();
  // The thumbnail the camera stored; without one a small load of the image
  // itself, for the histogram, and the thumbnail view hidden.
  TIEBitmap* thumb = read ? Params()->EXIF_Bitmap() : nullptr;
  if (thumb != nullptr && !thumb->IsEmpty()) {
    VazuzAdView1->Assign(thumb);
    VazuzAdView1->show();
  } else {
    if (read) {
      TIEHiddenView small;
      TIOParams& p = *small.IO()->Params();
      p.OptimizeLoadingParams(100, 100, false);
      if (small.IO()->LoadFromFile(FileName) && !small.IsEmpty()) VazuzAdView1->Assign(small.IEBitmap());
    }
    VazuzAdView1->hide();
  }
  ReadParameters();
  // The general text.
  String general = ImageInfoGeneralLines(FileName, *Params()).join(u'\n') + u'\n';
  if (read) general += QStringLiteral("Format: ") + Params()->FileTypeStr();
  else general += QStringLiteral("The file cannot be read as an image: ") + io->LastError();
  Memo1->setPlainText(general);
  // A fresh fill has nothing to save.
  SaveEXIFinfo->setEnabled(false);
  SaveIPTCinfo->setEnabled(false);
  if (!read && Error != nullptr)
    *Error = FileName + QStringLiteral(": ") +
             (io->LastError().isEmpty() ? QStringLiteral("not a readable image") : io->LastError());
  return read;
}

void TImageInfoForm::ReadParameters() {
  fFilling = true;
  const QStringList texts = ExifGridTexts(*Params());
  for (int i = 0; i < ExifGridRowCount; ++i) SetText(StringGrid1, i, 1, texts.value(i), false);
  fFilledExif.clear();
  for (int i = 0; i < ExifGridRowCount; ++i) fFilledExif << Text(StringGrid1, i, 1);
  for (int row : {1, 49, 51, 52, 53, 54, 55, 56}) StringGrid1->setRowHeight(row - 1, 55);
  fFilling = false;
  UpdateEditability();
  UpdateMapButton();
  ReadIPTCInfo();
  switch (PageControl1->currentIndex()) {
    case 2: ReadXMPInfo(); break;
    case 3: ReadOtherInfo(); break;
    default: break;
  }
  UpdateHistogram();
}

void TImageInfoForm::UpdateEditability() {
  fFilling = true;
  const bool jpeg = IsJpeg();
  for (int row = 1; row <= ExifGridRowCount; ++row) {
    QTableWidgetItem* item = StringGrid1->item(row - 1, 1);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (jpeg && EditableExifRow(row)) flags |= Qt::ItemIsEditable;
    if (item != nullptr) item->setFlags(flags);
  }
  fFilling = false;
}

bool TImageInfoForm::ExifRowEditable(int Row) const {
  const QTableWidgetItem* item = StringGrid1->item(Row - 1, 1);
  return item != nullptr && (item->flags() & Qt::ItemIsEditable);
}

void TImageInfoForm::UpdateMapButton() {
  bool all = true;
  for (int row : {60, 61, 59, 64, 65, 63}) all = all && !ExifCell(row).isEmpty();
  ShowInGoogleMaps->setEnabled(all);
}

void TImageInfoForm::ReadIPTCInfo() {
  fFilling = true;
  const QStringList texts = IptcGridTexts(*Params());
  for (int i = 0; i < IptcFieldCount; ++i) SetText(StringGrid2, i, 1, texts.value(i), true);
  for (int row : {1, 2, 3, 4, 12, 30}) StringGrid2->setRowHeight(row - 1, 55);
  fFilling = false;
}

void TImageInfoForm::ReadXMPInfo() {
  TreeView1->clear();
  XMPRichEdit->clear();
  const AnsiString& packet = Params()->XMP_Info();
  if (packet.empty()) {
    XMPRichEdit->hide();
    return;
  }
  const String text = QString::fromUtf8(packet.data(), qsizetype(packet.size()));
  const TXmpTree tree = ReadXmpTree(text);
  XMPRichEdit->show();
  if (!tree.Complete)
    XMPRichEdit->appendPlainText(QStringLiteral("The XMP packet is damaged (") + tree.Error +
                                 QStringLiteral("); its text follows as it is stored.\n"));
  XMPRichEdit->appendPlainText(text);
  XMPRichEdit->moveCursor(QTextCursor::Start);
  // Only a packet read to its end becomes a tree.
  if (!tree.Complete) return;
  std::vector<QTreeWidgetItem*> parents;
  for (const TXmpTreeNode& node : tree.Nodes) {
    parents.resize(size_t(node.Depth));
    QTreeWidgetItem* item = parents.empty() ? new QTreeWidgetItem(TreeView1) : new QTreeWidgetItem(parents.back());
    item->setText(0, node.Title);
    parents.push_back(item);
  }
  TreeView1->expandAll();
  if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

void TImageInfoForm::ReadOtherInfo() {
  StringGrid3->setRowCount(0);
  OtherRichEdit->clear();
  OtherRichEdit->hide();
  const TStringList* keys = Params()->PNG_TextKeys();
  const TStringList* values = Params()->PNG_TextValues();
  if (keys == nullptr || values == nullptr) return;
  const int count = std::min(keys->Count(), values->Count());
  StringGrid3->setRowCount(count);
  bool longSeen = false;
  for (int i = 0; i < count; ++i) {
    SetText(StringGrid3, i, 0, keys->Strings(i), false);
    SetText(StringGrid3, i, 1, values->Strings(i), false);
    const String line = keys->Strings(i) + QStringLiteral(" : ") + values->Strings(i);
    // Pairs too long for the grid are also listed in full below it.
    if (line.size() >= StringGrid3->columnWidth(0)) {
      OtherRichEdit->appendPlainText(line);
      longSeen = true;
    }
  }
  OtherRichEdit->setVisible(longSeen);
}

void TImageInfoForm::UpdateHistogram() { HistogramBox1->AttachBitmap(VazuzAdView1->IEBitmap()); }

void TImageInfoForm::SetPage(int Index) { PageControl1->setCurrentIndex(Index); }

String TImageInfoForm::ExifCell(int Row) const { return Text(StringGrid1, Row - 1, 1); }
String TImageInfoForm::IptcCell(int Row) const { return Text(StringGrid2, Row - 1, 1); }

void TImageInfoForm::SetExifCell(int Row, const String& Value) {
  if (Row < 1 || Row > ExifGridRowCount) return;
  QTableWidgetItem* item = StringGrid1->item(Row - 1, 1);
  if (item != nullptr) item->setText(Value);
}

void TImageInfoForm::SetIptcCell(int Row, const String& Value) {
  if (Row < 1 || Row > IptcFieldCount) return;
  QTableWidgetItem* item = StringGrid2->item(Row - 1, 1);
  if (item != nullptr) item->setText(Value);
}

void TImageInfoForm::GridEdited(QTableWidget* Grid) {
  const bool jpeg = IsJpeg();
  if (Grid == StringGrid1) {
    SaveEXIFinfo->setEnabled(jpeg);
    UpdateMapButton();
  } else {
    SaveIPTCinfo->setEnabled(jpeg);
  }
}

bool TImageInfoForm::ChangedExifEdits(std::vector<TExifTagEdit>& Edits, String& Error) const {
  const auto changed = [this](int Row) { return ExifCell(Row) != fFilledExif.value(Row - 1); };
  // The text rows and the rating, in the order of the fields.
  static const int kRows[ExifCellFieldCount] = {1, 15, 49, 51, 52, 53, 54, 55, 56, 57};
  const bool unicode = Params()->EXIF_UserCommentCode == AnsiString(kExifUserCommentUNICODE, 8);
  for (int i = 0; i < ExifCellFieldCount; ++i) {
    if (!changed(kRows[i])) continue;
    String text = ExifCell(kRows[i]);
    if (TExifCellField(i) == TExifCellField::XPRating) text = Trim(text);
    TExifTagEdit edit;
    if (!ExifCellEdit(TExifCellField(i), text, unicode, edit, Error)) return false;
    Edits.push_back(edit);
  }
  bool gpsChanged = false;
  for (int row = 58; row <= 66; ++row) gpsChanged = gpsChanged || changed(row);
  const bool gps = !ExifCell(58).isEmpty() && !ExifCell(60).isEmpty() && !ExifCell(61).isEmpty() &&
                   !ExifCell(59).isEmpty() && !ExifCell(64).isEmpty() && !ExifCell(65).isEmpty() &&
                   !ExifCell(63).isEmpty();
  if (!gpsChanged || !gps) return true;
  TGpsCells cells;
  double* n[6] = {&cells.Latitude[0], &cells.Latitude[1], &cells.Latitude[2],
                  &cells.Longitude[0], &cells.Longitude[1], &cells.Longitude[2]};
  const int rows[6] = {60, 61, 62, 64, 65, 66};
  for (int i = 0; i < 6; ++i) {
    const String cell = ExifCell(rows[i]);
    if (cell.isEmpty() && (rows[i] == 62 || rows[i] == 66)) continue;  // no seconds typed: 0
    if (!ParseNumber(cell, *n[i])) {
      Error = QStringLiteral("\"") + cell + QStringLiteral("\" in ") + ExifGridLabels()[rows[i] - 1] +
              QStringLiteral(" is not a number");
      return false;
    }
  }
  cells.Version = ExifCell(58);
  cells.LatitudeRef = ExifCell(59);
  cells.LongitudeRef = ExifCell(63);
  return GpsCellEdits(cells, Edits, Error);
}

void TImageInfoForm::SaveEXIFinfoClick() {
  const String target = fSourceFile;
  if (target.isEmpty() || !IsJpeg()) return;
  if (!IECanReadFile(target, false)) {
    MessageDlg(kFailedExif + QStringLiteral("\n\r") + target + QStringLiteral(": no longer a readable image"), mtWarning,
               {mbOK});
    return;
  }
  // Only what the user changed is written, into the camera's own entries:
  // every other tag, the thumbnail and the maker note keep their bytes.
  TVazuzAdIO* io = VazuzAdView1->IO();
  String error;
  std::vector<TExifTagEdit> edits;
  bool ok = ChangedExifEdits(edits, error) &&
            WriteJpegMetadataEdits(target, io->ExpectedParamsFileState(target), edits, nullptr, error);
  if (!ok) {
    MessageDlg(kFailedExif + QStringLiteral("\n\r") + target + (error.isEmpty() ? String() : QStringLiteral(": ") + error),
               mtWarning, {mbOK});
    return;
  }
  // The file now holds what the grid shows; the next save writes what is
  // changed from here.
  io->NoteParamsFileWritten(target);
  for (int row = 1; row <= ExifGridRowCount; ++row) fFilledExif[row - 1] = ExifCell(row);
  SaveEXIFinfo->setEnabled(false);
  emit FileWritten(target);
}

void TImageInfoForm::SaveIPTCinfoClick() {
  const String target = fSourceFile;
  if (target.isEmpty() || !IsJpeg()) return;
  if (!IECanReadFile(target, false)) {
    MessageDlg(kFailedIptc + QStringLiteral("\n\r") + target + QStringLiteral(": no longer a readable image"), mtWarning,
               {mbOK});
    return;
  }
  TIEIPTCInfoList* iptc = Params()->IPTC_Info();
  // Datasets the grid does not show (the envelope record, record version,
  // dates of other kinds) stay as the file has them.
  for (const TIptcField& field : IptcFieldTable) {
    for (int32_t i = iptc->Count() - 1; i >= 0; --i)
      if (iptc->RecordNumber(i) == field.Record && iptc->DataSet(i) == field.DataSet) iptc->DeleteItem(i);
  }
  // Texts 8 bits cannot hold turn the record to UTF-8, which other
  // programs read as typed.
  QStringList pieces;
  for (int row = 1; row <= IptcFieldCount; ++row) pieces << SplitSemicolonList(IptcCell(row));
  IEPrepareIPTCForTexts(*iptc, pieces);
  for (int row = 1; row <= IptcFieldCount; ++row)
    for (const String& piece : SplitSemicolonList(IptcCell(row)))
      if (!piece.isEmpty()) IEAddIPTCText(*iptc, IptcFieldTable[row - 1].Record, IptcFieldTable[row - 1].DataSet, piece);
  TVazuzAdIO* io = VazuzAdView1->IO();
  String error;
  bool ok = false;
  try {
    ok = io->InjectJpegIPTC(target);
    if (!ok) error = io->LastError();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!ok) {
    MessageDlg(kFailedIptc + QStringLiteral("\n\r") + target + (error.isEmpty() ? String() : QStringLiteral(": ") + error),
               mtWarning, {mbOK});
    return;
  }
  SaveIPTCinfo->setEnabled(false);
  emit FileWritten(target);
}

QUrl TImageInfoForm::WebMapUrl() const {
  double v[6];
  const int rows[6] = {60, 61, 62, 64, 65, 66};
  for (int i = 0; i < 6; ++i) {
    const String cell = ExifCell(rows[i]);
    if (cell.isEmpty() && (rows[i] == 62 || rows[i] == 66)) {
      v[i] = 0;
      continue;
    }
    if (!ParseNumber(cell, v[i])) return QUrl();
  }
  const String latRef = Trim(ExifCell(59)).toUpper(), lonRef = Trim(ExifCell(63)).toUpper();
  if ((latRef != u"N" && latRef != u"S") || (lonRef != u"E" && lonRef != u"W")) return QUrl();
  auto num = [](double x) { return Trim(GeneralNumberText(x)); };
  // The short form leaves out seconds that are both 0.
  String q;
  if (v[2] == 0 && v[5] == 0 && v[0] != 0 && v[3] != 0)
    q = num(v[0]) + u' ' + num(v[1]) + u' ' + latRef + u',' + num(v[3]) + u' ' + num(v[4]) + u' ' + lonRef;
  else
    q = num(v[0]) + u' ' + num(v[1]) + u' ' + num(v[2]) + latRef + u',' + num(v[3]) + u' ' + num(v[4]) + u' ' +
        num(v[5]) + lonRef;
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(QStringLiteral("www.google.com"));
  url.setPath(QStringLiteral("/maps"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("ie"), QStringLiteral("UTF8"));
  query.addQueryItem(QStringLiteral("hl"), QStringLiteral("en"));
  query.addQueryItem(QStringLiteral("q"), q);
  url.setQuery(query);
  return url;
}

void TImageInfoForm::ShowInGoogleMapsClick() {
  const QUrl url = WebMapUrl();
  if (!url.isValid() || url.isEmpty()) {
    MessageDlg(QStringLiteral("\n\rThe GPS position is not a valid latitude and longitude."), mtWarning, {mbOK});
    return;
  }
  if (!QDesktopServices::openUrl(url))
    MessageDlg(QStringLiteral("\n\rSorry, no web browser could be started for ") + url.toString(), mtWarning, {mbOK});
}

void TImageInfoForm::SetGpsPosition(double Latitude, double Longitude) {
  const QStringList cells = GpsPositionCells(Latitude, Longitude);
  for (int i = 0; i < cells.size(); ++i) SetExifCell(58 + i, cells[i]);
  UpdateMapButton();
  SaveEXIFinfo->setEnabled(IsJpeg());
}

void TImageInfoForm::PickupImageGeoInfoClick() {
  double lat = 0, lon = 0;
  double v;
  if (ParseNumber(ExifCell(60), v)) {
    double m = 0, s = 0;
    ParseNumber(ExifCell(61), m);
    ParseNumber(ExifCell(62), s);
    lat = (v + m / 60 + s / 3600) * (Trim(ExifCell(59)).toUpper() == u"S" ? -1 : 1);
  }
  if (ParseNumber(ExifCell(64), v)) {
    double m = 0, s = 0;
    ParseNumber(ExifCell(65), m);
    ParseNumber(ExifCell(66), s);
    lon = (v + m / 60 + s / 3600) * (Trim(ExifCell(63)).toUpper() == u"W" ? -1 : 1);
  }
  TGpsMapPicker* picker = GetImageGeoInfoForm(this);
  // A photo with a position opens the map there; otherwise where it was left.
  if (!ExifCell(60).isEmpty() && !ExifCell(64).isEmpty()) picker->SetPosition(lat, lon);
  if (picker->exec() == QDialog::Accepted) SetGpsPosition(picker->Latitude(), picker->Longitude());
}

void TImageInfoForm::SaveEXIFIPTCtoCSVClick() {
  const int page = PageControl1->currentIndex();
  if (page != 0 && page != 1) return;
  TFileDialogOptions options;
  options.Filter = QStringLiteral("Comma separated values (*.txt)|*.txt");
  if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return;
  String path = options.FileName;
  const qsizetype dot = path.indexOf(u'.');
  if (dot < 0 || path.mid(dot) != QStringLiteral(".txt")) path += QStringLiteral(".txt");
  const QTableWidget* grid = page == 0 ? StringGrid1 : StringGrid2;
  String text = SeparatedLine({QStringLiteral("Property name"), QStringLiteral("Value")}, u',') + QStringLiteral("\r\n");
  for (int r = 0; r < grid->rowCount(); ++r)
    text += SeparatedLine({Text(grid, r, 0), Text(grid, r, 1)}, u',') + QStringLiteral("\r\n");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  String error;
  const bool ok = WriteExportFile(path, text, TEncoding::Unicode, true, &error);
  QApplication::restoreOverrideCursor();
  if (!ok) MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtError, {mbOK});
}

void TImageInfoForm::SaveXMPToFileClick() {
  TFileDialogOptions options;
  options.Title = QStringLiteral("Save XMP Info");
  options.Filter = QStringLiteral("XMP Info (*.txt)|*.txt");
  options.DefaultExt = QStringLiteral("txt");
  if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return;
  String text;
  std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* Item, int Depth) {
    text += String(Depth, u'\t') + Item->text(0) + QStringLiteral("\r\n");
    for (int i = 0; i < Item->childCount(); ++i) walk(Item->child(i), Depth + 1);
  };
  for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) walk(TreeView1->topLevelItem(i), 0);
  String error;
  if (!WriteExportFile(options.FileName, text, TEncoding::Unicode, true, &error))
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtError, {mbOK});
}

void TImageInfoForm::CopyToClipboardGeneral1Click() {
  if (!ClipboardSetText(Memo1->toPlainText()))
    MessageDlg(QStringLiteral("\n\rSorry, the clipboard cannot be reached."), mtError, {mbOK});
}

void TImageInfoForm::CopyToClipboardEXIFIPTCOther1Click() {
  const int page = PageControl1->currentIndex();
  const QTableWidget* grid = page == 0 ? StringGrid1 : page == 1 ? StringGrid2 : page == 3 ? StringGrid3 : nullptr;
  if (grid == nullptr) return;
  if (!ClipboardSetText(GridSelectionText(grid)))
    MessageDlg(QStringLiteral("\n\rSorry, the clipboard cannot be reached."), mtError, {mbOK});
}

void TImageInfoForm::SaveEXIFThumbnail1Click() {
  if (fSourceFile.isEmpty() || VazuzAdView1->IsEmpty()) return;
  const String target = fSourceFile + QStringLiteral("_thumb.jpg");
  String error;
  try {
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(VazuzAdView1->IEBitmap());
    io.SaveToFile(target, ioJPEG);
    if (io.Aborting()) error = io.LastError();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!error.isEmpty() || !QFileInfo::exists(target))
    MessageDlg(QStringLiteral("\n\rSorry, failed to save the EXIF thumbnail as\n\r") + target +
                   (error.isEmpty() ? String() : QStringLiteral(": ") + error),
               mtWarning, {mbOK});
}

void TImageInfoForm::UpdateEXIFThumbnailClick() {
  const String target = fSourceFile;
  if (target.isEmpty()) return;
  String error;
  try {
    TIEHiddenView hidden;
    if (!hidden.IO()->LoadFromFile(target) || hidden.IsEmpty()) {
      error = hidden.IO()->LastError().isEmpty() ? QStringLiteral("not a readable image") : hidden.IO()->LastError();
    } else {
      TVazuzAdProc proc;
      proc.SetAttachedIEBitmap(hidden.IEBitmap());
      proc.Resample(160, -1, rfTriangle);
      auto thumb = std::make_unique<TIEBitmap>();
      thumb->Assign(hidden.IEBitmap());
      hidden.IO()->Params()->SetEXIF_Bitmap(std::move(thumb));
      if (IsJpeg()) {
        if (!hidden.IO()->InjectJpegEXIF(target)) error = hidden.IO()->LastError();
      }
      if (error.isEmpty()) {
        VazuzAdView1->Assign(hidden.IEBitmap());
        VazuzAdView1->show();
        Params()->SetEXIF_Bitmap(std::unique_ptr<TIEBitmap>(new TIEBitmap()));
        Params()->EXIF_Bitmap()->Assign(hidden.IEBitmap());
        UpdateHistogram();
      }
    }
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!error.isEmpty()) {
    MessageDlg(QStringLiteral("\n\rSorry, failed to inject EXIF thumbnail\n\r") + target + QStringLiteral(": ") + error,
               mtWarning, {mbOK});
    return;
  }
  if (IsJpeg()) emit FileWritten(target);
}

void TImageInfoForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TImageInfoForm::closeEvent(QCloseEvent* Event) {
  // The next opening starts on the EXIF page rather than a tree to rebuild.
  if (PageControl1->currentIndex() == 2) PageControl1->setCurrentIndex(0);
  QDialog::closeEvent(Event);
}

TImageInfoForm* GetImageInfoForm(QWidget* Parent) {
  static QPointer<TImageInfoForm> form;
  if (form.isNull()) form = new TImageInfoForm(Parent);
  return form.data();
}
