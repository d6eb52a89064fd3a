// The options window of the Viewer.
#include "viewer/viewer_options.h"

#include "platform/graphics/colors.h"
#include "platform/graphics/font.h"
#include "platform/widgets/controls/color_button.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/storage/app_storage.h"
#include "suite/suite_folders.h"
#include "viewer/core/file_associations.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <map>
#include <string>

namespace {

using K = TOptionKind;

// The names made at run time (keys of numbered options) live as long as the
// table; a deque never moves what it holds.
const char* Keep(std::string Text) {
  static std::deque<std::string> names;
  names.push_back(std::move(Text));
  return names.back().c_str();
}

const QStringList& ZoomFilters() {
  static const QStringList l{"None",    "Triangle", "Hermite",    "Bell",     "BSpline", "Lanczos3",  "Mitchell",
                             "Nearest", "Linear",   "FastLinear", "BiLinear", "BiCubic", "ProjectBW", "ProjectWB"};
  return l;
}
const QStringList& JpegScales() {
  static const QStringList l{"Auto (calculates image size)", "Full (full size image)", "Half (1/2 of the full size)",
                             "Quarter (1/4 of the full size)", "Eighth (1/8 of the full size)"};
  return l;
}
const QStringList& QuickZooms() {
  static const QStringList l{"5", "10", "20", "30", "40", "50", "75", "100", "150",
                             "200", "300", "400", "500", "600", "700", "800", "1600"};
  return l;
}

// The ten options the preview and the full-screen pages share.
void AddViewPage(std::vector<TOptionDef>& o, int Page, const char* Suffix) {
  auto name = [&](const char* Stem, const char* Prop) { return Keep(std::string(Stem) + Suffix + Prop); };
  struct Row {
    const char* Stem;
    const char* Prop;
    K Kind;
    const char* Caption;
    QVariant Design, Reset;
    QStringList Items;
  };
  const Row rows[] = {
      {"ZoomFilter", "_ItemIndex", K::Combo, "Zoom Filter:", -1, 9, ZoomFilters()},
      {"DelayedFiltering", "_Checked", K::Check, "Delayed Filtering", true, false, {}},
      {"SmoothScroll", "_Checked", K::Check, "Smooth Scroll", false, false, {}},
      {"RotatebyEXIFOrientation", "_Checked", K::Check, "Rotate by EXIF Orientation", false, false, {}},
      {"JpegScale", "_ItemIndex", K::Combo, "Size:", -1, 0, JpegScales()},
      {"AutoFitSmallImages", "_Checked", K::Check, "Auto Fit Small Images", false, false, {}},
      {"QuickZoomLevel", "_ItemIndex", K::Combo, "Quick Zoom At:", -1, 9, QuickZooms()},
      {"CenterImagewithQuickZoom", "_Checked", K::Check, "Center Image with Quick Zoom", false, false, {}},
      {"MouseWheel", "_ItemIndex", K::Combo, "Mouse Wheel:", -1, 0, {"Zoom", "Next / Previous Image"}},
      {"MouseInteract", "_ItemIndex", K::Combo, "Mouse Interact:", -1, 0, {"Scroll", "Quick Zoom", "Selection Zoom"}}};
  for (const Row& r : rows) {
    const char* key = name(r.Stem, r.Prop);
    const char* control = name(r.Stem, "");
    // Delayed filtering is reset to on, like its design value.
    const QVariant reset = QByteArray(r.Stem) == "DelayedFiltering" ? QVariant(true) : r.Reset;
    o.push_back({key, control, Page, r.Kind, r.Caption, r.Design, reset, 0, 0, r.Items});
  }
}

std::vector<TOptionDef> MakeOptions() {
  std::vector<TOptionDef> o;
  const QVariant kept;
  // Startup && General
  o.push_back({"StartinPreview_Checked", "StartinPreview", 0, K::Radio, "Preview Mode", true, true, 0, 0, {}, 1});
  o.push_back({"StartinThumbview_Checked", "StartinThumbview", 0, K::Radio, "Thumbview Mode", false, false, 0, 0, {}, 1});
  o.push_back({"StartinExpandedView_Checked", "StartInExpandedView", 0, K::Radio, "Expanded View", false, false, 0, 0, {}, 1});
  o.push_back({"RememberPreviewThumbviewSize_Checked", "RememberPreviewThumbviewSize", 0, K::Check,
               "Remember Preview/Thumbview Size", true, true});
  o.push_back({"ImageInfoandMultipageViewDockable_Checked", "ImageInfoandMultipageViewDockable", 0, K::Check,
               "Image Info and Multipage View Dockable", false, false});
  o.push_back({"MainWindowWhenStartingWithImage_Checked", "MainWindowWhenStartingWithImage", 0, K::Radio, "Main Window",
               true, true, 0, 0, {}, 2});
  o.push_back({"FullScreenandExitViewerWhenStartingWithImage_Checked", "FullScreenandExitViewerWhenStartingWithImage", 0,
               K::Radio, "Full Screen and Exit Viewer", false, false, 0, 0, {}, 2});
  o.push_back({"LaunchAsMaxiMized_Checked", "LaunchAsMaximized", 0, K::Check, "Launch as Maximized", true, true});
  o.push_back({"ResetStartupTo_Checked", "ResetStartupTo", 0, K::Radio, "Starts in to Selected Folder", false, kept, 0, 0, {}, 3});
  o.push_back({"LastVisitedFolder_Checked", "LastVisitedFolder", 0, K::Radio, "Starts in to Last Visited Folder", true, kept, 0,
               0, {}, 3});
  o.push_back({"ShowRatingandColorLabels_Checked", "ShowRatingandColorLabels", 0, K::Check, "Show Rating && Color Labels",
               false, false});
  o.push_back({"UseColorManagementSystem_Checked", "UseColorManagementSystem", 0, K::Check,
               "Use Color Management System (CMS)", false, false});
  // File List and Folder
  o.push_back({"RootFolder_ItemIndex", "RootFolder", 1, K::Combo, "Root Folder:", -1, 0, 0, 0, {"Desktop", "Drives"}});
  o.push_back({"AnimateExpandForFileListAndFolder_Checked", "AnimateExpandForFileListAndFolder", 1, K::Check, "Animate Expand",
               false, false});
  o.push_back({"AutoExpandForFileListAndFolder_Checked", "AutoExpandForFileListAndFolder", 1, K::Check, "Auto Expand", false,
               false});
  o.push_back({"AutoScrollOnExpand_Checked", "AutoScrollOnExpand", 1, K::Check, "Auto Scroll on Expand", false, false});
  o.push_back({"HotTrackForFileListAndFolder_Checked", "HotTrackForFileListAndFolder", 1, K::Check, "Hot Track", false, false});
  o.push_back({"ExpandableFoldersForFileListAndFolder_Checked", "ExpandableFoldersForFileListAndFolder", 1, K::Check,
               "Expandable Folders", true, true});
  o.push_back({"AutoFitColumnsForFileList_Checked", "AutoFitColumnsForFileList", 1, K::Check, "AutoFit Columns", false, false});
  o.push_back({"CenterScrollintoViewForFolder_Checked", "CenterScrollintoViewForFolder", 1, K::Check,
               "Center Scroll in to View", true, true});
  o.push_back({"FolderObject_Checked", "FolderObject", 1, K::Check, "Folders", true, true});
  o.push_back({"NonFolderObject_Checked", "NonFolderObject", 1, K::Check, "Non-Folders", true, true});
  o.push_back({"HiddenObject_Checked", "HiddenObject", 1, K::Check, "Hidden", true, true});
  o.push_back({"TreeLineMode_ItemIndex", "TreeLineMode", 1, K::RadioGroup, "Tree Line Mode", 1, 1, 0, 0, {"Normal", "Bands"}});
  o.push_back({"SaveMappedDrivePaths_Checked", "SaveMappedDrivePaths", 1, K::Check, "Save Mapped Drive Paths", false, false});
  o.push_back({"SaveNetworkPaths_Checked", "SaveNetworkPaths", 1, K::Check, "Save Network Paths", false, false});
  o.push_back({"SaveRemovableDrivePaths_Checked", "SaveRemovableDrivePaths", 1, K::Check, "Save Removable Drive Paths", false,
               false});
  // Font
  o.push_back({"FolderNodeHeightEdit_Value", "FolderNodeHeightEdit", 2, K::Spin, "Folder View", 17, 17, 15, 50});
  o.push_back({"FileListNodeHeightEdit_Value", "FileListNodeHeightEdit", 2, K::Spin, "File List View", 17, 21, 15, 50});
  o.push_back({"FolderDropdownNodeHeightEdit_Value", "FolderDropdownNodeHeightEdit", 2, K::Spin, "Folder Dropdown View", 17,
               21, 15, 50});
  o.push_back({"FontName_Caption", "FontName", 2, K::Label, "Font:", QStringLiteral("Segoe UI"), QStringLiteral("Segoe UI")});
  o.push_back({"FontSize_Caption", "FontSize", 2, K::Label, "Size:", QStringLiteral("9"), QStringLiteral("9")});
  // Thumbview
  o.push_back({"ThumbWidth_Position", "ThumbWidth", 3, K::Track, "Width", 6, 12, 6, 60});
  o.push_back({"ThumbHeight_Position", "ThumbHeight", 3, K::Track, "Height", 6, 12, 6, 60});
  o.push_back({"ThumbBorderSize_Position", "ThumbBorderSize", 3, K::Track, "Border Size", 2, 4, 2, 10});
  o.push_back({"LoadAllThumbnailsAtOnce_Checked", "LoadAllThumbnailsAtOnce", 3, K::Check, "Load All Thumbnails at Once", false,
               true});
  o.push_back({"ShowDetailedHint_Checked", "ShowDetailedHint", 3, K::Check, "Show Detailed Hint", false, false});
  o.push_back({"UseShellExtraction_Checked", "UseShellExtraction", 3, K::Check, "Use ShellExtraction", false, false});
  o.push_back({"UseSubsampling_Checked", "UseSubsampling", 3, K::Check, "Use SubSampling", false, true});
  o.push_back({"HideCaptions_Checked", "HideCaptions", 3, K::Check, "Hide Captions", false, kept});
  o.push_back({"UseExifExtraction_Checked", "UseExifExtraction", 3, K::Check, "Use EXIF Extraction", false, true});
  o.push_back({"UseExifOrientation_Checked", "UseExifOrientation", 3, K::Check, "Use EXIF Orientation", false, true});
  o.push_back({"UseStretch_Checked", "UseStretch", 3, K::Check, "Use Stretch", false, false});
  o.push_back({"HotTrackForThumbview_Checked", "HotTrackForThumbview", 3, K::Check, "Hot Track", false, false});
  o.push_back({"AlwaysShowHeader_Checked", "AlwaysShowHeader", 3, K::Check, "Always Show Header", false, false});
  // Thumbview Cache
  o.push_back({"LoadTheThumbnailCache_Checked", "LoadTheThumbnailCache", 4, K::Check, "Load the Thumbnail Cache from Disk",
               false, false});
  o.push_back({"SaveTheThumbnailCache_Checked", "SaveTheThumbnailCache", 4, K::Check, "Save the Thumbnail Cache to Disk", false,
               false});
  o.push_back({"CentralFolder_Checked", "CentralFolder", 4, K::Radio, "Central Folder", true, true, 0, 0, {}, 4});
  o.push_back({"CustomFolder_Checked", "CustomFolder", 4, K::Radio, "Custom Folder", false, false, 0, 0, {}, 4});
  o.push_back({"Compressed_Checked", "Compressed", 4, K::Check, "Compressed", false, false});
  o.push_back({"CustomFolderCache_Text", "CustomFolderCache", 4, K::Edit, "", QString(), kept});
  o.push_back({"CacheFileName_Text", "CacheFileName", 4, K::Edit, "", QStringLiteral("ThumbnailsCache.dat"), kept});
  // Color
  const auto color = [&](const char* Key, const char* Control, const char* Caption, TColor Design, TColor Reset) {
    o.push_back({Key, Control, 5, K::Color, Caption, int(Design), int(Reset)});
  };
  color("BackgroundColor_SelectedColor", "BackgroundColor", "Background Color:", clWindow, clWindow);
  color("PreviewBackgroundColor_SelectedColor", "PreviewBackgroundColor", "Preview Background Color:", clBtnFace, clBtnFace);
  color("FullScreenBackgroundColor_SelectedColor", "FullScreenBackgroundColor", "Full Screen Background Color:", clBtnFace,
        clBtnFace);
  color("TextColor_SelectedColor", "TextColor", "Text", clDefault, clBlack);
  color("CompressedTextColor_SelectedColor", "CompressedTextColor", "Compressed", clBlue, clBlue);
  color("ExpandedMarkTextColor_SelectedColor", "ExpandedMarkTextColor", "Expand \"+\"", clWindowText, clBlack);
  color("HighlightFillColor_SelectedColor", "HighlightFillColor", "Hilight Rect: Fill", clHighlight, clHighlight);
  color("HighlightBorderColor_SelectedColor", "HighlightBorderColor", "Hilight Rect: Border", clHighlight, clHighlight);
  color("DropTargetFillColor_SelectedColor", "DropTargetFillColor", "Drop Target Rect: Fill", clHighlight, clHighlight);
  color("DropTargetBorderColor_SelectedColor", "DropTargetBorderColor", "Drop Target Rect: Border", clHighlight, clHighlight);
  o.push_back({"AlphaSelectRectDrag_Checked", "AlphaSelectRectDrag", 5, K::Check, "Alpha Blend Select Rect:", false, false});
  color("AlphaBlendSelectFillColor_SelectedColor", "AlphaBlendSelectFillColor", "Select Rect: Fill", clHighlight, clHighlight);
  color("AlphaBlendSelectBorderColor_SelectedColor", "AlphaBlendSelectBorderColor", "Select Rect: Border", clHighlight,
        clHighlight);
  color("TreeLineColor_SelectedColor", "TreeLineColor", "Tree Line", clBtnShadow, clBtnShadow);
  color("HotTrackColor_SelectedColor", "HotTrackColor", "Hot Track", clWindowText, clWindowText);
  o.push_back({"StyleComboBox_ItemIndex", "StyleComboBox", 5, K::Combo, "Style", -1, 0, 0, 0, TViewerOptions::StyleNames()});
  // Preview and Full Screen
  AddViewPage(o, 6, "ForPreview");
  AddViewPage(o, 7, "ForFullScreen");
  o.push_back({"ShrinkToFit_Checked", "ShrinkToFit", 7, K::Radio, "Shrink To Fit", true, true, 0, 0, {}, 5});
  o.push_back({"OriginalSize_Checked", "OriginalSize", 7, K::Radio, "Original Size", false, false, 0, 0, {}, 5});
  o.push_back({"FullScreenView_Checked", "FullScreenView", 7, K::Check, "Full Screen View", false, false});
  // Built by appending: GCC 12 takes "literal" + std::to_string(i) + "literal"
  // for a write past the end of the temporary (a false -Warray-bounds).
  auto numbered = [](const char* Stem, int I, const char* Suffix = "") {
    std::string name(Stem);
    name.append(std::to_string(I)).append(Suffix);
    return Keep(std::move(name));
  };
  // Association
  for (int i = 1; i <= 23; ++i) {
    const char* key = numbered("FileReg", i, "_Checked");
    const char* control = numbered("FileReg", i);
    o.push_back({key, control, 8, K::Check, control, false, kept});
  }
  // The nine "Open With" entries of the main window, kept here.
  for (int i = 1; i <= 9; ++i) {
    const char* ckey = numbered("OpenWithProgram", i, "_Caption");
    const char* ekey = numbered("OpenWithProgram", i, "_Enabled");
    const char* control = numbered("OpenWithProgram", i);
    o.push_back({ckey, control, -1, K::Edit, "", QString::number(i) + u'.', kept});
    o.push_back({ekey, control, -1, K::Check, "", false, kept});
  }
  return o;
}

// The boolean texts of the settings file.
bool ParseBool(const String& Text, bool& Value) {
  const String t = Text.trimmed().toUpper();
  if (t == u"TRUE" || t == u"YES" || t == u"Y") Value = true;
  else if (t == u"FALSE" || t == u"NO" || t == u"N") Value = false;
  else return false;
  return true;
}

String StoredKey(const TOptionDef& Def) { return QString::fromLatin1(Def.Key); }

}  // namespace

