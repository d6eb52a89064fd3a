// The Editor's menus and tool bars, one builder per menu: every command of
// the main window is wired here. A command whose work is not built yet is
// listed with an empty handler and says so when chosen.
#include "editor/batch_runner.h"
#include "editor/brush_commands.h"
#include "editor/capture_commands.h"
#include "editor/editor_main.h"
#include "editor/layer_commands.h"
#include "editor/layer_tools.h"
#include "editor/mdi_child.h"
#include "editor/ops_commands.h"
#include "editor/ops_navigator.h"
#include "editor/print_scan_commands.h"
#include "editor/selection_commands.h"
#include "editor/tool_bar_icons.h"
#include "suite/about_box.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

QAction* TMainForm::AddItem(QMenu* Menu, const char* Name, const String& Caption, std::function<void()> Slot,
                            bool NeedsDocument, const QKeySequence& Shortcut) {
  auto* a = new QAction(Caption, this);
  a->setObjectName(QString::fromLatin1(Name));
  if (!Shortcut.isEmpty()) a->setShortcut(Shortcut);
  if (!Slot) {
    String command = Caption;
    command.remove(u'&');
    if (command.endsWith(QStringLiteral("..."))) command.chop(3);
    Slot = [command] { NotAvailable(command); };
  }
  connect(a, &QAction::triggered, this, [Slot = std::move(Slot)] { Slot(); });
  if (Menu) Menu->addAction(a);
  if (NeedsDocument) fDocumentActions.push_back(a);
  return a;
}

void TMainForm::BuildMenus() {
  const auto top = [this](QMenu*& Menu, const char* Name, const String& Caption) {
    Menu = menuBar()->addMenu(Caption);
    Menu->setObjectName(QString::fromLatin1(Name));
    fTopMenus.push_back(Menu);
  };
  top(File1, "File1", QStringLiteral("&File"));
  top(Edit1, "Edit1", QStringLiteral("&Edit"));
  top(Image1, "Image1", QStringLiteral("&Image"));
  top(Layer1, "Layer1", QStringLiteral("&Layer"));
  top(Select1, "Select1", QStringLiteral("&Select"));
  top(Capture1, "Capture1", QStringLiteral("&Capture"));
  top(Tools1, "Tools1", QStringLiteral("&Tools"));
  top(View1, "View1", QStringLiteral("&View"));
  top(Window1, "Window1", QStringLiteral("&Window"));
  top(Help1, "Help1", QStringLiteral("&Help"));
  BuildFileMenu();
  BuildEditMenu();
  BuildImageMenu();
  BuildLayerMenu();
  BuildSelectMenu();
  BuildCaptureMenu();
  BuildToolsMenu();
  BuildViewMenu();
  BuildWindowMenu();
  BuildHelpMenu();
  BuildViewPopupMenu();
  BuildToolBars();
  // Esc stops the opening of a list of files; live only while one runs.
  CancelOpeningAction = AddItem(nullptr, "CancelOpeningAction", QStringLiteral("Cancel Opening"),
                                [this] {
                                  if (!Children().empty()) CancelOpening = true;
                                },
                                false, QKeySequence(Qt::Key_Escape));
  addAction(CancelOpeningAction);
  CancelOpeningAction->setEnabled(false);
}

void TMainForm::BuildFileMenu() {
  AddItem(File1, "FileNewItem", QStringLiteral("&New"), [this] { FileNewItemClick(); }, false, QKeySequence(Qt::CTRL | Qt::Key_N));
  AddItem(File1, "Multipage1", QStringLiteral("New Multi-Page"), [this] { Multipage1Click(); }, false, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N));
  AddItem(File1, "FileOpenItem", QStringLiteral("&Open..."), [this] { FileOpenItemClick(); }, false, QKeySequence(Qt::CTRL | Qt::Key_O));
  AddItem(File1, "FileCloseItem", QStringLiteral("&Close"), [this] { FileCloseItemClick(); });
  AddItem(File1, "CloseAll1", QStringLiteral("Close All"), [this] { CloseAll1Click(); });
  File1->addSeparator();
  QAction* save = AddItem(File1, "FileSaveItem", QStringLiteral("&Save"), [this] { FileSaveAsItemClick(); });
  save->setVisible(false);
  AddItem(File1, "FileSaveAsItem", QStringLiteral("Save &As..."), [this] { FileSaveAsItemClick(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_S));
  File1->addSeparator();
  AddItem(File1, "Print1", QStringLiteral("Print..."), [this] { PrintActiveDocument(*this); }, true, QKeySequence(Qt::CTRL | Qt::Key_P));
  AddItem(File1, "Selectscanner1", QStringLiteral("Select Scanner..."), [this] { SelectScanner(*this); });
  AddItem(File1, "Acquire1", QStringLiteral("Acquire..."), [this] { AcquireIntoActiveDocument(*this); });
  File1->addSeparator();
  AddItem(File1, "Automate1", QStringLiteral("Batch Conversion..."), [this] { TBatchRunner(*this).Batch1Click(); }, false);
  File1->addSeparator();
  AddItem(File1, "FileExitItem", QStringLiteral("E&xit"), [this] { close(); }, false);
}

