#include "search/search_window.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/controls/activity_indicator.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/change_notifier.h"
#include "platform/widgets/shell/file_operations.h"
#include "platform/widgets/storage/app_storage.h"
#include "search/core/find_file.h"
#include "search/core/rule_rows_store.h"
#include "suite/about_box.h"
#include "suite/external_programs.h"
#include "suite/hand_over.h"
#include "suite/program_start.h"
#include "suite/suite_folders.h"
#include "viewer/core/photo_marks.h"
#include "viewer/core/preview_load.h"
#include "viewer/core/preview_rules.h"
#include "viewer/core/program_hand_over.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <exception>
#include <utility>

namespace {

// A widget of the window, made with Args and given its object name (the
// name tests and the settings find it by).
template <class TWidget, class... TArgs>
TWidget* Named(const char* Name, TArgs&&... Args) {
  auto* widget = new TWidget(std::forward<TArgs>(Args)...);
  widget->setObjectName(QString::fromLatin1(Name));
  return widget;
}

const char* const AttributeNames[11] = {"Archive_attribute",   "Readonly_attribute",     "Hidden_attribute",
                                        "Compressed_attribute", "Encrypted_attribute",    "Offline_attribute",
                                        "ReparsePoint_attribute", "SparseFile_attribute", "Normal_attribute",
                                        "Virtual_attribute",   "NotContentIndexed_attribute"};
const char* const AttributeCaptions[11] = {"Archive",    "Read-only",   "Hidden",        "Compressed",
                                           "Encrypted",  "Offline",     "Reparse point", "Sparse file",
                                           "Normal",     "Virtual",     "Not content indexed"};
// The criteria index each box sets.
// How often, in milliseconds, a running search lets the window handle its
// events.
constexpr qint64 kEventsInterval = 25;

const int AttributeIndexes[11] = {6, 1, 2, 12, 15, 13, 11, 10, 8, 17, 14};
// Search.ini's order of the attribute keys.
const int AttributeKeyOrder[11] = {0, 1, 2, 8, 3, 4, 5, 9, 6, 7, 10};

const QStringList StyleNames = {"Windows",          "Windows10",           "Windows10 Blue",
                                "Windows10 Dark",   "Windows10 Green",     "Windows10 Purple",
                                "Windows10 SlateGray", "Windows11 Modern Dark", "Windows11 Modern Light",
                                "Windows11 Polar Dark", "Windows11 Polar Light"};

const String FiltersHint = QStringLiteral(
    "Enter each mask on a separate line.\r\nAs default, all masks will be considered as an exclusion filter.\r\n"
    "Insert a greater than sign (>) in front of a mask to mark it as inclusion filter.");

String CheckStateText(Qt::CheckState S) {
  switch (S) {
    case Qt::Unchecked: return QStringLiteral("cbUnchecked");
    case Qt::Checked: return QStringLiteral("cbChecked");
    default: return QStringLiteral("cbGrayed");
  }
}

Qt::CheckState TextToCheckState(const String& S) {
  if (S == QStringLiteral("cbUnchecked")) return Qt::Unchecked;
  if (S == QStringLiteral("cbChecked")) return Qt::Checked;
  return Qt::PartiallyChecked;
}

TFileAttributeStatus AttributeStatusOf(Qt::CheckState S) {
  switch (S) {
    case Qt::Unchecked: return fsUnset;
    case Qt::Checked: return fsSet;
    default: return fsIgnore;
  }
}

// The attribute word of a result as letters, in the order a file manager
// lists them.
String AttributeLetters(uint32_t A) {
  String s;
  if (A & FILE_ATTRIBUTE_READONLY) s += u'R';
  if (A & FILE_ATTRIBUTE_HIDDEN) s += u'H';
  if (A & FILE_ATTRIBUTE_REPARSE_POINT) s += u'L';
  if (A & FILE_ATTRIBUTE_COMPRESSED) s += u'C';
  if (A & FILE_ATTRIBUTE_ENCRYPTED) s += u'E';
  return s;
}

// Whether Path is Root or lies below it, by whole path components.
bool IsInside(const String& Path, const String& Root) {
  String root = QDir::cleanPath(Root);
  const String path = QDir::cleanPath(Path);
  if (path == root) return true;
  if (!root.endsWith(u'/')) root += u'/';
  return path.startsWith(root);
}

// An item's path.
String PathOf(const QTreeWidgetItem* Item) { return Item->data(rcName, Qt::UserRole).toString(); }

String CellTime(TDateTime T) {
  if (T == 0) return String();
  static const QLocale locale;
  static const String format = locale.dateTimeFormat(QLocale::ShortFormat);
  // The value is a wall-clock time already: read as UTC it shows the same
  // figures without a look-up in the zone's rules, which cost more than the
  // rest of a result's row. Only a format that names the zone reads it local.
  static const bool namesZone = format.contains(u't');
  return locale.toString(DateTimeToQDateTime(T, namesZone ? Qt::LocalTime : Qt::UTC), format);
}

// A folder as a path names it, from its text with the delimiter.
String FolderOf(const String& WithDelimiter) {
  if (WithDelimiter.isEmpty()) return QStringLiteral(".");
  const String folder = WithDelimiter.chopped(1);
  return folder.isEmpty() ? String(u'/') : folder;
}

// A row of the result list. The row keeps its file's name, path and record
// as they came, and its cells' texts are made the first time they are asked
// for (painted, sorted by, read), so that a search of many files shows its
// list without reading and formatting a date, a size and a type for every
// row first (the record reads the file's details when first asked). A value
// set on a cell afterwards is taken as it is.
class TResultItem : public QTreeWidgetItem {
 public:
  static constexpr int Kind = QTreeWidgetItem::UserType + 1;

  // Folder ends in '/'; Path is Folder and the file's name.
  TResultItem(const String& Folder, const String& Path, const TFileDetails& F)
      : QTreeWidgetItem(Kind),
        fFolder(Folder),
        fPath(Path),
        fName(F.Name),
        fDetails(F) {}

  // The folder the file is in, as its path names it.
  String Folder() const { return FolderOf(fFolder); }
  const String& FolderWithDelimiter() const { return fFolder; }

  QVariant data(int Column, int Role) const override {
    const QVariant set = QTreeWidgetItem::data(Column, Role);
    if (set.isValid() || Column < rcName || Column == rcDosName || Column >= rcCount) return set;
    if (Column == rcName) {
      if (Role == Qt::UserRole) return fPath;
      return Role == Qt::DisplayRole || Role == Qt::EditRole ? QVariant(fName) : set;
    }
    if (Role == Qt::TextAlignmentRole && Column == rcSize) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (Role != Qt::DisplayRole && Role != Qt::EditRole) return set;
    String& text = fTexts[size_t(Column)];
    if (text.isNull()) text = CellText(Column);
    return text;
  }

  void setData(int Column, int Role, const QVariant& Value) override {
    if (Column == rcName && (Role == Qt::DisplayRole || Role == Qt::EditRole)) fName = Value.toString();
    QTreeWidgetItem::setData(Column, Role, Value);
  }

  // By name, the list's own order, without a text made for each comparison;
  // by any other column as every item compares.
  bool operator<(const QTreeWidgetItem& Other) const override {
    const QTreeWidget* view = treeWidget();
    const int column = view == nullptr ? int(rcName) : view->sortColumn();
    if (Other.type() != Kind) return QTreeWidgetItem::operator<(Other);
    const auto& other = static_cast<const TResultItem&>(Other);
    if (column == rcName) return NameBefore(other);
    // Sizes and times by their values: their texts ("9 KB" and "10 KB", a
    // short date) do not sort as the values do. A text set on the cell
    // itself sorts as text.
    if (!HasOwnText(column) && !other.HasOwnText(column)) switch (column) {
        case rcSize: return fDetails.Size() < other.fDetails.Size();
        case rcModified: return fDetails.ModifiedTime() < other.fDetails.ModifiedTime();
        case rcAccessed: return fDetails.AccessedTime() < other.fDetails.AccessedTime();
        case rcCreated: return fDetails.CreatedTime() < other.fDetails.CreatedTime();
        default: break;
      }
    return QTreeWidgetItem::operator<(Other);
  }
  bool HasOwnText(int Column) const { return QTreeWidgetItem::data(Column, Qt::DisplayRole).isValid(); }
  bool NameBefore(const TResultItem& Other) const { return fName.compare(Other.fName) < 0; }
  const String& Name() const { return fName; }

 private:
  String CellText(int Column) const {
    static const QLocale locale;
    static const QMimeDatabase mime;
    switch (Column) {
      case rcSize: return locale.toString(qlonglong((fDetails.Size() + 1023) / 1024)) + QStringLiteral(" KB");
      case rcType: return mime.mimeTypeForFile(fPath, QMimeDatabase::MatchExtension).comment();
      case rcModified: return CellTime(fDetails.ModifiedTime());
      case rcAttributes: return AttributeLetters(fDetails.Attributes());
      case rcAccessed: return CellTime(fDetails.AccessedTime());
      case rcCreated: return CellTime(fDetails.CreatedTime());
      case rcPath: return Folder();
      default: return String();
    }
  }

  String fFolder, fPath;
  // The name cell's text, kept here rather than in the item's own cells: a
  // cell costs a list of values for each of many thousand rows.
  String fName;
  TFileDetails fDetails;  // its size, times and attributes read when a cell first shows them
  mutable std::array<String, rcCount> fTexts;
};

// The rows' places in the list's order by name, the order NameBefore gives
// and the list's stable sort keeps: names compared unit by unit as
// QString::compare does, equal names in the order they were found. The
// first eight UTF-16 units of a name, packed high to low, order two names
// that differ there without a look at their texts (a name holds no NUL, so
// the zeros after a short name put it before any longer one it begins);
// two names of at most eight units with the same key are the same name.
// A file's device, inode, size and modification time; all zero when it
// cannot be looked at.
std::array<int64_t, 5> FileStamp(const String& Path) {
  struct stat st {};
  if (::stat(QFile::encodeName(Path).constData(), &st) != 0) return {};
  return {int64_t(st.st_dev), int64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
          int64_t(st.st_mtim.tv_nsec)};
}

std::vector<size_t> NameOrder(const std::vector<const String*>& Names, bool Ascending) {
  constexpr qsizetype KeyUnits = 8;
  struct TKey {
    uint64_t High, Low;
    const String* Name;
    size_t Index;
  };
  std::vector<TKey> keys(Names.size());
  for (size_t i = 0; i < Names.size(); ++i) {
    const String& name = *Names[i];
    uint64_t units[2] = {0, 0};
    const qsizetype n = std::min(name.size(), KeyUnits);
    for (qsizetype k = 0; k < n; ++k) units[k / 4] |= uint64_t(name[k].unicode()) << (48 - 16 * (k % 4));
    keys[i] = {units[0], units[1], &name, i};
  }
  const auto compare = [](const TKey& A, const TKey& B) {
    if (A.High != B.High) return A.High < B.High ? -1 : 1;
    if (A.Low != B.Low) return A.Low < B.Low ? -1 : 1;
    if (A.Name->size() <= KeyUnits && B.Name->size() <= KeyUnits) return 0;
    return A.Name->compare(*B.Name);
  };
  std::sort(keys.begin(), keys.end(), [&](const TKey& A, const TKey& B) {
    const int c = compare(A, B);
    if (c != 0) return Ascending ? c < 0 : c > 0;
    return A.Index < B.Index;
  });
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].Index;
  return order;
}

}  // namespace

// ---- Construction -----------------------------------------------------------