const std::vector<TOptionDef>& TViewerOptions::Options() {
  static const std::vector<TOptionDef> options = MakeOptions();
  return options;
}

const QStringList& TViewerOptions::PageCaptions() {
  static const QStringList l{"Startup && General", "File List and Folder", "Font", "Thumbview", "Thumbview Cache",
                             "Color", "Preview", "Full Screen", "Association"};
  return l;
}

const QStringList& TViewerOptions::StyleNames() {
  static const QStringList l{"Windows",          "Windows10",           "Windows10 Blue",         "Windows10 Dark",
                             "Windows10 Green",  "Windows10 Purple",    "Windows10 SlateGray",    "Windows11 Modern Dark",
                             "Windows11 Modern Light", "Windows11 Polar Dark", "Windows11 Polar Light"};
  return l;
}

TViewerOptions::TViewerOptions(TAppIniFileStorage* Storage, bool Portable, QWidget* Parent)
    : QDialog(Parent), fStorage(Storage) {
  setObjectName(QStringLiteral("ViewerOptions"));
  setWindowTitle(QStringLiteral("Options"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setModal(false);
  setMinimumSize(420, 661);
  setMaximumSize(718, 750);
  resize(420, 661);
  Build();
  if (Portable) PageControl1->widget(8)->setEnabled(false);
  // A fresh install starts where "Default Settings" leads (thumbnails from
  // scaled decodes and EXIF thumbnails, turned upright, in 120 x 120
  // cells), and a key missing from Viewer.ini takes that same value, so
  // every start without it looks alike. The button stays usable.
  fReading = true;
  SetDefaultSettings();
  fReading = false;
  if (fStorage != nullptr && fStorage->FileExists()) ReadFromAppStorage(fStorage, ViewerOptionsSection);
  FallbackSelections();
  PageControl1->setCurrentIndex(0);
}

TViewerOptions::~TViewerOptions() = default;

void TViewerOptions::Build() {
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Nine pages do not fit the window's width: the bar scrolls to the rest.
  PageControl1->setUsesScrollButtons(true);
  layout->addWidget(PageControl1);
  std::vector<QFormLayout*> forms;
  for (const String& caption : PageCaptions()) {
    auto* scroll = new QScrollArea(PageControl1);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    forms.push_back(new QFormLayout(page));
    String shown = caption;
    PageControl1->addTab(scroll, shown.replace(QStringLiteral("&&"), QStringLiteral("&&")));
  }
  std::map<int, QButtonGroup*> groups;
  for (const TOptionDef& def : Options()) {
    QWidget* parent = def.Page >= 0 ? forms[size_t(def.Page)]->parentWidget() : this;
    const String caption = QString::fromLatin1(def.Caption);
    QWidget* w = nullptr;
    switch (def.Kind) {
      case K::Check: w = new QCheckBox(caption, parent); break;
      case K::Radio: {
        auto* r = new QRadioButton(caption, parent);
        QButtonGroup*& g = groups[def.RadioGroup];
        if (g == nullptr) g = new QButtonGroup(this);
        g->addButton(r);
        w = r;
        break;
      }
      case K::Combo: {
        auto* c = new QComboBox(parent);
        c->addItems(def.Items);
        w = c;
        break;
      }
      case K::RadioGroup: {
        auto* box = new QGroupBox(caption, parent);
        auto* l = new QHBoxLayout(box);
        auto* g = new QButtonGroup(box);
        for (int i = 0; i < def.Items.size(); ++i) {
          auto* r = new QRadioButton(def.Items[i], box);
          r->setObjectName(QString::fromLatin1(def.Control) + QString::number(i));
          g->addButton(r, i);
          l->addWidget(r);
        }
        w = box;
        break;
      }
      case K::Track: {
        auto* s = new QSlider(Qt::Horizontal, parent);
        s->setRange(def.Min, def.Max);
        w = s;
        break;
      }
      case K::Spin: {
        auto* s = new QSpinBox(parent);
        s->setRange(def.Min, def.Max);
        w = s;
        break;
      }
      case K::Edit: {
        // Several entries may share one control (a menu entry's caption and
        // state): the first makes it.
        if (const TEntry* e = Find(QString::fromLatin1(def.Control))) {
          fEntries.push_back({&def, e->Widget});
          continue;
        }
        auto* e = new QLineEdit(parent);
        if (QByteArray(def.Control) == "CustomFolderCache") e->setReadOnly(true);
        if (QByteArray(def.Control) == "CacheFileName") e->setVisible(false);
        w = e;
        break;
      }
      case K::Label: w = new QLabel(parent); break;
      case K::Color: {
        auto* b = new TOfficeColorButton(parent);
        b->SetShowAutomatic(false);
        b->SetShowOtherColors(false);
        w = b;
        break;
      }
    }
    if (def.Kind == K::Check && def.Page < 0) {
      if (const TEntry* e = Find(QString::fromLatin1(def.Control))) {
        delete w;
        fEntries.push_back({&def, e->Widget});
        // A state kept on another option's control starts at its own design
        // value too (an "Open With" entry is off until a program is chosen).
        SetEntry(fEntries.back(), def.Design);
        continue;
      }
    }
    w->setObjectName(QString::fromLatin1(def.Control));
    // Every change a user makes reaches the main window at once.
    // (A colour button is a tool button too, but it tells through its event.)
    if (auto* c = qobject_cast<TOfficeColorButton*>(w)) c->OnColorChange = [this](TObject*) { Changed(); };
    else if (auto* c = qobject_cast<QAbstractButton*>(w)) connect(c, &QAbstractButton::toggled, this, [this] { Changed(); });
    else if (auto* c = qobject_cast<QComboBox*>(w)) connect(c, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    else if (auto* c = qobject_cast<QSlider*>(w)) connect(c, &QSlider::valueChanged, this, [this] { Changed(); });
    else if (auto* c = qobject_cast<QSpinBox*>(w)) connect(c, &QSpinBox::valueChanged, this, [this] { Changed(); });
    else if (def.Kind == K::RadioGroup)
      for (auto* r : w->findChildren<QRadioButton*>()) connect(r, &QRadioButton::toggled, this, [this](bool On) {
          if (On) Changed();
        });
    fEntries.push_back({&def, w});
    SetEntry(fEntries.back(), def.Design);
    if (def.Page < 0) {
      w->setVisible(false);
      continue;
    }
    QFormLayout* form = forms[size_t(def.Page)];
    if (def.Kind == K::Check || def.Kind == K::Radio || def.Kind == K::RadioGroup) form->addRow(w);
    else if (def.Kind == K::Edit && QByteArray(def.Control) == "CacheFileName") continue;
    else form->addRow(caption.isEmpty() ? QString::fromLatin1(def.Control) : caption, w);
  }
  // The radio design values: the checked one of each group.
  for (const TEntry& e : fEntries)
    if (e.Def->Kind == K::Radio && e.Def->Design.toBool()) SetEntry(e, true);

  auto button = [this, &forms](int Page, const char* Name, const char* Caption, void (TViewerOptions::*Click)()) {
    auto* b = new QPushButton(QString::fromLatin1(Caption), forms[size_t(Page)]->parentWidget());
    b->setObjectName(QString::fromLatin1(Name));
    forms[size_t(Page)]->addRow(b);
    connect(b, &QPushButton::clicked, this, [this, Click] { (this->*Click)(); });
    return b;
  };
  button(2, "SelectFontButton", "Select Font", &TViewerOptions::SelectFontButtonClick);
  button(2, "DefaultFontButton", "Default Font", &TViewerOptions::DefaultFontButtonClick);
  button(4, "CacheOnOff", "Cache On/Off", &TViewerOptions::CacheOnOffClick);
  button(4, "BrowseButton", "Browse", &TViewerOptions::BrowseButtonClick);
  button(5, "DefaultColors", "Default Colors", &TViewerOptions::DefaultColorsClick);
  // Each association box shows its group's extensions, in full in its hint.
  for (int i = 0; i < FileTypeGroupCount; ++i) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(QStringLiteral("FileReg%1").arg(i + 1)))) {
      box->setText(FileTypeGroups()[size_t(i)].Caption);
      box->setToolTip(FileTypeGroups()[size_t(i)].Hint);
    }
  }
  button(8, "SelectAllButton", "Select All", &TViewerOptions::SelectAllButtonClick);
  button(8, "DeSelectAllButton", "Deselect All", &TViewerOptions::DeSelectAllButtonClick);
  button(8, "RegisterButton", "Register Selected", &TViewerOptions::RegisterButtonClick);
  button(8, "UnRegisterButton", "UnRegister Selected", &TViewerOptions::UnRegisterButtonClick);
  ClearCache = new QPushButton(QStringLiteral("Clear Cache"), forms[4]->parentWidget());
  ClearCache->setObjectName(QStringLiteral("ClearCache"));
  forms[4]->addRow(ClearCache);
  connect(ClearCache, &QPushButton::clicked, this, [this] { ClearCacheClick(); });

  auto* buttons = new QHBoxLayout;
  DefaultSettings1 = new QPushButton(QStringLiteral("Default Settings"), this);
  DefaultSettings1->setObjectName(QStringLiteral("DefaultSettings1"));
  DefaultSettings1->setToolTip(QStringLiteral("Reset settings to default"));
  OkandSave = new QPushButton(QStringLiteral("&Ok and Save"), this);
  OkandSave->setObjectName(QStringLiteral("OkandSave"));
  OkandSave->setEnabled(false);
  CloseButton1 = new QPushButton(QStringLiteral("&Close"), this);
  CloseButton1->setObjectName(QStringLiteral("CloseButton1"));
  buttons->addWidget(DefaultSettings1);
  buttons->addWidget(OkandSave);
  buttons->addStretch();
  buttons->addWidget(CloseButton1);
  layout->addLayout(buttons);
  connect(CloseButton1, &QPushButton::clicked, this, [this] { close(); });
  connect(DefaultSettings1, &QPushButton::clicked, this, [this] { DefaultSettings1Click(); });
  connect(OkandSave, &QPushButton::clicked, this, [this] {
    if (OnOkAndSave) OnOkAndSave();
  });
  auto* selected = static_cast<QRadioButton*>(Control(QStringLiteral("ResetStartupTo")));
  connect(selected, &QRadioButton::toggled, OkandSave, &QPushButton::setEnabled);
  auto* style = static_cast<QComboBox*>(Control(QStringLiteral("StyleComboBox")));
  connect(style, &QComboBox::activated, this, [this](int) { StyleComboBoxChange(); });
  // Choosing where the cache lives shows the custom folder's edit and
  // "Browse" only for a custom folder, and makes "Clear Cache" usable again.
  for (const char* radio : {"CentralFolder", "CustomFolder"})
    connect(static_cast<QRadioButton*>(Control(QString::fromLatin1(radio))), &QRadioButton::toggled, this, [this](bool On) {
      if (!On) return;
      ShowCacheFolderPanel();
      ClearCache->setEnabled(true);
    });
  ShowCacheFolderPanel();
}

