// Scanning from SANE's test backend, configured through a folder of our own,
// against scanimage's picture of the same device and settings.
#include "platform/graphics/sane_scanner.h"
#include "testsupport/outside_tools.h"
#include "testsupport/sane_test_config.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>

namespace {

// A PNM of scanimage's (P4, P5 or P6; maxval 255 or 65535) as 8-bit samples;
// 16-bit samples keep their high byte, set PBM bits are black.
bool ReadScanimagePnm(const QByteArray& Bytes, int& W, int& H, int& Channels, std::vector<uint8_t>& Out) {
  int pos = 0;
  auto token = [&]() {
    while (pos < Bytes.size() && (isspace(uchar(Bytes[pos])) || Bytes[pos] == '#')) {
      if (Bytes[pos] == '#')
        while (pos < Bytes.size() && Bytes[pos] != '\n') ++pos;
      else
        ++pos;
    }
    const int start = pos;
    while (pos < Bytes.size() && !isspace(uchar(Bytes[pos]))) ++pos;
    return Bytes.mid(start, pos - start);
  };
  const QByteArray magic = token();
  W = token().toInt();
  H = token().toInt();
  const int maxval = magic == "P4" ? 1 : token().toInt();
  ++pos;
  Channels = magic == "P6" ? 3 : 1;
  if (W <= 0 || H <= 0) return false;
  const auto* data = reinterpret_cast<const uchar*>(Bytes.constData()) + pos;
  const qsizetype avail = Bytes.size() - pos;
  Out.clear();
  if (magic == "P4") {
    const int bpl = (W + 7) / 8;
    if (avail < qsizetype(bpl) * H) return false;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) Out.push_back((data[y * bpl + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255);
    return true;
  }
  const int bytes = maxval > 255 ? 2 : 1;
  const qsizetype n = qsizetype(W) * H * Channels;
  if (avail < n * bytes) return false;
  for (qsizetype i = 0; i < n; ++i) Out.push_back(data[i * bytes]);  // big-endian: the high byte first
  return true;
}

// SANE reads its configuration once a process, so every case here runs with
// the same one and sets what it needs through the device's options.
// The backend also keeps a device's options from one session to the next,
// so each scan starts from these.
const QByteArray kTestConf = "number_of_devices 2\n";
const std::vector<TScanOption> kDefaults = {
    {QStringLiteral("read-return-value"), QStringLiteral("Default")},
    {QStringLiteral("source"), QStringLiteral("Flatbed")},
    {QStringLiteral("hand-scanner"), QStringLiteral("no")},
    {QStringLiteral("resolution"), QStringLiteral("10")},
};

TEST(SaneScanner, ListsTheTestDevices) {
  ScopedSaneConfig config(kTestConf);
  TSaneSession sane;
  ASSERT_TRUE(sane.Available()) << sane.Error().toStdString();
  const std::vector<TScanDevice> devices = sane.Devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].Name, QStringLiteral("test:0"));
  EXPECT_EQ(devices[1].Name, QStringLiteral("test:1"));
}

