#include "imaging/view/thumbnails/thumbnail_delegate.h"

#include "imaging/codecs/icon_handles.h"
#include "imaging/view/thumbnails/thumbnail_list_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kCaptionLines = 2;

bool IsReportStyle(TEasyListStyle S) { return S == elsReport || S == elsReportThumb; }

}  // namespace

QIcon IEFileTypeIcon(const TShellEntry& Entry) {
  // One look-up per type: theme icons are found by name on disk.
  static QHash<QString, QIcon> icons;
  const QString key = Entry.IsFolder ? QStringLiteral("/") : QFileInfo(Entry.Name).suffix().toLower();
  auto it = icons.find(key);
  if (it == icons.end()) it = icons.insert(key, IEGetShellFileIcon(Entry.Path));
  return *it;
}

TEasyListDelegate::TEasyListDelegate(TVirtualExplorerEasyListview* View) : QStyledItemDelegate(View), fView(View) {}

void TEasyListDelegate::setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const {
  const auto* edit = qobject_cast<QLineEdit*>(Editor);
  if (edit == nullptr || !Index.isValid() || Index.row() >= fView->Model().rowCount()) return;
  const TShellEntry& e = fView->Model().Entry(Index.row());
  const String name = edit->text().trimmed();
  if (name.isEmpty() || name == e.Name) return;
  if (fView->OnEdited) fView->OnEdited(e.Path, name);
}

QSize TEasyListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  const TEasyListStyle style = fView->View();
  QSize cell = fView->CellSize(style);
  // Report rows span the view.
  if (IsReportStyle(style)) cell.setWidth(std::max(cell.width(), fView->viewport()->width()));
  return cell;
}

QRect TEasyListDelegate::ThumbnailRect(const QRect& Cell) const {
  const int border = fView->ThumbnailBorder();
  const int textHeight = fView->fontMetrics().height();
  switch (fView->View()) {
    case elsThumbnail:
    case elsFilmStrip: {
      const int caption = fView->ThumbsManager().HideCaption ? 0 : textHeight * kCaptionLines + 2;
      return Cell.adjusted(border, border, -border, -border - caption);
    }
    case elsReportThumb: {
      const int side = Cell.height() - 2 * border;
      return QRect(Cell.left() + border, Cell.top() + border, side, side);
    }
    case elsIcon: {
      const int side = std::min(48, Cell.width() - 2 * border);
      return QRect(Cell.left() + (Cell.width() - side) / 2, Cell.top() + border, side, side);
    }
    case elsTile: {
      const int side = std::min(48, Cell.height() - 2 * border);
      return QRect(Cell.left() + border, Cell.top() + (Cell.height() - side) / 2, side, side);
    }
    default: {
      const int side = std::min(16, Cell.height());
      return QRect(Cell.left() + 2, Cell.top() + (Cell.height() - side) / 2, side, side);
    }
  }
}

void TEasyListDelegate::PaintIcon(QPainter& P, const TShellEntry& E, const QRect& Box) const {
  const int side = std::min(Box.width(), Box.height());
  const QRect square(Box.left() + (Box.width() - side) / 2, Box.top() + (Box.height() - side) / 2, side, side);
  IEFileTypeIcon(E).paint(&P, square);
}

void TEasyListDelegate::PaintThumbnail(QPainter& P, const TShellEntry& E, const QRect& Box) const {
  const TThumbnailInfo* info = fView->ThumbnailFor(E);
  if (info == nullptr || info->Image.isNull()) {
    // Until it comes, and for files that give none, the type icon at half the box.
    const int side = std::max(16, std::min(Box.width(), Box.height()) / 2);
    PaintIcon(P, E, QRect(Box.center().x() - side / 2, Box.center().y() - side / 2, side, side));
    return;
  }
  const QSize size = info->Image.size().scaled(Box.size(), Qt::KeepAspectRatio).boundedTo(info->Image.size());
  const QSize shown = fView->ThumbsManager().Stretch ? info->Image.size().scaled(Box.size(), Qt::KeepAspectRatio) : size;
  const QRect target(Box.left() + (Box.width() - shown.width()) / 2, Box.top() + (Box.height() - shown.height()) / 2,
                     shown.width(), shown.height());
  P.drawImage(target, info->Image);
  P.setPen(QColor(0xa0, 0xa0, 0xa0));
  P.drawRect(target.adjusted(-1, -1, 0, 0));
  if (fView->OnItemThumbnailDraw) {
    P.save();
    fView->OnItemThumbnailDraw(fView, E, *info, P, target);
    P.restore();
  }
}

