// The archive reader against bsdtar: the same list, the same bytes, the
// same tree; and against hostile archives made in the test (names leading
// out of the folder, entries that expand past the limit, encryption,
// damage), which must fail with their message and write nothing outside.
#include "imaging/mio/archive_reader.h"

#include "imaging/mio/tests/mio_test_support.h"

#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace outside_tools;
using miotest::ArchiveLimitGuard;
using miotest::MakeWithPython;

namespace {

// A folder of small files to pack: two images' worth of bytes in folders and
// one text.
struct TPackFolder {
  QTemporaryDir Dir;
  QString Src() const { return Dir.filePath(QStringLiteral("src")); }

  TPackFolder() {
    QDir().mkpath(Src() + QStringLiteral("/sub/deeper"));
    QByteArray a, b;
    for (int i = 0; i < 5000; ++i) a.append(char(i * 7 % 251));
    for (int i = 0; i < 300; ++i) b.append("line of text\n");
    WriteFileBytes(Src() + QStringLiteral("/a.bin"), a);
    WriteFileBytes(Src() + QStringLiteral("/sub/b.txt"), b);
    WriteFileBytes(Src() + QStringLiteral("/sub/deeper/c.bin"), QByteArray(1, 'c'));
  }

  // Packs src with bsdtar in Format into Name; empty when bsdtar failed.
  QString Pack(const QString& Name, const QStringList& FormatArgs) {
    const QString out = Dir.filePath(Name);
    QStringList args = FormatArgs;
    args << QStringLiteral("-cf") << out << QStringLiteral("-C") << Src() << QStringLiteral("a.bin")
         << QStringLiteral("sub");
    return RunInstalledTool(QStringLiteral("bsdtar"), args).Ok() ? out : QString();
  }
};

QStringList OurList(TIEArchiveReader& R) {
  QStringList names;
  for (int32_t i = 0; i < R.Count(); ++i) names << R.Entry(i).Path;
  return names;
}

QByteArray Extract(TIEArchiveReader& R, int32_t Index) {
  TMemoryStream m;
  if (!R.ExtractToStream(Index, &m)) return QByteArray();
  return QByteArray(reinterpret_cast<const char*>(m.Memory()), qsizetype(m.Size()));
}

// Relative path -> bytes of every file below Root.
std::map<QString, QByteArray> Tree(const QString& Root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QDir(Root).relativeFilePath(path)] = ReadFileBytes(path);
  }
  return files;
}

}  // namespace

TEST(ArchiveNames, SplitAtTheFirstArchiveExtensionFollowedByADelimiter) {
  struct Case {
    const char* Name;
    const char* Archive;
    const char* Item;
  } cases[] = {
      {"/p/photos.zip/summer/a.jpg", "/p/photos.zip", "summer/a.jpg"},
      {"/p/photos.ZIP\\a.jpg", "/p/photos.ZIP", "a.jpg"},
      {"/p/photos.zip", "/p/photos.zip", ""},
      {"/p/photos.zipper/a.jpg", "/p/photos.zipper/a.jpg", ""},
      // ".zip" is tried before ".7z", wherever they stand.
      {"/p/x.7z/y.zip/z.png", "/p/x.7z/y.zip", "z.png"},
      {"/p/book.epub/OEBPS/cover.png", "/p/book.epub", "OEBPS/cover.png"},
      {"/p/plain.jpg", "/p/plain.jpg", ""},
  };
  for (const Case& c : cases) {
    const TIEArchivePath p = IESplitArchivePath(QString::fromUtf8(c.Name));
    EXPECT_EQ(p.Archive, QString::fromUtf8(c.Archive)) << c.Name;
    EXPECT_EQ(p.Item, QString::fromUtf8(c.Item)) << c.Name;
  }
}