void TMainForm::BuildEditMenu() {
  AddItem(Edit1, "Undo1", QStringLiteral("&Undo"), [this] { Undo1Click(); }, true, QKeySequence(Qt::CTRL | Qt::Key_Z));
  AddItem(Edit1, "Redo1", QStringLiteral("&Redo"), [this] { Redo1Click(); }, true, QKeySequence(Qt::CTRL | Qt::Key_Y))
      ->setStatusTip(QStringLiteral("Redoes the previously undone action"));
  Edit1->addSeparator();
  AddItem(Edit1, "CutItem", QStringLiteral("Cu&t"), [this] { Capture->CutItemClick(); }, true, QKeySequence(Qt::CTRL | Qt::Key_X));
  AddItem(Edit1, "CopyItem", QStringLiteral("&Copy"), [this] { Capture->CopyItemClick(); }, true, QKeySequence(Qt::CTRL | Qt::Key_C));
  AddItem(Edit1, "Paste2", QStringLiteral("&Paste"), [this] { Capture->PastetoRect1Click(); }, true, QKeySequence(Qt::CTRL | Qt::Key_V));
  AddItem(Edit1, "PastetoRect1", QStringLiteral("Paste into Selection"), [this] { Capture->PastetoRect1Click(); });
  AddItem(Edit1, "PasteasNewImage1", QStringLiteral("Paste as New Image"), [this] { Capture->PasteasNewImage1Click(); }, false,
          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
  Edit1->addSeparator();
  AddItem(Edit1, "Clear1", QStringLiteral("&Clear"), [this] { Clear1Click(); });
  AddItem(Edit1, "Crop1", QStringLiteral("Crop"), [this] { Capture->Crop1Click(); }, true, QKeySequence(Qt::CTRL | Qt::Key_R));
  AddItem(Edit1, "CropVisibleArea1", QStringLiteral("Crop Visible Area"), [this] { CropVisibleArea1Click(); }, true,
          QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R));
}

