// The image as Base64 text: SaveToText and LoadFromText of the I/O
// component, and the container's AsBase64 built on them.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/base64.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>
#include <string>

namespace {

// A small image with a different colour in every pixel.
void FillPattern(TIEBitmap& B) {
  for (int32_t y = 0; y < B.Height(); ++y) {
    auto* row = static_cast<uint8_t*>(B.Scanline(y));
    for (int32_t x = 0; x < B.Width() * 3; ++x) row[x] = uint8_t(x * 29 + y * 71);
  }
}

std::string Text(TMemoryStream& S) { return std::string(S.Bytes().begin(), S.Bytes().end()); }

std::string WhatItSays(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const EIEException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(TextSave, Base64LinesOfTheSavedFileDecodeToIt) {
  TIEBitmap image(7, 5, ie24RGB, 0.0);
  FillPattern(image);
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&image);
  TMemoryStream file;
  io.SaveToStream(&file, ioPNG);
  ASSERT_GT(file.Size(), 0);

  TMemoryStream text;
  io.SaveToText(&text, ioPNG, ietfBase64);
  const std::string lines = Text(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
  for (size_t at = 0, end; (end = lines.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 76u);
  text.SetPosition(0);
  TMemoryStream back;
  Base64DecodeStream(&text, &back);
  EXPECT_EQ(back.Bytes(), file.Bytes());
}

TEST(TextLoad, Base64AndDataUriTextLoadTheImage) {
  TIEBitmap image(6, 4, ie24RGB, 0.0);
  FillPattern(image);
  TMemoryStream text;
  {
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(&image);
    io.SaveToText(&text, ioPNG, ietfBase64);
  }
  for (const std::string prefix : {"", "data:image/png;base64,"}) {
    TMemoryStream source;
    source.WriteBuffer(prefix.data(), int64_t(prefix.size()));
    source.WriteBuffer(text.Memory(), text.Size());
    source.SetPosition(0);
    TIEBitmap loaded;
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(&loaded);
    EXPECT_TRUE(io.LoadFromText(&source, ietfBase64)) << prefix << io.LastError().toStdString();
    EXPECT_EQ(io.Params()->FileType, ioPNG) << prefix;
    EXPECT_TRUE(loaded.Equals(&image)) << prefix;
  }
}

TEST(TextLoad, FormatsThatCannotBeReadBackSaySo) {
  struct TCase {
    TIETextFormat Format;
    const char* Message;
  };
  const TCase cases[] = {{ietfPascal, "Unsupported text format"},
                         {ietfHex, "Unsupported text format"},
                         {ietfASCIIArt, "Unsupported text format"}};
  for (const TCase& c : cases) {
    TIEBitmap loaded;
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(&loaded);
    TMemoryStream source;
    EXPECT_EQ(WhatItSays([&] { io.LoadFromText(&source, c.Format); }), c.Message) << int(c.Format);
  }
  TIEBitmap loaded;
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&loaded);
  TMemoryStream source;
  EXPECT_FALSE(io.LoadFromText(&source, TIETextFormat(4)));
}

TEST(TextLoad, TextThatIsNoImageFailsTheLoad) {
  TIEBitmap loaded;
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&loaded);
  const std::string text = "bm90IGFuIGltYWdl";  // "not an image"
  TMemoryStream source;
  source.WriteBuffer(text.data(), int64_t(text.size()));
  source.SetPosition(0);
  EXPECT_FALSE(io.LoadFromText(&source, ietfBase64));
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(io.LastError(), QStringLiteral("The Base64 text holds no image that can be read"));
}

// ---- The container's AsBase64 ----

TEST(AsBase64, TextNamesTheFormatAndLoadsBack) {
  struct TCase {
    TIOFileType Type;
    const char* Prefix;
  };
  const TCase cases[] = {{ioPNG, "image/png;base64,"}, {ioBMP, "image/bmp;base64,"}};
  for (const TCase& c : cases) {
    TIEBitmap image(9, 3, ie24RGB, 0.0);
    FillPattern(image);
    image.SetFileType(c.Type);
    const AnsiString text = image.AsBase64();
    ASSERT_EQ(text.rfind(c.Prefix, 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(image.FileType(), c.Type);

    TIEBitmap loaded;
    loaded.SetAsBase64(text);
    EXPECT_EQ(loaded.FileType(), c.Type) << c.Prefix;
    EXPECT_TRUE(loaded.Equals(&image)) << c.Prefix;
  }
}

TEST(AsBase64, TypeWithoutAnEntryIsSavedAsJpeg) {
  TIEBitmap image(8, 8, ie24RGB, 0.0);
  FillPattern(image);
  image.SetFileType(0);
  const AnsiString text = image.AsBase64();
  const std::string prefix = "image/" + IEFormatInfoFromType(ioJPEG)->SuitableExtension().toStdString() + ";base64,/9j/";
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text.substr(0, 40);
  EXPECT_EQ(image.FileType(), ioJPEG);
}

TEST(AsBase64, EmptyTextLoadsNothingAndUnreadableTextRaises) {
  TIEBitmap b(2, 2, ie24RGB, 0.0);
  EXPECT_NO_THROW(b.SetAsBase64(""));
  EXPECT_EQ(b.Width(), 2);
  // Only the PNG signature: no image in it.
  EXPECT_EQ(WhatItSays([&] { b.SetAsBase64("image/png;base64,iVBORw0KGgo="); }), "Read Error");
}

// ---- Source-code and character forms ----

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = Text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(Text.substr(at, end - at));
  EXPECT_EQ(at, Text.size()) << "text does not end with CR LF";
  return lines;
}

// The bytes an element list names, read back by a parser of our own.
std::vector<uint8_t> ElementBytes(const std::vector<std::string>& Lines, size_t From, const std::string& Prefix) {
  std::vector<uint8_t> bytes;
  for (size_t i = From; i < Lines.size(); ++i)
    for (size_t at = 0; (at = Lines[i].find(Prefix, at)) != std::string::npos; at += Prefix.size() + 2)
      bytes.push_back(uint8_t(std::stoi(Lines[i].substr(at + Prefix.size(), 2), nullptr, 16)));
  return bytes;
}

TEST(TextSave, PascalAndHexFormsHoldTheSavedFile) {
  TIEBitmap image(7, 5, ie24RGB, 0.0);
  FillPattern(image);
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&image);
  TMemoryStream file;
  io.SaveToStream(&file, ioBMP);
  const std::string size = std::to_string(file.Size());
  io.Params()->Filename = QStringLiteral("/t/logo.img.txt");

  TMemoryStream pascal;
  io.SaveToText(&pascal, ioBMP, ietfPascal);
  const auto p = Lines(Text(pascal));
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p[0], "const");
  EXPECT_EQ(p[1], "  /t/logo_img.txt_Size = " + size + ";");
  EXPECT_EQ(p[2], "  /t/logo_img.txt : array [0../t/logo_img.txt_Size - 1] of byte = (");
  // 18 elements of four characters fill a line past 70.
  EXPECT_EQ(p[3].size(), 4u + 18 * 4);
  EXPECT_EQ(p[3].substr(0, 5), "    $");
  EXPECT_EQ(p.back().substr(p.back().size() - 2), ");");
  EXPECT_EQ(ElementBytes(p, 3, "$"), file.Bytes());

