#include "velora/windows/custom_show_editor.h"

#include "imaging/io/io_file_dialogs.h"
#include "imaging/metadata/format_registry.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/controls/buttons.h"
#include "platform/widgets/controls/color_button.h"
#include "platform/widgets/controls/list_box.h"
#include "platform/widgets/controls/range_controls.h"
#include "platform/widgets/dialogs.h"
#include "suite/suite_folders.h"
#include "velora/core/custom_show_entry.h"
#include "velora/windows/velora_window_host.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* CameraRawExtensions[] = {
    "crw", "cr2", "cr3", "dng", "nef", "raw", "raf", "x3f", "orf", "srf", "mrw", "dcr", "bay",
    "pef", "sr2", "arw", "kdc", "mef", "3fr", "k25", "erf", "cam", "cs1", "dc2", "dcs", "fff",
    "mdc", "mos", "nrw", "ptx", "pxn", "rdc", "rw2", "rwl", "iiq", "srw"};

String Patterns(std::initializer_list<const char*> Extensions) {
  QStringList out;
  for (const char* e : Extensions) out << QStringLiteral("*.") + QString::fromLatin1(e);
  return out.join(u';');
}

String RawPatterns() {
  QStringList out;
  for (const char* e : CameraRawExtensions) out << QStringLiteral("*.") + QString::fromLatin1(e);
  return out.join(u';');
}

TSpinEdit* MakeSpin(QWidget* Parent, const char* Name, int32_t Min, int32_t Max, int32_t Value) {
  auto* spin = new TSpinEdit(Parent);
  spin->setObjectName(QString::fromLatin1(Name));
  spin->SetMinValue(Min);
  spin->SetMaxValue(Max);
  spin->SetValue(Value);
  return spin;
}

void Warn(const String& Text) { MessageDlg(Text, mtWarning, {mbOK}); }

}  // namespace

String CustomShowImageFilter() {
  const String all = Patterns({"tif", "tiff", "fax", "g3n", "g3f", "xif", "gif", "jpg", "jpeg", "jpe", "jif", "pcx",
                               "bmp", "dib", "rle", "ico", "cur", "png", "dcm", "dic", "dicom", "v2", "wmf", "emf",
                               "tga", "targa", "vda", "icb", "vst", "pix", "pxm", "ppm", "pgm", "pbm", "wbmp", "jp2",
                               "j2k", "jpc", "j2c", "dcx"}) +
                     u';' + RawPatterns() + u';' +
                     Patterns({"psd", "psb", "svg", "wdp", "webp", "hdp", "jxr", "dds", "heic", "heif", "heics",
                               "avcs", "heifs"});
  const std::pair<const char*, String> families[] = {
      {"Tiff", Patterns({"tif", "tiff", "fax", "g3n", "g3f", "xif"})},
      {"CompuServe Bitmap", Patterns({"gif"})},
      {"JPEG", Patterns({"jpg", "jpeg", "jpe", "jif"})},
      {"PaintBrush", Patterns({"pcx"})},
      {"Multipage PCX", Patterns({"dcx"})},
      {"Windows Bitmap", Patterns({"bmp", "dib", "rle"})},
      {"Windows Icon", Patterns({"ico"})},
      {"Windows Cursor", Patterns({"cur"})},
      {"Portable Network Graphics", Patterns({"png"})},
      {"Windows Metafile", Patterns({"wmf"})},
      {"Enhanced Windows Metafile", Patterns({"emf"})},
      {"Targa Bitmap", Patterns({"tga", "targa", "vda", "icb", "vst", "pix"})},
      {"Photoshop", Patterns({"psd", "psb"})},
      {"Scalable Vector Graphics", Patterns({"svg"})},
      {"Portable Pixmap, GrayMap, BitMap", Patterns({"pxm", "ppm", "pgm", "pbm"})},
      {"Wireless Bitmap", Patterns({"wbmp"})},
      {"JPEG2000", Patterns({"jp2", "j2k", "jpc", "j2c"})},
      {"DICOM Bitmap", Patterns({"dcm", "dic", "dicom", "v2"})},
      {"Microsoft HD Photo and JPEG XR", Patterns({"wdp", "hdp", "jxr"})},
      {"WebP", Patterns({"webp"})},
      {"WIC", Patterns({"dds", "heic", "heif", "heics", "avcs", "heifs"})},
      {"Camera RAW", RawPatterns()},
  };
  String filter = QStringLiteral("All Known Image Formats|") + all;
  for (const auto& [name, patterns] : families) filter += u'|' + QString::fromLatin1(name) + u'|' + patterns;
  return filter;
}

