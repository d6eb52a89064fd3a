// Mail sending with a stand-in xdg-email on PATH that records the arguments
// it was given and exits as told.
#include "viewer/favourites/mail_sending.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class MailSending : public ::testing::Test {
 protected:
  void SetUp() override {
    fOldPath = qgetenv("PATH");
    const QString script = fDir.filePath(QStringLiteral("xdg-email"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One argument a line, each ended by a NUL so that line breaks inside
    // an argument show.
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$FAKE_MAIL_ARGS\"\nexit \"${FAKE_MAIL_EXIT:-0}\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", fDir.path().toLocal8Bit() + ":" + fOldPath);
    qputenv("FAKE_MAIL_ARGS", fDir.filePath(QStringLiteral("args")).toLocal8Bit());
  }
  void TearDown() override {
    qputenv("PATH", fOldPath);
    qunsetenv("FAKE_MAIL_ARGS");
    qunsetenv("FAKE_MAIL_EXIT");
  }
  QStringList Recorded() const {
    QFile f(fDir.filePath(QStringLiteral("args")));
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<not run>")};
    QStringList out = QString::fromUtf8(f.readAll()).split(QChar(0));
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
  }
  QString File(const QString& Name, const QByteArray& Bytes) {
    QFile f(fDir.filePath(Name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return fDir.filePath(Name);
  }

  QTemporaryDir fDir;
  QByteArray fOldPath;
};

TEST_F(MailSending, OnlyFilesThatExistAndHoldBytesAreAttached) {
  const QString full = File(QStringLiteral("Ünïcode photo.jpg"), "jpeg bytes");
  const QString empty = File(QStringLiteral("empty.jpg"), "");
  TMailRequest request;
  request.Files = {fDir.filePath(QStringLiteral("missing.jpg")), empty, full};
  EXPECT_EQ(SendFilesByMail(request), MailSuccess);
  EXPECT_EQ(Recorded(), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--attach"), full}));
}

TEST_F(MailSending, RecipientSubjectAndBodyTravelAsArgumentsOfTheirOwn) {
  const struct {
    const char* Name;
    const char* Address;
    QStringList Tail;
  } cases[] = {
      {"", "   ", {}},
      {"", "a@example.org", {QStringLiteral("a@example.org")}},
      {"Ann", "a@example.org", {QStringLiteral("Ann <a@example.org>")}},
      {"", "--attach=/etc/passwd", {}},
  };
  for (const auto& c : cases) {
    TMailRequest request;
    request.RecipientName = QString::fromUtf8(c.Name);
    request.RecipientAddress = QString::fromUtf8(c.Address);
    request.Subject = QStringLiteral("Two lines;\n$(rm -rf ~)");
    EXPECT_EQ(SendFilesByMail(request), MailSuccess);
    EXPECT_EQ(Recorded(), QStringList({QStringLiteral("--utf8"), QStringLiteral("--subject"), request.Subject}) + c.Tail)
        << c.Address;
  }
}

TEST_F(MailSending, ExitStatusesBecomeResultsWithTheirTexts) {
  const struct {
    const char* Exit;
    int32_t Result;
    const char* Text;
  } cases[] = {
      {"0", MailSuccess, "MAPISendMail successfully sent the message."},
      {"1", MailFailure, "One or more unspecified errors occurred; no message was sent."},
      {"2", MailAttachmentNotFound, "The specified attachment was not found; no message was sent."},
      {"3", MailNoDefaultClient, "No default MAPI client"},
      {"4", MailFailure, "One or more unspecified errors occurred; no message was sent."},
      {"9", MailFailure, "One or more unspecified errors occurred; no message was sent."},
  };
  for (const auto& c : cases) {
    qputenv("FAKE_MAIL_EXIT", c.Exit);
    const int32_t result = SendFilesByMail(TMailRequest{});
    EXPECT_EQ(result, c.Result) << c.Exit;
    EXPECT_EQ(GetMapiErrorText(result), QString::fromUtf8(c.Text)) << c.Exit;
  }
  // No mail program at all says so.
  qputenv("PATH", fDir.filePath(QStringLiteral("nowhere")).toLocal8Bit());
  EXPECT_EQ(SendFilesByMail(TMailRequest{}), MailNoDefaultClient);
}

TEST(MailTexts, UnknownCodesShowTheirNumber) {
  EXPECT_EQ(GetMapiErrorText(7), QStringLiteral("MAPISendMail failed with an unknown error code. (7)"));
  EXPECT_EQ(GetMapiErrorText(-5), QStringLiteral("MAPISendMail failed with an unknown error code. (-5)"));
  EXPECT_EQ(GetMapiErrorText(26), QStringLiteral("Not supported."));
  EXPECT_EQ(GetMapiErrorText(int32_t(0x80004005u)), QStringLiteral("No default MAPI client"));
}

}  // namespace
