// The batch rename window.
#include "viewer/info/rename_selected_form.h"

#include "imaging/pixel/ie_types.h"
#include "platform/widgets/dialogs.h"
#include "suite/about_box.h"
#include "suite/suite_folders.h"
#include "viewer/info/batch_rename_run.h"


#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// How many problems the refusal lists before it counts the rest.
constexpr int kProblemsShown = 10;

struct TTokenItem {
  const char* Name;
  const char* Caption;
  const char* Token;  // null: the caption in angle brackets
};

const TTokenItem kTopTokens[] = {{"Numbering1", "# - Numbering", "#"},
                                 {"Filename1", "File Name", nullptr},
                                 {"Folder1", "Folder", nullptr},
                                 {"Accesseddate1", "Accessed Date", nullptr},
                                 {"CreationDate1", "Creation Date", nullptr},
                                 {"ModifiedDate1", "Modified Date", nullptr},
                                 {"Size1", "Size", nullptr}};
const TTokenItem kDateTokens[] = {{"dd1", "dd mm yyyy", nullptr},       {"ddmmyyyy1", "ddmmyyyy", nullptr},
                                  {"mmddyyyy1", "mmddyyyy", nullptr},   {"mmddyyyy2", "mm dd yyyy", nullptr},
                                  {"yyyyddmm1", "yyyy dd mm", nullptr}, {"yyyyddmm2", "yyyyddmm", nullptr},
                                  {"yyyymmdd1", "yyyymmdd", nullptr},   {"yyyymmdd2", "yyyy mm dd", nullptr}};
const TTokenItem kImageTokens[] = {{"PixelXDimension1", "Pixel X Dimension", "<Image Pixel X Dimension>"},
                                   {"PixelYDimension1", "Pixel Y Dimension", "<Image Pixel Y Dimension>"},
                                   {"Megapixels1", "Megapixels", nullptr},
                                   {"AspectRatio1", "Aspect Ratio", nullptr},
                                   {"BitsPerSample1", "Bits Per Sample", nullptr},
                                   {"SamplesPerPixel1", "Samples Per Pixel", nullptr},
                                   {"DPI1", "DPI", nullptr}};
const TTokenItem kExifTokens[] = {{"Make1", "Make", nullptr},
                                  {"Model1", "Model", nullptr},
                                  {"Orientation1", "Orientation", nullptr},
                                  {"DateTime1", "Date && Time", "<Date & Time>"},
                                  {"Copyright1", "Copyright", nullptr},
                                  {"ExposureTime1", "Exposure Time", nullptr},
                                  {"FNumber1", "FNumber", nullptr},
                                  {"ExposureProgram1", "Exposure Program", nullptr},
                                  {"ISOSpeedRatings1", "ISO Speed Ratings", nullptr},
                                  {"DateTimeOriginal1", "Date && Time Original", "<Date & Time Original>"},
                                  {"DateTimeDigitized1", "Date && Time Digitized", "<Date & Time Digitized>"},
                                  {"CompressedBitsPerPixel1", "Compressed Bits Per Pixel", nullptr},
                                  {"ShutterSpeedValue1", "Shutter Speed Value", nullptr},
                                  {"ApertureValue1", "Aperture Value", nullptr},
                                  {"BrightnessValue1", "Brightness Value", nullptr},
                                  {"SubjectDistance1", "Subject Distance", nullptr},
                                  {"MeteringMode1", "Metering Mode", nullptr},
                                  {"LightSource1", "Light Source", nullptr},
                                  {"Flash1", "Flash", nullptr},
                                  {"FocalLength1", "Focal Length", nullptr},
                                  {"ColorSpace1", "Color Space", nullptr},
                                  {"ExifImageWidth1", "Exif Image Width", nullptr},
                                  {"ExifImageHeight1", "Exif Image Height", nullptr},
                                  {"UserComment1", "User Comment", nullptr},
                                  {"Artist1", "Artist", nullptr},
                                  {"XPTitle1", "XP Title", nullptr},
                                  {"XPComment1", "XP Comment", nullptr},
                                  {"XPAuthor1", "XP Author", nullptr},
                                  {"XPKeywords1", "XP Keywords", nullptr},
                                  {"XPSubject1", "XP Subject", nullptr},
                                  {"XPRating1", "XP Rating", nullptr},
                                  {"GPSLatitudeLongitude1", "GPS Latitude,Longitude", nullptr}};
