// What the Editor's program tests read from its logs.
#pragma once

#include "editor/document_caption.h"

#include <QString>
#include <QStringList>

// The documents of a logged MainForm.Documents value as "name W x H",
// joined by "|": the zoom, which follows the window's size, left out.
inline QString DocumentSizes(const QString& Documents) {
  QStringList sizes;
  for (const QString& c : Documents.split(u'|', Qt::SkipEmptyParts)) {
    const qsizetype open = c.lastIndexOf(QStringLiteral(" - ("));
    sizes << DocumentNameOf(c) + u' ' + c.mid(open + 4, c.indexOf(u')', open) - open - 4);
  }
  return sizes.join(u'|');
}

// The file names of a logged MainForm.Documents value, in tab order.
inline QStringList DocumentNames(const QString& Documents) {
  QStringList names;
  for (const QString& c : Documents.split(u'|', Qt::SkipEmptyParts)) names << DocumentNameOf(c);
  return names;
}