void TMainForm::BuildImageMenu() {
  QMenu* adjustments = Image1->addMenu(QStringLiteral("Adjustments"));
  adjustments->setObjectName(QStringLiteral("Adjustments1"));
  AddItem(adjustments, "Negative1", QStringLiteral("&Negative"), [this] { Negative1Click(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_I));
  AddItem(adjustments, "Grayscale1", QStringLiteral("&Gray Scale"), [this] { Grayscale1Click(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_G));
  AddItem(adjustments, "Autoluminosity1", QStringLiteral("Auto Luminosity"), [this] { Autoluminosity1Click(); }, true,
          QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M));
  AddItem(adjustments, "Autosharpness1", QStringLiteral("Auto Sharpness"), [this] { Autosharpness1Click(); }, true,
          QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
  AddItem(adjustments, "AutoWhiteBalance1", QStringLiteral("Auto White Balance"), [this] { AutoWhiteBalance1Click(); },
          true, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W));
  AddItem(adjustments, "AutoWhiteBalanceGrayWorld1", QStringLiteral("Auto White Balance (Gray World)"),
          [this] { AutoWhiteBalanceGrayWorld1Click(); }, true, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G));
  AddItem(adjustments, "Autoequalize1", QStringLiteral("Auto Equalize"), [this] { TImageOps::Autoequalize1Click(*this); });
  AddItem(adjustments, "ColorAdjust1", QStringLiteral("Color &Adjust..."), [this] { ColorAdjust1Click(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_B));
  AddItem(adjustments, "AutoVazuzAdhance1", QStringLiteral("Auto Image Enhance"), [this] { AutoVazuzAdhance1Click(); },
          true, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_H));
  QMenu* effects = Image1->addMenu(QStringLiteral("Effects"));
  effects->setObjectName(QStringLiteral("Effects2"));
  AddItem(effects, "Sepia1", QStringLiteral("Sepia"), [this] { Sepia1Click(); }, true,
          QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F));
  AddItem(effects, "Effects1", QStringLiteral("Effects..."), [this] { Effects1Click(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_F))
      ->setStatusTip(QStringLiteral("Apply effects to image"));
  QMenu* rotate = Image1->addMenu(QStringLiteral("Rotate"));
  rotate->setObjectName(QStringLiteral("Rotate2"));
  AddItem(rotate, "Rotate1", QStringLiteral("&Rotate"), [this] { TImageOps::Rotate1Click(*this); });
  AddItem(rotate, "RotateCW1", QStringLiteral("Rotate CW"), [this] { RotateCW1Click(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_Period));
  AddItem(rotate, "RotateCCW1", QStringLiteral("Rotate CCW"), [this] { RotateCCW1Click(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_Comma));
  AddItem(rotate, "Verticalflip1", QStringLiteral("&Vertical flip"), [this] { Verticalflip1Click(); });
  AddItem(rotate, "Horizontalflip1", QStringLiteral("&Horizontal flip"), [this] { Horizontalflip1Click(); });
  // Run: the command, or null while it is not available yet.
  struct TImageItem {
    const char* name;
    const char* caption;
    void (*run)(TMainForm&) = nullptr;
  };
  static const TImageItem items[] = {
      {"Curves1", "Curves...", [](TMainForm& M) { M.Curves1Click(); }},
      {"Reducecolors1", "Reduce Colors...", TImageOps::Reducecolors1Click},
      {"ConverttoBW1", "Convert to Black and White...", TImageOps::ConverttoBW1Click},
      {"ConverttoTruecolor1", "Convert to True Color", TImageOps::ConverttoTruecolor1Click},
      {"MatchColor1", "Match Color...", [](TMainForm& M) { M.MatchColor1Click(); }},
      {"Calccolornumber1", "Calculate Color Number", TImageOps::Calccolornumber1Click},
      {"Histogram1", "&Histogram", TImageOps::Histogram1Click},
      {"GetHSVchannels1", "Get HSV Channels", TImageOps::GetHSVchannels1Click},
      {"GetRGBchannels1", "Get RGB Channels", TImageOps::GetRGBchannels1Click},
      {"SwapChannels1", "Swap Channels", [](TMainForm&) {}},
      {"Edgedetection1", "Edge Detection", TImageOps::Edgedetection1Click},
      {"SoftShadows1", "Soft Shadows...", TImageOps::SoftShadows1Click},
      {"FrameMask1", "Frame Mask..."},      {"RemoveRedEyes1", "Remove Red Eyes", TImageOps::RemoveRedEyes1Click},
      {"Resize1", "Resize Canvas", TImageOps::Resize1Click},
      {"Resample1", "Resize Image", TImageOps::Resample1Click}};
  for (const TImageItem& item : items)
    AddItem(Image1, item.name, QString::fromUtf8(item.caption),
            item.run ? std::function<void()>([this, run = item.run] { run(*this); }) : std::function<void()>());
  TImageOps::AddSwapChannelsMenu(*this);
  TImageOps::SetUpMenuItems(*this);
}

void TMainForm::BuildLayerMenu() {
  using namespace LayerCommands;
  const auto item = [this](QMenu* Menu, const char* Name, const char* Caption, void (*Command)(TMainForm&),
                           const QKeySequence& Shortcut = {}) {
    return AddItem(Menu, Name, QString::fromUtf8(Caption), [this, Command] { Command(*this); }, true, Shortcut);
  };
  item(Layer1, "CreateLayer1", "Create Layer from Selection", CreateLayer, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_J));
  item(Layer1, "LayerMergeAll1", "Merge All", MergeAll, QKeySequence(Qt::CTRL | Qt::Key_M));
  AddArrangeMenu(Layer1, u'1');
  item(Layer1, "LayerSizetoFit1", "Size to Fit", SizeToFit);
  item(Layer1, "LayerRestoreAspectRatio1", "Restore Aspect Ratio", RestoreAspectRatio);
  item(Layer1, "LayerCenterLayer1", "Center Layer", CenterLayer);
  item(Layer1, "ConverttoImageLayer1", "Convert to Image Layer", ConvertToImageLayer);
  item(Layer1, "SelectAll2", "Select All", SelectAllLayers, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
  item(Layer1, "Deselect2", "Deselect", DeselectAllLayers, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_D));
  item(Layer1, "Cut2", "Cut", Cut, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_X));
  item(Layer1, "Copy2", "Copy", Copy, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C));
  item(Layer1, "Paste3", "Paste", Paste, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_V));
  item(Layer1, "DeleteLayer1", "Delete Layer", DeleteLayer, QKeySequence(Qt::Key_Delete));
  item(Layer1, "Properties1", "Properties...", Properties, QKeySequence(Qt::ALT | Qt::Key_Return));
}