void SortAddedFiles(QStringList& Files) {
  if (Files.size() < 2) return;
  // Each position in turn takes the smallest of the texts after it.
  QStringList keys;
  for (const String& f : Files) keys << LowerCase(f);
  for (qsizetype i = 0; i < Files.size(); ++i)
    for (qsizetype j = i + 1; j < Files.size(); ++j)
      if (keys[j] < keys[i]) {
        keys.swapItemsAt(i, j);
        Files.swapItemsAt(i, j);
      }
}

TCustomShowEditor::TCustomShowEditor(TVeloraWindowHost& Host, QWidget* Parent) : QDialog(Parent), fHost(Host) {
  setObjectName(QStringLiteral("CustomShowEditor"));
  setWindowTitle(CustomShowEditorTitle);
  auto* layout = new QVBoxLayout(this);

  CustomShowEditorListBox1 = new TListBox(this);
  CustomShowEditorListBox1->setObjectName(QStringLiteral("CustomShowEditorListBox1"));
  CustomShowEditorListBox1->SetMultiSelect(true);
  CustomShowEditorListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(CustomShowEditorListBox1, 1);

  auto* settings = new QGridLayout;
  StyleEditor = MakeSpin(this, "StyleEditor", CustomStyleMin, CustomStyleMax, 0);
  StepEditor = MakeSpin(this, "StepEditor", CustomStepMin, CustomStepMax, 8);
  DelayEditor = MakeSpin(this, "DelayEditor", CustomDelayMin, CustomDelayMax, 30);
  ShowPauseEditor = MakeSpin(this, "ShowPauseEditor", CustomPauseMin, CustomPauseMax, 5);
  FrameWidthEditor = MakeSpin(this, "FrameWidthEditor", CustomFrameWidthMin, CustomFrameWidthMax, 0);
  TimeButtonEditor = new TSplitButton(this);
  TimeButtonEditor->setObjectName(QStringLiteral("TimeButtonEditor"));
  TimeButtonEditor->SetCaption(QStringLiteral("Seconds"));
  auto* units = new QMenu(TimeButtonEditor);
  for (const char* unit : {"Seconds", "Minutes", "Hours"}) {
    QAction* a = units->addAction(QString::fromLatin1(unit));
    connect(a, &QAction::triggered, this, [this, a] { TimeButtonEditor->SetCaption(a->text()); });
  }
  TimeButtonEditor->SetDropDownMenu(units);
  TimeButtonEditor->setPopupMode(QToolButton::MenuButtonPopup);
  auto colorButton = [this](const char* Name) {
    auto* b = new TOfficeColorButton(this);
    b->setObjectName(QString::fromLatin1(Name));
    b->SetSelectedColor(clDefault);
    return b;
  };
  BackgroundColorEditor = colorButton("BackgroundColorEditor");
  FrameColorEditor = colorButton("FrameColorEditor");
  int row = 0;
  auto add = [&](const String& Label, QWidget* Editor) {
    auto* label = new QLabel(Label, this);
    label->setBuddy(Editor);  // the access keys ("&Style:") move to the editor
    settings->addWidget(label, row / 4, (row % 4) * 2);
    settings->addWidget(Editor, row / 4, (row % 4) * 2 + 1);
    ++row;
  };
  add(QStringLiteral("&Style:"), StyleEditor);
  add(QStringLiteral("S&tep:"), StepEditor);
  add(QStringLiteral("Dela&y:"), DelayEditor);
  add(QStringLiteral("Show the Next Image After:"), ShowPauseEditor);
  add(QString(), TimeButtonEditor);
  add(QStringLiteral("Background Color:"), BackgroundColorEditor);
  add(QStringLiteral("Frame Width:"), FrameWidthEditor);
  add(QStringLiteral("Frame Color:"), FrameColorEditor);
  layout->addLayout(settings);

  auto* buttons = new QHBoxLayout;
  ChangeButton = MakeTextButton(this, "ChangeButton", QStringLiteral("&Change"), QStringLiteral("Append Image Setting Options"));
  UndoButton = MakeTextButton(this, "UndoButton", QStringLiteral("Undo"), QStringLiteral("Undo Appended Image Setting Options"));
  LoadCustomShowButton2 = MakeTextButton(this, "LoadCustomShowButton2", QStringLiteral("Load Custom Show"), QStringLiteral("Load VFL-File"));
  SaveCustomShowButton1 = MakeTextButton(this, "SaveCustomShowButton1", QStringLiteral("Save Custom Show"), QStringLiteral("Save VFL-File"));
  AddToFavoritesButton1 = MakeTextButton(this, "AddToFavoritesButton1", QStringLiteral("A&dd to List"), QStringLiteral("Add Selected Files in to List"));
  MoveSelectedUpButton = MakeTextButton(this, "MoveSelectedUpButton", QStringLiteral("Up"), QStringLiteral("Move Selected Up"));
  MoveSelectedDownButton = MakeTextButton(this, "MoveSelectedDownButton", QStringLiteral("Down"), QStringLiteral("Move Selected Down"));
  ClearAllButton1 = MakeTextButton(this, "ClearAllButton1", QStringLiteral("Clear &All"), QStringLiteral("Clear List"));
  ClearSelectionButton1 = MakeTextButton(this, "ClearSelectionButton1", QStringLiteral("Clear Se&lection"),
                                     QStringLiteral("Clear Selected Image from the List"));
  ApplyButton1 = MakeTextButton(this, "ApplyButton1", QStringLiteral("A&pply"),
                            QStringLiteral("Apply Edited List Back to the Custom Show and Close the Window"));
  for (QToolButton* b : {ChangeButton, UndoButton, LoadCustomShowButton2, SaveCustomShowButton1, AddToFavoritesButton1,
                         MoveSelectedUpButton, MoveSelectedDownButton, ClearAllButton1, ClearSelectionButton1,
                         ApplyButton1})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  UndoButton->setEnabled(false);
  SaveCustomShowButton1->setEnabled(false);
  MoveSelectedUpButton->setEnabled(false);
  MoveSelectedDownButton->setEnabled(false);
  ClearAllButton1->setEnabled(false);
  ClearSelectionButton1->setEnabled(false);

  ListMenu = new QMenu(this);
  RemoveDuplicatesAndSort1 = ListMenu->addAction(QStringLiteral("Remove Duplicates and Sort"));
  RemoveNonExistentImages1 = ListMenu->addAction(QStringLiteral("Remove NonExistent Images"));
  LoadCustomShow2 = ListMenu->addAction(QStringLiteral("&Load Custom Show"));
  SaveCustomShow2 = ListMenu->addAction(QStringLiteral("&Save Custom Show"));
  Close1 = ListMenu->addAction(QStringLiteral("Clos&e"));
  RemoveDuplicatesAndSort1->setEnabled(false);
  RemoveNonExistentImages1->setEnabled(false);
  SaveCustomShow2->setEnabled(false);
  connect(CustomShowEditorListBox1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ListMenu->popup(CustomShowEditorListBox1->mapToGlobal(At)); });

  CustomShowEditorListBox1->OnClick = [this](TObject*) { ListClick(); };
  CustomShowEditorListBox1->OnKeyDown = [this](TObject*, int& Key, Qt::KeyboardModifiers) {
    if (Key == Qt::Key_Delete) {
      ClearSelectionClick();
      Key = 0;
    } else if ((Key == Qt::Key_Left || Key == Qt::Key_Right) && !CustomShowEditorListBox1->HasHorizontalScrollBar()) {
      Key = 0;
    }
  };
  connect(ChangeButton, &QToolButton::clicked, this, &TCustomShowEditor::ChangeButtonClick);
  connect(UndoButton, &QToolButton::clicked, this, &TCustomShowEditor::UndoButtonClick);
  connect(LoadCustomShowButton2, &QToolButton::clicked, this, &TCustomShowEditor::LoadCustomShowClick);
  connect(SaveCustomShowButton1, &QToolButton::clicked, this, &TCustomShowEditor::SaveCustomShowClick);
  connect(AddToFavoritesButton1, &QToolButton::clicked, this, &TCustomShowEditor::AddToListClick);
  connect(MoveSelectedUpButton, &QToolButton::clicked, this, &TCustomShowEditor::MoveSelectedUpClick);
  connect(MoveSelectedDownButton, &QToolButton::clicked, this, &TCustomShowEditor::MoveSelectedDownClick);
  connect(ClearAllButton1, &QToolButton::clicked, this, &TCustomShowEditor::ClearAllClick);
  connect(ClearSelectionButton1, &QToolButton::clicked, this, &TCustomShowEditor::ClearSelectionClick);
  connect(ApplyButton1, &QToolButton::clicked, this, &TCustomShowEditor::ApplyClick);
  connect(RemoveDuplicatesAndSort1, &QAction::triggered, this, &TCustomShowEditor::RemoveDuplicatesAndSortClick);
  connect(RemoveNonExistentImages1, &QAction::triggered, this, &TCustomShowEditor::RemoveNonExistentImagesClick);
  connect(LoadCustomShow2, &QAction::triggered, this, &TCustomShowEditor::LoadCustomShowClick);
  connect(SaveCustomShow2, &QAction::triggered, this, &TCustomShowEditor::SaveCustomShowClick);
  connect(Close1, &QAction::triggered, this, &QDialog::close);
  for (TSpinEdit* editor : {StyleEditor, StepEditor, DelayEditor, ShowPauseEditor, FrameWidthEditor})
    ApplyEnterKey(editor);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { fHost.Help(); });
  resize(820, 520);
}