  TMemoryStream hex;
  io.SaveToText(&hex, ioBMP, ietfHex);
  const auto h = Lines(Text(hex));
  ASSERT_GE(h.size(), 2u);
  EXPECT_EQ(h[0], "\\\\ Size=" + size);
  EXPECT_EQ(h[1].size(), 15u * 5);
  EXPECT_EQ(h[1].substr(0, 2), "0x");
  EXPECT_NE(h.back().back(), ',');
  EXPECT_EQ(ElementBytes(h, 1, "0x"), file.Bytes());

  // Text written by these forms is not read back.
  hex.SetPosition(0);
  EXPECT_EQ(WhatItSays([&] { io.LoadFromText(&hex, ietfHex); }), "Unsupported text format");
}

// Formats added at run time whose writer puts out one byte, or nothing.
constexpr TIOFileType kOneByteFormat = 8311, kNothingFormat = 8312;

TEST(TextSave, OneByteAndEmptyElementLists) {
  for (const TIOFileType type : {kOneByteFormat, kNothingFormat})
    TIEFileFormatInfo::AddToRegistry(std::make_unique<TIEFileFormatInfo>(
        type, QStringLiteral("Text test"), QStringLiteral("TXTTST"), TIEReadImageStream{},
        [type](TStream* Stream, TIEBitmap*, TIOParams*, TProgressRec&) {
          if (type == kOneByteFormat) Stream->WriteBuffer("\xAB", 1);
        },
        TIETryImageStream{}, TIECountImageStream{}));
  struct {
    TIOFileType type;
    std::vector<std::string> pascalTail, hex;
  } cases[] = {{kOneByteFormat, {"    $AB);"}, {"\\\\ Size=1", "0xAB"}},
               // No byte: the list is closed with no element.
               {kNothingFormat, {"    );"}, {"\\\\ Size=0", ""}}};
  TIEBitmap image(2, 2, ie24RGB, 0.0);
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&image);
  for (const auto& c : cases) {
    TMemoryStream pascal, hex;
    io.SaveToText(&pascal, c.type, ietfPascal);
    io.SaveToText(&hex, c.type, ietfHex);
    const auto p = Lines(Text(pascal));
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[3], c.pascalTail[0]);
    EXPECT_EQ(Lines(Text(hex)), c.hex);
  }
  IERemoveFileFormat(kOneByteFormat);
  IERemoveFileFormat(kNothingFormat);
}