TSearchFilesForm::TSearchFilesForm(const QStringList& Arguments, const String& Settings, QWidget* Parent)
    : QMainWindow(Parent), fArguments(Arguments), fSettings(Settings.isEmpty() ? ::SettingsFolder() : Settings) {
  setObjectName(QStringLiteral("SearchFilesForm"));
  setWindowTitle(QStringLiteral("Orlenta Search"));
  QDir().mkpath(fSettings);
  fStorage = std::make_unique<TAppIniFileStorage>(fSettings + u'/' + SearchIniName);
  fStorage->SetDefaultSection(SearchOptionsSection);
  fStorage->SetEncoding(TEncoding::Unicode);

  fFindFile = std::make_unique<TFindFile>();
  fNotifier = std::make_unique<TShellChangeNotifier>();
  fNotifier->SetDelay(250);
  fNotifier->OnChange = [this](const void*, const String& Folder) { SearchResultShellNotify(Folder); };
  // A finite job in slices, each let in as soon as the window is idle.
  fWatchTimer = new QTimer(this);
  fWatchTimer->setInterval(0);
  connect(fWatchTimer, &QTimer::timeout, this, [this] { WatchSlice(); });
  fFileOperations = std::make_unique<TShellFileOperations>();

  // Images larger than 256 MiB are kept in a temporary file rather than in
  // memory, the preview's too: a container takes the threshold when it is
  // made, so it is set before the window makes the preview's.
  IEGetGlobalSettings()->SetDefMinFileSize(268435456);
  BuildWindow();
  PreviewImage->IEBitmap()->SetLocation(ieFile);
  ReadOptions();
  // One argument other than "/portable" is the place to search; no search starts.
  if (fArguments.size() == 1 && fArguments[0] != QStringLiteral("/portable")) {
    const QFileInfo place(fArguments[0]);
    Edit_Location->setEditText(place.exists() ? place.absoluteFilePath() : fArguments[0]);
  }
  UpdateSelectionActions();
}

TSearchFilesForm::~TSearchFilesForm() {
  fClosing = true;
  if (fFindFile) {
    fFindFile->OnFileMatch = nullptr;
    fFindFile->OnFolderChange = nullptr;
    fFindFile->OnSearchBegin = nullptr;
    fFindFile->OnSearchFinish = nullptr;
    fFindFile->Abort();
  }
  fFindFile.reset();
  QFile::remove(fSettings + u'/' + SearchColumnStatesName);
}

void TSearchFilesForm::BuildWindow() {
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  PageControl = Named<QTabWidget>("PageControl", central);
  PageControl->addTab(BuildNamePage(), QStringLiteral("Name, Location && Filters"));
  PageControl->addTab(BuildDatePage(), QStringLiteral("Date, Size && Attributes"));
  PageControl->addTab(BuildRulesPage(), QStringLiteral("EXIF, IPTC, XMP && Other"));
  PageControl->addTab(BuildOptionsPage(), QStringLiteral("Options"));
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) {
    if (Index == 3) {
      FontSize->setText(String::number(SearchResult->font().pointSize()));
    }
  });

  auto* run = new QHBoxLayout;
  Button_Find = Named<QPushButton>("Button_Find", QStringLiteral("&Find"), central);
  Button_Find->setDefault(true);
  Button_Stop = Named<QPushButton>("Button_Stop", QStringLiteral("&Stop"), central);
  Button_Stop->setEnabled(false);
  Button_Reset = Named<QPushButton>("Button_Reset", QStringLiteral("&Reset"), central);
  Button_Reset->setToolTip(QStringLiteral("Reset Current Tab Search Options"));
  ActivityIndicator = new TActivityIndicator(central);
  ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
  run->addWidget(Button_Find);
  run->addWidget(Button_Stop);
  run->addWidget(Button_Reset);
  run->addWidget(ActivityIndicator);
  run->addStretch();
  connect(Button_Find, &QPushButton::clicked, this, [this] { Button_FindClick(); });
  connect(Button_Stop, &QPushButton::clicked, this, [this] { Button_StopClick(); });
  connect(Button_Reset, &QPushButton::clicked, this, [this] { Button_ResetClick(); });
  // Find is the default button: Enter in the criteria starts a search. An
  // editable box keeps the key to itself, so its line edit passes it on.
  for (QComboBox* box : {Edit_Filename, Edit_Location})
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] { DefaultButtonPressed(); });

  auto* top = new QHBoxLayout;
  top->addWidget(PageControl, 1);
  auto* side = new QVBoxLayout;
  side->addLayout(run);
  side->addStretch();
  top->addLayout(side);
  outer->addLayout(top);

  auto* results = new QWidget(central);
  BuildResults(results);
  outer->addWidget(results, 1);
  setCentralWidget(central);

  StatusText = Named<QLabel>("StatusText", this);
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(StatusText, 1);
  PreviewStatus = Named<QLabel>("PreviewStatus", this);
  statusBar()->addWidget(PreviewStatus, 1);
  BuildMenus();
  resize(1000, 720);
}

QWidget* TSearchFilesForm::BuildNamePage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  const auto button = [page](const char* Name, const char* Caption) {
    return Named<QPushButton>(Name, QString::fromLatin1(Caption), page);
  };
  Edit_Filename = Named<QComboBox>("Edit_Filename", page);
  Edit_Filename->setEditable(true);
  Edit_Filename->setInsertPolicy(QComboBox::NoInsert);
  Edit_Filename->setToolTip(QStringLiteral("Example. *.jpg or *.jpg;*.png"));
  Edit_Location = Named<QComboBox>("Edit_Location", page);
  Edit_Location->setEditable(true);
  Edit_Location->setInsertPolicy(QComboBox::NoInsert);
  Edit_Location->setEditText(QDir::homePath());
  Button_Filename_Add = button("Button_Filename_Add", "+");
  Button_Filename_Remove = button("Button_Filename_Remove", "-");
  Button_Location_Add = button("Button_Location_Add", "+");
  Button_Location_Remove = button("Button_Location_Remove", "-");
  Button_Browse = button("Button_Browse", "...");
  for (QPushButton* b : {Button_Filename_Add, Button_Filename_Remove, Button_Location_Add, Button_Location_Remove, Button_Browse})
    b->setFixedWidth(32);
  Edit_Filename->setMinimumWidth(360);
  Edit_Location->setMinimumWidth(360);
  grid->addWidget(new QLabel(QStringLiteral("File name:"), page), 0, 0);
  grid->addWidget(Edit_Filename, 0, 1);
  grid->addWidget(Button_Filename_Add, 0, 2);
  grid->addWidget(Button_Filename_Remove, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Location:"), page), 1, 0);
  grid->addWidget(Edit_Location, 1, 1);
  grid->addWidget(Button_Location_Add, 1, 2);
  grid->addWidget(Button_Location_Remove, 1, 3);
  grid->addWidget(Button_Browse, 1, 4);
  CheckBox_IncludeSubfolders = Named<QCheckBox>("CheckBox_IncludeSubfolders", QStringLiteral("&Include Subfolders"), page);
  CheckBox_IncludeSubfolders->setChecked(true);
  CheckBox_IncludeImagesOnly = Named<QCheckBox>("CheckBox_IncludeImagesOnly", QStringLiteral("Include Images Only"), page);
  CheckBox_IncludeImagesOnly->setToolTip(QStringLiteral("Include Images Only in to Search"));
  CheckBox_IncludeImagesOnly->setChecked(true);
  CheckBox_EnableFilters = Named<QCheckBox>("CheckBox_EnableFilters", QStringLiteral("Enable Filters"), page);
  Memo_Filters = Named<QPlainTextEdit>("Memo_Filters", page);
  Memo_Filters->setVisible(false);
  grid->addWidget(CheckBox_IncludeSubfolders, 2, 1);
  grid->addWidget(CheckBox_IncludeImagesOnly, 3, 1);
  grid->addWidget(CheckBox_EnableFilters, 4, 1);
  grid->addWidget(Memo_Filters, 5, 1, 1, 4);
  grid->setRowStretch(6, 1);

  connect(Button_Filename_Add, &QPushButton::clicked, this, [this] { AddHistory(Edit_Filename); });
  connect(Button_Location_Add, &QPushButton::clicked, this, [this] { AddHistory(Edit_Location); });
  connect(Button_Filename_Remove, &QPushButton::clicked, this, [this] { RemoveHistory(Edit_Filename); });
  connect(Button_Location_Remove, &QPushButton::clicked, this, [this] { RemoveHistory(Edit_Location); });
  connect(Button_Browse, &QPushButton::clicked, this, [this] { Button_BrowseClick(); });
  connect(CheckBox_EnableFilters, &QCheckBox::toggled, this, [this](bool On) {
    Memo_Filters->setVisible(On);
    if (On && Memo_Filters->toolTip().isEmpty()) Memo_Filters->setToolTip(FiltersHint);
  });
  return page;
}

QWidget* TSearchFilesForm::BuildDatePage() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  auto* dates = Named<QGroupBox>("RadioGroup_DateSelection", QStringLiteral(" Find files "), page);
  auto* dl = new QGridLayout(dates);
  DateCreated = Named<QRadioButton>("DateCreated", QStringLiteral("&Created"), dates);
  DateModified = Named<QRadioButton>("DateModified", QStringLiteral("&Modified"), dates);
  DateCreated->setChecked(true);
  dl->addWidget(DateCreated, 0, 0);
  dl->addWidget(DateModified, 0, 1);
  const auto check = [dates](const char* Name, const char* Caption) {
    return Named<QCheckBox>(Name, QString::fromLatin1(Caption), dates);
  };
  CheckBox_FromDate = check("CheckBox_FromDate", "From Date:");
  CheckBox_FromTime = check("CheckBox_FromTime", "From Time:");
  CheckBox_ToDate = check("CheckBox_ToDate", "To Date:");
  CheckBox_ToTime = check("CheckBox_ToTime", "To Time:");
  const QDateTime now = QDateTime::currentDateTime();
  DateTimePicker_FromDate = Named<QDateEdit>("DateTimePicker_FromDate", now.date(), dates);
  DateTimePicker_ToDate = Named<QDateEdit>("DateTimePicker_ToDate", now.date(), dates);
  DateTimePicker_FromTime = Named<QTimeEdit>("DateTimePicker_FromTime", now.time(), dates);
  DateTimePicker_ToTime = Named<QTimeEdit>("DateTimePicker_ToTime", now.time(), dates);
  for (QDateEdit* d : {DateTimePicker_FromDate, DateTimePicker_ToDate}) {
    d->setCalendarPopup(true);
    d->setEnabled(false);
  }
  for (QTimeEdit* t : {DateTimePicker_FromTime, DateTimePicker_ToTime}) {
    t->setDisplayFormat(QStringLiteral("H:mm:ss"));
    t->setEnabled(false);
  }
  dl->addWidget(CheckBox_FromDate, 1, 0);
  dl->addWidget(DateTimePicker_FromDate, 1, 1);
  dl->addWidget(CheckBox_FromTime, 2, 0);
  dl->addWidget(DateTimePicker_FromTime, 2, 1);
  dl->addWidget(CheckBox_ToDate, 3, 0);
  dl->addWidget(DateTimePicker_ToDate, 3, 1);
  dl->addWidget(CheckBox_ToTime, 4, 0);
  dl->addWidget(DateTimePicker_ToTime, 4, 1);
  connect(CheckBox_FromDate, &QCheckBox::toggled, DateTimePicker_FromDate, &QWidget::setEnabled);
  connect(CheckBox_ToDate, &QCheckBox::toggled, DateTimePicker_ToDate, &QWidget::setEnabled);
  connect(CheckBox_FromTime, &QCheckBox::toggled, DateTimePicker_FromTime, &QWidget::setEnabled);
  connect(CheckBox_ToTime, &QCheckBox::toggled, DateTimePicker_ToTime, &QWidget::setEnabled);
  row->addWidget(dates);

  auto* sizes = Named<QGroupBox>("SizeGroup", QStringLiteral(" Size "), page);
  auto* sl = new QFormLayout(sizes);
  SpinEdit_SizeMin = Named<QSpinBox>("SpinEdit_SizeMin", sizes);
  SpinEdit_SizeMax = Named<QSpinBox>("SpinEdit_SizeMax", sizes);
  for (QSpinBox* s : {SpinEdit_SizeMin, SpinEdit_SizeMax}) {
    s->setRange(0, INT_MAX);
    s->setSuffix(QStringLiteral(" KB"));
  }
  sl->addRow(QStringLiteral("At &Least:"), SpinEdit_SizeMin);
  sl->addRow(QStringLiteral("At &Most:"), SpinEdit_SizeMax);
  row->addWidget(sizes);

  auto* attrs = Named<QGroupBox>("AttributesGroup", QStringLiteral(" Attributes "), page);
  auto* al = new QGridLayout(attrs);
  for (int i = 0; i < 11; ++i) {
    auto* box = new QCheckBox(QString::fromLatin1(AttributeCaptions[i]), attrs);
    box->setObjectName(QString::fromLatin1(AttributeNames[i]));
    box->setTristate(true);
    box->setCheckState(i == 2 ? Qt::Unchecked : Qt::PartiallyChecked);
    AttributeBoxes[size_t(i)] = box;
    al->addWidget(box, i / 2, i % 2);
  }
  Hidden_attribute = AttributeBoxes[2];
  row->addWidget(attrs, 1);
  return page;
}

