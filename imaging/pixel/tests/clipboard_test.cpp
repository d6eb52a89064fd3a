#include "imaging/pixel/clipboard.h"

#include "imaging/startup/ie_startup.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <thread>

namespace {

// Each test starts from an empty, closed clipboard and leaves it so.
class ClipboardSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QGuiApplication::clipboard());
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    CloseClipboard();
    QGuiApplication::clipboard()->clear();
  }
  static const QMimeData* Desktop() { return QGuiApplication::clipboard()->mimeData(); }
};

TEST_F(ClipboardSession, TextRoundTripThroughTheDesktopClipboard) {
  const String text = QStringLiteral("h\u00E9llo \u20AC \U0001F600");
  ASSERT_TRUE(CopyTextToClipboard(text, true));
  EXPECT_FALSE(IsClipboardOpen());
  // Another program sees plain text.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

  ASSERT_TRUE(OpenClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(GetClipboardText(), text);
  const TIEGlobalMemory block = GetClipboardData(CF_UNICODETEXT);
  ASSERT_EQ(block.Size(), size_t(text.size() + 1) * 2);
  EXPECT_EQ(block.Lock()[block.Size() - 1], 0);
  EXPECT_EQ(block.Lock()[block.Size() - 2], 0);
}

TEST_F(ClipboardSession, TextFromAnotherProgramIsRead) {
  QGuiApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
  ASSERT_TRUE(OpenClipboard());
  EXPECT_EQ(GetClipboardText(), QStringLiteral("from elsewhere"));
}

TEST_F(ClipboardSession, EmptyTextIsAZeroTerminatedBlock) {
  ASSERT_TRUE(CopyTextToClipboard(String(), true));
  ASSERT_TRUE(OpenClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  const TIEGlobalMemory block = GetClipboardData(CF_UNICODETEXT);
  ASSERT_EQ(block.Size(), 2u);
  EXPECT_EQ(block.Lock()[0], 0);
  EXPECT_EQ(block.Lock()[1], 0);
}

TEST_F(ClipboardSession, TextWithoutOpeningFailsUnlessTheCallerOpened) {
  EXPECT_FALSE(CopyTextToClipboard(QStringLiteral("x"), false));
  ASSERT_TRUE(OpenClipboard());
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CopyTextToClipboard(QStringLiteral("x"), false));
  EXPECT_TRUE(IsClipboardOpen()) << "the caller's clipboard stays open";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x"));
}

TEST_F(ClipboardSession, RegisteredFormatsRoundTripAndAreFoundByName) {
  const TClipboardFormat raw = RegisterClipboardFormat(QString::fromLatin1(kIEClipboardRawFormatName));
  EXPECT_GE(raw, kFirstRegisteredClipboardFormat);
  EXPECT_EQ(RegisterClipboardFormat(QStringLiteral("vazuzad raw format")), raw) << "names ignore case";
  EXPECT_EQ(GetClipboardFormatName(raw), QString::fromLatin1(kIEClipboardRawFormatName));

  const uint8_t payload[] = {'T', 'I', 'E', 0, 0xFF, 7};
  ASSERT_TRUE(OpenClipboard());
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardData(raw, payload, sizeof payload));
  ASSERT_TRUE(CopyTextToClipboard(QStringLiteral("caption"), false));
  ASSERT_TRUE(CloseClipboard());

  // The desktop carries the name in Qt's form for named formats.
  EXPECT_TRUE(Desktop()->hasFormat(QStringLiteral("application/x-qt-windows-mime;value=\"VAZUZAD RAW FORMAT\"")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("caption"));

  ASSERT_TRUE(OpenClipboard());
  EXPECT_EQ(FindClipboardFormat(QStringLiteral("Vazuzad Raw Format")), raw);
  EXPECT_EQ(FindClipboardFormat(QString::fromLatin1(kIEClipboardLayerFormatName)), 0u) << "registered but absent";
  const TIEGlobalMemory back = GetClipboardData(raw);
  ASSERT_EQ(back.Size(), sizeof payload);
  EXPECT_EQ(std::memcmp(back.Lock(), payload, sizeof payload), 0);

  // Enumeration lists each format once, in the order placed.
  EXPECT_EQ(EnumClipboardFormats(0), raw);
  EXPECT_EQ(EnumClipboardFormats(raw), CF_UNICODETEXT);
  EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), 0u);
  // Only the registered formats have names.
  const std::unique_ptr<TStringList> names = GetClipboardFormatNames();
  ASSERT_EQ(names->Count(), 1);
  EXPECT_EQ(names->Strings(0), QString::fromLatin1(kIEClipboardRawFormatName));
  EXPECT_EQ(ClipboardFormatOfObject(names->Objects(0)), raw);
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardFormatNames()->Count(), 0) << "a closed clipboard lists nothing";
}