void TEasyListDelegate::PaintText(QPainter& P, const QString& Text, const QRect& Box, int Flags) const {
  P.setPen(fView->FontColor);
  const QFontMetrics fm = fView->fontMetrics();
  if (Flags & Qt::TextWordWrap) {
    // At most as many lines as fit, the last one elided.
    const int lines = std::max(1, Box.height() / fm.height());
    QString rest = Text;
    int y = Box.top();
    for (int l = 0; l < lines && !rest.isEmpty(); ++l) {
      int n = rest.size();
      while (n > 1 && fm.horizontalAdvance(rest.left(n)) > Box.width()) --n;
      const QString line = l + 1 == lines ? fm.elidedText(rest, Qt::ElideMiddle, Box.width()) : rest.left(n);
      P.drawText(QRect(Box.left(), y, Box.width(), fm.height()), (Flags & ~Qt::TextWordWrap) | Qt::AlignTop, line);
      rest = l + 1 == lines ? QString() : rest.mid(n);
      y += fm.height();
    }
    return;
  }
  P.drawText(Box, Flags, fm.elidedText(Text, Qt::ElideRight, Box.width()));
}

void TEasyListDelegate::PaintDetails(QPainter& P, const TShellEntry& E, QRect Row) const {
  // Each shown column of the header in its place; the first one starts
  // after the icon or thumbnail.
  const QHeaderView* header = fView->Header();
  bool first = true;
  for (int v = 0; v < header->count(); ++v) {
    const int column = header->logicalIndex(v);
    if (header->isSectionHidden(column)) continue;
    const int x = fView->viewport()->rect().left() + header->sectionViewportPosition(column);
    QRect cell(x, Row.top(), header->sectionSize(column), Row.height());
    if (first) cell.setLeft(std::max(cell.left(), Row.left()));
    first = false;
    if (cell.width() <= 8) continue;
    const TShellColumn c = TShellColumn(column);
    const String text = c == TShellColumn::Name ? E.Name : TShellListModel::ColumnText(E, c);
    const int align = (c == TShellColumn::Size ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    PaintText(P, text, cell.adjusted(4, 0, -4, 0), align);
  }
}

void TEasyListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  if (!Index.isValid() || Index.row() >= fView->Model().rowCount()) return;
  const TShellEntry& e = fView->Model().Entry(Index.row());
  QPainter& p = *Painter;
  p.save();
  const TEasyListStyle style = fView->View();
  QRect cell = Option.rect;
  if (style == elsFilmStrip) {
    // The strip's one row spans the view's height: the cell keeps its own, centred.
    const int h = std::min(cell.height(), fView->CellSize(elsFilmStrip).height());
    cell = QRect(cell.left(), cell.top() + (cell.height() - h) / 2, cell.width(), h);
  }

  if (Option.state & QStyle::State_Selected) {
    QColor fill = fView->SelectionColor;
    fill.setAlpha(Option.state & QStyle::State_HasFocus || fView->hasFocus() ? 110 : 60);
    p.fillRect(cell.adjusted(1, 1, -1, -1), fill);
  } else if (fView->HotTrack && (Option.state & QStyle::State_MouseOver)) {
    p.setPen(fView->HotTrackColor);
    p.drawRect(cell.adjusted(1, 1, -2, -2));
  }

  const QRect thumb = ThumbnailRect(cell);
  const QFontMetrics fm = fView->fontMetrics();
  switch (style) {
    case elsThumbnail:
    case elsFilmStrip:
      PaintThumbnail(p, e, thumb);
      if (!fView->ThumbsManager().HideCaption)
        PaintText(p, e.Name, QRect(cell.left() + 2, thumb.bottom() + 3, cell.width() - 4, fm.height() * kCaptionLines),
                  Qt::AlignHCenter | Qt::TextWordWrap);
      break;
    case elsReportThumb:
      PaintThumbnail(p, e, thumb);
      PaintDetails(p, e, QRect(thumb.right() + 6, cell.top(), cell.right() - thumb.right() - 6, cell.height()));
      break;
    case elsIcon:
      PaintIcon(p, e, thumb);
      PaintText(p, e.Name, QRect(cell.left() + 2, thumb.bottom() + 3, cell.width() - 4, cell.bottom() - thumb.bottom() - 3),
                Qt::AlignHCenter | Qt::TextWordWrap);
      break;
    case elsTile: {
      PaintIcon(p, e, thumb);
      const QRect text(thumb.right() + 6, cell.top() + 4, cell.right() - thumb.right() - 8, fm.height());
      PaintText(p, e.Name, text, Qt::AlignLeft | Qt::AlignVCenter);
      PaintText(p, ShellTypeName(e), text.translated(0, fm.height()), Qt::AlignLeft | Qt::AlignVCenter);
      PaintText(p, TShellListModel::ColumnText(e, TShellColumn::Size), text.translated(0, 2 * fm.height()),
                Qt::AlignLeft | Qt::AlignVCenter);
      break;
    }
    case elsReport:
      PaintIcon(p, e, thumb);
      PaintDetails(p, e, QRect(thumb.right() + 4, cell.top(), cell.right() - thumb.right() - 4, cell.height()));
      break;
    default:  // small icons and the list
      PaintIcon(p, e, thumb);
      PaintText(p, e.Name, QRect(thumb.right() + 4, cell.top(), cell.right() - thumb.right() - 4, cell.height()),
                Qt::AlignLeft | Qt::AlignVCenter);
      break;
  }
  p.restore();
}