QWidget* TSearchFilesForm::BuildRulesPage() {
  MetadataPanel = new QWidget;
  MetadataPanel->setObjectName(QStringLiteral("MetadataPanel"));
  auto* grid = new QGridLayout(MetadataPanel);
  for (int k = 0; k < 6; ++k) {
    auto* field = new QComboBox(MetadataPanel);
    field->setObjectName(QStringLiteral("MetadataRuleBox%1").arg(k + 1));
    field->addItems(MetadataFieldNames());
    field->setCurrentIndex(-1);
    field->setMaxVisibleItems(24);
    auto* op = new QComboBox(MetadataPanel);
    op->setObjectName(QStringLiteral("MetadataRuleOperatorBox%1").arg(k + 1));
    op->addItems(MetadataOperatorNames());
    op->setCurrentIndex(-1);
    auto* value = new QLineEdit(MetadataPanel);
    value->setObjectName(QStringLiteral("MetadataRuleValue%1").arg(k + 1));
    value->setMinimumWidth(120);
    value->installEventFilter(this);
    MetadataRuleBox[size_t(k)] = field;
    MetadataRuleOperatorBox[size_t(k)] = op;
    MetadataRuleValue[size_t(k)] = value;
    grid->addWidget(field, k, 0);
    grid->addWidget(op, k, 1);
    grid->addWidget(value, k, 2);
    field->setVisible(false);
    op->setVisible(false);
    value->setVisible(false);
  }
  AddRuleButton = Named<QPushButton>("AddRuleButton", QStringLiteral("Add Rule"), MetadataPanel);
  AddRuleButton->setToolTip(QStringLiteral("Add More Rules"));
  RemoveRuleButton = Named<QPushButton>("RemoveRuleButton", QStringLiteral("Remove Rule"), MetadataPanel);
  RemoveRuleButton->setToolTip(QStringLiteral("Remove Rules"));
  MetadataMatchGroup = Named<QGroupBox>("MetadataMatchGroup", QStringLiteral("Match:"), MetadataPanel);
  auto* ml = new QVBoxLayout(MetadataMatchGroup);
  MatchAll = Named<QRadioButton>("MatchAll", QStringLiteral("If all rules are met"), MetadataMatchGroup);
  MatchAny = Named<QRadioButton>("MatchAny", QStringLiteral("If any rules are met"), MetadataMatchGroup);
  MatchAll->setChecked(true);
  ml->addWidget(MatchAll);
  ml->addWidget(MatchAny);
  MetadataMatchGroup->setVisible(false);
  MemoHelp = new QLineEdit(QStringLiteral("Note! When leaving empty rules, rules are not applied when searching"),
                           MetadataPanel);
  MemoHelp->setObjectName(QStringLiteral("MemoHelp"));
  MemoHelp->setReadOnly(true);
  MemoHelp->setFocusPolicy(Qt::NoFocus);
  MemoHelp->setVisible(false);
  grid->addWidget(AddRuleButton, 0, 3);
  grid->addWidget(RemoveRuleButton, 1, 3);
  grid->addWidget(MetadataMatchGroup, 2, 3, 3, 1);
  grid->addWidget(MemoHelp, 6, 0, 1, 4);
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(7, 1);
  connect(AddRuleButton, &QPushButton::clicked, this, [this] { AddRuleButtonClick(); });
  connect(RemoveRuleButton, &QPushButton::clicked, this, [this] { RemoveRuleButtonClick(); });
  return MetadataPanel;
}

QWidget* TSearchFilesForm::BuildOptionsPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  FontName = Named<QLabel>("FontName", QStringLiteral("Segoe UI"), page);
  FontSize = Named<QLabel>("FontSize", QStringLiteral("9"), page);
  SelectFontButton = Named<QPushButton>("SelectFontButton", QStringLiteral("Select Font"), page);
  DefaultFontButton = Named<QPushButton>("DefaultFontButton", QStringLiteral("Default Font"), page);
  FileListNodeHeightEdit = Named<QSpinBox>("FileListNodeHeightEdit", page);
  FileListNodeHeightEdit->setRange(15, 50);
  FileListNodeHeightEdit->setValue(17);
  UseColorManagementSystem = Named<QCheckBox>("UseColorManagementSystem", QStringLiteral("Use Color Management System (CMS)"), page);
  RotatebyEXIFOrientation = Named<QCheckBox>("RotatebyEXIFOrientation", QStringLiteral("Rotate by EXIF Orientation"), page);
  RotatebyEXIFOrientation->setChecked(true);
  MouseInteractForPreview = Named<QComboBox>("MouseInteractForPreview", page);
  MouseInteractForPreview->addItems({QStringLiteral("Scroll"), QStringLiteral("Selection Zoom")});
  StyleComboBox = Named<QComboBox>("StyleComboBox", page);
  StyleComboBox->addItems(StyleNames);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(FontName);
  fontRow->addWidget(FontSize);
  fontRow->addWidget(SelectFontButton);
  fontRow->addWidget(DefaultFontButton);
  fontRow->addStretch();
  form->addRow(QStringLiteral("Font:"), fontRow);
  form->addRow(QStringLiteral("Row height:"), FileListNodeHeightEdit);
  form->addRow(UseColorManagementSystem);
  form->addRow(RotatebyEXIFOrientation);
  form->addRow(QStringLiteral("Mouse Interact for Preview"), MouseInteractForPreview);
  form->addRow(QStringLiteral("Style"), StyleComboBox);
  connect(SelectFontButton, &QPushButton::clicked, this, [this] {
    TFont font;
    font.Name = FontName->text();
    font.SetSize(FontSize->text().toInt());
    if (!ExecuteFontDialog(font)) return;
    FontName->setText(font.Name);
    FontSize->setText(String::number(font.Size()));
    ApplyListFont();
  });
  connect(DefaultFontButton, &QPushButton::clicked, this, [this] {
    FontName->setText(QStringLiteral("Segoe UI"));
    FontSize->setText(QStringLiteral("9"));
    ApplyListFont();
  });
  connect(FileListNodeHeightEdit, &QSpinBox::valueChanged, this, [this](int Height) {
    SearchResult->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(Height));
  });
  connect(MouseInteractForPreview, &QComboBox::currentIndexChanged, this, [this](int Index) {
    TIEMouseInteract mode = PreviewImage->MouseInteract();
    if (Index == 1) {
      mode = TIEMouseInteract((mode & ~MouseInteractBit(miScroll)) | MouseInteractBit(miSelectZoom));
      PreviewImage->SetMouseInteract(mode);
      PreviewImage->Deselect();
    } else {
      mode = TIEMouseInteract((mode & ~MouseInteractBit(miSelectZoom)) | MouseInteractBit(miScroll));
      PreviewImage->SetMouseInteract(mode);
    }
  });
  connect(UseColorManagementSystem, &QCheckBox::toggled, this,
          [](bool On) { IEGetGlobalSettings()->SetEnableCMS(On); });
  connect(StyleComboBox, &QComboBox::activated, this, [this] {
    if (MessageDlg(QStringLiteral("\n\rSearch restart required, close Search now?"), mtConfirmation,
                   {mbOK, mbCancel}) == mrOk)
      close();
  });
  return page;
}

