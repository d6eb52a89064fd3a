#include "imaging/settings/format_options.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

namespace {

// ---- Paper sizes ---------------------------------------------------------------

TEST(FormatOptionsPaper, TableLookupsBothWays) {
  const struct {
    TIOPDFPaperSize Size;
    int32_t W, H;
  } table[] = {
      {iepA0, 2380, 3368}, {iepA1, 1684, 2380},   {iepA2, 1190, 1684},   {iepA3, 842, 1190},   {iepA4, 595, 842},
      {iepA5, 421, 595},   {iepA6, 297, 421},     {iepB5, 501, 709},     {iepLetter, 612, 792}, {iepLegal, 612, 1008},
      {iepLedger, 1224, 792}, {iepTabloid, 792, 1224}, {iepAuto, 0, 0},
  };
  for (const auto& t : table) {
    int32_t w = -1, h = -1;
    IEPaperSizeDims(t.Size, false, w, h);
    EXPECT_EQ(w, t.W) << int(t.Size);
    EXPECT_EQ(h, t.H) << int(t.Size);
    IEPaperSizeDims(t.Size, true, w, h);
    EXPECT_EQ(w, t.H) << int(t.Size);
    EXPECT_EQ(IEPaperSizeFromDims(t.W, t.H), t.Size);
  }
  int32_t w = -1, h = -1;
  IEPaperSizeDims(iepUnknown, false, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(IEPaperSizeFromDims(842, 595), iepUnknown);
}

TEST(FormatOptionsPaper, PostScriptPaperSize) {
  TIOPSOptions ps;
  EXPECT_EQ(ps.PS_PaperSize(), iepA4);
  ps.PS_PaperWidth = 842;
  ps.PS_PaperHeight = 595;
  EXPECT_EQ(ps.PS_PaperSize(), iepUnknown);  // A4 turned is no table entry
  ps.PS_PaperWidth = 0;
  ps.PS_PaperHeight = 0;
  EXPECT_EQ(ps.PS_PaperSize(), iepUnknown);  // Auto reads as unknown
  ps.SetPS_PaperSize(iepLetter);
  EXPECT_EQ(ps.PS_PaperWidth, 612);
  EXPECT_EQ(ps.PS_PaperHeight, 792);
  ps.SetPS_PaperSize(iepAuto);
  ps.SetPS_PaperSize(iepUnknown);
  EXPECT_EQ(ps.PS_PaperSize(), iepLetter);
}

TEST(FormatOptionsPaper, PdfLayoutAndSize) {
  TIOPDFOptions pdf;
  EXPECT_EQ(pdf.PDF_PaperLayout(), ielPortrait);
  pdf.SetPDF_PaperLayout(ielLandscape);
  EXPECT_EQ(pdf.PDF_PaperWidth, 842);
  EXPECT_EQ(pdf.PDF_PaperHeight, 595);
  EXPECT_EQ(pdf.PDF_PaperSize(), iepA4);
  pdf.SetPDF_PaperSize(iepLetter);  // while landscape
  EXPECT_EQ(pdf.PDF_PaperWidth, 792);
  EXPECT_EQ(pdf.PDF_PaperHeight, 612);
  pdf.SetPDF_PaperSize(iepLedger);  // never turned
  EXPECT_EQ(pdf.PDF_PaperWidth, 1224);
  EXPECT_EQ(pdf.PDF_PaperHeight, 792);
  EXPECT_EQ(pdf.PDF_PaperLayout(), ielPortrait);
  pdf.SetPDF_PaperLayout(ielPortrait);  // the Ledger sheet stays as it is
  EXPECT_EQ(pdf.PDF_PaperWidth, 1224);
  pdf.SetPDF_PaperSize(iepUnknown);
  EXPECT_EQ(pdf.PDF_PaperWidth, 1224);
  pdf.SetPDF_PaperSize(iepAuto);
  EXPECT_EQ(pdf.PDF_PaperWidth, 0);
  EXPECT_EQ(pdf.PDF_PaperHeight, 0);
  EXPECT_EQ(pdf.PDF_PaperSize(), iepAuto);
  pdf.PDF_PaperWidth = 100;
  pdf.PDF_PaperHeight = 100;
  EXPECT_EQ(pdf.PDF_PaperSize(), iepUnknown);
}

// ---- PDF dates -----------------------------------------------------------------

TEST(FormatOptionsPdfDates, ParsedByPosition) {
  const TDateTime may17 = EncodeDateTime(2024, 5, 17, 13, 45, 9, 0);
  const struct {
    const char* Text;
    TDateTime Expected;
  } cases[] = {
      {"D:20240517134509+02'00'", may17},
      {"  D:20240517134509Z  ", may17},
      {"20240517134509", may17},
      {"2024", 0},
      {"", 0},
      {"D:", 0},
      {"D:20241317134509", 0},  // month 13
      {"D:2024051713450x", 0},
      {"D:20240230000000", 0},  // 30 February
  };
  for (const auto& c : cases) {
    TIOPDFOptions pdf;
    pdf.PDF_CreateDate = QString::fromLatin1(c.Text);
    pdf.PDF_ModifyDate = pdf.PDF_CreateDate;
    EXPECT_DOUBLE_EQ(pdf.PDF_CreateDate2(), c.Expected) << c.Text;
    EXPECT_DOUBLE_EQ(pdf.PDF_ModifyDate2(), c.Expected) << c.Text;
  }
}

// ---- RAW -----------------------------------------------------------------------

TEST(FormatOptionsRaw, WhiteBalanceOutsideItsRange) {
  TIORAWOptions raw;
  raw.SetRAW_UserWhiteBalance(3, 1.5);
  raw.SetRAW_UserWhiteBalance(4, 9);
  raw.SetRAW_UserWhiteBalance(-1, 9);
  EXPECT_EQ(raw.RAW_UserWhiteBalance(3), 1.5);
  EXPECT_EQ(raw.RAW_UserWhiteBalance(4), 0);
  EXPECT_EQ(raw.RAW_UserWhiteBalance(-1), 0);
  EXPECT_EQ(raw.RAW_UserWhiteBalance(0), 0);
}

// ---- DICOM ---------------------------------------------------------------------

TEST(FormatOptionsDicom, TransferSyntaxFollowsTheTagList) {
  const struct {
    TIEDicomCompression Value;
    const char* UID;
  } table[] = {
      {iedcUncompressed_Implicit, "1.2.840.10008.1.2"},   {iedcUncompressed, "1.2.840.10008.1.2.1"},
      {iedcUncompressed_BE, "1.2.840.10008.1.2.2"},       {iedcRLE, "1.2.840.10008.1.2.5"},
      {iedcLSJPEG1, "1.2.840.10008.1.2.4.57"},            {iedcLSJPEG2, "1.2.840.10008.1.2.4.70"},
      {iedcJPEG, "1.2.840.10008.1.2.4.50"},               {iedcJPEG12Bit, "1.2.840.10008.1.2.4.51"},
      {iedcJPEG2000, "1.2.840.10008.1.2.4.91"},           {iedcLosslessJPEG2000, "1.2.840.10008.1.2.4.90"},
      {iedcMPEG, "1.2.840.10008.1.2.4.100"},
  };
  for (const auto& t : table) {
    TIOParams p;
    p.DICOM_Tags();
    p.SetDICOM_Compression(t.Value);
    EXPECT_EQ(Trim(p.DICOM_Tags()->GetTagString(0x0002, 0x0010)), QString::fromLatin1(t.UID));
    // Read back from the tag, not from the stored field.
    TIOParams q;
    q.DICOM_Tags()->SetTagString(0x0002, 0x0010, QString::fromLatin1(t.UID), true);
    EXPECT_EQ(q.DICOM_Compression(), t.Value) << t.UID;
  }
}

TEST(FormatOptionsDicom, PaddedAndUnknownSyntaxes) {
  TIOParams p;
  p.SetDICOM_Compression(iedcJPEG2000);  // no list: the field
  EXPECT_EQ(p.DICOM_Compression(), iedcJPEG2000);
  p.DICOM_Tags()->SetTagString(0x0002, 0x0010, QStringLiteral(" 1.2.840.10008.1.2.5") + QChar(0), true);
  EXPECT_EQ(p.DICOM_Compression(), iedcRLE);
  p.DICOM_Tags()->SetTagString(0x0002, 0x0010, QStringLiteral("1.2.3.4"), true);
  EXPECT_EQ(p.DICOM_Compression(), iedcJPEG2000);
}

// A list read from an older record may hold the transfer syntax under
// another value type; setting the syntax it already names leaves the tag as
// stored (a record read and written again keeps its bytes), another syntax
// replaces it.
TEST(FormatOptionsDicom, NamedSyntaxKeepsItsTag) {
  const std::string rle = "1.2.840.10008.1.2.5 ";
  std::vector<uint8_t> value(rle.begin(), rle.end());
  value.push_back(0);  // as the stream reader keeps values
  TIOParams p;
  p.DICOM_Tags()->DeleteTag(0x0002, 0x0010, false);  // a new list names the record's syntax
  p.DICOM_Tags()->AddTag(0x0002, 0x0010, dvUnknown, value, int32_t(rle.size()));
  ASSERT_EQ(p.DICOM_Tags()->GetTag(0x0002, 0x0010)->DataType, dvUnknown);
  p.SetDICOM_Compression(iedcRLE);
  ASSERT_NE(p.DICOM_Tags()->GetTag(0x0002, 0x0010), nullptr);
  EXPECT_EQ(p.DICOM_Tags()->GetTag(0x0002, 0x0010)->DataType, dvUnknown);
  EXPECT_EQ(p.DICOM_Compression(), iedcRLE);
  p.SetDICOM_Compression(iedcJPEG);
  EXPECT_NE(p.DICOM_Tags()->GetTag(0x0002, 0x0010)->DataType, dvUnknown);
  EXPECT_EQ(Trim(p.DICOM_Tags()->GetTagString(0x0002, 0x0010)), QStringLiteral("1.2.840.10008.1.2.4.50"));
}

TEST(FormatOptionsDicom, FrameTimeFromTheRateAndTimeTags) {
  const struct {
    const char* CineRate;
    const char* DisplayRate;
    const char* FrameTime;
    double Expected;
  } cases[] = {
      {"25", "", "", 40},
      {"25", "10", "33.3", 40},  // the cine rate first
      {"", "10", "33.3", 100},
      {"0", "x", "33.3", 33.3},
      {"", "", "33,3", 33.3},  // either decimal mark
      {"", "", "33.3", 33.3},
      {"", "", "fast", 0},
      {"", "", "", 0},
  };
  for (const auto& c : cases) {
    TIOParams p;
    TIEDicomTags* tags = p.DICOM_Tags();
    if (*c.CineRate) tags->SetTagString(0x0018, 0x0040, QString::fromLatin1(c.CineRate), true);
    if (*c.DisplayRate) tags->SetTagString(0x0008, 0x2144, QString::fromLatin1(c.DisplayRate), true);
    if (*c.FrameTime) tags->SetTagString(0x0018, 0x1063, QString::fromLatin1(c.FrameTime), true);
    EXPECT_DOUBLE_EQ(p.DICOM_FrameTime(), c.Expected) << c.CineRate << "/" << c.DisplayRate << "/" << c.FrameTime;
  }
}

TEST(FormatOptionsDicom, WritingFrameTimeUpdatesThePresentRates) {
  TIOParams p;
  TIEDicomTags* tags = p.DICOM_Tags();
  tags->SetTagString(0x0018, 0x0040, QStringLiteral("25"), true);
  p.SetDICOM_FrameTime(50);
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x0040)), QStringLiteral("20"));
  EXPECT_EQ(tags->IndexOf(0x0008, 0x2144), -1);  // not there, not added
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x1063)), QStringLiteral("50"));
  EXPECT_DOUBLE_EQ(p.DICOM_FrameTime(), 50);

  p.SetDICOM_FrameTime(12.5);
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x1063)), QStringLiteral("12.5"));
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x0040)), QStringLiteral("80"));

  // A time of 0 gives no rate: the rate tag stays.
  p.SetDICOM_FrameTime(0);
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x0040)), QStringLiteral("80"));
  EXPECT_EQ(Trim(tags->GetTagString(0x0018, 0x1063)), QStringLiteral("0"));
}

}  // namespace
