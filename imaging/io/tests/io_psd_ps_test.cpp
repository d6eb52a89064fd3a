// The PSD, PostScript, raw-bitmap and metafile members of TVazuzAdIO: what
// they add around their codecs (layers merged when the document has no real
// merged image, the large-document choice by extension, the raw layout, the
// refusal of metafiles with its reason).
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_layer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/psd_postscript/psd_codec.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

namespace {

std::unique_ptr<TIEDocImageLayer> Solid(int32_t W, int32_t H, TRGB C, int32_t X, int32_t Y) {
  auto l = std::make_unique<TIEDocImageLayer>();
  l->GetBitmap()->Allocate(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) l->GetBitmap()->SetPixels_ie24RGB(x, y, C);
  l->PosX = X, l->PosY = Y;
  return l;
}

TEST(IOPSD, DocumentWithoutMergedImageLoadsAsItsLayersMerged) {
  TIEBitmap merged(6, 4, ie24RGB, 0.0);
  TIEDocLayerList layers;
  layers.push_back(Solid(6, 4, TRGB{0, 0, 255}, 0, 0));      // red page
  layers.push_back(Solid(2, 2, TRGB{255, 0, 0}, 3, 1));      // a blue square on it
  TIOParams params;
  params.PSD_HasMergedImage = false;
  TMemoryStream file;
  bool aborting = false;
  TProgressRec p = ProgressInitAbortOnly(aborting, true);
  SavePSDStream(&file, &params, p, &merged, layers);
  ASSERT_FALSE(aborting);

  TVazuzAdIO io;
  file.SetPosition(0);
  ASSERT_TRUE(io.LoadFromStreamPSD(&file)) << io.LastError().toStdString();
  TIEBitmap* b = io.IEBitmap();
  ASSERT_EQ(b->Width(), 6);
  ASSERT_EQ(b->Height(), 4);
  EXPECT_EQ(b->GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 255}));
  EXPECT_EQ(b->GetPixels_ie24RGB(4, 2), (TRGB{255, 0, 0}));
  EXPECT_EQ(io.GetParams()->FileType, 24);
}

TEST(IOPSD, FileNameChoosesTheLargeDocumentFormat) {
  QTemporaryDir dir;
  TIEBitmap bitmap(5, 5, ie24RGB, 0.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  for (const char* name : {"a.PSB", "b.psd"}) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    io->SaveToFilePSD(path);
    ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
    const QByteArray bytes = outside_tools::ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 26);
    const bool psb = std::string(name) == "a.PSB";
    EXPECT_EQ(io->GetParams()->PSD_LargeDocumentFormat, psb);
    EXPECT_EQ(int(bytes[5]), psb ? 2 : 1);
    TVazuzAdIO back;
    ASSERT_TRUE(back.LoadFromFile(path)) << back.LastError().toStdString();
    EXPECT_EQ(back.IEBitmap()->Width(), 5);
  }
}

TEST(IOPSD, DamagedDocumentFailsWithTheReaderReason) {
  QByteArray psd("8BPS\0\x01\0\0\0\0\0\0\0\x03\0\0\0\x02\0\0\0\x02\0\x08\0\x03", 26);
  psd += QByteArray("\0\0\x10\0", 4);  // a colour table longer than the file
  TReadOnlyMemoryStream s(psd.constData(), psd.size());
  TIEBitmap bitmap(3, 3, ie24RGB, 0.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  EXPECT_FALSE(io->LoadFromStreamPSD(&s));
  EXPECT_TRUE(io->Aborting());
  EXPECT_EQ(io->LastError(), String::fromLatin1("PSD colour table past the end of the file"));
}

TEST(IOPostScript, StreamAndFileFormsWriteADocument) {
  QTemporaryDir dir;
  TIEBitmap bitmap(20, 10, ie8g, 100.0);  // converted to 24 bits first
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->GetParams()->PS_Compression = ioPS_RLE;
  TMemoryStream s;
  io->SaveToStreamPS(&s);
  ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
  const std::string doc(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
  EXPECT_EQ(doc.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_NE(doc.find("20 10 8\r\n"), std::string::npos);
  const QString path = dir.filePath(QStringLiteral("out.ps"));
  io->SaveToFilePS(path);
  ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
  EXPECT_EQ(outside_tools::ReadFileBytes(path).size(), qsizetype(doc.size()));
}

TEST(IORawBitmap, RoundTripThroughTheComponent) {
  TIEBitmap bitmap(4, 3, ie24RGB, 0.0);
  bitmap.SetPixels_ie24RGB(2, 1, TRGB{1, 2, 3});
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->GetParams()->BMPRAW_DataFormat = dfTextDecimal;
  TMemoryStream s;
  io->SaveToStreamBMPRAW(&s);
  ASSERT_FALSE(io->Aborting()) << io->LastError().toStdString();
  EXPECT_EQ(s.Size(), 4 * 3 * 3 * 2);  // one digit and a line feed a sample
  io->SaveToFileBMPRAW(String());      // nothing at all
  EXPECT_FALSE(io->Aborting());

  TIEBitmap target(4, 3, ie24RGB, 255.0);
  auto back = TVazuzAdIO::CreateFromBitmap(&target);
  back->GetParams()->BMPRAW_DataFormat = dfTextDecimal;
  s.SetPosition(0);
  ASSERT_TRUE(back->LoadFromStreamBMPRAW(&s)) << back->LastError().toStdString();
  EXPECT_EQ(target.GetPixels_ie24RGB(2, 1), (TRGB{1, 2, 3}));
  EXPECT_EQ(target.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
}

}  // namespace