const TTokenItem kIptcTokens[] = {{"Objectname1", "Object name", nullptr},
                                  {"Keywords1", "Keywords", nullptr},
                                  {"SpecialInstructions1", "Special Instructions", nullptr},
                                  {"Byline1", "By-line", nullptr},
                                  {"BylineTitle1", "By-line Title", nullptr},
                                  {"City1", "City", nullptr},
                                  {"ProvinceState1", "Province/State", nullptr},
                                  {"CountryPrimaryLocationName1", "Country/Primary Location Name", nullptr},
                                  {"Credit1", "Credit", nullptr},
                                  {"Source1", "Source", nullptr},
                                  {"WriterEditor1", "Writer/Editor", nullptr},
                                  {"Editstatus1", "Edit status", nullptr},
                                  {"Urgency1", "Urgency", nullptr},
                                  {"Category1", "Category", nullptr},
                                  {"SupplementalCategory1", "Supplemental Category", nullptr},
                                  {"CopyrightNotice1", "Copyright Notice", nullptr},
                                  {"ImageType1", "Image Type", nullptr}};

}  // namespace

TRenameSelectedForm::TRenameSelectedForm(QWidget* Parent) : QDialog(Parent) {
  AddHelpKey(this);
  setObjectName(QStringLiteral("RenameSelectedForm"));
  setWindowTitle(QStringLiteral("Rename Selected"));
  resize(996, 535);
  auto* layout = new QVBoxLayout(this);
  ExampleFileName = new QLabel(QStringLiteral("Example File Name:"), this);
  ExampleFileName->setObjectName(QStringLiteral("ExampleFileName"));
  ExampleFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(ExampleFileName);

  auto* panel2 = new QHBoxLayout;
  panel2->addWidget(new QLabel(QStringLiteral("File Name Mask:"), this));
  MaskEdit1 = new QLineEdit(this);
  MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
  MaskEdit1->setToolTip(QStringLiteral("Example. #_Pics_2005 = 001_Pics_2005"));
  panel2->addWidget(MaskEdit1, 1);
  panel2->addWidget(new QLabel(QStringLiteral("Start Numbering at:"), this));
  StartNumberEdit = new QLineEdit(this);
  StartNumberEdit->setObjectName(QStringLiteral("StartNumberEdit"));
  StartNumberEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  StartNumberEdit->setMaximumWidth(110);
  panel2->addWidget(StartNumberEdit);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
  SpinEdit1->setRange(1, 7);
  SpinEdit1->setValue(1);
  // Arrows only: the count cannot be typed into.
  SpinEdit1->findChild<QLineEdit*>()->setReadOnly(true);
  SpinEdit1->setToolTip(QStringLiteral("Example. 1=1,2,3,4, 2=01,02,03,04, 3=001,002,003,004 ..."));
  panel2->addWidget(SpinEdit1);
  InsertButton = new QPushButton(QStringLiteral("Insert"), this);
  InsertButton->setObjectName(QStringLiteral("InsertButton"));
  InsertButton->setToolTip(QStringLiteral("Insert Tags in to Mask"));
  InsertButton->setAutoDefault(false);
  panel2->addWidget(InsertButton);
  GoAndRename = new QPushButton(QStringLiteral("&Go"), this);
  GoAndRename->setObjectName(QStringLiteral("GoAndRename"));
  GoAndRename->setEnabled(false);
  GoAndRename->setAutoDefault(false);
  CloseButton = new QPushButton(QStringLiteral("&Close"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setToolTip(QStringLiteral("Closes Rename Selected Window"));
  CloseButton->setAutoDefault(false);
  CloseButton->hide();
  panel2->addWidget(GoAndRename);
  panel2->addWidget(CloseButton);
  layout->addLayout(panel2);
  ProblemsLabel = new QLabel(this);
  ProblemsLabel->setObjectName(QStringLiteral("ProblemsLabel"));
  ProblemsLabel->setWordWrap(true);
  ProblemsLabel->setStyleSheet(QStringLiteral("color: #b00000"));
  ProblemsLabel->hide();
  layout->addWidget(ProblemsLabel);
  Progress1 = new QProgressBar(this);
  Progress1->setObjectName(QStringLiteral("Progress1"));
  Progress1->setFixedHeight(15);
  Progress1->setTextVisible(false);
  Progress1->setValue(0);
  layout->addWidget(Progress1);
  VST1 = new QTableWidget(0, 2, this);
  VST1->setObjectName(QStringLiteral("VST1"));
  VST1->setHorizontalHeaderLabels({QStringLiteral("Current File Name"), QStringLiteral("New File Name")});
  VST1->setColumnWidth(0, 422);
  VST1->horizontalHeader()->setStretchLastSection(true);
  VST1->horizontalHeader()->setSectionsMovable(true);
  VST1->verticalHeader()->setVisible(false);
  VST1->verticalHeader()->setDefaultSectionSize(19);
  VST1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  VST1->setSelectionBehavior(QAbstractItemView::SelectRows);
  VST1->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(VST1, 1);
  BuildTokenMenu();

  connect(MaskEdit1, &QLineEdit::textChanged, this, &TRenameSelectedForm::InputChanged);
  connect(StartNumberEdit, &QLineEdit::textChanged, this, &TRenameSelectedForm::InputChanged);
  connect(SpinEdit1, &QSpinBox::valueChanged, this, &TRenameSelectedForm::InputChanged);
  for (QLineEdit* edit : {MaskEdit1, StartNumberEdit}) connect(edit, &QLineEdit::returnPressed, this, [this] { RefreshPreview(); });
  SpinEdit1->installEventFilter(this);
  connect(VST1, &QTableWidget::cellClicked, this, [this] { RefreshPreview(); });
  connect(InsertButton, &QPushButton::clicked, this, [this] { InsertPopupMenu->popup(QCursor::pos()); });
  connect(GoAndRename, &QPushButton::clicked, this, &TRenameSelectedForm::GoAndRenameClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

void TRenameSelectedForm::BuildTokenMenu() {
  InsertPopupMenu = new QMenu(this);
  InsertPopupMenu->setObjectName(QStringLiteral("InsertPopupMenu"));
  auto add = [this](QMenu* Menu, const TTokenItem& Item, const String& Prefix = String()) {
    String caption = QString::fromLatin1(Item.Caption);
    String token = Item.Token != nullptr ? QString::fromLatin1(Item.Token)
                                         : u'<' + Prefix + String(caption).replace(QStringLiteral("&&"), QStringLiteral("&")) + u'>';
    QAction* a = Menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(Item.Name));
    connect(a, &QAction::triggered, this, [this, token] { InsertToken(token); });
  };
  for (const TTokenItem& item : kTopTokens) add(InsertPopupMenu, item);
  QMenu* date = InsertPopupMenu->addMenu(QStringLiteral("Current Date"));
  date->setObjectName(QStringLiteral("CurrentDate1"));
  for (const TTokenItem& item : kDateTokens) add(date, item, QStringLiteral("Current Date|"));
  InsertPopupMenu->addSeparator();
  QMenu* image = InsertPopupMenu->addMenu(QStringLiteral("Image"));
  image->setObjectName(QStringLiteral("Image1"));
  for (const TTokenItem& item : kImageTokens) add(image, item);
  QMenu* exif = InsertPopupMenu->addMenu(QStringLiteral("EXIF"));
  exif->setObjectName(QStringLiteral("EXIF1"));
  for (const TTokenItem& item : kExifTokens) add(exif, item);
  QMenu* iptc = InsertPopupMenu->addMenu(QStringLiteral("IPTC"));
  iptc->setObjectName(QStringLiteral("IPTC1"));
  for (const TTokenItem& item : kIptcTokens) add(iptc, item);
}

bool TRenameSelectedForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == SpinEdit1 && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Delete) return true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RefreshPreview();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

TRenameNumbering TRenameSelectedForm::Numbering() const {
  TRenameNumbering numbering;
  numbering.StartNumber = StartNumberEdit->text();
  numbering.Digits = SpinEdit1->value();
  return numbering;
}

void TRenameSelectedForm::Prepare(const QStringList& Paths) {
  // A run killed before its end is finished or undone first, so that the
  // names shown are the files' real ones.
  ReportBatchRenameRecovery();
  fPaths = Paths;
  fPreview = TRenamePreview();
  Progress1->setValue(0);
  VST1->show();
  VST1->setEnabled(true);
  GoAndRename->show();
  GoAndRename->setEnabled(false);
  CloseButton->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{MaskEdit1, StartNumberEdit, SpinEdit1, InsertButton})
    w->setEnabled(true);
  ProblemsLabel->hide();
  setWindowTitle(QStringLiteral("Rename Selected"));
  VST1->setRowCount(int(Paths.size()));
  for (int i = 0; i < Paths.size(); ++i) {
    VST1->setItem(i, 0, new QTableWidgetItem(Paths[i]));
    VST1->setItem(i, 1, new QTableWidgetItem(String()));
  }
  ShowExample();
}

void TRenameSelectedForm::InsertToken(const String& Token) {
  const int start = MaskEdit1->hasSelectedText() ? MaskEdit1->selectionStart() : MaskEdit1->cursorPosition();
  String text = MaskEdit1->text();
  text.insert(start, Token);
  MaskEdit1->setText(text);
  MaskEdit1->setCursorPosition(int(start + Token.size()));
}

void TRenameSelectedForm::InputChanged() {
  // The list no longer shows what a run would do.
  GoAndRename->setEnabled(false);
  ShowExample();
}

void TRenameSelectedForm::ShowExample() {
  if (fPaths.isEmpty() || MaskEdit1->text().isEmpty()) {
    ExampleFileName->setText(QStringLiteral("Example File Name:"));
    return;
  }
  try {
    ExampleFileName->setText(QStringLiteral("Example File Name: ") +
                             RenameExampleName(fPaths.first(), MaskEdit1->text(), Numbering()));
  } catch (const EIEException& e) {
    ExampleFileName->setText(QStringLiteral("Example File Name: ") + e.Message());
  }
}

bool TRenameSelectedForm::RefreshPreview() {
  GoAndRename->setEnabled(false);
  if (MaskEdit1->text().isEmpty()) return true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    fPreview = PreviewRename(fPaths, MaskEdit1->text(), Numbering());
  } catch (const EIEException& e) {
    QApplication::restoreOverrideCursor();
    fPreview = TRenamePreview();
    ProblemsLabel->setText(e.Message());
    ProblemsLabel->show();
    return false;
  }
  QApplication::restoreOverrideCursor();
  for (int i = 0; i < int(fPreview.Rows.size()) && i < VST1->rowCount(); ++i)
    VST1->item(i, 1)->setText(fPreview.Rows[size_t(i)].NewPath);
  if (!fPreview.Problems.isEmpty()) {
    QStringList shown = fPreview.Problems.mid(0, kProblemsShown);
    if (fPreview.Problems.size() > kProblemsShown)
      shown << QStringLiteral("... and %1 more").arg(fPreview.Problems.size() - kProblemsShown);
    ProblemsLabel->setText(QStringLiteral("Nothing can be renamed until these names are changed:\n") + shown.join(u'\n'));
    ProblemsLabel->show();
    return true;
  }
  ProblemsLabel->hide();
  GoAndRename->setEnabled(true);
  return true;
}

