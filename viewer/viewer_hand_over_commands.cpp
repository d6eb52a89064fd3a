// The main window's hand-over commands: the suite's other programs on the
// selection or the folder chosen, the nine external programs of the chooser,
// and the bar that carries their buttons with those of the selection
// commands.
#include "viewer/viewer_main.h"

#include "imaging/metadata/format_registry.h"
#include "platform/widgets/base/named_icons.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/shell/shell_views.h"
#include "suite/external_programs.h"
#include "viewer/core/preview_rules.h"
#include "viewer/core/program_hand_over.h"
#include "viewer/viewer_options.h"

#include <QAction>
#include <QFileInfo>
#include <QToolBar>

namespace {

QAction* NamedAction(QObject* Owner, const char* Name, const String& Caption, const String& Hint = {},
                     const QKeySequence& Keys = {}) {
  auto* a = new QAction(Caption, Owner);
  a->setObjectName(QString::fromLatin1(Name));
  if (!Hint.isEmpty()) a->setToolTip(Hint);
  if (!Keys.isEmpty()) a->setShortcut(Keys);
  return a;
}

// What a suite program's command did, told when it did not start.
void TellHandOver(const String& Program, THandOverResult Result, const String& Error) {
  if (Result == THandOverResult::ProgramMissing)
    MessageDlg(QStringLiteral("\n\rSorry, ") + Program + QStringLiteral(" is not installed beside the Viewer."), mtWarning,
               {mbOK});
  else if (Result == THandOverResult::Failed)
    MessageDlg(QStringLiteral("\n\rSorry, ") + Error, mtError, {mbOK});
}

// The commands of each suite program, by object name, in every window of
// the Viewer that carries them.
struct TProgramCommands {
  const char* Program;
  QStringList Names;
};

const std::vector<TProgramCommands>& ProgramCommands() {
  static const std::vector<TProgramCommands> commands = {
      {"Velora", {"Velora1", "VeloraButton1"}},
      {"Editor", {"Editor1", "Editor2", "EditorButton1"}},
      {"Search", {"FileSearch1", "FileSearch2"}},
      {"TesselineViewer", {"TesselineViewer1"}},
  };
  return commands;
}

}  // namespace

void TMainForm1::BuildHandOverActions() {
  auto add = [this](QAction* A, void (TMainForm1::*Handler)()) {
    connect(A, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
    addAction(A);  // the keys work wherever the focus is in the window
    return A;
  };
  Editor1 = add(NamedAction(this, "Editor1", QStringLiteral("Editor"), {}, QKeySequence(Qt::CTRL | Qt::Key_E)),
                &TMainForm1::Editor1Click);
  TesselineViewer1 = add(NamedAction(this, "TesselineViewer1", QStringLiteral("Tesseline Viewer"), {},
                                     QKeySequence(Qt::CTRL | Qt::Key_U)),
                         &TMainForm1::TesselineViewer1Click);
  Velora1 = add(NamedAction(this, "Velora1", QStringLiteral("Velora"), {}, QKeySequence(Qt::CTRL | Qt::Key_S)),
                &TMainForm1::VeloraButton1Click);
  FileSearch1 = add(NamedAction(this, "FileSearch1", QStringLiteral("Search"), {}, QKeySequence(Qt::CTRL | Qt::Key_F)),
                    &TMainForm1::FileSearch1Click);
  // The buttons of the command bar, each beside its menu entry's handler.
  EditorButton1 = add(NamedAction(this, "EditorButton1", QStringLiteral("Edit&or"), QStringLiteral("Launch Editor")),
                      &TMainForm1::Editor1Click);
  VeloraButton1 = add(NamedAction(this, "VeloraButton1", QStringLiteral("Velora"), QStringLiteral("Launch Velora")),
                      &TMainForm1::VeloraButton1Click);
  FileSearch2 = add(NamedAction(this, "FileSearch2", QStringLiteral("Sear&ch"), QStringLiteral("Launch Search")),
                    &TMainForm1::FileSearch1Click);
  CompareButton1 = add(NamedAction(this, "CompareButton1", QStringLiteral("Com&pare"),
                                   QStringLiteral("Compare Two Selected Images")),
                       &TMainForm1::CompareImages1Click);
  RenameSelected = add(NamedAction(this, "RenameSelected", QStringLiteral("Re&name Selected"),
                                   QStringLiteral("Rename Selected Images")),
                       &TMainForm1::RenameSelected1Click);
  AddToFavoritesButton1 = add(NamedAction(this, "AddToFavoritesButton1", QStringLiteral("&Add"),
                                          QStringLiteral("Add Selected Images to Favorites")),
                              &TMainForm1::AddToFavorites1Click);
  FavoritesButton1 = add(NamedAction(this, "FavoritesButton1", QStringLiteral("Fa&vorites"), QStringLiteral("Show Favorites")),
                         &TMainForm1::Favorites1Click);
  for (int n = 1; n <= 9; ++n) {
    // Named and enabled by the chooser once it knows a program for the row.
    QAction* a = NamedAction(this, "", QStringLiteral("%1.").arg(n), {}, QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + n)));
    a->setObjectName(QStringLiteral("OpenWithProgram%1").arg(n));
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, n] { OpenWithProgramClick(n); });
    addAction(a);
    OpenWithProgram[size_t(n - 1)] = a;
  }
  ChooseExternalPrograms1 = add(NamedAction(this, "ChooseExternalPrograms1", QStringLiteral("Choose Programs")),
                                &TMainForm1::ChooseExternalPrograms1Click);
}

