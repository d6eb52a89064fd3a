#include "velora/remote/remote_protocol.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

QByteArray Header(uint32_t Size) {
  QByteArray h(4, '\0');
  h[0] = static_cast<char>(Size >> 24);
  h[1] = static_cast<char>(Size >> 16);
  h[2] = static_cast<char>(Size >> 8);
  h[3] = static_cast<char>(Size);
  return h;
}

struct FeedCase {
  const char* name;
  std::vector<QByteArray> chunks;
  std::vector<QByteArray> frames;  // whole frames handed out before any failure
  const char* error;               // empty: the stream is sound
};

TEST(RemoteFrameReader, HandsOutWholeFramesAndRefusesMalformedOnes) {
  const QByteArray hello = EncodeRemoteFrame("HELLO");
  const QByteArray two = hello + EncodeRemoteFrame("AUTH ab");
  const std::vector<FeedCase> cases = {
      {"one frame", {hello}, {"HELLO"}, ""},
      {"split inside the header", {hello.left(2), hello.mid(2)}, {"HELLO"}, ""},
      {"split inside the payload", {hello.left(6), hello.mid(6)}, {"HELLO"}, ""},
      {"two in one read", {two}, {"HELLO", "AUTH ab"}, ""},
      {"byte by byte", [&] {
         std::vector<QByteArray> bytes;
         for (char c : two) bytes.push_back(QByteArray(1, c));
         return bytes;
       }(), {"HELLO", "AUTH ab"}, ""},
      {"incomplete frame waits", {Header(10) + "abc"}, {}, ""},
      {"largest frame", {Header(RemoteFrameMax) + QByteArray(RemoteFrameMax, 'x')}, {QByteArray(RemoteFrameMax, 'x')},
       ""},
      {"one byte over the cap", {Header(RemoteFrameMax + 1)}, {}, "more than"},
      {"length of four gigabytes", {QByteArray(4, '\xff')}, {}, "more than"},
      {"empty frame", {Header(0)}, {}, "empty frame"},
      {"good frame then oversize", {hello + Header(RemoteFrameMax + 1)}, {"HELLO"}, "more than"},
  };
  for (const FeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRemoteFrameReader reader;
    bool ok = true;
    std::vector<QByteArray> got;
    for (const QByteArray& chunk : c.chunks) {
      ok = reader.Feed(chunk) && ok;
      while (auto f = reader.Next()) got.push_back(*f);
    }
    EXPECT_EQ(got, c.frames);
    EXPECT_EQ(ok, *c.error == 0);
    EXPECT_TRUE(reader.Error().contains(QString::fromLatin1(c.error))) << (reader.Error()).toStdString();
    if (!ok) {
      EXPECT_FALSE(reader.Feed(hello)) << "a failed reader reads nothing more";
      EXPECT_FALSE(reader.Next().has_value());
    }
  }
}

TEST(RemoteMessage, SplitsVerbAndRefusesWhatIsNotPlainText) {
  struct Case {
    QByteArray frame;
    bool ok;
    const char16_t* verb;
    const char16_t* rest;
  };
  const Case cases[] = {
      {"WELCOME", true, u"WELCOME", u""},
      {"ACTION NextImage", true, u"ACTION", u"NextImage"},
      {"RESOURCE SendMySettings -1:0:0:0:0:0", true, u"RESOURCE", u"SendMySettings -1:0:0:0:0:0"},
      {"RESOURCE X a\nb", true, u"RESOURCE", u"X a\nb"},
      {"GET \xc3\xa9t\xc3\xa9", true, u"GET", u"\u00e9t\u00e9"},
      {" ACTION x", false, u"", u""},
      {"ACT\xc3\x89 x", false, u"", u""},
      {"ACTION \xff\xfe", false, u"", u""},
      {QByteArray("ACTION a\0b", 10), false, u"", u""},
      {"ACTION a\x1b[2J", false, u"", u""},
      {"ACT-ION", false, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.toStdString());
    const auto m = ParseRemoteMessage(c.frame);
    ASSERT_EQ(m.has_value(), c.ok);
    if (!m) continue;
    EXPECT_EQ(m->Verb, QString::fromUtf16(c.verb));
    EXPECT_EQ(m->Rest, QString::fromUtf16(c.rest));
  }
}

TEST(RemoteMessage, EncodedMessagesReadBack) {
  TRemoteFrameReader reader;
  ASSERT_TRUE(reader.Feed(EncodeRemoteMessage(QStringLiteral("DONE"), QStringLiteral("RotateCW")) +
                          EncodeRemoteMessage(QStringLiteral("WELCOME"))));
  const auto a = ParseRemoteMessage(*reader.Next());
  const auto b = ParseRemoteMessage(*reader.Next());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Verb + u'|' + a->Rest, QStringLiteral("DONE|RotateCW"));
  EXPECT_EQ(b->Verb + u'|' + b->Rest, QStringLiteral("WELCOME|"));
}

}  // namespace