void TSearchFilesForm::BuildResults(QWidget* Host) {
  auto* layout = new QVBoxLayout(Host);
  layout->setContentsMargins(0, 0, 0, 0);
  MiddleToolBar = Named<QToolBar>("MiddleToolBar", Host);
  const auto action = [this](QToolBar* Bar, const char* Name, const char* Caption, const char* Hint) {
    auto* a = new QAction(QString::fromLatin1(Caption), this);
    a->setObjectName(QString::fromLatin1(Name));
    a->setToolTip(QString::fromLatin1(Hint));
    if (Bar != nullptr) Bar->addAction(a);
    return a;
  };
  SelectAllButton = action(MiddleToolBar, "SelectAllButton", "Select", "Select All");
  SaveFavoritesButton = action(MiddleToolBar, "SaveFavoritesButton", "Save Favorites", "Save VFL-File");
  VeloraButton1 = action(MiddleToolBar, "VeloraButton1", "&Velora", "Launch Velora");
  EditorButton1 = action(MiddleToolBar, "EditorButton1", "Editor", "Launch Editor");
  SelectAllButton->setIcon(ThemeIcon("edit-select-all"));
  SaveFavoritesButton->setIcon(ThemeIcon("document-save", QStyle::SP_DialogSaveButton));
  layout->addWidget(MiddleToolBar);

  auto* splitter = Named<QSplitter>("Splitter", Qt::Horizontal, Host);
  SearchResult = Named<QTreeWidget>("SearchResult", splitter);
  SearchResult->setRootIsDecorated(false);
  SearchResult->setUniformRowHeights(true);
  SearchResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SearchResult->setSelectionBehavior(QAbstractItemView::SelectRows);
  SearchResult->setSortingEnabled(true);
  SearchResult->sortByColumn(rcName, Qt::AscendingOrder);
  SearchResult->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                                 QStringLiteral("Modified"), QStringLiteral("Attributes"), QStringLiteral("Accessed"),
                                 QStringLiteral("Created"), QStringLiteral("DOS Name"), QStringLiteral("Path")});
  const int widths[rcCount] = {200, 80, 120, 120, 60, 180, 120, 80, 200};
  for (int c = 0; c < rcCount; ++c) SearchResult->setColumnWidth(c, widths[c]);
  for (int c : {rcAccessed, rcCreated, rcDosName}) SearchResult->setColumnHidden(c, true);
  // The folder path comes second, as the list shows it after its header is built.
  SearchResult->header()->moveSection(rcPath, 1);
  SearchResult->installEventFilter(this);
  Button_Find->installEventFilter(this);
  SearchResult->setContextMenuPolicy(Qt::CustomContextMenu);

  PreviewPanel = Named<QWidget>("PreviewPanel", splitter);
  auto* pl = new QVBoxLayout(PreviewPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  PreviewToolBar = Named<QToolBar>("PreviewToolBar", PreviewPanel);
  DisplayPreviousImageButton = action(PreviewToolBar, "DisplayPreviousImageButton", "Previous", "Previous Image");
  DisplayNextImageButton = action(PreviewToolBar, "DisplayNextImageButton", "Next", "Next Image");
  RotateCCWButton = action(PreviewToolBar, "RotateCCWButton", "Rotate CCW", "Rotate Counter Clockwise");
  RotateCWButton = action(PreviewToolBar, "RotateCWButton", "Rotate CW", "Rotate Clockwise");
  PreviewImage = new TVazuzAdView(PreviewPanel);
  PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
  PreviewImage->SetZoom(100);
  PreviewImage->Blank();
  DisplayPreviousImageButton->setIcon(ThemeIcon("go-previous", QStyle::SP_ArrowBack, QStringLiteral("arrow_left")));
  DisplayNextImageButton->setIcon(ThemeIcon("go-next", QStyle::SP_ArrowForward, QStringLiteral("arrow_right")));
  RotateCCWButton->setIcon(ThemeIcon("object-rotate-left", QStyle::SP_CustomBase, QStringLiteral("rotate_left")));
  RotateCWButton->setIcon(ThemeIcon("object-rotate-right", QStyle::SP_CustomBase, QStringLiteral("rotate_right")));
  pl->addWidget(PreviewToolBar);
  pl->addWidget(PreviewImage, 1);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({700, 300});
  layout->addWidget(splitter, 1);

  connect(SearchResult, &QTreeWidget::itemClicked, this, [this] {
    UpdateSelectionActions();
    ShowPreview();
  });
  connect(SearchResult, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    if (SearchResult->selectedItems().isEmpty()) return;
    PopupMenuForSearchResult->popup(SearchResult->viewport()->mapToGlobal(At));
  });
  connect(DisplayNextImageButton, &QAction::triggered, this, [this] { DisplayNextImageButtonClick(); });
  connect(DisplayPreviousImageButton, &QAction::triggered, this, [this] { DisplayPreviousImageButtonClick(); });
  connect(RotateCWButton, &QAction::triggered, this, [this] { RotatePreview(270); });
  connect(RotateCCWButton, &QAction::triggered, this, [this] { RotatePreview(90); });
  connect(SelectAllButton, &QAction::triggered, this, [this] { SelectPopupMenu1->popup(QCursor::pos()); });
  connect(SaveFavoritesButton, &QAction::triggered, this, [this] { SaveFavoritesButtonClick(); });
  connect(VeloraButton1, &QAction::triggered, this, [this] { HandToVeloraClick(); });
  connect(EditorButton1, &QAction::triggered, this, [this] { HandToEditorClick(); });
}

void TSearchFilesForm::BuildMenus() {
  const auto item = [this](QMenu* Menu, const char* Name, const char* Caption, const QKeySequence& Keys = {}) {
    auto* a = Menu->addAction(QString::fromLatin1(Caption));
    a->setObjectName(QString::fromLatin1(Name));
    if (!Keys.isEmpty()) a->setShortcut(Keys);
    addAction(a);
    return a;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  QMenu* openWith = file->addMenu(QStringLiteral("Open With"));
  for (int n = 1; n <= 9; ++n) {
    QAction* a = openWith->addAction(QStringLiteral("%1.").arg(n));
    a->setObjectName(QStringLiteral("OpenWithProgram%1").arg(n));
    a->setShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(n)));
    a->setEnabled(false);
    addAction(a);
    OpenWithProgram[size_t(n - 1)] = a;
    connect(a, &QAction::triggered, this, [this, n] { RunOpenWithProgram(n); });
  }
  openWith->addSeparator();
  ChooseExternalPrograms1 = item(openWith, "ChooseExternalPrograms1", "Choose Programs");
  file->addSeparator();
  Exit1 = item(file, "Exit1", "Exit");
  connect(Exit1, &QAction::triggered, this, &QWidget::close);
  connect(ChooseExternalPrograms1, &QAction::triggered, this, [this] {
    TExternalProgramsChooserForm* chooser = GetExternalProgramsChooserForm(this);
    for (size_t i = 0; i < 9; ++i) chooser->OpenWithProgram[i] = OpenWithProgram[i];
    chooser->exec();
  });

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("Tools1"));
  Velora1 = item(tools, "Velora1", "Velora", QKeySequence(QStringLiteral("Ctrl+S")));
  Editor1 = item(tools, "Editor1", "Editor", QKeySequence(QStringLiteral("Ctrl+E")));
  TesselineViewer1 = item(tools, "TesselineViewer1", "Tesseline Viewer", QKeySequence(QStringLiteral("Ctrl+U")));
  connect(Velora1, &QAction::triggered, this, [this] { HandToVeloraClick(); });
  connect(Editor1, &QAction::triggered, this, [this] { HandToEditorClick(); });
  connect(TesselineViewer1, &QAction::triggered, this, [this] { HandToTesselineViewerClick(); });
  RatingColorLabels1 = tools->addMenu(QStringLiteral("Rating && Color Labels"));
  RatingColorLabels1->setObjectName(QStringLiteral("RatingColorLabels1"));
  // The Viewer's own rating and label commands, names, captions and keys alike.
  size_t rating = 0, label = 0;
  for (const TPhotoMarkCommand& c : PhotoMarkCommands()) {
    if (c.IsLabel && label == 0) RatingColorLabels1->addSeparator();  // before the first label
    QAction* a = item(RatingColorLabels1, c.Name, c.Caption, QKeySequence(QString::fromLatin1(c.Shortcut)));
    if (c.IsLabel) {
      const String word = QString::fromLatin1(c.Label);
      connect(a, &QAction::triggered, this, [this, word] { SetColorLabel(word); });
      LabelActions[label++] = a;
    } else {
      const int32_t value = c.Rating;
      connect(a, &QAction::triggered, this, [this, value] { SetRating(value); });
      RatingActions[rating++] = a;
    }
  }

  tools->addSeparator();
  QAction* quobbin = item(tools, "Quobbin1", "Quobbin");
  connect(quobbin, &QAction::triggered, this, [this] { Quobbin1Click(QStringLiteral("Search"), [this] { close(); }); });

  // The suite's common commands.
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  QAction* viewerHelp = item(help, "ViewerHelp1", "Viewer Help", QKeySequence(Qt::Key_F1));
  connect(viewerHelp, &QAction::triggered, this, [] { ViewerHelp1Click(); });
  QAction* updates = item(help, "CheckforUpdates1", "Check for Updates..");
  connect(updates, &QAction::triggered, this, [] { CheckforUpdates1Click(SuiteVersion); });
  QAction* facebook = item(help, "FollowusonFacebook1", "Follow us on Facebook");
  connect(facebook, &QAction::triggered, this, [] { FollowusonFacebook1Click(); });
  QAction* twitter = item(help, "FollowusonTwitter1", "Follow us on Twitter");
  connect(twitter, &QAction::triggered, this, [] { FollowusonTwitter1Click(); });
  help->addSeparator();
  About1 = item(help, "About1", "About");
  connect(About1, &QAction::triggered, this, [this] {
    TSuiteAboutBox box(QStringLiteral("Orlenta Search ") + SuiteVersion, QStringLiteral("Readme_Search.txt"), this);
    box.exec();
  });

  SelectPopupMenu1 = Named<QMenu>("SelectPopupMenu1", this);
  SelectAll1 = item(SelectPopupMenu1, "SelectAll1", "All", QKeySequence(QStringLiteral("Ctrl+A")));
  SelectAllImages1 = item(SelectPopupMenu1, "SelectAllImages1", "All Images");
  InvertSelection1 = item(SelectPopupMenu1, "InvertSelection1", "Invert", QKeySequence(QStringLiteral("Ctrl+I")));
  DeselectAll1 = item(SelectPopupMenu1, "DeselectAll1", "Deselect All", QKeySequence(QStringLiteral("Ctrl+Shift+D")));
  connect(SelectAll1, &QAction::triggered, this, [this] { SelectAll1Click(); });
  connect(SelectAllImages1, &QAction::triggered, this, [this] { SelectAllImages1Click(); });
  connect(InvertSelection1, &QAction::triggered, this, [this] { InvertSelection1Click(); });
  connect(DeselectAll1, &QAction::triggered, this, [this] { DeselectAll1Click(); });

  PopupMenuForSearchResult = Named<QMenu>("PopupMenuForSearchResult", this);
  PopupMenuForSearchResult->addAction(SelectAll1);
  PopupMenuForSearchResult->addAction(SelectAllImages1);
  PopupMenuForSearchResult->addAction(InvertSelection1);
  PopupMenuForSearchResult->addAction(DeselectAll1);
  PopupMenuForSearchResult->addSeparator();
  CopyTo1 = item(PopupMenuForSearchResult, "CopyTo1", "Copy To");
  MoveTo1 = item(PopupMenuForSearchResult, "MoveTo1", "Move To");
  OpenFileExplorerHere1 = item(PopupMenuForSearchResult, "OpenFileExplorerHere1", "Open File Explorer Here");
  connect(CopyTo1, &QAction::triggered, this, [this] { CopyOrMoveTo(false); });
  connect(MoveTo1, &QAction::triggered, this, [this] { CopyOrMoveTo(true); });
  connect(OpenFileExplorerHere1, &QAction::triggered, this, [this] { OpenFileExplorerHere1Click(); });
}

// ---- History lists ----------------------------------------------------------

void TSearchFilesForm::AddHistory(QComboBox* Box) {
  const String text = Box->currentText();
  if (Box->count() >= 50) Box->removeItem(50);
  if (!text.isEmpty()) Box->insertItem(0, text);
  Box->setEditText(text);
}

void TSearchFilesForm::RemoveHistory(QComboBox* Box) {
  const String text = Box->currentText();
  for (int i = 0; i < Box->count(); ++i)
    if (Box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
      Box->removeItem(i);
      break;
    }
  Box->setEditText(text);
}

void TSearchFilesForm::Button_BrowseClick() {
  String folder = Edit_Location->currentText().section(u';', -1);
  if (!ExecuteFolderDialog(folder, QStringLiteral("Location"))) return;
  const String text = Edit_Location->currentText();
  Edit_Location->setEditText(text.endsWith(u';') ? text + folder : folder);
}

// ---- Rule rows --------------------------------------------------------------

void TSearchFilesForm::SetRowVisible(int Row, bool Visible) {
  MetadataRuleBox[size_t(Row)]->setVisible(Visible);
  MetadataRuleOperatorBox[size_t(Row)]->setVisible(Visible);
  MetadataRuleValue[size_t(Row)]->setVisible(Visible);
}

int TSearchFilesForm::ShownRuleRows() const {
  int shown = 0;
  bool gap = false;
  for (QComboBox* box : MetadataRuleBox) {
    if (!box->isVisibleTo(MetadataPanel)) {
      gap = true;
    } else {
      if (gap) return -1;
      ++shown;
    }
  }
  return shown;
}

void TSearchFilesForm::AddRuleButtonClick() {
  const int n = ShownRuleRows();
  if (n < 0 || n >= 6) return;
  if (n == 0) {
    MemoHelp->setVisible(true);
  } else {
    if (MetadataRuleBox[size_t(n - 1)]->currentIndex() < 0) return;
    if (n == 1) MetadataMatchGroup->setVisible(true);
  }
  SetRowVisible(n, true);
  if (MetadataRuleOperatorBox[size_t(n)]->currentIndex() < 0) MetadataRuleOperatorBox[size_t(n)]->setCurrentIndex(0);
}