TEST(SaneScanner, APageEqualsScanimages) {
  const QString scanimage = outside_tools::FindTool(QStringLiteral("scanimage"));
  if (scanimage.isEmpty()) GTEST_SKIP() << "scanimage (sane-utils) is not installed";
  ScopedSaneConfig config(kTestConf);
  auto opt = [](const char* Name, const char* Value) { return TScanOption{QString::fromLatin1(Name), QString::fromLatin1(Value)}; };
  struct {
    const char* Name;
    std::vector<TScanOption> Options;
  } const cases[] = {
      {"colour", {opt("mode", "Color"), opt("depth", "8"), opt("three-pass", "no"), opt("test-picture", "Color pattern")}},
      {"grey 16-bit", {opt("mode", "Gray"), opt("depth", "16"), opt("test-picture", "Color pattern")}},
      {"line art", {opt("mode", "Gray"), opt("depth", "1"), opt("test-picture", "Grid")}},
      {"three-pass colour",
       {opt("mode", "Color"), opt("depth", "8"), opt("three-pass", "yes"), opt("test-picture", "Color pattern")}},
      {"hand scanner of unknown height",
       {opt("mode", "Color"), opt("depth", "8"), opt("three-pass", "no"), opt("hand-scanner", "yes"),
        opt("test-picture", "Grid")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TScanOption> options = kDefaults;
    options.insert(options.end(), c.Options.begin(), c.Options.end());
    options.push_back(opt("resolution", "25"));
    QStringList args = {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--format=pnm")};
    for (const TScanOption& o : options) args << QStringLiteral("--%1=%2").arg(o.Name, o.Value);
    const auto ref = outside_tools::RunTool(scanimage, args);
    ASSERT_TRUE(ref.Ok()) << ref.Err.toStdString();
    int w = 0, h = 0, channels = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(ReadScanimagePnm(ref.Out, w, h, channels, want));

    std::vector<QImage> pages;
    TSaneSession sane;
    ASSERT_TRUE(sane.Scan(QStringLiteral("test:0"), 1, pages, options)) << sane.Error().toStdString();
    ASSERT_EQ(pages.size(), 1u);
    const QImage& page = pages[0];
    ASSERT_EQ(page.width(), w);
    ASSERT_EQ(page.height(), h);
    ASSERT_EQ(page.format(), channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      wrong += std::memcmp(page.constScanLine(y), want.data() + size_t(y) * w * channels, size_t(w) * channels) != 0;
    EXPECT_EQ(wrong, 0) << "rows differing from scanimage's";
  }
}

TEST(SaneScanner, AFeederEndsWithThePagesItHad) {
  ScopedSaneConfig config(kTestConf);
  TSaneSession sane;
  std::vector<QImage> pages;
  std::vector<TScanOption> feeder = kDefaults;
  feeder.push_back({QStringLiteral("source"), QStringLiteral("Automatic Document Feeder")});
  ASSERT_TRUE(sane.Scan(QStringLiteral("test:0"), 50, pages, feeder))
      << sane.Error().toStdString();
  EXPECT_EQ(pages.size(), 10u) << "the test feeder holds ten sheets";
  EXPECT_TRUE(sane.Error().isEmpty()) << sane.Error().toStdString();
  pages.clear();
  ASSERT_TRUE(sane.Scan(QStringLiteral("test:0"), 3, pages, kDefaults));
  EXPECT_EQ(pages.size(), 3u) << "a flatbed gives as many pages as asked";
  // Left to itself the device scans from its flatbed, and one that is not
  // there feeds nothing.
  EXPECT_FALSE(sane.Feeds(QStringLiteral("test:0")));
  EXPECT_FALSE(sane.Feeds(QStringLiteral("test:9")));
}

// The backends' readers ask for asynchronous cancellation; what they reach
// at run time (SANE loads them with dlopen) is the program's own definition,
// which keeps them deferred, and a thread that asks for it stays deferred.
TEST(SaneScanner, ReaderThreadsAreNeverCancelledAsynchronously) {
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "pthread_setcanceltype"), reinterpret_cast<void*>(&pthread_setcanceltype))
      << "the backends would reach the C library's own";
  int before = -1, after = -1;
  std::thread asker([&] {
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &before);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &after);
  });
  asker.join();
  EXPECT_EQ(before, PTHREAD_CANCEL_DEFERRED);
  EXPECT_EQ(after, PTHREAD_CANCEL_DEFERRED);
  EXPECT_EQ(pthread_setcanceltype(7, nullptr), EINVAL);
  // Many passes, each ending with the backend cancelling its reader.
  ScopedSaneConfig config(kTestConf);
  TSaneSession sane;
  std::vector<QImage> pages;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(sane.Scan(QStringLiteral("test:0"), 1, pages, kDefaults)) << i;
  EXPECT_EQ(pages.size(), 20u);
}

TEST(SaneScanner, FailuresSayWhatHappenedAndKeepThePages) {
  ScopedSaneConfig config(kTestConf);
  struct {
    const char* Device;
    std::vector<TScanOption> Options;
    const char* Message;
  } const cases[] = {
      {"test:0", {{QStringLiteral("read-return-value"), QStringLiteral("SANE_STATUS_IO_ERROR")}},
       "The scan ended: Error during device I/O"},
      {"test:0", {{QStringLiteral("colour"), QStringLiteral("yes")}}, "The scanner has no setting \"colour\""},
      {"test:0", {{QStringLiteral("mode"), QStringLiteral("Infrared")}}, "The scanner refuses mode \"Infrared\""},
      {"test:0", {{QStringLiteral("resolution"), QStringLiteral("many")}}, "The scanner refuses resolution \"many\""},
      // SANE's own reason follows, and is not always the same one.
      {"nosuch:7", {}, "The scanner \"nosuch:7\" cannot be opened: "},
  };
  for (const auto& c : cases) {
    TSaneSession sane;
    std::vector<QImage> pages(1);  // a page from an earlier scan stays
    EXPECT_FALSE(sane.Scan(QString::fromLatin1(c.Device), 3, pages, c.Options)) << c.Message;
    EXPECT_TRUE(sane.Error().startsWith(QString::fromLatin1(c.Message))) << sane.Error().toStdString();
    EXPECT_EQ(pages.size(), 1u) << c.Message;
  }
}

}  // namespace
