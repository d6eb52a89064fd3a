// The thumbnail list's styles and sort orders, each command in three copies
// (a pop-up behind a tool button, the View menu, the lists' context menu),
// and the rating and label glyphs drawn over its thumbnails.
#include "viewer/viewer_main.h"

#include "imaging/view/thumbnails/thumbnail_list_view.h"
#include "viewer/core/mark_glyphs.h"
#include "viewer/core/photo_marks.h"
#include "viewer/viewer_options.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct TStyleCommand {
  const char* Name;  // the entries' names without their number
  const char* Caption;
};
constexpr TStyleCommand kStyles[8] = {{"ViewStyleIcon", "Icon"},
                                      {"ViewStyleSmallIcon", "Small Icon"},
                                      {"ViewStyleList", "List"},
                                      {"ViewStyleReport", "Report"},
                                      {"ViewStyleThumbnails", "Thumbnails"},
                                      {"ViewStyleTile", "Tile"},
                                      {"ViewStyleReportThumb", "Report Thumb"},
                                      {"ViewStyleFilmStrip", "FilmStrip"}};

struct TSortCommand {
  const char* Name;  // "Name" gives NameAscending1 ... NameDescending3
  const char* Caption;
  TShellColumn Column;
};
constexpr TSortCommand kSorts[3] = {{"Name", "Name", TShellColumn::Name},
                                    {"Size", "Size", TShellColumn::Size},
                                    {"DateModified", "Date Modified", TShellColumn::Modified}};

}  // namespace


void TMainForm1::BuildStyleMenus(QMenu* View) {
  auto entry = [this](const QString& Name, const char* Caption) {
    auto* a = new QAction(QString::fromLatin1(Caption), this);
    a->setObjectName(Name);
    return a;
  };
  StylePopupMenu1 = new QMenu(this);
  StylePopupMenu1->setObjectName(QStringLiteral("StylePopupMenu1"));
  ChangeView1 = View->addMenu(QStringLiteral("Change View"));
  ChangeView1->setObjectName(QStringLiteral("ChangeView1"));
  ChangeView2 = PopupMenuNew->addMenu(QStringLiteral("Change View"));
  ChangeView2->setObjectName(QStringLiteral("ChangeView2"));
  QMenu* styleMenus[3] = {StylePopupMenu1, ChangeView1, ChangeView2};
  for (int style = 0; style < 8; ++style) {
    for (int copy = 0; copy < 3; ++copy) {
      QAction* a = entry(QString::fromLatin1(kStyles[style].Name) + QString::number(copy + 1), kStyles[style].Caption);
      a->setCheckable(true);
      a->setChecked(style == elsThumbnail);
      // Every copy runs the one handler of its style, which sets all checks.
      connect(a, &QAction::triggered, this, [this, style] { ChooseViewStyle(style); });
      styleMenus[copy]->addAction(a);
      StyleEntries[style][copy] = a;
    }
  }

  SortPopupMenu1 = new QMenu(this);
  SortPopupMenu1->setObjectName(QStringLiteral("SortPopupMenu1"));
  SortAscending1 = View->addMenu(QStringLiteral("Sort Ascending"));
  SortAscending1->setObjectName(QStringLiteral("SortAscending1"));
  SortDescending1 = View->addMenu(QStringLiteral("Sort Descending"));
  SortDescending1->setObjectName(QStringLiteral("SortDescending1"));
  SortAscending2 = PopupMenuNew->addMenu(QStringLiteral("Sort Ascending"));
  SortAscending2->setObjectName(QStringLiteral("SortAscending2"));
  SortDescending2 = PopupMenuNew->addMenu(QStringLiteral("Sort Descending"));
  SortDescending2->setObjectName(QStringLiteral("SortDescending2"));
  for (int command = 0; command < 3; ++command) {
    for (bool ascending : {true, false}) {
      const QString name = QString::fromLatin1(kSorts[command].Name) +
                           (ascending ? QStringLiteral("Ascending") : QStringLiteral("Descending"));
      const QString popupCaption = QString::fromLatin1(kSorts[command].Caption) +
                                   (ascending ? QStringLiteral(" Ascending") : QStringLiteral(" Descending"));
      const int slot = command * 2 + (ascending ? 0 : 1);
      QMenu* targets[3] = {SortPopupMenu1, ascending ? SortAscending1 : SortDescending1,
                           ascending ? SortAscending2 : SortDescending2};
      for (int copy = 0; copy < 3; ++copy) {
        QAction* a = entry(name + QString::number(copy + 1), kSorts[command].Caption);
        if (copy == 0) a->setText(popupCaption);
        // The context menu's copies carry no check mark.
        a->setCheckable(copy < 2);
        connect(a, &QAction::triggered, this, [this, command, ascending] { SortThumbnails(command, ascending); });
        targets[copy]->addAction(a);
        SortEntries[slot][copy] = a;
      }
    }
  }

  // The Thumbview tab's own tool bar over the thumbnails.
  ThumbToolBar = new QToolBar(ThumbPage);
  ThumbToolBar->setObjectName(QStringLiteral("ThumbToolBar"));
  auto button = [this](const char* Name, const char* Text, const char* Hint) {
    auto* b = new QToolButton(ThumbToolBar);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QString::fromLatin1(Text));
    b->setToolTip(QString::fromLatin1(Hint));
    ThumbToolBar->addWidget(b);
    return b;
  };
  ViewStyleButton1 = button("ViewStyleButton1", "View", "Change View");
  connect(ViewStyleButton1, &QToolButton::clicked, this, [this] { ViewStyleButton1Click(); });
  SortAscending = button("SortAscending", "Ascending", "Sort Ascending by Name,Size or Date");
  connect(SortAscending, &QToolButton::clicked, this, [this] { SortAscendingClick(); });
  SortDescending = button("SortDescending", "Descending", "Sort Descending by Name,Size or Date");
  connect(SortDescending, &QToolButton::clicked, this, [this] { SortDescendingClick(); });
  ThumbSizeButton = button("ThumbSizeButton", "120 X 120", "Set Thumbnail Width,Height or Predefined Size");
  connect(ThumbSizeButton, &QToolButton::clicked, this, [this] { ThumbSizeButtonClick(); });
  if (auto* layout = qobject_cast<QVBoxLayout*>(ThumbPage->layout())) layout->insertWidget(0, ThumbToolBar);

  // The thumbnails share the lists' context menu.
  VirtualExplorerEasyListview1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(VirtualExplorerEasyListview1, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    PopupMenuNew->popup(VirtualExplorerEasyListview1->viewport()->mapToGlobal(P));
  });
  connect(ViewStyleComboBox1, &QComboBox::activated, this, [this] { ViewStyleComboBox1Click(); });
  VirtualExplorerEasyListview1->OnShellNotify = [this](TVirtualExplorerEasyListview*, bool&) {
    // The list reads the folder again after this; the order it had is gone.
    VirtualExplorerEasyListview1AfterShellNotify();
  };
  VirtualExplorerEasyListview1->OnItemThumbnailDraw = [this](TVirtualExplorerEasyListview*, const TShellEntry& Item,
                                                             const TThumbnailInfo&, QPainter& Canvas,
                                                             const QRect& ThumbRect) {
    if (!Item.IsFolder) VirtualExplorerEasyListview1ItemThumbnailDraw(Item.Path, Canvas, ThumbRect);
  };
  ShowStyleMenus(false);
}