void TMainForm::AddArrangeMenu(QMenu* Parent, QChar Twin) {
  using namespace LayerCommands;
  QMenu* arrange = Parent->addMenu(QStringLiteral("Arrange"));
  arrange->setObjectName(QStringLiteral("Arrange") + Twin);
  const struct {
    const char* Name;
    const char* Caption;
    void (*Command)(TMainForm&);
  } items[] = {{"BringtoFront", "Bring to Front", BringToFront},
               {"BringForward", "Bring Forward", BringForward},
               {"SendBackward", "Send Backward", SendBackward},
               {"SendtoBack", "Send to Back", SendToBack}};
  for (const auto& i : items) {
    const QByteArray name = (QString::fromLatin1(i.Name) + Twin).toLatin1();
    AddItem(arrange, name.constData(), QString::fromUtf8(i.Caption), [this, Command = i.Command] { Command(*this); });
  }
}

void TMainForm::BuildSelectMenu() {
  Selection = new TSelectionCommands(*this);
  Brushes = new TBrushCommands(*this);
  LayerTools = new TLayerTools(*this);
}

void TMainForm::BuildCaptureMenu() {
  CapturePopupMenu = new QMenu(this);
  CapturePopupMenu->setObjectName(QStringLiteral("CapturePopupMenu"));
  Capture = new TCaptureCommands(*this);
}

void TMainForm::BuildToolsMenu() {
  // Run: the command, or null while it is not available yet.
  struct TToolsItem {
    const char* name;
    const char* caption;
    void (*run)(TMainForm&) = nullptr;
  };
  static const TToolsItem items[] = {
      {"Merge1", "Merge...", TImageOps::Merge1Click}, {"LosslessTransform1", "Lossless Transform..."},
      {"ClearMetadata1", "Clear Metadata"},     {"RatingColorLabels1", "Rating and Color Labels"},
      {"VisualCompare1", "Visual Compare", TImageOps::VisualCompare1Click},
      {"VisualCompare2", "Visual Compare (Black Background)", TImageOps::VisualCompare2Click},
      {"OptimizeGIFImage1", "Optimize GIF Image"},
      {"Navigator1", "Navigator", Tfnav::Navigator1Click}};
  for (const TToolsItem& item : items)
    AddItem(Tools1, item.name, QString::fromUtf8(item.caption),
            item.run ? std::function<void()>([this, run = item.run] { run(*this); }) : std::function<void()>());
  Tfnav::SetUpMenuItem(*this);
  BuildMetadataTools();
  Tools1->addSeparator();
  AddItem(Tools1, "Search1", QStringLiteral("Search"), [this] { Search1Click(); }, false);
  AddItem(Tools1, "Options1", QStringLiteral("Options"), [this] { Options1Click(); }, false)
      ->setStatusTip(QStringLiteral("Shows options"));
}

