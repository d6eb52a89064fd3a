// Paints the items of the thumbnail list in its eight styles: icons (large,
// small, in a list), report rows with detail columns, thumbnails in a grid,
// tiles with details beside a large icon, report rows led by a thumbnail and
// a film strip. A thumbnail is framed by the list's border and followed by
// the list's thumbnail-draw hook; an item without one shows its type icon.
#pragma once

#include "platform/widgets/shell/shell_entry.h"

#include <QStyledItemDelegate>

class TVirtualExplorerEasyListview;

class TEasyListDelegate : public QStyledItemDelegate {
 public:
  explicit TEasyListDelegate(TVirtualExplorerEasyListview* View);

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  // An edited name goes to the list's OnEdited hook, which renames the file
  // (or not); the model is never written by the editor.
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;

  // Where the thumbnail (or the large icon) of an item in Cell goes.
  QRect ThumbnailRect(const QRect& Cell) const;

 private:
  void PaintThumbnail(QPainter& P, const TShellEntry& E, const QRect& Box) const;
  void PaintIcon(QPainter& P, const TShellEntry& E, const QRect& Box) const;
  void PaintText(QPainter& P, const QString& Text, const QRect& Box, int Flags) const;
  void PaintDetails(QPainter& P, const TShellEntry& E, QRect Row) const;

  TVirtualExplorerEasyListview* fView;
};

// The icon of the file's type (a folder, or the type its content or name
// tells), at the size asked for; the same icon for the same type.
QIcon IEFileTypeIcon(const TShellEntry& Entry);