void TCustomShowEditor::ApplyEnterKey(TSpinEdit* Editor) {
  connect(Editor, &QAbstractSpinBox::editingFinished, this, [this, Editor] {
    // editingFinished also fires when the focus leaves; only Enter counts.
    if (!Editor->hasFocus()) return;
    if (CustomShowEditorListBox1->Count() > 0 && CustomShowEditorListBox1->SelCount() == 1) ChangeButtonClick();
  });
}

QStringList TCustomShowEditor::Lines() const { return CustomShowEditorListBox1->ItemsList(); }

void TCustomShowEditor::SetSaveEnabled(bool Enabled) {
  SaveCustomShowButton1->setEnabled(Enabled);
  SaveCustomShow2->setEnabled(Enabled);
}

void TCustomShowEditor::SetListCommandsEnabled(bool Enabled) {
  ClearAllButton1->setEnabled(Enabled);
  RemoveDuplicatesAndSort1->setEnabled(Enabled);
  RemoveNonExistentImages1->setEnabled(Enabled);
  SetSaveEnabled(Enabled);
}

void TCustomShowEditor::UpdateCaption() {
  const int32_t count = CustomShowEditorListBox1->Count();
  if (count == 0) return;
  setWindowTitle(CustomShowEditorTitle + QStringLiteral(" - ") +
                 String::number(CustomShowEditorListBox1->ItemIndex() + 1) + QStringLiteral(" / ") +
                 String::number(count));
}

