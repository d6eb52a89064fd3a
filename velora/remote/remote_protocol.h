// The wire protocol between Velora and its companion: every message is one
// frame, a 4-byte big-endian length and that many bytes of UTF-8 text whose
// first word is the verb. Frames are small by construction, so anything
// longer than RemoteFrameMax, an empty frame or text that is not UTF-8 is
// malformed, and the peer that sent it is disconnected.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Velora's settings text, the image list and the overlay text fit easily;
// a peer cannot make us buffer more than this per connection.
constexpr uint32_t RemoteFrameMax = 64 * 1024;
// The port Velora listens on unless the user chooses another.
constexpr uint16_t RemoteDefaultPort = 47811;
inline const char RemoteProtocolName[] = "VeloraRemote/1";

// Length prefix plus payload; Payload must not exceed RemoteFrameMax.
QByteArray EncodeRemoteFrame(const QByteArray& Payload);
// A message as text: its verb and the rest after one space.
QByteArray EncodeRemoteMessage(const QString& Verb, const QString& Rest = QString());

// Collects the bytes of one connection and hands out whole frames. After a
// malformed frame it stays failed: nothing more is read from that peer.
class TRemoteFrameReader {
 public:
  // Appends Bytes; false (and Error set) when the stream is malformed.
  bool Feed(const QByteArray& Bytes);
  // The next whole frame, if one has arrived.
  std::optional<QByteArray> Next();
  bool Failed() const { return !fError.isEmpty(); }
  const String& Error() const { return fError; }

 private:
  QByteArray fBuffer;
  std::vector<QByteArray> fFrames;
  size_t fNextFrame = 0;
  String fError;
};

struct TRemoteMessage {
  QString Verb;
  QString Rest;
};

// Splits a frame into verb and rest; nullopt for text that is not UTF-8,
// holds a control character other than tab and line feed, or has no verb.
std::optional<TRemoteMessage> ParseRemoteMessage(const QByteArray& Frame);