void TSearchFilesForm::RemoveRuleButtonClick() {
  const int n = ShownRuleRows();
  if (n <= 0) return;
  SetRowVisible(n - 1, false);
  if (n == 2) MetadataMatchGroup->setVisible(false);
  if (n == 1) {
    MemoHelp->setVisible(false);
    MetadataMatchGroup->setVisible(false);
  }
}

void TSearchFilesForm::DefaultButtonPressed() {
  if (Button_Find->isEnabled() && Button_Find->isVisible()) Button_Find->click();
}

void TSearchFilesForm::keyPressEvent(QKeyEvent* Event) {
  // Enter that no box of the criteria tabs took for itself (a spin box, a
  // check box, a date) goes to the default button; the result list's Enter
  // is its own.
  const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  QWidget* focus = focusWidget();
  if (enter && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && focus != nullptr &&
      PageControl->isAncestorOf(focus)) {
    DefaultButtonPressed();
    return;
  }
  QMainWindow::keyPressEvent(Event);
}

bool TSearchFilesForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Alt+F is the File menu's as in the other programs; the Find button,
  // whose caption shares the letter, stays on Enter.
  if (Watched == Button_Find && Event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(Event)->isAmbiguous()) {
    if (auto* file = menuBar()->findChild<QMenu*>(QStringLiteral("File1"))) {
      menuBar()->setActiveAction(file->menuAction());
      return true;
    }
  }
  if (Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    for (size_t k = 0; k < 6; ++k) {
      if (Watched != MetadataRuleValue[k]) continue;
      if (!IsNumericOperator(MetadataRuleOperatorBox[k]->currentIndex())) return false;
      // Numbers only: digits, the point, a sign and the editing keys.
      const int code = key->key();
      if (code == Qt::Key_Backspace || code == Qt::Key_Delete || code == Qt::Key_Left || code == Qt::Key_Right ||
          code == Qt::Key_Home || code == Qt::Key_End || code == Qt::Key_Tab || code == Qt::Key_Backtab)
        return false;
      const String text = key->text();
      if (text.size() == 1 && (text[0].isDigit() || text[0] == u'.' || text[0] == u'-')) return false;
      return true;
    }
    if (Watched == SearchResult && key->key() == Qt::Key_D &&
        key->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
      DeselectAll1Click();
      return true;
    }
  }
  if (Event->type() == QEvent::KeyRelease && Watched == SearchResult) {
    auto* key = static_cast<QKeyEvent*>(Event);
    UpdateSelectionActions();
    switch (key->key()) {
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_End:
      case Qt::Key_Home:
      case Qt::Key_Left:
      case Qt::Key_Up:
      case Qt::Key_Right:
      case Qt::Key_Down: ShowPreview(); break;
      default: break;
    }
  }
  if (Event->type() == QEvent::FocusIn && Watched == SearchResult && SearchResult->isEnabled()) {
    // Entering the list with the keyboard always leaves a selected row.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!SearchResult->hasFocus() || SearchResult->topLevelItemCount() == 0 ||
              !SearchResult->selectedItems().isEmpty())
            return;
          QTreeWidgetItem* item = SearchResult->currentItem();
          SelectRow(item != nullptr ? item : SearchResult->topLevelItem(0));
        },
        Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(Watched, Event);
}

TMetadataRuleSet TSearchFilesForm::RulesFromControls() const { return RuleRowsFromControls().Rules; }

TRuleRowsState TSearchFilesForm::RuleRowsFromControls() const {
  TRuleRowsState s;
  for (size_t k = 0; k < 6; ++k) {
    TMetadataRule& r = s.Rules.Rows[k];
    r.Field = MetadataRuleBox[k]->currentIndex();
    r.Operator = MetadataRuleOperatorBox[k]->currentIndex();
    r.Value = MetadataRuleValue[k]->text();
    r.Visible = MetadataRuleBox[k]->isVisibleTo(MetadataPanel);
  }
  s.Rules.MatchIndex = MatchAll->isChecked() ? 0 : MatchAny->isChecked() ? 1 : -1;
  s.MemoHelpVisible = MemoHelp->isVisibleTo(MetadataPanel);
  s.MatchGroupVisible = MetadataMatchGroup->isVisibleTo(MetadataPanel);
  return s;
}

void TSearchFilesForm::RuleRowsToControls(const TRuleRowsState& S) {
  for (size_t k = 0; k < 6 && k < S.Rules.Rows.size(); ++k) {
    const TMetadataRule& r = S.Rules.Rows[k];
    MetadataRuleBox[k]->setCurrentIndex(r.Field);
    MetadataRuleOperatorBox[k]->setCurrentIndex(r.Operator);
    MetadataRuleValue[k]->setText(r.Value);
    SetRowVisible(int(k), r.Visible);
  }
  MatchAll->setChecked(S.Rules.MatchIndex == 0);
  MatchAny->setChecked(S.Rules.MatchIndex == 1);
  MemoHelp->setVisible(S.MemoHelpVisible);
  MetadataMatchGroup->setVisible(S.MatchGroupVisible);
}

// ---- Options ----------------------------------------------------------------

void TSearchFilesForm::ApplyListFont() {
  QFont font = SearchResult->font();
  font.setFamily(FontName->text());
  bool ok = false;
  const int points = FontSize->text().toInt(&ok);
  if (ok && points > 0 && points < 200) font.setPointSize(points);
  SearchResult->setFont(font);
}

void TSearchFilesForm::ReadOptions() {
  TAppIniFileStorage& S = *fStorage;
  if (!S.FileExists()) return;
  const String& sec = SearchOptionsSection;
  const auto integer = [&](const char* Key, int Default) { return S.ReadInteger(sec, QString::fromLatin1(Key), Default); };
  const auto boolean = [&](const char* Key, bool Default) { return S.ReadBoolean(sec, QString::fromLatin1(Key), Default); };
  const auto text = [&](const char* Key, const String& Default) { return S.ReadString(sec, QString::fromLatin1(Key), Default); };
  const auto index = [](int Value, int Count, int Fallback) { return Value >= 0 && Value < Count ? Value : Fallback; };

  const int previewWidth = integer("PreviewPanel_Width", 300);
  if (previewWidth > 0 && previewWidth < 10000) PreviewPanel->resize(previewWidth, PreviewPanel->height());
  // The histories first: filling a list would replace the box's text.
  const String filename = Edit_Filename->currentText(), location = Edit_Location->currentText();
  Edit_Filename->addItems(S.ReadStringList(sec, QStringLiteral("Edit_Filename_Items")).mid(0, 51));
  Edit_Location->addItems(S.ReadStringList(sec, QStringLiteral("Edit_Location_Items")).mid(0, 51));
  Memo_Filters->setPlainText(S.ReadStringList(sec, QStringLiteral("Memo_Filters_Lines")).join(u'\n'));
  Edit_Filename->setEditText(filename);
  Edit_Location->setEditText(location);
  Edit_Filename->setEditText(text("Edit_Filename_Text", Edit_Filename->currentText()));
  Edit_Location->setEditText(text("Edit_Location_Text", Edit_Location->currentText()));
  CheckBox_IncludeSubfolders->setChecked(boolean("CheckBox_IncludeSubfolders_Checked", true));
  CheckBox_EnableFilters->setChecked(boolean("CheckBox_EnableFilters_Checked", false));
  CheckBox_IncludeImagesOnly->setChecked(boolean("CheckBox_IncludeImagesOnly_Checked", true));
  (integer("RadioGroup_DateSelection_ItemIndex", 0) == 1 ? DateModified : DateCreated)->setChecked(true);
  CheckBox_FromDate->setChecked(boolean("CheckBox_FromDate_Checked", false));
  CheckBox_FromTime->setChecked(boolean("CheckBox_FromTime_Checked", false));
  CheckBox_ToDate->setChecked(boolean("CheckBox_ToDate_Checked", false));
  CheckBox_ToTime->setChecked(boolean("CheckBox_ToTime_Checked", false));
  const auto stamp = [&](const char* Key, const QDateTime& Default) {
    const double v = S.ReadFloat(sec, QString::fromLatin1(Key), QDateTimeToDateTime(Default));
    const QDateTime t = DateTimeToQDateTime(v);
    return t.isValid() && v > -650000 && v < 3000000 ? t : QDateTime::currentDateTime();
  };
  DateTimePicker_FromDate->setDate(stamp("DateTimePicker_FromDate_Date", DateTimePicker_FromDate->dateTime()).date());
  DateTimePicker_FromTime->setTime(stamp("DateTimePicker_FromTime_Time", DateTimePicker_FromTime->dateTime()).time());
  DateTimePicker_ToDate->setDate(stamp("DateTimePicker_ToDate_Date", DateTimePicker_ToDate->dateTime()).date());
  DateTimePicker_ToTime->setTime(stamp("DateTimePicker_ToTime_Time", DateTimePicker_ToTime->dateTime()).time());
  SpinEdit_SizeMin->setValue(std::max(0, integer("SpinEdit_SizeMin_Value", 0)));
  SpinEdit_SizeMax->setValue(std::max(0, integer("SpinEdit_SizeMax_Value", 0)));
  for (int k : AttributeKeyOrder) {
    QCheckBox* box = AttributeBoxes[size_t(k)];
    box->setCheckState(TextToCheckState(
        text((String(AttributeNames[k]) + QStringLiteral("_State")).toLatin1().constData(), CheckStateText(box->checkState()))));
  }
  RuleRowsToControls(ReadRuleRows(S, RuleRowsFromControls()));
  UseColorManagementSystem->setChecked(boolean("UseColorManagementSystem_Checked", false));
  IEGetGlobalSettings()->SetEnableCMS(UseColorManagementSystem->isChecked());
  FontName->setText(text("FontName_Caption", FontName->text()));
  FontSize->setText(text("FontSize_Caption", FontSize->text()));
  ApplyListFont();
  FileListNodeHeightEdit->setValue(integer("FileListNodeHeightEdit_Value", 17));
  for (int n = 1; n <= 9; ++n) {
    QAction* a = OpenWithProgram[size_t(n - 1)];
    a->setText(S.ReadString(sec, QStringLiteral("OpenWithProgram%1_Caption").arg(n), a->text()));
    a->setEnabled(S.ReadBoolean(sec, QStringLiteral("OpenWithProgram%1_Enabled").arg(n), false));
  }
  StyleComboBox->setCurrentIndex(index(integer("StyleComboBox_ItemIndex", 0), int(StyleNames.size()), 0));
  RotatebyEXIFOrientation->setChecked(boolean("RotatebyEXIFOrientation_Checked", true));
  MouseInteractForPreview->setCurrentIndex(index(integer("MouseInteractForPreview_ItemIndex", 0), 2, 0));
}