void TCustomShowEditor::SelectOnly(int32_t Row) {
  CustomShowEditorListBox1->ClearSelection();
  CustomShowEditorListBox1->SetItemIndex(Row);
  CustomShowEditorListBox1->SetSelected(Row, true);
  CustomShowEditorListBox1->setFocus();
}

void TCustomShowEditor::ListClick() {
  TListBox* list = CustomShowEditorListBox1;
  const int32_t selected = list->SelCount();
  if (selected == 1) ChangeButton->setEnabled(true);
  else if (selected > 1) ChangeButton->setEnabled(false);
  ClearSelectionButton1->setEnabled(true);
  MoveSelectedUpButton->setEnabled(true);
  MoveSelectedDownButton->setEnabled(true);
  RemoveDuplicatesAndSort1->setEnabled(true);
  RemoveNonExistentImages1->setEnabled(true);
  UpdateCaption();
  const int32_t row = list->ItemIndex();
  if (row < 0) return;
  const String line = list->Items()->Get(row);
  if (!line.contains(u'|')) {
    UndoButton->setEnabled(false);
    return;
  }
  UndoButton->setEnabled(true);
  TCustomShowEntry entry;
  String error;
  if (!ParseCustomShowEntry(line, entry, error)) {
    // The editors keep what they show; Undo turns the line into its path.
    Warn(error);
    return;
  }
  StyleEditor->SetValue(entry.Style);
  StepEditor->SetValue(entry.Step);
  DelayEditor->SetValue(entry.Delay);
  ShowPauseEditor->SetValue(entry.Pause);
  TimeButtonEditor->SetCaption(entry.PauseUnit);
  BackgroundColorEditor->SetSelectedColor(entry.BackgroundColor);
  FrameWidthEditor->SetValue(entry.FrameWidth);
  FrameColorEditor->SetSelectedColor(entry.FrameColor);
}

