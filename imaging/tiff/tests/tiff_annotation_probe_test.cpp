// The annotation probe on TIFF pages: blocks of either kind in the tag the
// settings name, pages with and without one in a file our writer made
// (tiffdump as the judge of where the tag is), blocks with a wrong name,
// streams that are no TIFF, damaged files, and the stream position.
#include "imaging/tiff/tiff_annotation_probe.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/tiff/tests/tiff_bytes_builder.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

uint16_t ObjectsTag() { return uint16_t(IEGetGlobalSettings()->ObjectsTIFFTag()); }

// A one-page TIFF whose page holds Block in the objects tag (none when empty).
std::vector<uint8_t> PageWithBlock(const std::string& Block, bool LittleEndian = true) {
  TiffBytesBuilder b(LittleEndian);
  b.Long(0, 256, {4});
  b.Long(0, 257, {4});
  if (!Block.empty()) b.Undefined(0, ObjectsTag(), Block);
  return b.Build();
}

bool Probe(const std::vector<uint8_t>& Bytes, int32_t Page) {
  TReadOnlyMemoryStream s(Bytes.data(), int64_t(Bytes.size()));
  return TIFFContainsVazuzAdAnnot(&s, Page);
}

TEST(TiffAnnotationProbe, TheBlockNameDecides) {
  const std::string layers = std::string("IENVIEWANNOT") + "VAZUZADLAYERS and more";
  const struct {
    const char* What;
    std::string Block;
    bool LittleEndian, Found;
  } cases[] = {
      {"layers block", layers, true, true},
      {"vector objects block", "VAZUZADANNOT1234", true, true},
      {"big-endian file", "VAZUZADANNOT1234", false, true},
      {"name alone", "IENVIEWANNOT", true, true},
      {"one letter off", "IENVIEWANNOX1234", true, false},
      {"shorter than a name", "IENVIEWANNO", true, false},
      {"no block", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Probe(PageWithBlock(c.Block, c.LittleEndian), 0), c.Found);
    // A page the file does not have holds nothing.
    EXPECT_FALSE(Probe(PageWithBlock(c.Block, c.LittleEndian), 1));
  }
}

TEST(TiffAnnotationProbe, StreamsThatAreNoTiffAndThePosition) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  EXPECT_FALSE(Probe(png, 0));
  EXPECT_FALSE(Probe({}, 0));
  EXPECT_FALSE(TIFFContainsVazuzAdAnnot(static_cast<TStream*>(nullptr), 0));

  // The directories lie further on; the position stays at the header.
  const std::vector<uint8_t> tiff = PageWithBlock("VAZUZADANNOT1234");
  TMemoryStream s;
  s.WriteBuffer(tiff.data(), int64_t(tiff.size()));
  s.SetPosition(0);
  EXPECT_TRUE(TIFFContainsVazuzAdAnnot(&s, 0));
  EXPECT_EQ(s.Position(), 0);
}

// Every cut of a file with a block: a clear answer or the library's
// exception, never a read past the bytes (the sanitizers watch).
TEST(TiffAnnotationProbe, CutFilesAreAnsweredSafely) {
  const std::vector<uint8_t> tiff = PageWithBlock(std::string("IENVIEWANNOT") + std::string(40, 'x'));
  for (size_t n = 0; n < tiff.size(); ++n) {
    const std::vector<uint8_t> cut(tiff.begin(), tiff.begin() + std::ptrdiff_t(n));
    try {
      EXPECT_FALSE(Probe(cut, 0)) << n;
    } catch (const EIEException& e) {
      EXPECT_FALSE(e.Message().isEmpty()) << n;
    }
  }
}

// Two pages written by the multi-frame saver, the second with a layers
// block: the probe and tiffdump agree on where the tag is.
TEST(TiffAnnotationProbe, PagesOfAWrittenFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pages.tif"));
  TIEMultiBitmap frames;
  TIEBitmap page(16, 12, ie24RGB);
  page.Fill(double(clWhite));
  frames.AppendImage(&page);
  frames.AppendImage(&page);
  std::vector<uint8_t> block = {'I', 'E', 'N', 'V', 'I', 'E', 'W', 'A', 'N', 'N', 'O', 'T'};
  const std::string layers = "VAZUZADLAYERS";
  block.insert(block.end(), layers.begin(), layers.end());
  block.resize(block.size() + 30, 0);
  frames.GetParams(1)->VazuzAdAnnot()->LoadFromBuffer(block.data(), int32_t(block.size()));
  ASSERT_FALSE(frames.GetParams(1)->VazuzAdAnnot()->IsEmpty());
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  mio->SaveToFile(path, ioTIFF, false);
  ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();

  EXPECT_FALSE(TIFFContainsVazuzAdAnnot(path, 0));
  EXPECT_TRUE(TIFFContainsVazuzAdAnnot(path, 1));
  EXPECT_FALSE(TIFFContainsVazuzAdAnnot(path, 2));
  if (outside_tools::ToolAvailable(QStringLiteral("tiffdump"))) {
    const auto r = outside_tools::RunInstalledTool(QStringLiteral("tiffdump"), {path});
    ASSERT_TRUE(r.Ok());
    // tiffdump lists each directory after a "Directory" line.
    const QByteArray tagText = QByteArray::number(ObjectsTag()) + " (0x";
    QList<QByteArray> pages;
    for (const QByteArray& line : r.Out.split('\n')) {
      if (line.startsWith("Directory"))
        pages.append(QByteArray());
      else if (!pages.isEmpty())
        pages.last() += line + '\n';
    }
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(pages[0].contains(tagText));
    EXPECT_TRUE(pages[1].contains(tagText)) << pages[1].toStdString();
  }
  // A file that cannot be opened raises the platform's file error.
  EXPECT_THROW(TIFFContainsVazuzAdAnnot(dir.filePath(QStringLiteral("missing.tif")), 0), std::exception);
}

}  // namespace