bool TSearchFilesForm::SaveOptions() {
  TAppIniFileStorage& S = *fStorage;
  const String& sec = SearchOptionsSection;
  S.BeginUpdate();
  const auto integer = [&](const String& Key, int V) { S.WriteInteger(sec, Key, V); };
  const auto boolean = [&](const String& Key, bool V) { S.WriteBoolean(sec, Key, V); };
  const auto text = [&](const String& Key, const String& V) { S.WriteString(sec, Key, V); };
  integer(QStringLiteral("PreviewPanel_Width"), fPreviewTempWidth > 0 ? fPreviewTempWidth : PreviewPanel->width());
  text(QStringLiteral("Edit_Filename_Text"), Edit_Filename->currentText());
  text(QStringLiteral("Edit_Location_Text"), Edit_Location->currentText());
  boolean(QStringLiteral("CheckBox_IncludeSubfolders_Checked"), CheckBox_IncludeSubfolders->isChecked());
  boolean(QStringLiteral("CheckBox_EnableFilters_Checked"), CheckBox_EnableFilters->isChecked());
  boolean(QStringLiteral("CheckBox_IncludeImagesOnly_Checked"), CheckBox_IncludeImagesOnly->isChecked());
  integer(QStringLiteral("RadioGroup_DateSelection_ItemIndex"), DateModified->isChecked() ? 1 : 0);
  boolean(QStringLiteral("CheckBox_FromDate_Checked"), CheckBox_FromDate->isChecked());
  boolean(QStringLiteral("CheckBox_FromTime_Checked"), CheckBox_FromTime->isChecked());
  boolean(QStringLiteral("CheckBox_ToDate_Checked"), CheckBox_ToDate->isChecked());
  boolean(QStringLiteral("CheckBox_ToTime_Checked"), CheckBox_ToTime->isChecked());
  S.WriteFloat(sec, QStringLiteral("DateTimePicker_FromDate_Date"),
               QDateTimeToDateTime(QDateTime(DateTimePicker_FromDate->date(), QTime(0, 0))));
  S.WriteFloat(sec, QStringLiteral("DateTimePicker_FromTime_Time"),
               QDateTimeToDateTime(QDateTime(QDate::currentDate(), DateTimePicker_FromTime->time())));
  S.WriteFloat(sec, QStringLiteral("DateTimePicker_ToDate_Date"),
               QDateTimeToDateTime(QDateTime(DateTimePicker_ToDate->date(), QTime(0, 0))));
  S.WriteFloat(sec, QStringLiteral("DateTimePicker_ToTime_Time"),
               QDateTimeToDateTime(QDateTime(QDate::currentDate(), DateTimePicker_ToTime->time())));
  integer(QStringLiteral("SpinEdit_SizeMin_Value"), SpinEdit_SizeMin->value());
  integer(QStringLiteral("SpinEdit_SizeMax_Value"), SpinEdit_SizeMax->value());
  for (int k : AttributeKeyOrder)
    text(String(AttributeNames[k]) + QStringLiteral("_State"), CheckStateText(AttributeBoxes[size_t(k)]->checkState()));
  WriteRuleRows(S, RuleRowsFromControls());
  boolean(QStringLiteral("UseColorManagementSystem_Checked"), UseColorManagementSystem->isChecked());
  text(QStringLiteral("FontName_Caption"), FontName->text());
  text(QStringLiteral("FontSize_Caption"), FontSize->text());
  integer(QStringLiteral("FileListNodeHeightEdit_Value"), FileListNodeHeightEdit->value());
  for (int n = 1; n <= 9; ++n) {
    text(QStringLiteral("OpenWithProgram%1_Caption").arg(n), OpenWithProgram[size_t(n - 1)]->text());
    boolean(QStringLiteral("OpenWithProgram%1_Enabled").arg(n), OpenWithProgram[size_t(n - 1)]->isEnabled());
  }
  integer(QStringLiteral("StyleComboBox_ItemIndex"), StyleComboBox->currentIndex());
  boolean(QStringLiteral("RotatebyEXIFOrientation_Checked"), RotatebyEXIFOrientation->isChecked());
  integer(QStringLiteral("MouseInteractForPreview_ItemIndex"), MouseInteractForPreview->currentIndex());
  const auto items = [](const QComboBox* Box) {
    QStringList l;
    for (int i = 0; i < Box->count(); ++i) l << Box->itemText(i);
    return l;
  };
  S.WriteStringList(sec, QStringLiteral("Edit_Filename_Items"), items(Edit_Filename));
  S.WriteStringList(sec, QStringLiteral("Edit_Location_Items"), items(Edit_Location));
  S.WriteStringList(sec, QStringLiteral("Memo_Filters_Lines"),
                    Memo_Filters->toPlainText().split(u'\n', Qt::SkipEmptyParts));
  if (S.EndUpdate()) return true;
  MessageDlg(QStringLiteral("\n\rSorry, the options could not be saved to ") + S.FileName() + QStringLiteral(": ") +
                 S.LastError(),
             mtWarning, {mbOK});
  return false;
}

// ---- The search -------------------------------------------------------------

bool TSearchFilesForm::Searching() const { return !Button_Find->isEnabled(); }

void TSearchFilesForm::SetSearchRunning(bool Running) {
  SearchResult->setEnabled(!Running);
  MiddleToolBar->setEnabled(!Running);
  MetadataPanel->setEnabled(!Running);
  PreviewToolBar->setVisible(!Running);
  Button_Find->setEnabled(!Running);
  Button_Stop->setEnabled(Running);
  ActivityIndicator->SetAnimate(Running);
}

void TSearchFilesForm::Button_FindClick() {
  if (Searching()) return;
  SetSearchRunning(true);
  Button_Stop->setEnabled(false);
  fFindFile->Threaded = false;
  fCompleteSearchResultExists = false;
  fBackgroundUpdatedPaths.clear();
  // The previous result's watch is not set up further: this search's
  // result replaces it.
  StopWatchSetUp();
  PreviewImage->Blank();
  while (fFindFile->Busy()) {
    fFindFile->Abort();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  fBackgroundSearch = false;
  fFindFile->OnFileMatch = [this](TObject*, const TFileDetails& F) { FindFileMatch(F); };
  fFindFile->OnFolderChange = [this](TObject*, const String& Folder, TFolderIgnore&) { FindFileFolderChange(Folder); };
  // Folders the walk could not enter are named at the end, not passed over
  // in silence: the results would look complete.
  fUnreadFolders.clear();
  fFindFile->OnFolderError = [this](TObject*, const String&, const String& Message) { fUnreadFolders << Message; };
  fFindFile->OnSearchBegin = [this](TObject*) { FindFileSearchBegin(); };
  fFindFile->OnSearchFinish = [this](TObject*) { FindFileSearchFinish(); };

  TSearchCriteria& c = fFindFile->Criteria();
  c.Files().SetFileName(Edit_Filename->currentText());
  c.Files().SetLocation(Edit_Location->currentText());
  c.Files().SetSubfolders(CheckBox_IncludeSubfolders->isChecked());
  TStringList filters;
  if (CheckBox_EnableFilters->isChecked())
    for (const String& line : Memo_Filters->toPlainText().split(u'\n', Qt::SkipEmptyParts)) filters.Add(line);
  c.Files().SetFilters(filters);
  fSearchRoots.clear();
  for (const String& entry : Edit_Location->currentText().split(u';', Qt::SkipEmptyParts)) {
    bool recursive = false;
    Word minLevel = 0, maxLevel = 0;
    const String folder = ParsePathInfo(entry.trimmed(), recursive, minLevel, maxLevel);
    if (!folder.isEmpty()) fSearchRoots << folder;
  }
  for (int i = 0; i < 11; ++i)
    c.Attributes().SetAttributeStatus(AttributeIndexes[i], AttributeStatusOf(AttributeBoxes[size_t(i)]->checkState()));
  c.Size().Min = int64_t(SpinEdit_SizeMin->value()) * 1024;
  c.Size().Max = int64_t(SpinEdit_SizeMax->value()) * 1024;
  TDateTimeCriteria& t = c.TimeStamp();
  t.Clear();
  const auto timeOfDay = [](const QTime& T) { return (T.msecsSinceStartOfDay() / 1000) / 86400.0; };
  TDateTime before = 0, after = 0;
  if (CheckBox_ToDate->isChecked()) before = QDateTimeToDateTime(QDateTime(DateTimePicker_ToDate->date(), QTime(0, 0)));
  if (CheckBox_ToTime->isChecked()) before += timeOfDay(DateTimePicker_ToTime->time());
  if (CheckBox_FromDate->isChecked())
    after = QDateTimeToDateTime(QDateTime(DateTimePicker_FromDate->date(), QTime(0, 0)));
  if (CheckBox_FromTime->isChecked()) after += timeOfDay(DateTimePicker_FromTime->time());
  if (DateModified->isChecked()) {
    t.ModifiedBefore = before;
    t.ModifiedAfter = after;
  } else {
    t.CreatedBefore = before;
    t.CreatedAfter = after;
  }
  // The rules are fixed for this search: their page is disabled while it runs.
  fRuleFilter.Rules = RulesFromControls();
  fRuleFilter.IncludeImagesOnly = CheckBox_IncludeImagesOnly->isChecked();
  fRuleFilter.BeginSearch();

  Button_Stop->setEnabled(true);
  try {
    fFindFile->Execute();
  } catch (const std::exception& e) {
    if (!fClosing) {
      // What was found before the failure stays listed.
      AddPendingResults();
      MessageDlg(QStringLiteral("\n\rSorry, the search failed: ") + String::fromUtf8(e.what()), mtError, {mbOK});
    }
  }
  if (!fClosing && Searching()) SetSearchRunning(false);
}

void TSearchFilesForm::Button_StopClick() { fFindFile->Abort(); }

void TSearchFilesForm::FindFileSearchBegin() {
  SearchResult->setUpdatesEnabled(false);
  SearchResult->clear();
  SearchResult->setSortingEnabled(false);
  fSortedSearchResults.clear();
  // The finder reports a file of one location once; of several, the same
  // file may come under each of them.
  fListedPathsKnown = fSearchRoots.size() > 1;
  fPendingResults.clear();
  fResultFolders.clear();
  fMatchFolder = String();
  fPreviewTempWidth = PreviewPanel->width();
  SaveSearchColumnStates();
  // No columns while rows are added, so adding them paints nothing.
  for (int c = 0; c < rcCount; ++c) SearchResult->header()->setSectionHidden(c, true);
  fFolderCount = 0;
  fSinceEvents.invalidate();  // the first folder lets the window in at once
  fStartTime = QDateTime::currentMSecsSinceEpoch();
  StatusText->clear();
}

void TSearchFilesForm::FindFileFolderChange(const String& Folder) {
  if (fClosing) return;
  ++fFolderCount;
  // Keeps Stop, closing and painting alive in the middle of a search; the
  // folder shown is the one the search is in when the window is painted.
  if (fSinceEvents.isValid() && fSinceEvents.elapsed() < kEventsInterval) return;
  StatusText->setText(OneLineText(Folder));
  HandleEventsNow();
}

void TSearchFilesForm::HandleEventsNow() {
  fSinceEvents.start();
  QCoreApplication::processEvents();
}

void TSearchFilesForm::FindFileMatch(const TFileDetails& FileInfo) {
  if (fClosing) return;
  // The files of a folder come one after another: their rows share one text
  // of the folder, made once.
  if (FileInfo.Location != fMatchLocation || fMatchFolder.isNull()) {
    fMatchLocation = FileInfo.Location;
    fMatchFolder = FileInfo.Location.endsWith(u'/') ? FileInfo.Location : FileInfo.Location + u'/';
    fMatchFolderListed = false;
  }
  const String path = fMatchFolder + FileInfo.Name;
  const bool accepted = fRuleFilter.Accepts(path);
  if (accepted) {
    AddResult(fMatchFolder, path, FileInfo);
    // The folders the change watch is to follow, named as they come.
    if (!fBackgroundSearch && !fMatchFolderListed) {
      fResultFolders << FolderOf(fMatchFolder);
      fMatchFolderListed = true;
    }
  }
  // A folder of many photos read for their rules must not hold Stop up
  // until its end.
  if (!fBackgroundSearch && (!fSinceEvents.isValid() || fSinceEvents.elapsed() >= kEventsInterval)) HandleEventsNow();
}

void TSearchFilesForm::AddResult(const String& Folder, const String& Path, const TFileDetails& F) {
  if (fBackgroundSearch || fListedPathsKnown) {
    if (ListedPaths().contains(Path)) return;
    fSortedSearchResults.insert(Path);
  }
  auto* item = new TResultItem(Folder, Path, F);
  if (fBackgroundSearch)
    SearchResult->addTopLevelItem(item);
  else
    fPendingResults.emplace_back(item);
}

const QSet<String>& TSearchFilesForm::ListedPaths() {
  if (!fListedPathsKnown) {
    fSortedSearchResults.clear();
    const int n = SearchResult->topLevelItemCount();
    fSortedSearchResults.reserve(n + qsizetype(fPendingResults.size()));
    for (int i = 0; i < n; ++i) fSortedSearchResults.insert(PathOf(SearchResult->topLevelItem(i)));
    for (const auto& item : fPendingResults) fSortedSearchResults.insert(PathOf(item.get()));
    fListedPathsKnown = true;
  }
  return fSortedSearchResults;
}

void TSearchFilesForm::AddPendingResults() {
  // Put in the order the list shows them by name, stably as the list sorts
  // (equal names stay in the order they were found): the list then needs no
  // sort of its own when the search ends.
  const QHeaderView* header = SearchResult->header();
  std::vector<size_t> order;
  if (header->sortIndicatorSection() == rcName) {
    std::vector<const String*> names;
    names.reserve(fPendingResults.size());
    for (const auto& item : fPendingResults) names.push_back(&static_cast<const TResultItem&>(*item).Name());
    order = NameOrder(names, header->sortIndicatorOrder() == Qt::AscendingOrder);
  }
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(fPendingResults.size()));
  for (size_t i = 0; i < fPendingResults.size(); ++i) items << fPendingResults[order.empty() ? i : order[i]].release();
  fPendingResults.clear();
  SearchResult->addTopLevelItems(items);
}

