#include "velora/remote/remote_protocol.h"

#include <QStringDecoder>

QByteArray EncodeRemoteFrame(const QByteArray& Payload) {
  const auto size = static_cast<uint32_t>(Payload.size());
  QByteArray frame;
  frame.reserve(static_cast<qsizetype>(size) + 4);
  frame.append(static_cast<char>((size >> 24) & 0xFF));
  frame.append(static_cast<char>((size >> 16) & 0xFF));
  frame.append(static_cast<char>((size >> 8) & 0xFF));
  frame.append(static_cast<char>(size & 0xFF));
  frame.append(Payload);
  return frame;
}

QByteArray EncodeRemoteMessage(const QString& Verb, const QString& Rest) {
  QString text = Verb;
  if (!Rest.isEmpty()) text += QLatin1Char(' ') + Rest;
  return EncodeRemoteFrame(text.toUtf8());
}

bool TRemoteFrameReader::Feed(const QByteArray& Bytes) {
  if (Failed()) return false;
  fBuffer.append(Bytes);
  for (;;) {
    if (fBuffer.size() < 4) break;
    const auto* p = reinterpret_cast<const uint8_t*>(fBuffer.constData());
    const uint32_t size = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    if (size == 0) {
      fError = QStringLiteral("empty frame");
      break;
    }
    if (size > RemoteFrameMax) {
      fError = QStringLiteral("frame of %1 bytes, more than %2").arg(size).arg(RemoteFrameMax);
      break;
    }
    if (static_cast<uint64_t>(fBuffer.size()) - 4 < size) break;
    fFrames.push_back(fBuffer.mid(4, static_cast<qsizetype>(size)));
    fBuffer.remove(0, static_cast<qsizetype>(size) + 4);
  }
  if (Failed()) {
    fBuffer.clear();
    return false;
  }
  return true;
}

std::optional<QByteArray> TRemoteFrameReader::Next() {
  if (fNextFrame >= fFrames.size()) {
    fFrames.clear();
    fNextFrame = 0;
    return std::nullopt;
  }
  return std::move(fFrames[fNextFrame++]);
}

std::optional<TRemoteMessage> ParseRemoteMessage(const QByteArray& Frame) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(Frame);
  if (decoder.hasError()) return std::nullopt;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7F) return std::nullopt;
  }
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  TRemoteMessage m;
  m.Verb = space < 0 ? text : text.left(space);
  m.Rest = space < 0 ? QString() : text.mid(space + 1);
  if (m.Verb.isEmpty()) return std::nullopt;
  for (const QChar c : m.Verb)
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80)) return std::nullopt;
  return m;
}