TEST(TextSave, AsciiArtDrawsEveryRowAndConvertsTheImage) {
  TIEBitmap image(4, 3, ie8g, 0.0);
  for (int32_t y = 0; y < 3; ++y) {
    auto* row = static_cast<uint8_t*>(image.Scanline(y));
    const uint8_t values[4] = {0, 128, 200, 255};
    for (int32_t x = 0; x < 4; ++x) row[x] = values[x];
  }
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&image);
  TMemoryStream text;
  io.SaveToText(&text, 0, ietfASCIIArt);
  // Grey 0, 128, 200 and 255 fall on ramp places 0, 4, 7 and 9.
  EXPECT_EQ(Lines(Text(text)), std::vector<std::string>(3, "W+, "));
  EXPECT_EQ(image.PixelFormat(), ie24RGB);
}

TEST(TextFiles, SaveAndLoadThroughFiles) {
  QTemporaryDir dir;
  const String name = dir.filePath(QStringLiteral("image.txt"));
  TIEBitmap image(6, 4, ie24RGB, 0.0);
  FillPattern(image);
  {
    TVazuzAdIO io;
    io.SetAttachedIEBitmap(&image);
    io.SaveToText(name, ioPNG, ietfPascal);
    EXPECT_EQ(io.Params()->Filename, name);
    // Saving again replaces the file whole.
    io.SaveToText(name, ioPNG, ietfBase64);
  }
  TIEBitmap loaded;
  TVazuzAdIO io;
  io.SetAttachedIEBitmap(&loaded);
  EXPECT_TRUE(io.LoadFromText(name, ietfBase64));
  EXPECT_TRUE(loaded.Equals(&image));

  EXPECT_THROW(io.LoadFromText(dir.filePath(QStringLiteral("missing.txt")), ietfBase64), EStreamError);
  EXPECT_TRUE(io.Aborting());
  EXPECT_THROW(io.SaveToText(dir.filePath(QStringLiteral("no/such/folder.txt")), ioPNG, ietfBase64), EStreamError);
}

}  // namespace