TEST(ArchiveNames, KindFollowsTheExtension) {
  const std::pair<const char*, TIEArchiveKind> cases[] = {
      {"a.7Z", TIEArchiveKind::SevenZip}, {"a.bz2", TIEArchiveKind::BZip2}, {"a.bzip2", TIEArchiveKind::BZip2},
      {"a.gzip", TIEArchiveKind::GZip},   {"a.cab", TIEArchiveKind::Cab},   {"a.rar", TIEArchiveKind::Rar},
      {"a.tar", TIEArchiveKind::Tar},     {"a.iso", TIEArchiveKind::Iso},   {"a.chm", TIEArchiveKind::Chm},
      {"a.lzh", TIEArchiveKind::Lzh},     {"a.zip", TIEArchiveKind::Zip},   {"a.epub", TIEArchiveKind::Zip},
      {"a.gz", TIEArchiveKind::Zip},      {"noext", TIEArchiveKind::Zip},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(IEArchiveKindOfName(QString::fromUtf8(name)), kind) << name;
}

TEST(ArchiveNames, SafeRelativePathNeverLeavesTheFolder) {
  struct Case {
    const char* Entry;
    bool Full;
    const char* Want;  // empty: refused
  } cases[] = {
      {"a/b/c.jpg", true, "a/b/c.jpg"},
      {"a/b/c.jpg", false, "c.jpg"},
      {"/etc/passwd", true, "etc/passwd"},
      {"C:\\Windows\\x.dll", true, "Windows/x.dll"},
      {"a\\b.png", true, "a/b.png"},
      {"./a//b.png", true, "a/b.png"},
      {"../evil", true, ""},
      {"a/../../evil", true, ""},
      {"a/../../evil", false, ""},
      {"..\\evil", true, ""},
      {"", true, ""},
      {"/", true, ""},
      {"..", false, ""},
  };
  for (const Case& c : cases) {
    String why;
    const String got = IEArchiveSafeRelativePath(QString::fromUtf8(c.Entry), c.Full, &why);
    EXPECT_EQ(got, QString::fromUtf8(c.Want)) << c.Entry;
    if (got.isEmpty()) {
      EXPECT_FALSE(why.isEmpty()) << c.Entry;
    }
  }
}

class ArchiveOracle : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// bsdtar lists what we list and extracts the bytes we extract.
TEST_P(ArchiveOracle, ListAndBytesEqualBsdtar) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  TPackFolder pack;
  const auto [name, format] = GetParam();
  const QString archive = pack.Pack(QString::fromUtf8(name), {QStringLiteral("--format"), QString::fromUtf8(format)});
  ASSERT_FALSE(archive.isEmpty());

  TIEArchiveReader reader(IEArchiveKindOfName(archive));
  ASSERT_TRUE(reader.OpenFile(archive, AnsiString())) << reader.LastError().toStdString();
  const TToolResult listed = RunInstalledTool(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive});
  ASSERT_TRUE(listed.Ok());
  EXPECT_EQ(OurList(reader), QString::fromUtf8(listed.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts));

  int files = 0;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    const TIEArchiveEntry& e = reader.Entry(i);
    if (!e.IsFile) continue;
    ++files;
    const TToolResult out = RunInstalledTool(QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), archive, e.Path});
    ASSERT_TRUE(out.Ok()) << e.Path.toStdString();
    EXPECT_EQ(Extract(reader, i), out.Out) << e.Path.toStdString();
    EXPECT_EQ(e.Size, out.Out.size()) << e.Path.toStdString();
    EXPECT_GT(e.Modified, 40000.0) << "a date after 2009";
  }
  EXPECT_EQ(files, 3);

  // The same entry from a stream, read from the stream's position.
  TMemoryStream m;
  m.WriteBuffer("JUNK", 4);
  const QByteArray bytes = ReadFileBytes(archive);
  m.WriteBuffer(bytes.constData(), bytes.size());
  m.SetPosition(4);
  TIEArchiveReader fromStream(IEArchiveKindOfName(archive));
  ASSERT_TRUE(fromStream.OpenStream(&m, AnsiString())) << fromStream.LastError().toStdString();
  EXPECT_EQ(OurList(fromStream), OurList(reader));
  const int32_t a = fromStream.IndexOf(QStringLiteral("a.bin"));
  ASSERT_GE(a, 0);
  EXPECT_EQ(Extract(fromStream, a), ReadFileBytes(pack.Src() + QStringLiteral("/a.bin")));

  // Extracting everything gives the tree bsdtar gives.
  const QString ours = pack.Dir.filePath(QStringLiteral("ours")), theirs = pack.Dir.filePath(QStringLiteral("theirs"));
  QDir().mkpath(theirs);
  ASSERT_TRUE(RunInstalledTool(QStringLiteral("bsdtar"), {QStringLiteral("-xf"), archive, QStringLiteral("-C"), theirs}).Ok());
  ASSERT_TRUE(reader.ExtractToFolder(nullptr, ours, true)) << reader.LastError().toStdString();
  EXPECT_EQ(Tree(ours), Tree(theirs));
  EXPECT_EQ(Tree(ours).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveOracle,
                         ::testing::Values(std::make_pair("p.zip", "zip"), std::make_pair("p.tar", "ustar"),
                                           std::make_pair("p.7z", "7zip")));

