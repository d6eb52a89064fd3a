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

#include <functional>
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

}  // namespace