void TViewerOptions::ShowCacheFolderPanel() {
  const bool custom = Checked(QStringLiteral("CustomFolder"));
  auto* form = qobject_cast<QFormLayout*>(ClearCache->parentWidget()->layout());
  for (QWidget* w : {Control(QStringLiteral("CustomFolderCache")), findChild<QWidget*>(QStringLiteral("BrowseButton"))}) {
    if (w == nullptr) continue;
    if (form != nullptr) form->setRowVisible(w, custom);
    else w->setVisible(custom);
  }
}

const TViewerOptions::TEntry* TViewerOptions::Find(const String& Name) const {
  for (const TEntry& e : fEntries)
    if (QLatin1String(e.Def->Control) == Name) return &e;
  return nullptr;
}

QWidget* TViewerOptions::Control(const String& Name) const {
  const TEntry* e = Find(Name);
  return e != nullptr ? e->Widget : nullptr;
}

void TViewerOptions::SetEntry(const TEntry& E, const QVariant& Value) {
  QWidget* w = E.Widget;
  switch (E.Def->Kind) {
    case K::Check:
      if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(Value.toBool());
      else w->setEnabled(Value.toBool());  // a hidden menu entry's state
      break;
    case K::Radio:
      // Unchecking one radio of a group must not leave the group half set:
      // only a TRUE is applied, the others follow by exclusion.
      if (Value.toBool()) static_cast<QRadioButton*>(w)->setChecked(true);
      break;
    case K::Combo: {
      auto* c = static_cast<QComboBox*>(w);
      const int i = Value.toInt();
      c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
      break;
    }
    case K::RadioGroup: {
      const int i = Value.toInt();
      if (i >= 0 && i < E.Def->Items.size())
        if (auto* r = w->findChild<QRadioButton*>(QString::fromLatin1(E.Def->Control) + QString::number(i))) r->setChecked(true);
      break;
    }
    case K::Track: static_cast<QSlider*>(w)->setValue(std::clamp(Value.toInt(), E.Def->Min, E.Def->Max)); break;
    case K::Spin: static_cast<QSpinBox*>(w)->setValue(std::clamp(Value.toInt(), E.Def->Min, E.Def->Max)); break;
    case K::Edit: static_cast<QLineEdit*>(w)->setText(Value.toString()); break;
    case K::Label: static_cast<QLabel*>(w)->setText(Value.toString()); break;
    case K::Color: static_cast<TOfficeColorButton*>(w)->SetSelectedColor(TColor(Value.toInt())); break;
  }
}