TEST(ArchiveReader, ExtractsChosenEntriesFlatOrWithTheirFolders) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  TPackFolder pack;
  const QString archive = pack.Pack(QStringLiteral("p.zip"), {QStringLiteral("--format"), QStringLiteral("zip")});
  ASSERT_FALSE(archive.isEmpty());
  TIEArchiveReader reader(TIEArchiveKind::Zip);
  ASSERT_TRUE(reader.OpenFile(archive, AnsiString()));
  const int32_t c = reader.IndexOf(QStringLiteral("sub/deeper/c.bin"));
  const int32_t b = reader.IndexOf(QStringLiteral("\\sub\\b.txt"));
  ASSERT_GE(c, 0);
  ASSERT_GE(b, 0);
  const std::vector<uint32_t> both{uint32_t(c), uint32_t(b)};

  const QString flat = pack.Dir.filePath(QStringLiteral("flat"));
  ASSERT_TRUE(reader.ExtractToFolder(&both, flat, false)) << reader.LastError().toStdString();
  const auto got = Tree(flat);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got.at(QStringLiteral("c.bin")), QByteArray(1, 'c'));
  EXPECT_EQ(got.at(QStringLiteral("b.txt")), ReadFileBytes(pack.Src() + QStringLiteral("/sub/b.txt")));

  const std::vector<uint32_t> outside{uint32_t(reader.Count())};
  EXPECT_FALSE(reader.ExtractToFolder(&outside, flat, false));
  EXPECT_TRUE(reader.LastError().contains(QStringLiteral("index out of range"))) << reader.LastError().toStdString();
  TMemoryStream m;
  EXPECT_FALSE(reader.ExtractToStream(-1, &m));
  EXPECT_TRUE(reader.LastError().contains(QStringLiteral("index out of range")));
}

TEST(ArchiveReader, ProgressCountsBytesAndCanCancel) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  TPackFolder pack;
  const QString archive = pack.Pack(QStringLiteral("p.tar"), {QStringLiteral("--format"), QStringLiteral("ustar")});
  TIEArchiveReader reader(TIEArchiveKind::Tar);
  ASSERT_TRUE(reader.OpenFile(archive, AnsiString()));
  int64_t total = -1, last = -1;
  reader.OnProgress = [&](bool IsMaximum, int64_t Value) {
    (IsMaximum ? total : last) = Value;
    return false;
  };
  ASSERT_TRUE(reader.ExtractToFolder(nullptr, pack.Dir.filePath(QStringLiteral("o")), true));
  EXPECT_EQ(total, 5000 + 300 * 13 + 1);
  EXPECT_EQ(last, total);

  reader.OnProgress = [](bool IsMaximum, int64_t) { return !IsMaximum; };
  EXPECT_FALSE(reader.ExtractToFolder(nullptr, pack.Dir.filePath(QStringLiteral("o2")), true));
  EXPECT_EQ(reader.LastError(), QStringLiteral("Cancelled"));
}

