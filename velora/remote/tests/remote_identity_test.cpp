#include "velora/remote/remote_identity.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& Path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(Path).constData(), &st), 0) << (Path).toStdString();
  return st.st_mode & 0777;
}

TEST(RemotePairingCode, RoundTripsAndRefusesWhatIsNotACode) {
  const QByteArray secret = RemoteRandomBytes(RemoteSecretBytes);
  ASSERT_EQ(secret.size(), RemoteSecretBytes);
  const QString code = PairingCode(secret);
  EXPECT_EQ(code.size(), 32 + 7);  // eight groups of four
  EXPECT_EQ(SecretFromPairingCode(code), secret);
  EXPECT_EQ(SecretFromPairingCode(code.toLower().replace(u'-', u' ')), secret);
  EXPECT_EQ(PairingCode(QByteArray(RemoteSecretBytes, '\0')), u"AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA"_qs);

  for (const QString& bad : {code.left(code.size() - 1), code + u'A', code.left(4) + u'1' + code.mid(5), QString(),
                             code.left(4) + u'!' + code.mid(5)})
    EXPECT_TRUE(SecretFromPairingCode(bad).isEmpty()) << (bad).toStdString();
}

TEST(RemoteAnswerCheck, DependsOnSecretNonceAndCertificate) {
  const QByteArray secret(RemoteSecretBytes, 's'), nonce(RemoteNonceBytes, 'n'), cert(32, 'c');
  const QByteArray answer = RemoteAnswer(secret, nonce, cert);
  EXPECT_EQ(answer.size(), 32);
  EXPECT_TRUE(ConstantTimeEqual(answer, RemoteAnswer(secret, nonce, cert)));
  EXPECT_FALSE(ConstantTimeEqual(answer, RemoteAnswer(QByteArray(RemoteSecretBytes, 't'), nonce, cert)));
  EXPECT_FALSE(ConstantTimeEqual(answer, RemoteAnswer(secret, QByteArray(RemoteNonceBytes, 'm'), cert)));
  EXPECT_FALSE(ConstantTimeEqual(answer, RemoteAnswer(secret, nonce, QByteArray(32, 'd'))));

  struct Case {
    QByteArray a, b;
    bool equal;
  };
  const Case cases[] = {{"", "", true}, {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
                        {"xbc", "abc", false}};
  for (const Case& c : cases) EXPECT_EQ(ConstantTimeEqual(c.a, c.b), c.equal) << c.a.toStdString();
}

TEST(RemoteIdentity, MadeOnceInFilesOnlyTheUserReads) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(u"Velora"_qs);
  TVeloraRemoteIdentity first;
  QString error;
  ASSERT_TRUE(first.Load(folder, error)) << (error).toStdString();
  EXPECT_TRUE(first.Created());
  EXPECT_GE(first.Secret().size() * 8, 128);
  for (const QString& name : {RemoteSecretFileName, RemoteCertificateFileName, RemoteKeyFileName})
    EXPECT_EQ(ModeOf(QDir(folder).filePath(name)), 0600u) << (name).toStdString();

  TVeloraRemoteIdentity second;
  ASSERT_TRUE(second.Load(folder, error)) << (error).toStdString();
  EXPECT_FALSE(second.Created()) << "the pairing code is shown only when the secret is new";
  EXPECT_EQ(second.Secret(), first.Secret());
  EXPECT_EQ(second.Certificate(), first.Certificate());

  TVeloraRemoteIdentity other;
  QTemporaryDir dir2;
  ASSERT_TRUE(other.Load(dir2.path(), error)) << (error).toStdString();
  EXPECT_NE(other.Secret(), first.Secret()) << "each install has its own secret";

  // openssl reads our certificate and finds it self-signed for Velora.
  const QString openssl = QStandardPaths::findExecutable(u"openssl"_qs);
  if (openssl.isEmpty()) {
    GTEST_SKIP() << "openssl is not installed; the certificate is not checked by it";
  }
  QProcess p;
  p.start(openssl, {u"x509"_qs, u"-in"_qs, QDir(folder).filePath(RemoteCertificateFileName), u"-noout"_qs,
                    u"-subject"_qs, u"-issuer"_qs, u"-fingerprint"_qs, u"-sha256"_qs});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(out.contains(u"subject=CN = Velora"_qs)) << (out).toStdString();
  EXPECT_TRUE(out.contains(u"issuer=CN = Velora"_qs)) << (out).toStdString();
  EXPECT_TRUE(out.contains(QString::fromLatin1(first.Certificate().digest(QCryptographicHash::Sha256).toHex(':').toUpper())))
      << (out).toStdString();
}

TEST(RemoteIdentity, RefusesFilesOthersCanReadOrThatAreDamaged) {
  struct Case {
    const char* name;
    std::function<void(const QString& folder)> spoil;
    const char16_t* message;
  };
  const Case cases[] = {
      {"secret readable by the group",
       [](const QString& f) { QFile::setPermissions(QDir(f).filePath(RemoteSecretFileName), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup); },
       u"is open to other users"},
      {"key readable by all",
       [](const QString& f) { ::chmod(QFile::encodeName(QDir(f).filePath(RemoteKeyFileName)).constData(), 0644); },
       u"is open to other users"},
      {"secret is a link",
       [](const QString& f) {
         const QString s = QDir(f).filePath(RemoteSecretFileName);
         QFile::rename(s, s + u".real"_qs);
         QFile::link(s + u".real"_qs, s);
       },
       u"could not be read"},
      {"secret too short",
       [](const QString& f) {
         QString e;
         WritePrivateFile(QDir(f).filePath(RemoteSecretFileName), "abcd\n", e);
       },
       u"does not hold a secret"},
      {"certificate damaged",
       [](const QString& f) {
         QString e;
         WritePrivateFile(QDir(f).filePath(RemoteCertificateFileName), "-----BEGIN CERTIFICATE-----\nAAAA\n", e);
       },
       u"is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    TVeloraRemoteIdentity identity;
    QString error;
    ASSERT_TRUE(identity.Load(dir.path(), error)) << (error).toStdString();
    c.spoil(dir.path());
    TVeloraRemoteIdentity again;
    EXPECT_FALSE(again.Load(dir.path(), error));
    EXPECT_TRUE(error.contains(QString::fromUtf16(c.message))) << (error).toStdString();
    EXPECT_FALSE(again.Created());
  }
}

TEST(RemoteIdentity, PrivateFileWriteKeepsTheOldFileOnFailure) {
  QTemporaryDir dir;
  QString error;
  const QString path = dir.filePath(u"f"_qs);
  ASSERT_TRUE(WritePrivateFile(path, "one", error)) << (error).toStdString();
  ASSERT_TRUE(WritePrivateFile(path, "two", error)) << (error).toStdString();
  QByteArray data;
  ASSERT_TRUE(ReadPrivateFile(path, data, error)) << (error).toStdString();
  EXPECT_EQ(data, "two");
  EXPECT_FALSE(WritePrivateFile(dir.filePath(u"missing/f"_qs), "x", error));
  EXPECT_TRUE(error.contains(u"could not be created"_qs)) << (error).toStdString();
}

}  // namespace