QVariant TViewerOptions::EntryValue(const TEntry& E) const {
  QWidget* w = E.Widget;
  switch (E.Def->Kind) {
    case K::Check:
      if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked();
      return w->isEnabled();
    case K::Radio: return static_cast<QRadioButton*>(w)->isChecked();
    case K::Combo: return static_cast<QComboBox*>(w)->currentIndex();
    case K::RadioGroup: {
      for (int i = 0; i < E.Def->Items.size(); ++i)
        if (auto* r = w->findChild<QRadioButton*>(QString::fromLatin1(E.Def->Control) + QString::number(i)); r && r->isChecked())
          return i;
      return -1;
    }
    case K::Track: return static_cast<QSlider*>(w)->value();
    case K::Spin: return static_cast<QSpinBox*>(w)->value();
    case K::Edit: return static_cast<QLineEdit*>(w)->text();
    case K::Label: return static_cast<QLabel*>(w)->text();
    case K::Color: return int(static_cast<TOfficeColorButton*>(w)->SelectedColor());
  }
  return {};
}

QVariant TViewerOptions::Value(const String& Name) const {
  // The entry of the name as given; for a shared control its first.
  for (const TEntry& e : fEntries)
    if (QLatin1String(e.Def->Control) == Name || QLatin1String(e.Def->Key) == Name) return EntryValue(e);
  return {};
}