TEST(ArchiveReader, NamesLeadingOutOfTheFolderAreRefusedAndNothingIsWritten) {
  QTemporaryDir dir;
  const QString tar = MakeWithPython(dir, QStringLiteral("evil.tar"), QStringLiteral(R"(
import io, sys, tarfile
with tarfile.open(sys.argv[1], 'w', format=tarfile.USTAR_FORMAT) as t:
    for name in ['good.txt', '../evil.txt']:
        data = b'x' * 10
        info = tarfile.TarInfo(name); info.size = len(data)
        t.addfile(info, io.BytesIO(data))
)"));
  if (tar.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  const QString dest = dir.filePath(QStringLiteral("out/inner"));
  TIEArchiveReader reader(TIEArchiveKind::Tar);
  ASSERT_TRUE(reader.OpenFile(tar, AnsiString()));
  ASSERT_EQ(reader.Count(), 2);
  EXPECT_EQ(reader.Entry(1).Path, QStringLiteral("../evil.txt"));
  for (bool full : {true, false}) {
    EXPECT_FALSE(reader.ExtractToFolder(nullptr, dest, full));
    EXPECT_TRUE(reader.LastError().startsWith(QStringLiteral("Unsafe name in archive"))) << reader.LastError().toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/evil.txt"))));
  EXPECT_FALSE(QFile::exists(dest + QStringLiteral("/good.txt")));
  // The entry can still be read into memory, where its name means nothing.
  EXPECT_EQ(Extract(reader, 1), QByteArray(10, 'x'));

  // Absolute names land below the folder; links are not made at all.
  const QString tar2 = MakeWithPython(dir, QStringLiteral("abs.tar"), QStringLiteral(R"(
import io, sys, tarfile
with tarfile.open(sys.argv[1], 'w', format=tarfile.USTAR_FORMAT) as t:
    data = b'abs'
    info = tarfile.TarInfo('/tmp/abs-entry.txt'); info.size = len(data)
    t.addfile(info, io.BytesIO(data))
    link = tarfile.TarInfo('link'); link.type = tarfile.SYMTYPE; link.linkname = '/etc'
    t.addfile(link)
)"));
  ASSERT_FALSE(tar2.isEmpty());
  TIEArchiveReader abs(TIEArchiveKind::Tar);
  ASSERT_TRUE(abs.OpenFile(tar2, AnsiString()));
  const QString dest2 = dir.filePath(QStringLiteral("abs"));
  ASSERT_TRUE(abs.ExtractToFolder(nullptr, dest2, true)) << abs.LastError().toStdString();
  EXPECT_EQ(ReadFileBytes(dest2 + QStringLiteral("/tmp/abs-entry.txt")), QByteArray("abs"));
  EXPECT_FALSE(QFileInfo(dest2 + QStringLiteral("/link")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(dest2 + QStringLiteral("/link")));
}

TEST(ArchiveReader, EntriesPastTheLimitAreRefusedBeforeOrWhileTheyExpand) {
  QTemporaryDir dir;
  // 4 MiB of one byte: a few kilobytes packed, stated in the ZIP header,
  // not stated by a lone gzip file (not zeros: a compressed tar reader
  // would take those for the end of an empty tar).
  const QString zip = MakeWithPython(dir, QStringLiteral("bomb.zip"), QStringLiteral(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('small.txt', b'ok')
    z.writestr('zeros.bin', bytes(4 << 20))
)"));
  const QString gz = MakeWithPython(dir, QStringLiteral("bomb.gzip"), QStringLiteral(R"(
import gzip, sys
with gzip.open(sys.argv[1], 'wb') as g:
    g.write(b'A' * (4 << 20))
)"));
  if (zip.isEmpty() || gz.isEmpty()) GTEST_SKIP() << "python3 is not installed";
  ASSERT_LT(QFileInfo(zip).size(), 20000);
  ArchiveLimitGuard limit(1 << 20);

  TIEArchiveReader reader(TIEArchiveKind::Zip);
  ASSERT_TRUE(reader.OpenFile(zip, AnsiString()));
  ASSERT_EQ(reader.Count(), 2);
  EXPECT_EQ(Extract(reader, 0), QByteArray("ok"));
  TMemoryStream m;
  EXPECT_FALSE(reader.ExtractToStream(1, &m));
  EXPECT_EQ(reader.LastError().toStdString(),
            "Archive entry too large: zeros.bin is 4194304 bytes, the limit is 1048576 bytes");
  EXPECT_EQ(m.Size(), 0) << "refused before reading";
  EXPECT_FALSE(reader.ExtractToFolder(nullptr, dir.filePath(QStringLiteral("z")), true));
  EXPECT_TRUE(reader.LastError().startsWith(QStringLiteral("Archive entry too large")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("z/zeros.bin"))));

  TIEArchiveReader lone(TIEArchiveKind::GZip);
  ASSERT_TRUE(lone.OpenFile(gz, AnsiString())) << lone.LastError().toStdString();
  ASSERT_EQ(lone.Count(), 1);
  EXPECT_EQ(lone.Entry(0).Size, -1);
  TMemoryStream m2;
  EXPECT_FALSE(lone.ExtractToStream(0, &m2));
  EXPECT_EQ(lone.LastError().toStdString(), "Archive entry expands beyond the limit of 1048576 bytes: bomb.gzip");
  EXPECT_LE(m2.Size(), 1 << 20);
  EXPECT_FALSE(lone.ExtractToFolder(nullptr, dir.filePath(QStringLiteral("g")), true));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("g/bomb.gzip")))) << "a cut-off file is not left behind";
}

// Whether Password passes the one-byte check of the old ZIP encryption for
// the first entry of Zip: its 12-byte header decrypted as the format
// describes, its last byte compared with the high byte of the entry's time
// (with a data descriptor) or of its checksum.
bool PassesZipPasswordCheck(const QByteArray& Zip, const std::string& Password) {
  const auto byte = [&](int At) { return uint8_t(Zip[At]); };
  const auto u16 = [&](int At) { return uint16_t(byte(At) | (byte(At + 1) << 8)); };
  const uint8_t check = (u16(6) & 0x8) != 0 ? byte(11) : byte(17);
  const int data = 30 + u16(26) + u16(28);
  if (Zip.size() < data + 12) return false;
  uint32_t table[256];
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  const auto crc = [&](uint32_t K, uint8_t B) { return (K >> 8) ^ table[(K ^ B) & 0xFF]; };
  uint32_t k0 = 0x12345678u, k1 = 0x23456789u, k2 = 0x34567890u;
  const auto update = [&](uint8_t B) {
    k0 = crc(k0, B);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = crc(k2, uint8_t(k1 >> 24));
  };
  for (const char c : Password) update(uint8_t(c));
  uint8_t plain = 0;
  for (int i = 0; i < 12; ++i) {
    const uint32_t t = (k2 | 2) & 0xFFFF;
    plain = byte(data + i) ^ uint8_t((t * (t ^ 1)) >> 8);
    update(plain);
  }
  return plain == check;
}

// The old ZIP encryption lets about one wrong password in 256 through its
// check; such a password is found for each archive, so that case is tried
// every run, stored and deflated. Each archive has a password of its own:
// one that an earlier test or round remembered opens none of them.
TEST(ArchiveReader, EncryptedEntriesNeedTheirPassword) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  QTemporaryDir dir;
  WriteFileBytes(dir.filePath(QStringLiteral("secret.txt")), QByteArray("the secret bytes"));
  const std::string run = QUuid::createUuid().toString(QUuid::Id128).toStdString();
  QString zip;
  for (const char* compression : {"deflate", "store"}) {
    SCOPED_TRACE(compression);
    const std::string password = "pw-" + std::string(compression) + "-" + run;
    zip = dir.filePath(QStringLiteral("enc-%1.zip").arg(QString::fromLatin1(compression)));
    ASSERT_TRUE(RunInstalledTool(QStringLiteral("bsdtar"),
                                 {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("--options"),
                                  QStringLiteral("zip:encryption=zipcrypt,zip:compression=") + QString::fromLatin1(compression),
                                  QStringLiteral("--passphrase"), QString::fromStdString(password), QStringLiteral("-cf"),
                                  zip, QStringLiteral("-C"), dir.path(), QStringLiteral("secret.txt")})
                    .Ok());
    const QByteArray bytes = ReadFileBytes(zip);
    ASSERT_TRUE(PassesZipPasswordCheck(bytes, password)) << "the check is not the format's";
    std::string lucky;
    for (int i = 0; i < 100000 && lucky.empty(); ++i) {
      const std::string guess = "wrong" + std::to_string(i);
      if (PassesZipPasswordCheck(bytes, guess)) lucky = guess;
    }
    ASSERT_FALSE(lucky.empty());

    struct Case {
      std::string Password;
      bool Ok;
      const char* Message;
    } cases[] = {
        {"", false, "Archive entry is encrypted and no password was given: secret.txt"},
        {"wrong", false, "Archive entry cannot be decrypted (wrong password?): secret.txt"},
        {lucky, false, "Archive entry cannot be decrypted (wrong password?): secret.txt"},
        {password, true, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Password);
      TIEArchiveReader reader(TIEArchiveKind::Zip);
      ASSERT_TRUE(reader.OpenFile(zip, c.Password));
      ASSERT_EQ(reader.Count(), 1);
      EXPECT_TRUE(reader.Entry(0).Encrypted);
      // The whole entry, and its head alone: neither gives what a wrong
      // password decrypts.
      TMemoryStream whole, head;
      EXPECT_EQ(reader.ExtractToStream(0, &whole), c.Ok);
      const String wholeError = reader.LastError();
      EXPECT_EQ(reader.ExtractHeadToStream(0, &head, 4), c.Ok);
      for (const String& error : {wholeError, reader.LastError()}) {
        if (c.Ok) EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        else EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.Message))) << error.toStdString();
      }
      if (c.Ok) {
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(whole.Memory()), qsizetype(whole.Size())),
                  QByteArray("the secret bytes"));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(head.Memory()), qsizetype(head.Size())), QByteArray("the "));
      }
    }
  }
  // Once a password opened an entry, a failing one is tried with it again.
  TIEArchiveReader again(TIEArchiveKind::Zip);
  ASSERT_TRUE(again.OpenFile(zip, "other"));
  EXPECT_EQ(Extract(again, 0), QByteArray("the secret bytes"));
}