void TMainForm::BuildViewMenu() {
  AddItem(View1, "ZoomIn1", QStringLiteral("Zoom In"), [this] { ZoomIn1Click(); });
  AddItem(View1, "ZoomOut1", QStringLiteral("Zoom Out"), [this] { ZoomOut1Click(); });
  QMenu* zoom = View1->addMenu(QStringLiteral("Zoom"));
  zoom->setObjectName(QStringLiteral("Zoom2"));
  for (const String& step : ZoomSteps()) {
    const QByteArray name = (QStringLiteral("Zoom") + step + QStringLiteral("Item")).toLatin1();
    AddItem(zoom, name.constData(), step, [this, step] { ZoomStep(step); });
  }
  View1->addSeparator();
  AddItem(View1, "FitonScreen1", QStringLiteral("Fit on Screen"), [this] { FitonScreen1Click(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_0));
  AddItem(View1, "ActualPixels1", QStringLiteral("Actual Pixels"), [this] { ZoomStep(QStringLiteral("100")); }, true,
          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0));
  View1->addSeparator();
  QMenu* screen = View1->addMenu(QStringLiteral("Screen Mode"));
  screen->setObjectName(QStringLiteral("ScreenMode1"));
  FullScreenwithTools1 = AddItem(screen, "FullScreenwithTools1", QStringLiteral("Full Screen with Tools"),
                                 [this] { FullScreenwithTools1Click(); }, false, QKeySequence(Qt::CTRL | Qt::Key_F11));
  FullScreenwithMenu1 = AddItem(screen, "FullScreenwithMenu1", QStringLiteral("Full Screen with Menu"),
                                [this] { FullScreenwithMenu1Click(); }, false, QKeySequence(Qt::Key_F11));
  FullScreenwithTools1->setCheckable(true);
  FullScreenwithMenu1->setCheckable(true);
  View1->addSeparator();
  HorizontalGuide1 = AddItem(View1, "HorizontalGuide1", QStringLiteral("Horizontal Guide"), [this] { HorizontalGuide1Click(); });
  VerticalGuide1 = AddItem(View1, "VerticalGuide1", QStringLiteral("Vertical Guide"), [this] { VerticalGuide1Click(); });
  HorizontalGuide1->setCheckable(true);
  VerticalGuide1->setCheckable(true);
}

void TMainForm::BuildWindowMenu() {
  AddItem(Window1, "WindowCascadeItem", QStringLiteral("&Cascade"), [this] { MdiArea->cascadeSubWindows(); });
  QMenu* tile = Window1->addMenu(QStringLiteral("&Tile"));
  tile->setObjectName(QStringLiteral("WindowTileItem"));
  fDocumentMenus.push_back(tile);
  AddItem(tile, "WindowTileVerticallyItem", QStringLiteral("&Vertically"), [this] { TileDocuments(Qt::Vertical); });
  AddItem(tile, "WindowTileHorizontallyItem", QStringLiteral("&Horizontally"), [this] { TileDocuments(Qt::Horizontal); });
  AddItem(Window1, "WindowArrangeItem", QStringLiteral("&Arrange Icons"), [this] { MdiArea->tileSubWindows(); });
  AddItem(Window1, "WindowMinimizeItem", QStringLiteral("&Minimize All"), [this] {
    const auto windows = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (qsizetype i = windows.size() - 1; i >= 0; --i) windows[i]->showMinimized();
  });
  AddItem(Window1, "WindowNextItem", QStringLiteral("Next"), [this] { MdiArea->activateNextSubWindow(); }, true,
          QKeySequence(Qt::CTRL | Qt::Key_F6));
  AddItem(Window1, "WindowPreviousItem", QStringLiteral("Previous"), [this] { MdiArea->activatePreviousSubWindow(); },
          true, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6));
  Window1->addSeparator();
  // The open documents at the end of the menu, as they stand when it opens.
  connect(Window1, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : Window1->actions())
      if (a->property("documentEntry").toBool()) delete a;
    for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
      QAction* a = Window1->addAction(w->windowTitle());
      a->setProperty("documentEntry", true);
      a->setCheckable(true);
      a->setChecked(w == MdiArea->activeSubWindow());
      connect(a, &QAction::triggered, this, [this, w] { MdiArea->setActiveSubWindow(w); });
    }
  });
}

void TMainForm::TileDocuments(Qt::Orientation Orientation) {
  // Vertically: side by side, each the full height; horizontally: one
  // above the other, each the full width. Minimized windows keep their place.
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : MdiArea->subWindowList(QMdiArea::CreationOrder))
    if (!w->isMinimized()) windows.push_back(w);
  if (windows.empty()) return;
  const QRect area = MdiArea->viewport()->rect();
  const int n = int(windows.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = windows[size_t(i)];
    if (w->isMaximized()) w->showNormal();
    if (Orientation == Qt::Vertical) {
      const int x = area.width() * i / n, right = area.width() * (i + 1) / n;
      w->setGeometry(x, 0, right - x, area.height());
    } else {
      const int y = area.height() * i / n, bottom = area.height() * (i + 1) / n;
      w->setGeometry(0, y, area.width(), bottom - y);
    }
  }
}

void TMainForm::BuildHelpMenu() {
  AddItem(Help1, "About1", QStringLiteral("&About..."), [this] { About1Click(); }, false);
}

void TMainForm::About1Click() {
  TSuiteAboutBox box(QStringLiteral("Orlenta Editor 6.19"), QStringLiteral("Readme_Editor.txt"), this);
  box.setObjectName(QStringLiteral("AboutBox"));
  box.exec();
}