void TSearchFilesForm::EnableSorting() {
  QHeaderView* header = SearchResult->header();
  const int column = header->sortIndicatorSection();
  const Qt::SortOrder order = header->sortIndicatorOrder();
  if (column != rcName) {
    SearchResult->setSortingEnabled(true);
    return;
  }
  // The rows were added in the list's order by name: sorting is switched
  // back on without the list's own sort, which costs as much again as
  // putting them in order, on top of moving every row's place in the model.
  {
    const QSignalBlocker quiet(header);
    header->setSortIndicator(-1, order);
  }
  SearchResult->setSortingEnabled(true);
  const QSignalBlocker quiet(header);
  header->setSortIndicator(column, order);
}

void TSearchFilesForm::FindFileSearchFinish() {
  if (fClosing) return;
  AddPendingResults();
  const double seconds = double(QDateTime::currentMSecsSinceEpoch() - fStartTime) / 1000.0;
  String status = Format(QStringLiteral("%d folder(s) searched and %d file(s) found - %.3f second(s)"),
                         {fFolderCount, int32_t(SearchResult->topLevelItemCount()), seconds});
  if (!fUnreadFolders.isEmpty())
    status += Format(QStringLiteral(" - %d folder(s) could not be read"), {int32_t(fUnreadFolders.size())});
  if (fFindFile->Aborted())
    status = QStringLiteral("Search aborted - ") + status;
  else
    fCompleteSearchResultExists = true;
  StatusText->setText(status);
  SetSearchRunning(false);
  EnableSorting();
  RestoreColumnStates();
  SearchResult->setUpdatesEnabled(true);
  if (SearchResult->topLevelItemCount() > 0 && !SearchResult->hasFocus()) {
    SearchResult->setFocus();
    SelectRow(SearchResult->topLevelItem(0));
    // The selected row shows at once, as a click on it would.
    ShowPreview();
  }
  UpdateSelectionActions();
  if (fCompleteSearchResultExists) WatchResultFolders();
  if (!fUnreadFolders.isEmpty()) {
    // A few lines name the folders; the rest are counted.
    constexpr qsizetype Named = 10;
    String text = QStringLiteral("\n\rSorry, these folders could not be read and were passed over:\n") +
                  fUnreadFolders.mid(0, Named).join(u'\n');
    if (fUnreadFolders.size() > Named)
      text += Format(QStringLiteral("\nand %d more"), {int32_t(fUnreadFolders.size() - Named)});
    fUnreadFolders.clear();
    MessageDlg(text, mtWarning, {mbOK});
  }
}

void TSearchFilesForm::SaveSearchColumnStates() {
  QHeaderView* header = SearchResult->header();
  fSavedColumns.clear();
  for (int c = 0; c < rcCount; ++c)
    fSavedColumns.push_back({header->isSectionHidden(c) ? 0 : 1, c, header->visualIndex(c), header->sectionSize(c)});
  const String file = fSettings + u'/' + SearchColumnStatesName;
  if (fSavedColumns == fWrittenColumns && FileStamp(file) == fWrittenColumnsFile) return;
  TAppIniFileStorage store(file);
  store.BeginUpdate();
  store.EraseSection(QStringLiteral("Column State"));
  QHeaderView* h = SearchResult->header();
  for (int c = 0; c < rcCount; ++c)
    store.WriteString(QStringLiteral("Column State"), String::number(c),
                      QStringLiteral("\"%1,%2,%3,%4\"")
                          .arg(h->isSectionHidden(c) ? 0 : 1)
                          .arg(c)
                          .arg(h->visualIndex(c))
                          .arg(h->sectionSize(c)));
  if (store.EndUpdate()) {
    fWrittenColumns = fSavedColumns;
    fWrittenColumnsFile = FileStamp(file);
  } else {
    fWrittenColumns.clear();
  }
}

void TSearchFilesForm::RestoreColumnStates() {
  TAppIniFileStorage store(fSettings + u'/' + SearchColumnStatesName);
  QHeaderView* h = SearchResult->header();
  std::vector<TColumnState> states;
  for (int c = 0; c < rcCount; ++c) {
    String v = store.ReadString(QStringLiteral("Column State"), String::number(c), String());
    v.remove(u'"');
    const QStringList parts = v.split(u',');
    TColumnState s{};
    bool ok[4] = {};
    if (parts.size() == 4) {
      s.Visible = parts[0].toInt(&ok[0]);
      s.Index = parts[1].toInt(&ok[1]);
      s.Position = parts[2].toInt(&ok[2]);
      s.Width = parts[3].toInt(&ok[3]);
    }
    // A store that was damaged or could not be written: the columns come
    // back as they were at the search's begin, never all hidden.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || s.Index < 0 || s.Index >= rcCount || s.Position < 0 ||
        s.Position >= rcCount || s.Width < 0 || s.Width > 10000) {
      states = fSavedColumns;
      break;
    }
    states.push_back(s);
  }
  for (const TColumnState& s : states) {
    h->setSectionHidden(s.Index, s.Visible == 0);
    h->moveSection(h->visualIndex(s.Index), s.Position);
    if (s.Width > 0) h->resizeSection(s.Index, s.Width);
  }
}

// ---- Background refresh -----------------------------------------------------

bool TSearchFilesForm::InsideSearchedLocation(const String& Path) const {
  for (const String& root : fSearchRoots)
    if (IsInside(Path, root)) return true;
  return false;
}

void TSearchFilesForm::WatchResultFolders() {
  StopWatchSetUp();
  QSet<String> folders;
  for (const String& root : fSearchRoots)
    if (QFileInfo(root).isDir()) folders.insert(QDir::cleanPath(root));
  // The rows' folders, as the search listed them.
  for (const String& folder : std::as_const(fResultFolders)) folders.insert(folder);
  fResultFolders.clear();
  // The previous result's folders are let go first, then these are watched.
  for (auto& key : fWatchKeys) fUnwatchKeys.push_back(std::move(key));
  fWatchKeys.clear();
  fWatchQueue = QStringList(folders.cbegin(), folders.cend());
  fWatchNext = 0;
  if (WatchSetUpPending()) fWatchTimer->start();
}

bool TSearchFilesForm::WatchSetUpPending() const {
  return !fUnwatchKeys.empty() || fWatchNext < fWatchQueue.size();
}

void TSearchFilesForm::StopWatchSetUp() {
  fWatchTimer->stop();
  fWatchQueue.clear();
  fWatchNext = 0;
}

void TSearchFilesForm::WatchSlice() {
  // A few milliseconds a turn of the event loop, so that the list answers
  // the user while the watch is set up; at least one folder a turn.
  QElapsedTimer slice;
  slice.start();
  do {
    if (!fUnwatchKeys.empty()) {
      fNotifier->NotifyWatchFolder(fUnwatchKeys.front().get(), String());
      fUnwatchKeys.pop_front();
      continue;
    }
    if (fWatchNext >= fWatchQueue.size()) break;
    const String& folder = fWatchQueue[fWatchNext++];
    fWatchKeys.push_back(std::make_unique<const String>(folder));
    fNotifier->NotifyWatchFolder(fWatchKeys.back().get(), folder);
    // Watched from now on; a change since the search began may have come
    // after the search read the folder and before this watch: the folder's
    // time says so. The slack covers the kernel's clock for file times,
    // which runs up to a tick behind; a file system that keeps coarser times
    // (FAT's two seconds) can still hide such a change.
    constexpr int64_t Slack = 100;
    const QDateTime changed = QFileInfo(folder).lastModified();
    if (changed.isValid() && changed.toMSecsSinceEpoch() >= fStartTime - Slack &&
        !fBackgroundUpdatedPaths.contains(folder))
      SearchResultShellNotify(folder);
  } while (slice.elapsed() < 8);
  if (!WatchSetUpPending()) {
    fWatchTimer->stop();
    fWatchQueue.clear();
    fWatchNext = 0;
  }
}

void TSearchFilesForm::SearchResultShellNotify(const String& Path) {
  if (!fCompleteSearchResultExists || !InsideSearchedLocation(Path)) return;
  const bool wasEmpty = fBackgroundUpdatedPaths.isEmpty();
  fBackgroundUpdatedPaths << Path;
  if (wasEmpty) RefreshChangedFolder();
}