void TMainForm1::BuildCommandBar() {
  // A row of its own under the address box: beside it, at the usual window
  // widths, its buttons would go behind the bar's overflow arrow.
  addToolBarBreak();
  auto* bar = addToolBar(QStringLiteral("Commands"));
  bar->setObjectName(QStringLiteral("ToolBar5"));
  bar->addActions({CompareButton1, RenameSelected, AddToFavoritesButton1, FavoritesButton1});
  QAction* gap = bar->addSeparator();
  gap->setObjectName(QStringLiteral("ToolButton7"));
  bar->addActions({EditorButton1, VeloraButton1, FileSearch2});
  // The desktop theme's pictures, as on the navigation bar; each hint says
  // what its button does.
  CompareButton1->setIcon(ThemeIcon("view-dual", QStyle::SP_CustomBase, QStringLiteral("window_picture")));
  RenameSelected->setIcon(ThemeIcon("accessories-text-editor", QStyle::SP_FileDialogDetailedView));
  AddToFavoritesButton1->setIcon(ThemeIcon("bookmark-new", QStyle::SP_DialogApplyButton));
  FavoritesButton1->setIcon(ThemeIcon("emblem-favorite", QStyle::SP_DirLinkIcon));
  EditorButton1->setIcon(ThemeIcon("applications-graphics", QStyle::SP_CustomBase, QStringLiteral("document_flat-picture")));
  VeloraButton1->setIcon(ThemeIcon("x-office-presentation", QStyle::SP_MediaPlay));
  FileSearch2->setIcon(ThemeIcon("system-search", QStyle::SP_FileDialogContentsView));
  UpdateCommandButtons();
}

void TMainForm1::UpdateCommandButtons() {
  if (CompareButton1 == nullptr) return;
  CompareButton1->setEnabled(CompareImages1->isEnabled());
  RenameSelected->setEnabled(RenameSelected1->isEnabled());
  AddToFavoritesButton1->setEnabled(AddToFavorites1->isEnabled());
}

void TMainForm1::HideMissingPrograms(QWidget* Window) {
  if (Window == nullptr) return;
  const THandOverPlaces places = THandOverPlaces::Default();
  bool anyThere = false;
  for (const TProgramCommands& c : ProgramCommands()) {
    const bool there = SuiteProgramThere(QString::fromLatin1(c.Program), places);
    if (there && QByteArray(c.Program) != "TesselineViewer") anyThere = true;
    for (const String& name : c.Names)
      for (QAction* a : Window->findChildren<QAction*>(name)) a->setVisible(there);
  }
  // The separator before the programs' buttons goes with the last of them.
  for (const char* gap : {"ToolButton7", "ToolButton4"})
    for (QAction* a : Window->findChildren<QAction*>(QString::fromLatin1(gap))) a->setVisible(anyThere);
}

void TMainForm1::Editor1Click() {
  String error;
  TellHandOver(QStringLiteral("Editor"), HandToEditor(ActiveSelection(), &error), error);
}

void TMainForm1::TesselineViewer1Click() {
  String error;
  TellHandOver(QStringLiteral("TesselineViewer"), HandToTesselineViewer(ActiveSelection(), &error), error);
}

void TMainForm1::VeloraButton1Click() {
  // The folder chosen in the tree, which the lists show.
  String folder = VirtualExplorerTreeview1->SelectedPath();
  if (folder.isEmpty()) folder = VirtualExplorerListview1->RootFolder();
  String error;
  TellHandOver(QStringLiteral("Velora"), HandToVelora(folder, &error), error);
}

void TMainForm1::FileSearch1Click() {
  String folder = VirtualExplorerTreeview1->SelectedPath();
  if (folder.isEmpty()) folder = VirtualExplorerListview1->RootFolder();
  String error;
  TellHandOver(QStringLiteral("Search"), HandToSearch(folder, &error), error);
}

void TMainForm1::OpenWithProgramClick(int N) {
  const QStringList paths = ActiveSelection();
  // External programs receive images only, and only the first of them.
  if (paths.isEmpty() || IsVideoFile(paths.first()) || !IECanReadFile(paths.first(), false)) return;
  TExternalProgramsChooserForm* chooser = GetExternalProgramsChooserForm(this);
  chooser->OnHelp = [this] { ViewerHelp1Click(); };
  chooser->RunEntry(N, paths.first());
}

void TMainForm1::ChooseExternalPrograms1Click() {
  TExternalProgramsChooserForm* chooser = GetExternalProgramsChooserForm(this);
  for (size_t i = 0; i < OpenWithProgram.size(); ++i) chooser->OpenWithProgram[i] = OpenWithProgram[i];
  chooser->OnHelp = [this] { ViewerHelp1Click(); };
  chooser->exec();
  KeepOpenWithEntries();
}

void TMainForm1::ReadOpenWithEntries() {
  for (int n = 1; n <= 9; ++n) {
    QAction* a = OpenWithProgram[size_t(n - 1)];
    const String caption = fOptions->Value(QStringLiteral("OpenWithProgram%1_Caption").arg(n)).toString();
    if (!caption.isEmpty()) a->setText(caption);
    a->setEnabled(fOptions->Value(QStringLiteral("OpenWithProgram%1_Enabled").arg(n)).toBool());
  }
}

void TMainForm1::KeepOpenWithEntries() {
  // The options keep the entries and write them with the others.
  for (int n = 1; n <= 9; ++n) {
    const QAction* a = OpenWithProgram[size_t(n - 1)];
    fOptions->SetValue(QStringLiteral("OpenWithProgram%1_Caption").arg(n), a->text());
    fOptions->SetValue(QStringLiteral("OpenWithProgram%1_Enabled").arg(n), a->isEnabled());
  }
}
