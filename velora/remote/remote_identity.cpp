#include "velora/remote/remote_identity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

String SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

const char Base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};

QByteArray BioBytes(BIO* Bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(Bio, &data);
  return size > 0 ? QByteArray(data, static_cast<qsizetype>(size)) : QByteArray();
}

// A P-256 key and a certificate for it signed by itself, valid ten years.
bool MakeCertificate(QByteArray& CertificatePem, QByteArray& KeyPem) {
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, X509Free> cert(X509_new());
  if (!key || !cert) return false;
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return false;
  serial[0] &= 0x7F;  // a positive serial number
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool serialSet = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  if (!serialSet) return false;
  X509_set_version(cert.get(), 2);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Velora"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (X509_set_pubkey(cert.get(), key.get()) != 1) return false;
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;
  std::unique_ptr<BIO, BioFree> certBio(BIO_new(BIO_s_mem())), keyBio(BIO_new(BIO_s_mem()));
  if (!certBio || !keyBio) return false;
  if (PEM_write_bio_X509(certBio.get(), cert.get()) != 1) return false;
  if (PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return false;
  CertificatePem = BioBytes(certBio.get());
  KeyPem = BioBytes(keyBio.get());
  return !CertificatePem.isEmpty() && !KeyPem.isEmpty();
}

}  // namespace

bool WritePrivateFile(const String& Path, const QByteArray& Data, String& Error) {
  const QByteArray target = QFile::encodeName(Path);
  const QByteArray temp = target + ".tmp";
  ::unlink(temp.constData());
  const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    Error = QStringLiteral("%1 could not be created: %2").arg(Path, SystemError());
    return false;
  }
  qsizetype done = 0;
  bool ok = true;
  while (ok && done < Data.size()) {
    const ssize_t n = ::write(fd, Data.constData() + done, static_cast<size_t>(Data.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += n;
  }
  ok = ok && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(temp.constData(), target.constData()) != 0) {
    Error = QStringLiteral("%1 could not be written: %2").arg(Path, SystemError());
    ::unlink(temp.constData());
    return false;
  }
  return true;
}

bool ReadPrivateFile(const String& Path, QByteArray& Data, String& Error) {
  const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Error = QStringLiteral("%1 could not be read: %2").arg(Path, SystemError());
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0 ||
      st.st_size > 1024 * 1024) {
    ::close(fd);
    Error = QStringLiteral("%1 is open to other users (it must be a file of yours with mode 0600); the remote control "
                           "stays off. Delete the file to pair the companion again.")
                .arg(Path);
    return false;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    Error = QStringLiteral("%1 could not be read").arg(Path);
    return false;
  }
  Data = file.readAll();
  return true;
}

String PairingCode(const QByteArray& Secret) {
  String code;
  uint32_t buffer = 0;
  int bits = 0;
  for (const char c : Secret) {
    buffer = (buffer << 8) | static_cast<uint8_t>(c);
    bits += 8;
    while (bits >= 5) {
      code += QLatin1Char(Base32Alphabet[(buffer >> (bits - 5)) & 31]);
      bits -= 5;
    }
  }
  if (bits > 0) code += QLatin1Char(Base32Alphabet[(buffer << (5 - bits)) & 31]);
  String grouped;
  for (qsizetype i = 0; i < code.size(); i += 4) {
    if (!grouped.isEmpty()) grouped += QLatin1Char('-');
    grouped += code.mid(i, 4);
  }
  return grouped;
}

QByteArray SecretFromPairingCode(const String& Code) {
  QByteArray secret;
  uint32_t buffer = 0;
  int bits = 0;
  int digits = 0;
  for (const QChar c : Code) {
    if (c == u'-' || c.isSpace()) continue;
    const char up = static_cast<char>(c.toUpper().unicode() < 0x80 ? c.toUpper().unicode() : 0);
    const char* at = up ? std::strchr(Base32Alphabet, up) : nullptr;
    if (!at) return {};
    buffer = (buffer << 5) | static_cast<uint32_t>(at - Base32Alphabet);
    bits += 5;
    ++digits;
    if (bits >= 8) {
      secret.append(static_cast<char>((buffer >> (bits - 8)) & 0xFF));
      bits -= 8;
    }
  }
  if (secret.size() != RemoteSecretBytes || digits != (RemoteSecretBytes * 8 + 4) / 5) return {};
  return secret;
}

QByteArray RemoteRandomBytes(int Count) {
  QByteArray bytes(Count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), Count) != 1) return {};
  return bytes;
}

QByteArray RemoteAnswer(const QByteArray& Secret, const QByteArray& Nonce, const QByteArray& CertificateSha256) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, Secret);
  mac.addData(QByteArrayLiteral("VeloraRemote/1\n"));
  mac.addData(Nonce);
  mac.addData(CertificateSha256);
  return mac.result();
}

bool ConstantTimeEqual(const QByteArray& A, const QByteArray& B) {
  if (A.size() != B.size()) return false;
  volatile uint8_t diff = 0;
  for (qsizetype i = 0; i < A.size(); ++i) diff = diff | (static_cast<uint8_t>(A[i]) ^ static_cast<uint8_t>(B[i]));
  return diff == 0;
}

bool TVeloraRemoteIdentity::Load(const String& Folder, String& Error) {
  fCreated = false;
  QDir().mkpath(Folder);
  const String secretPath = QDir(Folder).filePath(RemoteSecretFileName);
  const String certPath = QDir(Folder).filePath(RemoteCertificateFileName);
  const String keyPath = QDir(Folder).filePath(RemoteKeyFileName);

  if (!QFileInfo::exists(secretPath)) {
    const QByteArray secret = RemoteRandomBytes(RemoteSecretBytes);
    if (secret.isEmpty()) {
      Error = QStringLiteral("The system gave no random numbers for the remote control's secret.");
      return false;
    }
    if (!WritePrivateFile(secretPath, secret.toHex() + '\n', Error)) return false;
    fCreated = true;
  }
  QByteArray hex;
  if (!ReadPrivateFile(secretPath, hex, Error)) return false;
  fSecret = QByteArray::fromHex(hex.trimmed());
  if (fSecret.size() != RemoteSecretBytes) {
    Error = QStringLiteral("%1 does not hold a secret; delete it to pair the companion again.").arg(secretPath);
    return false;
  }

  if (!QFileInfo::exists(certPath) || !QFileInfo::exists(keyPath)) {
    QByteArray certPem, keyPem;
    if (!MakeCertificate(certPem, keyPem)) {
      Error = QStringLiteral("The remote control's certificate could not be made.");
      return false;
    }
    if (!WritePrivateFile(keyPath, keyPem, Error) || !WritePrivateFile(certPath, certPem, Error)) return false;
  }
  QByteArray certPem, keyPem;
  if (!ReadPrivateFile(certPath, certPem, Error) || !ReadPrivateFile(keyPath, keyPem, Error)) return false;
  fCertificate = QSslCertificate(certPem, QSsl::Pem);
  fKey = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
  if (fCertificate.isNull() || fKey.isNull()) {
    Error = QStringLiteral("%1 or %2 is damaged; delete both to make a new certificate and pair the companion again.")
                .arg(certPath, keyPath);
    return false;
  }
  return true;
}
