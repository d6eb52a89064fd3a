// Numbered clipboard formats over the application's MIME clipboard.
#include "imaging/pixel/clipboard.h"

#include "platform/os/clipboard.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/string_list.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// --- Registered names ------------------------------------------------------------

std::mutex gRegistryLock;
std::vector<String>& RegisteredNames() {
  static std::vector<String> names;
  return names;
}

const QString kMimeText = QStringLiteral("text/plain");
const QString kMimeBmp = QStringLiteral("image/bmp");
const QString kMimePng = QStringLiteral("image/png");
const QString kNamedPrefix = QStringLiteral("application/x-qt-windows-mime;value=\"");

bool IsRegisteredNumber(TClipboardFormat f) { return f >= kFirstRegisteredClipboardFormat; }

// The MIME type that carries a format on the desktop clipboard; empty when
// the format has no carrier.
QString MimeOfFormat(TClipboardFormat Format) {
  if (Format == CF_UNICODETEXT) return kMimeText;
  if (Format == CF_DIB) return kMimeBmp;
  if (!IsRegisteredNumber(Format)) return {};
  const String name = GetClipboardFormatName(Format);
  if (name.isEmpty()) return {};
  if (name.compare(QLatin1String("PNG"), Qt::CaseInsensitive) == 0) return kMimePng;
  // A name that came from another program's MIME type goes back as it came.
  if (name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(' '))) return name;
  return kNamedPrefix + name + QLatin1Char('"');
}

// The format a MIME type on the desktop clipboard stands for; 0 for none.
TClipboardFormat FormatOfMime(const QString& Mime) {
  if (Mime == kMimeText || Mime.startsWith(kMimeText + QLatin1Char(';'))) return CF_UNICODETEXT;
  if (Mime == kMimeBmp) return CF_DIB;
  if (Mime == kMimePng) return RegisterClipboardFormat(QStringLiteral("PNG"));
  if (Mime.startsWith(kNamedPrefix) && Mime.endsWith(QLatin1Char('"')) && Mime.size() > kNamedPrefix.size() + 1)
    return RegisterClipboardFormat(Mime.mid(kNamedPrefix.size(), Mime.size() - kNamedPrefix.size() - 1));
  // Qt's in-process image and the platform's own atoms are no formats of their own.
  if (Mime.startsWith(QLatin1String("application/x-qt-")) || !Mime.contains(QLatin1Char('/'))) return 0;
  return RegisterClipboardFormat(Mime);
}

// --- The desktop clipboard -----------------------------------------------------------

// The clipboard belongs to the GUI thread of a GUI application.
bool OnGuiThread() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app && QThread::currentThread() == app->thread();
}

struct Session {
  bool open = false;
  // What this process has put on the clipboard since it opened it, in order of
  // placement; empty until the first change.
  bool changed = false;
  std::vector<TClipboardItem> contents;
};
Session gSession;  // GUI thread only

bool IsTextMime(const QString& mime) { return mime == kMimeText || mime.startsWith(kMimeText + QLatin1Char(';')); }
bool IsImageMime(const QString& mime) { return mime.startsWith(QLatin1String("image/")); }

void TakeCurrentContents() {
  gSession.contents.clear();
  for (const QString& mime : ClipboardFormats()) {
    // Qt's in-process stand-ins carry no bytes of their own.
    if (mime.startsWith(QLatin1String("application/x-qt-image"))) continue;
    gSession.contents.push_back({mime, ClipboardGetData(mime)});
  }
}

// Hands what the session holds to the desktop clipboard, so that it shows at
// once, as it did where this code came from, not only when closed.
void Publish() {
  if (gSession.contents.empty())
    ClipboardClear();
  else
    ClipboardSetItems(gSession.contents);
}

std::vector<uint8_t> ToBytes(const QByteArray& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

// UTF-16 code units up to the first zero (or the end of the block).
QString TextFromBlock(const uint8_t* p, size_t size) {
  QString text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const char16_t c = char16_t(TByteReader::Load16(p + i, true));
    if (c == 0) break;
    text.append(QChar(c));
  }
  return text;
}

TIEGlobalMemory BlockFromText(const QString& text) {
  TIEGlobalMemory block = TIEGlobalMemory::Allocate((size_t(text.size()) + 1) * 2);
  if (block.IsNull()) return block;
  uint8_t* p = block.Lock();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    p[2 * i] = uint8_t(c);
    p[2 * i + 1] = uint8_t(c >> 8);
  }
  return block;  // the terminating zero is already there
}