TEST(ArchiveReader, BrokenArchivesFailWithAMessage) {
  if (!ToolAvailable(QStringLiteral("bsdtar"))) GTEST_SKIP() << "bsdtar is not installed";
  TPackFolder pack;
  const QByteArray zip = ReadFileBytes(pack.Pack(QStringLiteral("p.zip"), {QStringLiteral("--format"), QStringLiteral("zip")}));
  const QByteArray tar = ReadFileBytes(pack.Pack(QStringLiteral("p.tar"), {QStringLiteral("--format"), QStringLiteral("ustar")}));
  ASSERT_FALSE(zip.isEmpty());
  ASSERT_FALSE(tar.isEmpty());
  QByteArray zipBadData = zip;
  // Damage the deflated bytes of the first file, after its local header.
  for (int i = 60; i < 400; ++i) zipBadData[i] = char(0xFF);

  struct Case {
    const char* What;
    TIEArchiveKind Kind;
    QByteArray Bytes;
    const char* OpenMessage;  // empty: the list or the entry fails
  } cases[] = {
      {"empty", TIEArchiveKind::Zip, QByteArray(), "Not a readable archive"},
      {"garbage", TIEArchiveKind::Zip, QByteArray(3000, 'g'), "Not a readable archive"},
      {"tar as 7z", TIEArchiveKind::SevenZip, tar, "Not a readable archive"},
      {"truncated tar", TIEArchiveKind::Tar, tar.left(700), "Broken archive"},
      {"chm", TIEArchiveKind::Chm, zip, "CHM archives cannot be read on this system"},
      // A 7z start header whose next header is petabytes long (a fuzzer find).
      {"7z header past the end", TIEArchiveKind::SevenZip,
       QByteArray::fromBase64("N3q8rycc" "AANOoxzujgAAAAAAAAAAf//aBqqyABTinDcANBlJ7o4mpaa7FLajyJz///2eMAAAAIEz"),
       "Broken archive: the 7z header lies beyond the end of the archive"},
      {"damaged zip data", TIEArchiveKind::Zip, zipBadData, ""},
  };
  for (const Case& c : cases) {
    TMemoryStream m;
    if (!c.Bytes.isEmpty()) m.WriteBuffer(c.Bytes.constData(), c.Bytes.size());
    m.SetPosition(0);
    TIEArchiveReader reader(c.Kind);
    const bool opened = reader.OpenStream(&m, AnsiString());
    if (*c.OpenMessage != 0) {
      EXPECT_FALSE(opened) << c.What;
      EXPECT_TRUE(reader.LastError().startsWith(QString::fromUtf8(c.OpenMessage))) << c.What << ": "
                                                                                 << reader.LastError().toStdString();
      EXPECT_EQ(reader.Count(), 0) << c.What;
      continue;
    }
    // Damage may show in the list already or only in the entry's bytes.
    if (opened) {
      TMemoryStream out;
      EXPECT_FALSE(reader.ExtractToStream(0, &out)) << c.What;
    }
    EXPECT_TRUE(reader.LastError().startsWith(QStringLiteral("Broken archive")) ||
                reader.LastError().startsWith(QStringLiteral("Archive entry is damaged")))
        << c.What << ": " << reader.LastError().toStdString();
  }
}