void TMainForm::BuildToolBars() {
  TopToolBar1 = addToolBar(QStringLiteral("Top"));
  TopToolBar1->setObjectName(QStringLiteral("TopToolBar1"));
  LeftToolBar1 = new QToolBar(QStringLiteral("Tools"), this);
  LeftToolBar1->setObjectName(QStringLiteral("LeftToolBar1"));
  addToolBar(Qt::LeftToolBarArea, LeftToolBar1);
  // A button runs its menu item and follows it: enabled, shown and named
  // as the item is, whoever changes the item.
  const auto button = [this](QToolBar* Bar, const char* ItemName, const char* ButtonName, const char* Hint,
                             const char* Caption = nullptr) {
    QAction* item = findChild<QAction*>(QString::fromLatin1(ItemName));
    if (!item) return;
    String caption = Caption ? QString::fromLatin1(Caption) : item->text();
    caption.remove(u'&');
    if (caption.endsWith(QStringLiteral("..."))) caption.chop(3);
    QAction* b = Bar->addAction(caption);
    b->setObjectName(QString::fromLatin1(ButtonName));
    // The desktop theme's picture; the caption stays the button's text, its
    // hint the tip.
    b->setIcon(EditorButtonIcon(ButtonName));
    b->setToolTip(QString::fromLatin1(Hint));
    connect(b, &QAction::triggered, item, &QAction::trigger);
    const auto follow = [item, b] {
      b->setEnabled(item->isEnabled());
      b->setVisible(item->isVisible());
    };
    connect(item, &QAction::changed, b, follow);
    follow();
  };
  button(TopToolBar1, "FileNewItem", "CreateanewimageToolButton", "Create a new image");
  button(TopToolBar1, "FileOpenItem", "OpenImageToolButton", "Open image");
  button(TopToolBar1, "FileCloseItem", "CloseImageToolButton", "Close image");
  button(TopToolBar1, "FileSaveItem", "SaveToolButton", "Save");
  button(TopToolBar1, "FileSaveAsItem", "SaveCurrentImageasToolButton", "Save current image as");
  button(TopToolBar1, "Print1", "PrintImageToolButton", "Print image");
  TopToolBar1->addSeparator();
  button(TopToolBar1, "CutItem", "CuttoClipboardToolButton", "Cut to clipboard");
  button(TopToolBar1, "CopyItem", "CopytoClipboardToolButton", "Copy to clipboard");
  button(TopToolBar1, "Paste2", "PastefromClipboardToolButton", "Paste from clipboard");
  TopToolBar1->addSeparator();
  button(TopToolBar1, "Undo1", "UndoToolButton", "Undo");
  button(TopToolBar1, "Redo1", "RedoToolButton", "Redo");
  TopToolBar1->addSeparator();
  button(TopToolBar1, "FitonScreen1", "FitonScreenToolButton", "Fit on screen");
  button(TopToolBar1, "ActualPixels1", "ActualPixelsToolButton", "Actual pixels");
  TopToolBar1->addSeparator();
  button(TopToolBar1, "WindowCascadeItem", "CascadeToolButton", "Cascade");
  button(TopToolBar1, "WindowTileVerticallyItem", "TileVerticallyToolButton", "Tile vertically", "Tile Vertically");
  button(TopToolBar1, "WindowTileHorizontallyItem", "TileHorizontallyToolButton", "Tile horizontally",
         "Tile Horizontally");
  TopToolBar1->addSeparator();
  // The image commands follow the tools (which the selection commands put
  // in front of them).
  button(LeftToolBar1, "Crop1", "CropSelectedAreaButton", "Crop selected area", "Crop Selected Area");
  button(LeftToolBar1, "Resize1", "ResizeImageCanvasButton", "Resize image canvas");
  button(LeftToolBar1, "Resample1", "ResizeImageButton", "Resize image");
  button(LeftToolBar1, "ColorAdjust1", "AdjustImageColorsButton", "Adjust image colors", "Adjust Colors");
  button(LeftToolBar1, "Effects1", "ApplyEffectstoImageButton", "Apply effects to image", "Apply Effects");
  button(LeftToolBar1, "RotateCW1", "RotateCWButton", "Rotate clockwise");
  button(LeftToolBar1, "RotateCCW1", "RotateCCWButton", "Rotate counter clockwise");
}