void PutLE32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(char(uint8_t(v >> (8 * i))));
}

// Where the pixel bits of a packed DIB start: after the header, the colour
// masks and the colour table. Each field is checked against the block; a
// block too short to tell gives its whole length.
size_t DibBitsOffset(const uint8_t* p, size_t size) {
  const TByteReader dib(p, size);
  if (!dib.Has(0, 4)) return size;
  const uint32_t headerSize = dib.LE32At(0);
  if (headerSize == 12 && dib.Has(0, 12)) {
    const uint16_t bits = dib.LE16At(10);
    const size_t colours = bits <= 8 ? (size_t(1) << bits) : 0;
    return std::min(size, 12 + 3 * colours);
  }
  if (headerSize < 40 || headerSize > size) return size;
  const uint16_t bits = dib.LE16At(14);
  const uint32_t compression = dib.LE32At(16);
  const uint32_t used = dib.LE32At(32);
  size_t offset = headerSize;
  if (headerSize == 40 && (compression == 3 || compression == 6)) offset += compression == 3 ? 12 : 16;
  size_t colours = used;
  if (bits <= 8 && colours == 0) colours = size_t(1) << bits;
  if (colours > 256 && bits <= 8) colours = 256;
  if (colours > size) return size;  // no table can be longer than the block
  offset += 4 * colours;
  return std::min(size, offset);
}

// A BMP file made of a packed DIB: the 14-byte file header in front.
QByteArray BmpFileFromDib(const uint8_t* p, size_t size) {
  QByteArray file;
  file.reserve(qsizetype(size + 14));
  file.append("BM", 2);
  PutLE32(file, uint32_t(std::min<size_t>(size + 14, 0xFFFFFFFFu)));
  PutLE32(file, 0);
  PutLE32(file, uint32_t(14 + DibBitsOffset(p, size)));
  file.append(reinterpret_cast<const char*>(p), qsizetype(size));
  return file;
}

// A packed DIB of whatever image the clipboard offers: our own BMP file, or
// any image another program put there in a format Qt reads; null when none.
TIEGlobalMemory DibOfClipboard() {
  const QStringList formats = ClipboardFormats();
  QByteArray file;
  if (formats.contains(kMimeBmp)) {
    const std::vector<uint8_t> bmp = ClipboardGetData(kMimeBmp);
    file = QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size()));
  }
  if (!(file.size() > 14 && file.startsWith("BM"))) {
    file.clear();
    for (const QString& mime : formats) {
      if (!IsImageMime(mime) || mime == kMimeBmp) continue;
      const std::vector<uint8_t> bytes = ClipboardGetData(mime);
      const QImage image = QImage::fromData(bytes.data(), qsizetype(bytes.size()));
      if (image.isNull()) continue;
      QBuffer buffer(&file);
      buffer.open(QIODevice::WriteOnly);
      if (image.save(&buffer, "BMP")) break;
      file.clear();
    }
  }
  if (file.size() <= 14 || !file.startsWith("BM")) return {};
  return TIEGlobalMemory::FromBytes(file.constData() + 14, size_t(file.size() - 14));
}

// The formats on the clipboard now, each once, in the order offered.
std::vector<TClipboardFormat> CurrentFormats() {
  std::vector<TClipboardFormat> formats;
  auto add = [&](TClipboardFormat f) {
    if (f && std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
  };
  const QStringList mimes = ClipboardFormats();
  for (const QString& mime : mimes) add(FormatOfMime(mime));
  // Any image can be read as a DIB.
  if (std::any_of(mimes.begin(), mimes.end(), IsImageMime)) add(CF_DIB);
  return formats;
}

}  // namespace

TClipboardFormat RegisterClipboardFormat(const String& Name) {
  if (Name.isEmpty()) return 0;
  std::lock_guard lock(gRegistryLock);
  auto& names = RegisteredNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].compare(Name, Qt::CaseInsensitive) == 0) return kFirstRegisteredClipboardFormat + TClipboardFormat(i);
  if (names.size() >= 0x3FFF) return 0;  // the numbering space is full
  names.push_back(Name);
  return kFirstRegisteredClipboardFormat + TClipboardFormat(names.size() - 1);
}

String GetClipboardFormatName(TClipboardFormat Format) {
  if (!IsRegisteredNumber(Format)) return {};
  std::lock_guard lock(gRegistryLock);
  const auto& names = RegisteredNames();
  const size_t i = Format - kFirstRegisteredClipboardFormat;
  return i < names.size() ? names[i] : String();
}