String TCustomShowEditor::SettingsLine(const String& Path) const {
  TCustomShowEntry entry;
  entry.Path = Path;
  entry.HasSettings = true;
  entry.Style = StyleEditor->Value();
  entry.Step = StepEditor->Value();
  entry.Delay = DelayEditor->Value();
  entry.Pause = ShowPauseEditor->Value();
  entry.PauseUnit = TimeButtonEditor->Caption();
  entry.BackgroundColor = BackgroundColorEditor->SelectedColor();
  entry.FrameWidth = FrameWidthEditor->Value();
  entry.FrameColor = FrameColorEditor->SelectedColor();
  return FormatCustomShowEntry(entry);
}

String TCustomShowEditor::AddedLine(const String& Path) const {
  // A bare line with "|" would read as a broken full entry, so such a path
  // is kept in the full form, which holds it whole.
  return Path.contains(u'|') ? SettingsLine(Path) : Path;
}

void TCustomShowEditor::ChangeButtonClick() {
  TListBox* list = CustomShowEditorListBox1;
  if (list->SelCount() == 0) {
    MessageDlg(QStringLiteral("Please select image from the list"), mtInformation, {mbOK});
    return;
  }
  const int32_t row = list->ItemIndex();
  if (row < 0) return;
  const String path = CustomShowEntryPath(list->Items()->Get(row));
  list->Items()->Delete(row);
  list->Items()->Insert(row, SettingsLine(path));
  UndoButton->setEnabled(true);
  SelectOnly(row);
}

void TCustomShowEditor::UndoButtonClick() {
  TListBox* list = CustomShowEditorListBox1;
  if (list->SelCount() != 1) return;
  const int32_t row = list->ItemIndex();
  if (row < 0) return;
  const String path = CustomShowEntryPath(list->Items()->Get(row));
  if (path.contains(u'|')) {
    Warn(QStringLiteral("The path of this image holds \"|\", so it keeps its settings:\n") + path);
    return;
  }
  list->Items()->Put(row, path);
  UndoButton->setEnabled(false);
  SelectOnly(row);
}