TEST_F(ClipboardSession, SettingWithoutEmptyingKeepsTheOtherFormats) {
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  const TClipboardFormat png = RegisterClipboardFormat(QStringLiteral("PNG"));
  ASSERT_TRUE(OpenClipboard());
  const uint8_t bytes[] = {0x89, 'P', 'N', 'G'};
  ASSERT_TRUE(SetClipboardData(png, bytes, sizeof bytes));
  EXPECT_TRUE(Desktop()->hasFormat(QStringLiteral("image/png")));
  EXPECT_EQ(GetClipboardText(), QStringLiteral("kept"));
  // Setting the same format again replaces it.
  const uint8_t other[] = {1};
  ASSERT_TRUE(SetClipboardData(png, other, sizeof other));
  EXPECT_EQ(GetClipboardData(png).Size(), 1u);
}

TEST_F(ClipboardSession, ClosedClipboardRefusesReadsAndWrites) {
  QGuiApplication::clipboard()->setText(QStringLiteral("there"));
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(SetClipboardData(CF_UNICODETEXT, "a\0", 2));
  EXPECT_TRUE(GetClipboardData(CF_UNICODETEXT).IsNull());
  EXPECT_EQ(EnumClipboardFormats(0), 0u);
  EXPECT_EQ(FindClipboardFormat(QStringLiteral("PNG")), 0u);
  // Availability needs no open clipboard.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(ClipboardSession, UnknownAndPredefinedFormatsHaveNoName) {
  EXPECT_TRUE(GetClipboardFormatName(CF_DIB).isEmpty());
  EXPECT_TRUE(GetClipboardFormatName(0xFFFF).isEmpty());
  EXPECT_EQ(RegisterClipboardFormat(String()), 0u);
  ASSERT_TRUE(OpenClipboard());
  EXPECT_FALSE(SetClipboardData(0xFFFF, "x", 1)) << "a number nobody registered has no carrier";
}

// A 2 x 1 24-bit packed DIB: red, then blue; rows padded to 4 bytes.
TIEGlobalMemory TinyDib() {
  uint8_t dib[40 + 8] = {};
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 2);
  put32(8, 1);
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits per pixel
  put32(20, 8);  // image size
  const uint8_t pixels[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  std::memcpy(dib + 40, pixels, 8);
  return TIEGlobalMemory::FromBytes(dib, sizeof dib);
}

TEST_F(ClipboardSession, DibIsOfferedAsABmpFileOtherProgramsCanRead) {
  const TIEGlobalMemory dib = TinyDib();
  ASSERT_TRUE(OpenClipboard());
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardData(CF_DIB, dib));
  ASSERT_TRUE(Desktop()->hasFormat(QStringLiteral("image/bmp")));
  // Qt's own BMP reader, independent of ours, must accept the file.
  const QImage image = QImage::fromData(Desktop()->data(QStringLiteral("image/bmp")), "BMP");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 0, 255));
  // And the block comes back unchanged.
  const TIEGlobalMemory back = GetClipboardData(CF_DIB);
  ASSERT_EQ(back.Size(), dib.Size());
  EXPECT_EQ(std::memcmp(back.Lock(), dib.Lock(), dib.Size()), 0);
}

TEST_F(ClipboardSession, AnImageFromAnotherProgramReadsAsADib) {
  // What a paint program offers on the desktop: PNG bytes.
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(QColor(10, 20, 30));
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  auto* offer = new QMimeData;
  offer->setData(QStringLiteral("image/png"), png);
  QGuiApplication::clipboard()->setMimeData(offer);
  ASSERT_TRUE(OpenClipboard());
  EXPECT_NE(FindClipboardFormat(QStringLiteral("png")), 0u);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  const TIEGlobalMemory dib = GetClipboardData(CF_DIB);
  ASSERT_GE(dib.Size(), 40u);
  const uint8_t* p = dib.Lock();
  auto get32 = [&](int at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24; };
  EXPECT_GE(get32(0), 40u);
  EXPECT_EQ(get32(4), 3u);
  EXPECT_EQ(int32_t(get32(8)) < 0 ? -int32_t(get32(8)) : int32_t(get32(8)), 2);
}

TEST_F(ClipboardSession, OpeningFromAnotherThreadFailsAfterItsRetries) {
  bool opened = true;
  std::thread worker([&] { opened = OpenClipboardRetry(true); });
  worker.join();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(IsClipboardOpen());
}

}  // namespace
