#include "velora/remote/remote_texts.h"

#include "velora/remote/remote_protocol.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(RemoteActions, OnlyTheFifteenNamesRunAnything) {
  const QStringList& names = RemoteActionNames();
  ASSERT_EQ(names.size(), 15);
  for (qsizetype i = 0; i < names.size(); ++i) {
    const auto a = RemoteActionByName(names[i]);
    ASSERT_TRUE(a.has_value()) << (names[i]).toStdString();
    EXPECT_EQ(static_cast<qsizetype>(*a), i);
  }
  for (const char* bad : {"", "nextimage", "NextImage ", "NextImage\n", "Quit", "SetRemoteMode", "StartShow;StopShow"})
    EXPECT_FALSE(RemoteActionByName(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(RemoteTexts, LinesJoinWithQuotesWhereNeeded) {
  struct Case {
    QStringList lines;
    const char16_t* text;
  };
  const Case cases[] = {
      {{u"a"_qs, u"b"_qs}, u"a:b"},
      {{u"a b"_qs}, u"\"a b\""},
      {{u"x:y"_qs}, u"\"x:y\""},
      {{u"say \"hi\""_qs}, u"\"say \"\"hi\"\"\""},
      {{u"tab\there"_qs}, u"\"tab\there\""},
      {{u"a"_qs, QString(), u"b"_qs}, u"a::b"},
      {{QString()}, u"\"\""},
      {{}, u""},
      {{u"\u00e9t\u00e9"_qs}, u"\u00e9t\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinRemoteLines(c.lines), QString::fromUtf16(c.text)) << (c.lines.join('|')).toStdString();
}

TEST(RemoteTexts, SettingsFlagsInTheirOrder) {
  TVeloraRemoteFlags turnAuto;
  turnAuto.AutoChange = turnAuto.Turn = true;
  EXPECT_EQ(RemoteSettingsText(turnAuto), u"-1:-1:0:0:0:0"_qs);
  TVeloraRemoteFlags randomFull;
  randomFull.Random = randomFull.FullScreen = true;
  EXPECT_EQ(RemoteSettingsText(randomFull), u"0:0:-1:0:0:-1"_qs);
  TVeloraRemoteFlags reverse;
  reverse.Reverse = true;
  EXPECT_EQ(RemoteSettingsText(reverse), u"0:0:0:0:-1:0"_qs);
}

TEST(RemoteTexts, ImageListNamesImagesWithoutFolders) {
  struct Case {
    const char* name;
    TVeloraRemoteImages images;
    bool share;
    const char16_t* text;
  };
  auto images = [](const char16_t* shown, const char16_t* loaded, bool forward, bool overlay, bool maskEmpty,
                   const char16_t* text) {
    TVeloraRemoteImages i;
    i.ShownImage = QString::fromUtf16(shown);
    i.LoadedImage = QString::fromUtf16(loaded);
    i.LoadNextImageOk = forward;
    i.OverlayOn = overlay;
    i.MaskEmpty = maskEmpty;
    i.OverlayText = QString::fromUtf16(text);
    return i;
  };
  const Case cases[] = {
      {"overlay off", images(u"/pics/a b.jpg", u"/d/x.jpg", true, false, false, u"ignored"), false,
       u"\"Current Image: a b.jpg\":\"Next Image: x.jpg\""},
      {"after a step back", images(u"/p/b.jpg", u"/p/a.jpg", false, false, true, u""), false,
       u"\"Current Image: b.jpg\":\"Previous Image: a.jpg\""},
      {"a Windows path too", images(u"C:\\Pics\\a b.jpg", u"D:\\x.jpg", true, false, true, u""), false,
       u"\"Current Image: a b.jpg\":\"Next Image: x.jpg\""},
      {"overlay on, empty text", images(u"/p/a.jpg", u"/p/b.jpg", true, true, false, u""), false,
       u"\"Current Image: a.jpg\":\"Next Image: b.jpg\"::\"-- Image Info --\":"},
      {"overlay on, mask empty", images(u"/p/a.jpg", u"/p/b.jpg", true, true, true, u"x"), false,
       u"\"Current Image: a.jpg\":\"Next Image: b.jpg\""},
      {"overlay text without folders", images(u"/p/a.jpg", u"/p/b.jpg", true, true, false, u"/home/u/My Pics/a.jpg"),
       false, u"\"Current Image: a.jpg\":\"Next Image: b.jpg\"::\"-- Image Info --\":a.jpg"},
      {"overlay text shared whole", images(u"/p/a.jpg", u"/p/b.jpg", true, true, false, u"/home/u/a.jpg 50.1N"),
       true, u"\"Current Image: a.jpg\":\"Next Image: b.jpg\"::\"-- Image Info --\":\"/home/u/a.jpg 50.1N\""},
      {"name with a colon", images(u"/p/a:1.jpg", u"/p/b.jpg", true, false, true, u""), false,
       u"\"Current Image: a:1.jpg\":\"Next Image: b.jpg\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoteImageListText(c.images, c.share), QString::fromUtf16(c.text)) << c.name;
}

TEST(RemoteTexts, StripFoldersKeepsTheRest) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"File: /home/u/a.jpg", u"File: a.jpg"},
      {u"/a/b/c.jpg\nISO 100", u"c.jpg\nISO 100"},
      {u"D:\\Pics\\x.jpg", u"x.jpg"},
      {u"1/125 s f/2.8", u"1/125 s f/2.8"},
      {u"no path", u"no path"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripFolders(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(RemoteTexts, StatusLabels) {
  EXPECT_EQ(RemoteClientStatus(true), u"Client Status: Listening.."_qs);
  EXPECT_EQ(RemoteClientStatus(false), u"Client Status: Disconnected"_qs);
  EXPECT_EQ(RemoteServerStatus(true, u"10:00:00"_qs), u"Server Status: Started @10:00:00"_qs);
  EXPECT_EQ(RemoteServerStatus(false, u"10:00:01"_qs), u"Server Status: Stopped @10:00:01"_qs);
}

TEST(RemoteTexts, ThePairingBoxNamesWhereVeloraListensAndTheAddressToType) {
  struct Case {
    const char* name;
    QStringList listening;
    uint16_t port;
    bool usual;
    QString where;    // the "Velora listens" line, or empty when it has none
    const char16_t* command;
  };
  // Texts only: no socket is opened; the usual port is left out of the command.
  const QString kDefault = QString::number(RemoteDefaultPort);
  const Case cases[] = {
      {"loopback last", {u"127.0.0.1"_qs, u"::1"_qs, u"192.168.1.20"_qs}, RemoteDefaultPort, true,
       u"Velora listens on port "_qs + kDefault + u" at 127.0.0.1, ::1, 192.168.1.20."_qs, u"VeloraRemote pair 192.168.1.20 CODE"},
      {"another port", {u"192.168.1.20"_qs}, 5000, false, u"Velora listens on port 5000 at 192.168.1.20."_qs,
       u"VeloraRemote pair 192.168.1.20:5000 CODE"},
      {"IPv6 in brackets", {u"::1"_qs, u"fe80::1%2"_qs, u"fd00::2"_qs}, 5000, false,
       u"Velora listens on port 5000 at ::1, fe80::1%2, fd00::2."_qs, u"VeloraRemote pair [fd00::2]:5000 CODE"},
      {"loopback alone", {u"127.0.0.1"_qs}, RemoteDefaultPort, true, u"Velora listens on port "_qs + kDefault + u" at 127.0.0.1."_qs,
       u"VeloraRemote pair 127.0.0.1 CODE"},
      {"nowhere known", {}, RemoteDefaultPort, true, QString(), u"VeloraRemote pair HOST CODE"},
  };
  for (const Case& c : cases) {
    const QString text = RemotePairingText(u"ABCD-EFGH"_qs, c.listening, c.port, c.usual);
    EXPECT_TRUE(text.startsWith(u"Pairing code for the remote control (shown only now):\n\rABCD-EFGH\n\r"_qs)) << c.name;
    if (!c.where.isEmpty()) EXPECT_TRUE(text.contains(c.where)) << c.name << ": " << text.toStdString();
    else EXPECT_FALSE(text.contains(u"listens"_qs)) << c.name;
    EXPECT_TRUE(text.endsWith(u"On the other device: "_qs + QString::fromUtf16(c.command))) << c.name << ": " << text.toStdString();
  }
}

TEST(RemoteTexts, TheListenWarningNamesEachAddressThatFailed) {
  // Texts only: no socket is opened here.
  EXPECT_EQ(RemoteListenProblemText({u"127.0.0.1 port 5000: The bound address is already in use"_qs},
                                    {u"::1"_qs, u"fe80::1%2"_qs}, 5000),
            u"The remote control could not listen on 127.0.0.1 port 5000: The bound address is already in use. "
            u"Another program may hold the port there; a companion that looks there does not reach Velora. Velora "
            u"listens on port 5000 at ::1, fe80::1%2."_qs);
}

}  // namespace