void TViewerOptions::SetValue(const String& Name, const QVariant& Value) {
  for (const TEntry& e : fEntries)
    if (QLatin1String(e.Def->Control) == Name || QLatin1String(e.Def->Key) == Name) {
      SetEntry(e, Value);
      return;
    }
}

void TViewerOptions::ReadFromAppStorage(TAppIniFileStorage* Storage, const String& BasePath) {
  if (Storage == nullptr) return;
  fReading = true;
  PageControl1->setCurrentIndex(0);
  for (const TEntry& e : fEntries) {
    const String key = StoredKey(*e.Def);
    if (!Storage->ValueExists(BasePath, key)) continue;
    const String text = Storage->ReadString(BasePath, key, String());
    QVariant value;
    switch (e.Def->Kind) {
      case K::Check:
      case K::Radio: {
        bool b = false;
        if (!ParseBool(text, b)) continue;
        // A stored FALSE for a radio leaves the group to its stored TRUE.
        if (e.Def->Kind == K::Radio && !b) continue;
        value = b;
        break;
      }
      case K::Combo:
      case K::RadioGroup:
      case K::Track:
      case K::Spin: {
        bool ok = false;
        const int i = text.trimmed().toInt(&ok);
        if (!ok) continue;
        value = i;
        break;
      }
      case K::Edit:
      case K::Label: value = text; break;
      case K::Color: {
        TColor c = 0;
        if (!TryStringToColor(text, c)) continue;
        value = int(c);
        break;
      }
    }
    SetEntry(e, value);
  }
  PageControl1->setCurrentIndex(0);
  fReading = false;
}

