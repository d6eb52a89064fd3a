// Clipboard text and MIME data over QClipboard.
#include "platform/os/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <memory>

namespace {

// The clipboard, when this thread may use it.
QClipboard* Clipboard() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QThread::currentThread() != app->thread()) return nullptr;
  return QGuiApplication::clipboard();
}

QByteArray ToByteArray(const std::vector<uint8_t>& Data) {
  return QByteArray(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
}

}  // namespace

bool ClipboardSetText(const String& Text) {
  QClipboard* c = Clipboard();
  if (c == nullptr) return false;
  c->setText(Text);
  return true;
}

String ClipboardGetText() {
  QClipboard* c = Clipboard();
  return c != nullptr ? c->text() : String();
}

bool ClipboardSetData(const String& Mime, const std::vector<uint8_t>& Data) {
  return ClipboardSetItems({TClipboardItem{Mime, Data}});
}

bool ClipboardSetItems(const std::vector<TClipboardItem>& Items) {
  QClipboard* c = Clipboard();
  if (c == nullptr) return false;
  auto mime = std::make_unique<QMimeData>();
  for (const TClipboardItem& item : Items)
    if (!item.Mime.isEmpty()) mime->setData(item.Mime, ToByteArray(item.Data));
  c->setMimeData(mime.release());  // the clipboard takes it
  return true;
}

std::vector<uint8_t> ClipboardGetData(const String& Mime) {
  QClipboard* c = Clipboard();
  if (c == nullptr) return {};
  const QMimeData* mime = c->mimeData();
  if (mime == nullptr || !mime->hasFormat(Mime)) return {};
  const QByteArray bytes = mime->data(Mime);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool ClipboardHasFormat(const String& Mime) {
  QClipboard* c = Clipboard();
  if (c == nullptr) return false;
  const QMimeData* mime = c->mimeData();
  return mime != nullptr && mime->hasFormat(Mime);
}

QStringList ClipboardFormats() {
  QClipboard* c = Clipboard();
  if (c == nullptr) return {};
  const QMimeData* mime = c->mimeData();
  return mime != nullptr ? mime->formats() : QStringList();
}

void ClipboardClear() {
  if (QClipboard* c = Clipboard()) c->clear();
}