bool OpenClipboard() {
  if (!OnGuiThread()) return false;
  if (!gSession.open) gSession = Session{};
  gSession.open = true;
  return true;
}

bool CloseClipboard() {
  if (!OnGuiThread() || !gSession.open) return false;
  gSession = Session{};
  return true;
}

bool IsClipboardOpen() { return OnGuiThread() && gSession.open; }

bool EmptyClipboard() {
  if (!OnGuiThread() || !gSession.open) return false;
  gSession.changed = true;
  gSession.contents.clear();
  Publish();
  return true;
}

bool SetClipboardData(TClipboardFormat Format, const TIEGlobalMemory& Data) {
  return SetClipboardData(Format, Data.Lock(), Data.Size());
}

bool SetClipboardData(TClipboardFormat Format, const void* Data, size_t Size) {
  if (!OnGuiThread() || !gSession.open || (!Data && Size)) return false;
  const QString mime = MimeOfFormat(Format);
  if (mime.isEmpty()) return false;
  const auto* p = static_cast<const uint8_t*>(Data);
  QByteArray bytes;
  if (Format == CF_UNICODETEXT)
    bytes = TextFromBlock(p, Size).toUtf8();
  else if (Format == CF_DIB)
    bytes = BmpFileFromDib(p, Size);
  else
    bytes = QByteArray(reinterpret_cast<const char*>(p), qsizetype(Size));
  // A format added without emptying first joins what is there.
  if (!gSession.changed) TakeCurrentContents();
  gSession.changed = true;
  std::erase_if(gSession.contents, [&](const TClipboardItem& item) { return FormatOfMime(item.Mime) == Format; });
  gSession.contents.push_back({mime, ToBytes(bytes)});
  Publish();
  return true;
}

TIEGlobalMemory GetClipboardData(TClipboardFormat Format) {
  if (!OnGuiThread() || !gSession.open) return {};
  if (Format == CF_UNICODETEXT) {
    const QStringList formats = ClipboardFormats();
    if (std::none_of(formats.begin(), formats.end(), IsTextMime)) return {};
    return BlockFromText(ClipboardGetText());
  }
  if (Format == CF_DIB) return DibOfClipboard();
  const QString mime = MimeOfFormat(Format);
  if (mime.isEmpty() || !ClipboardHasFormat(mime)) return {};
  const std::vector<uint8_t> bytes = ClipboardGetData(mime);
  return TIEGlobalMemory::FromBytes(bytes.data(), bytes.size());
}

bool IsClipboardFormatAvailable(TClipboardFormat Format) {
  if (!OnGuiThread() || !Format) return false;
  const auto formats = CurrentFormats();
  return std::find(formats.begin(), formats.end(), Format) != formats.end();
}

TClipboardFormat EnumClipboardFormats(TClipboardFormat Format) {
  if (!OnGuiThread() || !gSession.open) return 0;
  const auto formats = CurrentFormats();
  if (Format == 0) return formats.empty() ? 0 : formats.front();
  auto it = std::find(formats.begin(), formats.end(), Format);
  if (it == formats.end() || ++it == formats.end()) return 0;
  return *it;
}

bool OpenClipboardRetry(bool ProcessMessages) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard()) return true;
    QThread::msleep(20);
    if (ProcessMessages && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
      QCoreApplication::processEvents();
  }
  return false;
}

bool CopyTextToClipboard(const String& Text, bool OpenAndClose) {
  if (OpenAndClose) {
    if (!OpenClipboardRetry(false)) return false;
    EmptyClipboard();
  }
  const TIEGlobalMemory block = BlockFromText(Text);
  const bool placed = !block.IsNull() && SetClipboardData(CF_UNICODETEXT, block);
  if (OpenAndClose) CloseClipboard();
  return placed;
}

String GetClipboardText() {
  const TIEGlobalMemory block = GetClipboardData(CF_UNICODETEXT);
  return TextFromBlock(block.Lock(), block.Size());
}

TClipboardFormat FindClipboardFormat(const String& Name) {
  for (TClipboardFormat f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    if (IsRegisteredNumber(f) && GetClipboardFormatName(f).compare(Name, Qt::CaseInsensitive) == 0) return f;
  }
  return 0;
}

std::unique_ptr<TStringList> GetClipboardFormatNames() {
  auto names = std::make_unique<TStringList>();
  for (TClipboardFormat f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    const String name = GetClipboardFormatName(f);
    if (!name.isEmpty()) names->AddObject(name, ClipboardFormatAsObject(f));
  }
  return names;
}