void TSearchFilesForm::RefreshChangedFolder() {
  if (fBackgroundUpdatedPaths.isEmpty()) return;
  // A file's own notice: its folder is searched, one level.
  String location = fBackgroundUpdatedPaths.first();
  if (!QFileInfo(location).isDir()) location = QFileInfo(location).path();
  // The rows the notice can be about, in that folder or below it (a folder
  // removed takes its subfolders' rows), are looked for on the disk; the
  // rest wait for their own folders' notices. A look at every row for each
  // notice made a change in many folders cost a look at every row for each.
  const auto concerned = [&location](const String& Folder) {
    return IsInside(QFileInfo(Folder).absoluteFilePath(), location);
  };
  QHash<String, bool> inside;  // by the rows' folders, which many rows share
  std::vector<QTreeWidgetItem*> gone;
  for (int i = 0; i < SearchResult->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = SearchResult->topLevelItem(i);
    const String path = PathOf(item);
    bool near = false;
    if (item->type() == TResultItem::Kind) {
      const auto* result = static_cast<const TResultItem*>(item);
      auto known = inside.constFind(result->FolderWithDelimiter());
      if (known == inside.cend()) known = inside.insert(result->FolderWithDelimiter(), concerned(result->Folder()));
      near = known.value();
    } else {
      near = concerned(QFileInfo(path).path());
    }
    if (near && !QFileInfo::exists(path)) gone.push_back(item);
  }
  SearchResult->setUpdatesEnabled(false);
  ListedPaths();
  for (QTreeWidgetItem* item : gone) {
    fSortedSearchResults.remove(PathOf(item));
    delete item;
  }
  SearchResult->setUpdatesEnabled(true);
  if (fFindFile->Busy()) return;
  fBackgroundSearch = true;
  fFindFile->OnFileMatch = [this](TObject*, const TFileDetails& F) {
    String folder = F.Location;
    if (!folder.endsWith(u'/')) folder += u'/';
    if (!ListedPaths().contains(folder + F.Name)) {
      // The rules as they stand now: their page stays usable during a refresh.
      fRuleFilter.Rules = RulesFromControls();
      fRuleFilter.IncludeImagesOnly = CheckBox_IncludeImagesOnly->isChecked();
      FindFileMatch(F);
    }
  };
  fFindFile->Threaded = false;
  fFindFile->OnFolderChange = nullptr;
  fFindFile->OnFolderError = nullptr;
  fFindFile->OnSearchBegin = nullptr;
  fFindFile->OnSearchFinish = [this](TObject*) { BackgroundSearchFinish(); };
  fFindFile->Criteria().Files().SetLocation(location);
  fFindFile->Criteria().Files().SetSubfolders(false);
  fRuleFilter.BeginSearch();
  fFindFile->Execute();
}

void TSearchFilesForm::BackgroundSearchFinish() {
  fBackgroundSearch = false;
  if (fClosing) return;
  if (!fBackgroundUpdatedPaths.isEmpty()) fBackgroundUpdatedPaths.removeFirst();
  if (!fBackgroundUpdatedPaths.isEmpty())
    QMetaObject::invokeMethod(this, [this] { RefreshChangedFolder(); }, Qt::QueuedConnection);
}

// ---- Reset ------------------------------------------------------------------

void TSearchFilesForm::Button_ResetClick() {
  switch (PageControl->currentIndex()) {
    case 0:
      Edit_Filename->clear();
      Edit_Filename->setEditText(String());
      Edit_Location->clear();
      Edit_Location->setEditText(QDir::homePath());
      CheckBox_IncludeSubfolders->setChecked(true);
      CheckBox_EnableFilters->setChecked(false);
      CheckBox_IncludeImagesOnly->setChecked(true);
      Memo_Filters->clear();
      break;
    case 1: {
      DateCreated->setChecked(true);
      const QDateTime now = QDateTime::currentDateTime();
      DateTimePicker_FromDate->setDate(now.date());
      DateTimePicker_ToDate->setDate(now.date());
      DateTimePicker_FromTime->setTime(now.time());
      DateTimePicker_ToTime->setTime(now.time());
      for (QCheckBox* c : {CheckBox_FromDate, CheckBox_FromTime, CheckBox_ToDate, CheckBox_ToTime}) c->setChecked(false);
      SpinEdit_SizeMin->setValue(0);
      SpinEdit_SizeMax->setValue(0);
      for (QCheckBox* box : AttributeBoxes) box->setCheckState(box == Hidden_attribute ? Qt::Unchecked : Qt::PartiallyChecked);
      break;
    }
    case 2:
      for (size_t k = 0; k < 6; ++k) {
        MetadataRuleBox[k]->setCurrentIndex(-1);
        MetadataRuleOperatorBox[k]->setCurrentIndex(-1);
        MetadataRuleValue[k]->clear();
      }
      MatchAll->setChecked(true);
      for (int i = 0; i < 6; ++i) RemoveRuleButtonClick();
      break;
    default: break;
  }
}

// ---- Selection --------------------------------------------------------------

QStringList TSearchFilesForm::SelectedPaths() const {
  QStringList paths;
  for (int i = 0; i < SearchResult->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = SearchResult->topLevelItem(i);
    if (item->isSelected()) paths << PathOf(item);
  }
  return paths;
}

void TSearchFilesForm::UpdateSelectionActions() {
  const bool any = !SearchResult->selectedItems().isEmpty();
  for (QAction* a : {SelectAllButton, SaveFavoritesButton, VeloraButton1, EditorButton1, Velora1, Editor1,
                     TesselineViewer1, RotateCWButton, RotateCCWButton})
    a->setEnabled(any);
  RatingColorLabels1->setEnabled(any);
  for (QAction* a : RatingActions) a->setEnabled(any);
  for (QAction* a : LabelActions) a->setEnabled(any);
}

void TSearchFilesForm::SelectRow(QTreeWidgetItem* Item) {
  if (Item == nullptr) return;
  SearchResult->clearSelection();
  SearchResult->setCurrentItem(Item);
  Item->setSelected(true);
  UpdateSelectionActions();
}

void TSearchFilesForm::SelectAll1Click() { SearchResult->selectAll(); }

void TSearchFilesForm::SelectAllImages1Click() {
  SearchResult->clearSelection();
  for (int i = 0; i < SearchResult->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = SearchResult->topLevelItem(i);
    if (IECanReadFile(PathOf(item), false)) item->setSelected(true);
  }
}

void TSearchFilesForm::InvertSelection1Click() {
  for (int i = 0; i < SearchResult->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = SearchResult->topLevelItem(i);
    if (!item->isHidden()) item->setSelected(!item->isSelected());
  }
  UpdateSelectionActions();
}

void TSearchFilesForm::DeselectAll1Click() {
  SearchResult->clearSelection();
  UpdateSelectionActions();
}

// ---- Preview ----------------------------------------------------------------

void TSearchFilesForm::ShowPreview() {
  PreviewImage->Blank();
  PreviewStatus->clear();
  // The current row when it is selected; else the first selected row, which
  // takes a look at every row, so it is looked for only then.
  QTreeWidgetItem* current = SearchResult->currentItem();
  String path;
  if (current != nullptr && current->isSelected()) {
    path = PathOf(current);
  } else {
    const QStringList selected = SelectedPaths();
    if (!selected.isEmpty()) path = selected.first();
  }
  if (path.isEmpty() || !IsRegularFile(path) || !IECanReadFile(path, false)) return;
  TPreviewLoadOptions options;
  options.Upright = RotatebyEXIFOrientation->isChecked();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const String why = LoadPreviewImage(*PreviewImage, path, options);
  QApplication::restoreOverrideCursor();
  if (!why.isEmpty()) {
    PreviewStatus->setText(OneLineText(CannotShowText(path, why)));
    return;
  }
  PreviewImage->Fit(false);
}

void TSearchFilesForm::DisplayNextImageButtonClick() {
  if (SearchResult->topLevelItemCount() == 0) return;
  const QList<QTreeWidgetItem*> selected = SearchResult->selectedItems();
  if (selected.isEmpty()) {
    SelectRow(SearchResult->topLevelItem(0));
  } else {
    const int at = SearchResult->indexOfTopLevelItem(selected.first());
    if (at + 1 >= SearchResult->topLevelItemCount()) return;
    SelectRow(SearchResult->topLevelItem(at + 1));
  }
  ShowPreview();
  SearchResult->setFocus();
}

void TSearchFilesForm::DisplayPreviousImageButtonClick() {
  if (SearchResult->topLevelItemCount() == 0) return;
  const QList<QTreeWidgetItem*> selected = SearchResult->selectedItems();
  if (selected.isEmpty()) {
    SelectRow(SearchResult->topLevelItem(0));
  } else {
    const int at = SearchResult->indexOfTopLevelItem(selected.first());
    if (at <= 0) return;
    SelectRow(SearchResult->topLevelItem(at - 1));
  }
  ShowPreview();
  SearchResult->setFocus();
}

void TSearchFilesForm::RotatePreview(int Angle) {
  if (PreviewImage->IsEmpty()) return;
  PreviewImage->LockPaint();
  try {
    PreviewImage->Proc()->Rotate(Angle, ierFast, TColor(-1));
  } catch (const std::exception&) {
  }
  PreviewImage->UnlockPaint();
  PreviewImage->Fit(false);
}

// ---- Ratings and labels -----------------------------------------------------

namespace {

void ShowMarkMessages(const TPhotoMarkResult& Result) {
  for (const String& message : Result.Messages) MessageDlg(message, mtWarning, {mbOK});
}

}  // namespace

void TSearchFilesForm::SetRating(int32_t Rating) { ShowMarkMessages(::SetRating(SelectedPaths(), Rating)); }

void TSearchFilesForm::SetColorLabel(const String& LabelText) {
  // An empty text ("Uncolored") takes the label away, as the Viewer does; a
  // comment that is not a label stays.
  ShowMarkMessages(::SetColorLabel(SelectedPaths(), LabelText));
}

// ---- Hand-over and file commands --------------------------------------------

void TSearchFilesForm::HandToVeloraClick() {
  if (!SuiteProgramExists(QStringLiteral("Velora"))) return;
  const QStringList paths = SelectedPaths();
  String error;
  if (!paths.isEmpty() && !WriteHandOverFile(fSettings + u'/' + CustomShowName, paths, &error)) {
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
    return;
  }
  if (!StartSuiteProgram(QStringLiteral("Velora"), {}, &error)) MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
}

void TSearchFilesForm::HandToEditorClick() {
  String error;
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) {
    if (SuiteProgramExists(QStringLiteral("Editor"))) StartSuiteProgram(QStringLiteral("Editor"), {}, &error);
    return;
  }
  if (HandToEditor(paths, &error) == THandOverResult::Failed)
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
}

void TSearchFilesForm::HandToTesselineViewerClick() {
  String error;
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) {
    if (SuiteProgramExists(QStringLiteral("TesselineViewer")))
      StartSuiteProgram(QStringLiteral("TesselineViewer"), {}, &error);
    return;
  }
  if (HandToTesselineViewer(paths, &error) == THandOverResult::Failed)
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
}

void TSearchFilesForm::RunOpenWithProgram(int N) {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty() || !IECanReadFile(paths.first(), false)) return;
  GetExternalProgramsChooserForm(this)->RunEntry(N, paths.first());
}

void TSearchFilesForm::CopyOrMoveTo(bool Move) {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty() || fFileOperations->Busy()) return;
  String folder = QFileInfo(paths.first()).path();
  if (!ExecuteFolderDialog(folder, Move ? QStringLiteral("Move To") : QStringLiteral("Copy To"))) return;
  fFileOperations->Start(Move ? TFileOpKind::Move : TFileOpKind::Copy, paths, folder);
}

void TSearchFilesForm::SaveFavoritesButtonClick() {
  TFileDialogOptions options;
  options.Filter = QStringLiteral("Favorites (*.VFL)|*.VFL");
  options.DefaultExt = QStringLiteral("*.VFL");
  if (!ExecuteSaveDialog(options)) return;
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  String error;
  if (!WriteHandOverFile(options.FileName, paths, &error))
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
}

void TSearchFilesForm::OpenFileExplorerHere1Click() {
  const QStringList paths = SelectedPaths();
  if (paths.isEmpty()) return;
  OpenWithDesktop(QFileInfo(paths.first()).path());
}

// ---- Closing ----------------------------------------------------------------

void TSearchFilesForm::closeEvent(QCloseEvent* Event) {
  // A search in progress is told to stop; its handlers see fClosing and do
  // nothing more, and the finder is let go only after it has returned.
  fClosing = true;
  if (fFindFile->Busy()) fFindFile->Abort();
  SaveOptions();
  QMainWindow::closeEvent(Event);
}