void TCustomShowEditor::LoadCustomShowClick() {
  fHost.StopShow();
  TFileDialogOptions options;
  options.Filter = CustomShowFileFilter;
  options.DefaultExt = QStringLiteral("*.VFL");
  QStringList names;
  if (!ExecuteOpenDialog(options, names) || names.isEmpty()) return;
  TCustomShowList read;
  String error;
  if (!ReadCustomShowFile(names.first(), read, error)) {
    Warn(error);
    return;
  }
  CustomShowEditorListBox1->BeginUpdate();
  for (const String& line : read.Lines) CustomShowEditorListBox1->Items()->Add(line);
  CustomShowEditorListBox1->EndUpdate();
  UpdateCaption();
  if (CustomShowEditorListBox1->Count() == 0) {
    ClearSelectionButton1->setEnabled(false);
    MoveSelectedUpButton->setEnabled(false);
    MoveSelectedDownButton->setEnabled(false);
    SetListCommandsEnabled(false);
  } else {
    SetListCommandsEnabled(true);
  }
  if (!read.Problems.isEmpty())
    Warn(QStringLiteral("Some lines of %1 were skipped:\n").arg(names.first()) + read.Problems.join(u'\n'));
}

void TCustomShowEditor::SaveCustomShowClick() {
  TFileDialogOptions options;
  options.Filter = CustomShowFileFilter;
  options.DefaultExt = QStringLiteral("*.VFL");
  if (!ExecuteSaveDialog(options) || options.FileName.isEmpty()) return;
  String error;
  if (!WriteCustomShowFile(options.FileName, Lines(), error)) Warn(error);
}

void TCustomShowEditor::AppendFiles(const QStringList& Files) {
  CustomShowEditorListBox1->BeginUpdate();
  for (const String& f : Files) CustomShowEditorListBox1->Items()->Add(AddedLine(f));
  CustomShowEditorListBox1->EndUpdate();
}

void TCustomShowEditor::AddToListClick() {
  TIEFileDialogs* dialogs = IEFileDialogs();
  if (!dialogs) {
    Warn(QStringLiteral("File dialogs are not available"));
    return;
  }
  TIEFileDialogRequest request;
  request.Title = QStringLiteral("Add Selected Files in to List");
  request.Filter = CustomShowImageFilter();
  request.InitialDir = InitialFolder;
  request.MultiSelect = true;
  TIEFileDialogAnswer answer;
  if (!dialogs->Execute(request, answer) || answer.FileNames.isEmpty()) return;
  QStringList files = answer.FileNames;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SortAddedFiles(files);
  AppendFiles(files);
  QApplication::restoreOverrideCursor();
  ClearAllButton1->setEnabled(true);
  UpdateCaption();
  SetSaveEnabled(CustomShowEditorListBox1->Count() > 0);
}

void TCustomShowEditor::AddDroppedFiles(const QStringList& Files) {
  QStringList accepted;
  for (const String& f : Files)
    if (IECanReadFile(f, false)) accepted << f;
  AppendFiles(accepted);
  if (CustomShowEditorListBox1->Count() > 0) SetListCommandsEnabled(true);
}

void TCustomShowEditor::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasUrls()) Event->acceptProposedAction();
}