void TViewerOptions::FallbackSelections() {
  auto combo = [this](const char* Name) { return static_cast<QComboBox*>(Control(QString::fromLatin1(Name))); };
  if (combo("ZoomFilterForPreview")->currentIndex() < 0 || combo("ZoomFilterForFullScreen")->currentIndex() < 0) {
    combo("ZoomFilterForPreview")->setCurrentIndex(9);
    combo("ZoomFilterForFullScreen")->setCurrentIndex(9);
    SetValue(QStringLiteral("DelayedFilteringForPreview"), true);
    SetValue(QStringLiteral("DelayedFilteringForFullScreen"), true);
  }
  if (combo("QuickZoomLevelForPreview")->currentIndex() < 0 || combo("QuickZoomLevelForFullScreen")->currentIndex() < 0) {
    combo("QuickZoomLevelForPreview")->setCurrentIndex(9);
    combo("QuickZoomLevelForFullScreen")->setCurrentIndex(9);
  }
  for (const char* name : {"JpegScaleForPreview", "JpegScaleForFullScreen", "MouseWheelForPreview", "MouseWheelForFullScreen",
                           "MouseInteractForPreview", "MouseInteractForFullScreen", "RootFolder", "StyleComboBox"})
    if (combo(name)->currentIndex() < 0) combo(name)->setCurrentIndex(0);
}

