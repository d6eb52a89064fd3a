#include "imaging/codecs/icon_handles.h"

#include "imaging/codecs/ico_reader.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>

#include <memory>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& B, uint32_t V) {
  B.push_back(uint8_t(V));
  B.push_back(uint8_t(V >> 8));
}
void Put32(std::vector<uint8_t>& B, uint32_t V) {
  Put16(B, V);
  Put16(B, V >> 16);
}

}  // namespace

bool IEIconHandleToStream(TStream* Stream, const QImage& Image) {
  if (Stream == nullptr || Image.isNull() || Image.width() > kIEMaxIconSide || Image.height() > kIEMaxIconSide)
    return false;
  const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
  const uint32_t w = uint32_t(argb.width()), h = uint32_t(argb.height());
  const uint32_t colorBytes = w * h * 4;
  const uint32_t maskRow = ((w + 31) / 32) * 4;
  const uint32_t maskBytes = maskRow * h;
  std::vector<uint8_t> b;
  b.reserve(22 + 40 + colorBytes + maskBytes);
  // Directory: reserved, type 1 (icon), one image.
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, 1);
  // The entry: sides as their low bytes (256 is written as 0), the colour
  // count and reserved bytes holding planes x bit count as the system does.
  b.push_back(uint8_t(w));
  b.push_back(uint8_t(h));
  Put16(b, 32);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, 40 + colorBytes + maskBytes);
  Put32(b, 22);
  // The colour bitmap's header, its height doubled for the mask below it.
  Put32(b, 40);
  Put32(b, w);
  Put32(b, h * 2);
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, 0);
  Put32(b, colorBytes);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  // Rows bottom up, blue, green, red, alpha.
  for (int y = int(h) - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (uint32_t x = 0; x < w; ++x) {
      b.push_back(uint8_t(qBlue(row[x])));
      b.push_back(uint8_t(qGreen(row[x])));
      b.push_back(uint8_t(qRed(row[x])));
      b.push_back(uint8_t(qAlpha(row[x])));
    }
  }
  // The AND mask: a set bit is a transparent pixel.
  for (int y = int(h) - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    std::vector<uint8_t> bits(maskRow, 0);
    for (uint32_t x = 0; x < w; ++x)
      if (qAlpha(row[x]) == 0) bits[x / 8] |= uint8_t(0x80u >> (x % 8));
    b.insert(b.end(), bits.begin(), bits.end());
  }
  Stream->WriteBuffer(b.data(), int64_t(b.size()));
  return true;
}

bool IEIconToBitmap(const QIcon& Icon, TIEBitmap* Bitmap, int IconMode, int Side) {
  if (Bitmap == nullptr || Icon.isNull() || Side < 1 || Side > kIEMaxIconSide) return false;
  const QImage image = Icon.pixmap(QSize(Side, Side)).toImage();
  TMemoryStream stream;
  if (!IEIconHandleToStream(&stream, image)) return false;
  stream.SetPosition(0);
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  Bitmap->RemoveAlphaChannel(false);
  TIOParams params;
  std::unique_ptr<TIEMask> mask;
  LoadICOStream(&stream, Bitmap, &params, false, progress, mask, false, IconMode);
  if (mask) Bitmap->AlphaChannel()->CopyFromTIEMask(mask.get());
  return !aborting;
}

QIcon IEGetShellFileIcon(const String& Path) {
  // Made once and never freed: freed after the application ended, it would
  // reach what is already gone.
  static const QFileIconProvider* provider = new QFileIconProvider;
  const QFileInfo info(Path);
  if (info.isDir()) return provider->icon(QFileIconProvider::Folder);
  static const QMimeDatabase mime;
  const QMimeType type = mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = provider->icon(QFileIconProvider::File);
  return icon;
}

bool IEFileIconToBitmap(const String& Path, TIEBitmap* Bitmap, int Side) {
  return IEIconToBitmap(IEGetShellFileIcon(Path), Bitmap, 0, Side);
}