void TRenameSelectedForm::GoAndRenameClick() {
  if (!GoAndRename->isEnabled() || fPreview.Rows.empty()) return;
  for (QWidget* w : std::initializer_list<QWidget*>{GoAndRename, MaskEdit1, StartNumberEdit, SpinEdit1, InsertButton})
    w->setEnabled(false);
  VST1->hide();
  setWindowTitle(QStringLiteral("Rename Selected - Creating list..."));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::processEvents();
  // The names as they are now: the files or their metadata may have changed
  // since the list was shown.
  TRenamePreview preview;
  String failure;
  try {
    preview = PreviewRename(fPaths, MaskEdit1->text(), Numbering());
  } catch (const EIEException& e) {
    failure = e.Message();
  }
  TBatchRenameResult result;
  if (failure.isEmpty()) {
    setWindowTitle(QStringLiteral("Rename Selected - Renaming files..."));
    Progress1->setRange(0, std::max<int>(1, int(preview.Rows.size()) * 2));
    Progress1->setValue(0);
    result = RunBatchRename(preview, SettingsFolder(), [this](int32_t Done, int32_t) {
      Progress1->setValue(Done);
      if (Done % 50 == 0) QApplication::processEvents();
    });
    Progress1->setValue(Progress1->maximum());
  }
  QApplication::restoreOverrideCursor();
  // Nothing moved (the names were refused, or the run could not begin or
  // put every file back): back to editing, with the reason.
  if (!failure.isEmpty() || (!result.Completed && result.Renamed == 0 && result.Log.isEmpty())) {
    for (QWidget* w : std::initializer_list<QWidget*>{MaskEdit1, StartNumberEdit, SpinEdit1, InsertButton})
      w->setEnabled(true);
    VST1->show();
    setWindowTitle(QStringLiteral("Rename Selected"));
    const QStringList why = failure.isEmpty() ? result.Errors.mid(0, kProblemsShown) : QStringList{failure};
    MessageDlg(QStringLiteral("\n\rNothing was renamed:\n") + why.join(u'\n'), mtWarning, {mbOK});
    RefreshPreview();
    return;
  }
  GoAndRename->hide();
  CloseButton->show();
  setWindowTitle(QStringLiteral("Rename Selected - Done"));
  if (!result.Errors.isEmpty())
    MessageDlg(QStringLiteral("\n\r%1 of %2 files renamed. These were not:\n").arg(result.Renamed).arg(preview.Rows.size()) +
                   result.Errors.mid(0, kProblemsShown).join(u'\n'),
               mtWarning, {mbOK});
}

void ReportBatchRenameRecovery() {
  const TBatchRenameRecovery recovery = RecoverBatchRenames(SettingsFolder());
  const String message = BatchRenameRecoveryMessage(recovery);
  if (!message.isEmpty()) MessageDlg(message, recovery.Errors.isEmpty() ? mtInformation : mtWarning, {mbOK});
}

TRenameSelectedForm* GetRenameSelectedForm(QWidget* Parent) {
  static QPointer<TRenameSelectedForm> form;
  if (form.isNull()) form = new TRenameSelectedForm(Parent);
  return form.data();
}