const TPhotoMarksCache& TMainForm1::PhotoMarks() const { return *fMarks; }

void TMainForm1::ShowStyleMenus(bool Thumbview) {
  for (QMenu* m : {ChangeView1, ChangeView2, SortAscending1, SortDescending1, SortAscending2, SortDescending2})
    if (m) m->menuAction()->setVisible(Thumbview);
}

void TMainForm1::ViewStyleComboBox1Click() {
  const int index = ViewStyleComboBox1->currentIndex();
  if (index >= 0 && index < kEasyListStyleCount) VirtualExplorerEasyListview1->SetView(TEasyListStyle(index));
}

void TMainForm1::ChooseViewStyle(int Index) {
  if (Index < 0 || Index >= kEasyListStyleCount) return;
  ViewStyleComboBox1->setCurrentIndex(Index);
  ViewStyleComboBox1Click();
  for (int style = 0; style < kEasyListStyleCount; ++style)
    for (QAction* a : StyleEntries[style]) a->setChecked(style == Index);
}

void TMainForm1::ViewStyleButton1Click() { StylePopupMenu1->popup(QCursor::pos()); }

void TMainForm1::SortThumbnails(int Command, bool Ascending) {
  if (Command < 0 || Command > 2) return;
  TShellListModel& model = VirtualExplorerEasyListview1->Model();
  const TShellColumn column = kSorts[Command].Column;
  const Qt::SortOrder order = Ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
  // An order the list already has is not sorted again.
  if (model.SortColumn() != column || model.SortOrder() != order) VirtualExplorerEasyListview1->SortBy(column, order);
  VirtualExplorerEasyListview1->viewport()->update();
  // Checks accumulate; the context menu's copies get none.
  const int slot = Command * 2 + (Ascending ? 0 : 1);
  SortEntries[slot][0]->setChecked(true);
  SortEntries[slot][1]->setChecked(true);
}

void TMainForm1::SortAscendingClick() {
  for (int slot = 0; slot < 6; ++slot) SortEntries[slot][0]->setVisible(slot % 2 == 0);
  SortPopupMenu1->popup(QCursor::pos());
}

void TMainForm1::SortDescendingClick() {
  for (int slot = 0; slot < 6; ++slot) SortEntries[slot][0]->setVisible(slot % 2 == 1);
  SortPopupMenu1->popup(QCursor::pos());
}

void TMainForm1::VirtualExplorerEasyListview1AfterShellNotify() {
  for (auto& copies : SortEntries) copies[0]->setChecked(false);
}

void TMainForm1::VirtualExplorerEasyListview1ItemThumbnailDraw(const String& Path, QPainter& Canvas,
                                                               const QRect& ThumbRect) {
  if (!fOptions || !OptionChecked(QStringLiteral("ShowRatingandColorLabels"))) return;
  if (!HasJpegExtension(Path)) return;
  // Painting comes often: the marks come from the cache, which reads a
  // file again only when it changed.
  const TPhotoMarks marks = fMarks->Marks(Path);
  const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  const int side = 16 * dpi / 96;
  if (marks.Rating >= 1 && marks.Rating <= 5) DrawMarkGlyph(Canvas, marks.Rating - 1, ThumbRect.left(), ThumbRect.top(), side);
  if (marks.Label >= 0 && marks.Label <= 4)
    DrawMarkGlyph(Canvas, marks.Label + 5, ThumbRect.left() + side, ThumbRect.top(), side);
}