bool TViewerOptions::WriteToAppStorage(TAppIniFileStorage* Storage, const String& BasePath) {
  if (Storage == nullptr) return false;
  Storage->BeginUpdate();
  for (const TEntry& e : fEntries) {
    const String key = StoredKey(*e.Def);
    const QVariant v = EntryValue(e);
    switch (e.Def->Kind) {
      case K::Check:
      case K::Radio: Storage->WriteBoolean(BasePath, key, v.toBool()); break;
      case K::Combo:
      case K::RadioGroup:
      case K::Track:
      case K::Spin: Storage->WriteInteger(BasePath, key, v.toInt()); break;
      case K::Edit:
      case K::Label: Storage->WriteString(BasePath, key, v.toString()); break;
      case K::Color: Storage->WriteString(BasePath, key, ColorToString(TColor(v.toInt()))); break;
    }
  }
  return Storage->EndUpdate();
}

void TViewerOptions::SetDefaultSettings() {
  for (const TEntry& e : fEntries)
    if (e.Def->Reset.isValid()) SetEntry(e, e.Def->Reset);
}

void TViewerOptions::DefaultSettings1Click() {
  SetDefaultSettings();
  DefaultColorsClick();
  DefaultSettings1->setEnabled(false);
  DefaultFontButtonClick();
}

void TViewerOptions::StyleComboBoxChange() {
  if (fReading) return;
  if (MessageDlg(QStringLiteral("\n\rViewer restart required, close Viewer now?"), mtConfirmation, {mbOK, mbCancel}) == mrOk) {
    close();
    if (OnExitRequest) OnExitRequest();
  }
}

void TViewerOptions::Changed() {
  if (!fReading && OnChanged) OnChanged();
}

void TViewerOptions::SelectFontButtonClick() {
  TFont font;
  font.Name = Value(QStringLiteral("FontName")).toString();
  bool ok = false;
  const int size = Value(QStringLiteral("FontSize")).toString().toInt(&ok);
  if (ok) font.SetSize(size);
  if (!ExecuteFontDialog(font)) return;
  SetValue(QStringLiteral("FontName"), font.Name);
  SetValue(QStringLiteral("FontSize"), QString::number(font.Size()));
  Changed();
}