void TCustomShowEditor::dropEvent(QDropEvent* Event) {
  QStringList files;
  for (const QUrl& url : Event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  AddDroppedFiles(files);
  Event->acceptProposedAction();
}

void TCustomShowEditor::MoveSelectedUpClick() {
  if (CustomShowEditorListBox1->SelCount() == 0) return;
  CustomShowEditorListBox1->MoveSelectedUp();
  UpdateCaption();
}

void TCustomShowEditor::MoveSelectedDownClick() {
  if (CustomShowEditorListBox1->SelCount() == 0) return;
  CustomShowEditorListBox1->MoveSelectedDown();
  UpdateCaption();
}

void TCustomShowEditor::ClearSelectionClick() {
  TListBox* list = CustomShowEditorListBox1;
  if (list->Count() == 0) return;
  list->BeginUpdate();
  list->DeleteSelected();
  list->EndUpdate();
  UpdateCaption();
  if (list->Count() == 0) {
    setWindowTitle(CustomShowEditorTitle);
    ClearSelectionButton1->setEnabled(false);
    MoveSelectedUpButton->setEnabled(false);
    MoveSelectedDownButton->setEnabled(false);
    SetListCommandsEnabled(false);
  }
}

void TCustomShowEditor::ClearAllClick() {
  MoveSelectedUpButton->setEnabled(false);
  MoveSelectedDownButton->setEnabled(false);
  SetListCommandsEnabled(false);
  if (CustomShowEditorListBox1->Count() == 0) return;
  ClearSelectionButton1->setEnabled(false);
  CustomShowEditorListBox1->Items()->Clear();
  setWindowTitle(CustomShowEditorTitle);
}

void TCustomShowEditor::RemoveDuplicatesAndSortClick() {
  QStringList lines = Lines();
  auto less = [](const String& A, const String& B) {
    return String::localeAwareCompare(A.toCaseFolded(), B.toCaseFolded()) < 0;
  };
  std::stable_sort(lines.begin(), lines.end(), less);
  QStringList unique;
  for (const String& l : lines)
    if (unique.isEmpty() || less(unique.last(), l)) unique << l;
  CustomShowEditorListBox1->SetItemsList(unique);
  UpdateCaption();
}

void TCustomShowEditor::RemoveNonExistentImagesClick() {
  TListBox* list = CustomShowEditorListBox1;
  list->BeginUpdate();
  for (int32_t i = 0; i < list->Count(); ++i) {
    const QFileInfo file(CustomShowEntryPath(list->Items()->Get(i)));
    list->SetSelected(i, !(file.exists() && file.isFile()));
  }
  list->EndUpdate();
  if (list->SelCount() == 0) return;
  if (MessageDlg(QStringLiteral("Are you sure you want to remove these items?"), mtWarning, mbYesNo) == mrYes)
    ClearSelectionClick();
}

void TCustomShowEditor::ApplyClick() {
  const QStringList lines = Lines();
  if (!lines.isEmpty()) {
    fHost.ApplyCustomShow(lines);
    CreateSettingsFolders();
    String error;
    if (!WriteCustomShowFile(SettingsFile(CustomShowFileName), fHost.CustomShowList(), error))
      Warn(QStringLiteral("The custom show is applied but could not be kept for the next start:\n") + error);
  } else {
    fHost.ClearCustomShow();
  }
  close();
}

void TCustomShowEditor::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  BackgroundColorEditor->SetCustomColors(fHost.BackgroundCustomColors());
  FrameColorEditor->SetCustomColors(fHost.FrameCustomColors());
  UpdateCaption();
  SetSaveEnabled(CustomShowEditorListBox1->Count() > 0);
  setAcceptDrops(true);
}

void TCustomShowEditor::hideEvent(QHideEvent* Event) {
  setAcceptDrops(false);
  QDialog::hideEvent(Event);
}

TCustomShowEditor* PrepareCustomShowEditor(TVeloraWindowHost& Host, TCustomShowEditor& Editor) {
  Host.StopShow();
  const QStringList custom = Host.CustomShowList();
  if (!custom.isEmpty()) {
    Editor.CustomShowEditorListBox1->SetItemsList(custom);
    Editor.ClearAllButton1->setEnabled(true);
  }
  const String folder = Host.FolderText();
  Editor.InitialFolder = !folder.isEmpty() && !folder.contains(u';') ? folder : QDir::homePath();
  Host.SetCustomApplyVisible(false);
  return &Editor;
}

TCustomShowEditor* GetCustomShowEditor(TVeloraWindowHost& Host, QWidget* Owner) {
  static QPointer<TCustomShowEditor> editor;
  if (!editor) editor = new TCustomShowEditor(Host, Owner);
  return editor;
}