void TViewerOptions::DefaultFontButtonClick() {
  SetValue(QStringLiteral("FontName"), QStringLiteral("Segoe UI"));
  SetValue(QStringLiteral("FontSize"), QStringLiteral("9"));
  Changed();
}

void TViewerOptions::CacheOnOffClick() {
  const bool on = Checked(QStringLiteral("LoadTheThumbnailCache")) || Checked(QStringLiteral("SaveTheThumbnailCache"));
  SetValue(QStringLiteral("LoadTheThumbnailCache"), !on);
  SetValue(QStringLiteral("SaveTheThumbnailCache"), !on);
}

void TViewerOptions::BrowseButtonClick() {
  String folder = Value(QStringLiteral("CustomFolderCache")).toString();
  if (!ExecuteFolderDialog(folder, QStringLiteral("Thumbnail Cache Folder"))) return;
  SetValue(QStringLiteral("CustomFolderCache"), folder);
}

void TViewerOptions::DefaultColorsClick() {
  // The colour page's reset values, each applied as the user would.
  for (const TEntry& e : fEntries)
    if (e.Def->Kind == K::Color && e.Def->Reset.isValid()) SetEntry(e, e.Def->Reset);
  SetValue(QStringLiteral("PreviewBackgroundColor"), int(clBtnFace));
  SetValue(QStringLiteral("FullScreenBackgroundColor"), int(clBtnFace));
  SetValue(QStringLiteral("BackgroundColor"), int(clWindow));
  SetValue(QStringLiteral("AlphaSelectRectDrag"), false);
  Changed();
}

void TViewerOptions::SetBackgroundColorsEnabled(bool Enabled) {
  for (const TEntry& e : fEntries)
    if (e.Def->Kind == K::Color) e.Widget->setEnabled(Enabled);
  if (QWidget* reset = findChild<QWidget*>(QStringLiteral("DefaultColors"))) reset->setEnabled(Enabled);
}

String TViewerOptions::AlbumCacheFolder() const {
  if (Checked(QStringLiteral("CustomFolder"))) return Value(QStringLiteral("CustomFolderCache")).toString().trimmed();
  return ThumbnailCacheFolder();
}

bool IsAlbumCacheFileName(const String& Name, const QStringList& AlbumNames) {
  // The thumbnail view names each folder's album by sixteen hexadecimal
  // digits of its path hash, a dash and the album file name.
  static const QRegularExpression hashed(QStringLiteral("^[0-9a-f]{16}-(.+)$"));
  const QRegularExpressionMatch m = hashed.match(Name);
  return m.hasMatch() && AlbumNames.contains(m.captured(1));
}

void TViewerOptions::ClearCacheClick() {
  // Only the album files the thumbnail view writes go; the folder, its
  // sub-folders and whatever else the user keeps in it stay.
  const String folder = AlbumCacheFolder();
  QStringList names{QStringLiteral("Thumbnails.album")};
  const String stored = Value(QStringLiteral("CacheFileName")).toString().trimmed();
  if (!stored.isEmpty() && !stored.contains(u'/')) names << stored;
  QStringList failed;
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
      if (e.isDir() || !IsAlbumCacheFileName(e.fileName(), names)) continue;
      QFile f(e.filePath());
      if (!f.remove()) failed << e.fileName() + QStringLiteral(": ") + f.errorString();
    }
  }
  if (!failed.isEmpty())
    MessageDlg(QStringLiteral("\n\rSorry, some cache files could not be deleted:\n") + failed.join(u'\n'), mtWarning, {mbOK});
  ClearCache->setEnabled(false);
}

void TViewerOptions::FormClose() {
  ClearCache->setEnabled(true);
  const bool ok = WriteToAppStorage(fStorage, ViewerOptionsSection);
  if (OnSaved) OnSaved(ok, fStorage != nullptr ? fStorage->LastError() : String());
}

void TViewerOptions::closeEvent(QCloseEvent* Event) {
  FormClose();
  QDialog::closeEvent(Event);
}

// ---- File associations -----------------------------------------------------------

void TViewerOptions::SetAllFileTypes(bool Checked) {
  for (int i = 1; i <= FileTypeGroupCount; ++i) SetValue(QStringLiteral("FileReg%1").arg(i), Checked);
}

void TViewerOptions::SelectAllButtonClick() { SetAllFileTypes(true); }

void TViewerOptions::DeSelectAllButtonClick() { SetAllFileTypes(false); }

void TViewerOptions::RegisterButtonClick() { RegisterChosenFileTypes(true); }

void TViewerOptions::UnRegisterButtonClick() { RegisterChosenFileTypes(false); }

void TViewerOptions::RegisterChosenFileTypes(bool Register) {
  TFileTypeChoice choice{};
  for (int i = 0; i < FileTypeGroupCount; ++i) choice[size_t(i)] = Checked(QStringLiteral("FileReg%1").arg(i + 1));
  // Nothing chosen ends silently; a failure is told, since nothing else
  // would show the user that the types still open elsewhere.
  String error;
  if (RegisterFileTypes(choice, Register, &error) == TAssociationResult::Failed)
    MessageDlg(QStringLiteral("\n\rSorry, ") + error, mtWarning, {mbOK});
}
