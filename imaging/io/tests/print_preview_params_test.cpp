// The print preview choices: their stream layout byte by byte, the older
// layouts and damaged streams, and reading and writing fields by name.
#include "imaging/io/print_preview_params.h"

#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <limits>
#include <vector>

namespace {

std::vector<uint8_t> Saved(const TIOPrintPreviewParams& P) {
  TMemoryStream s;
  P.SaveToStream(&s);
  return s.Bytes();
}

void Load(TIOPrintPreviewParams& P, const std::vector<uint8_t>& Bytes) {
  TMemoryStream s;
  s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  s.SetPosition(0);
  P.LoadFromStream(&s);
}

template <typename T>
void Poke(std::vector<uint8_t>& B, size_t Offset, T V) {
  std::memcpy(B.data() + Offset, &V, sizeof V);
}

// A record with every field away from its reset value.
TIOPrintPreviewParams Changed() {
  TIOPrintPreviewParams p;
  p.MarginTop = 0.5, p.MarginLeft = 0.25, p.MarginRight = 2, p.MarginBottom = 3;
  p.Position = ppBottomRight, p.Size = psMultiplePages;
  p.Width = 4, p.Height = 5, p.Gamma = 1.8;
  p.PrintSelected = true, p.PrintThumbnails = true;
  p.ThumbnailColumns = 7, p.ThumbnailRows = 9, p.ThumbnailSpacing = 0.3;
  p.ThumbnailStyle = ptCellBorder, p.ThumbnailShowText = false;
  p.ContactSheetWidth = 640, p.ContactSheetHeight = 480, p.ContactSheetMargins = 3, p.ContactSheetSpacing = 4;
  p.HeadingSize = 9, p.HeadingColor = 0x123456;
  p.DlgWidth = 800, p.DlgHeight = 600, p.DlgMaximized = true;
  p.MaxiDlgWidth = 1000, p.MaxiDlgHeight = 700, p.MaxiDlgMaximized = false;
  return p;
}

TEST(PrintPreviewParams, ResetRecordWritesTheMarkedLayout) {
  const std::vector<uint8_t> b = Saved(TIOPrintPreviewParams());
  ASSERT_EQ(b.size(), 132u);
  const std::vector<uint8_t> head = {4, 0, 0, 0, 'I', 'E', 'P', 'P', 0x51, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 12), head);
  // A few fields at their offsets, as another reader of the file finds them.
  double top = 0;
  std::memcpy(&top, b.data() + 12, 8);
  EXPECT_EQ(top, 1.0);
  EXPECT_EQ(b[44], ppCenter);
  EXPECT_EQ(b[45], psFitToPage);
  int32_t columns = 0, sheetWidth = 0;
  std::memcpy(&columns, b.data() + 71, 4);
  std::memcpy(&sheetWidth, b.data() + 98, 4);
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(sheetWidth, 1200);
  EXPECT_EQ(b[131], 1);  // the large preview window opens maximised
}

TEST(PrintPreviewParams, EveryFieldSurvivesStreamAndFile) {
  const TIOPrintPreviewParams changed = Changed();
  TIOPrintPreviewParams back;
  Load(back, Saved(changed));
  EXPECT_EQ(Saved(back), Saved(changed));

  QTemporaryDir dir;
  const String name = dir.filePath(QStringLiteral("choices.dat"));
  changed.SaveToFile(name);
  TIOPrintPreviewParams fromFile;
  fromFile.LoadFromFile(name);
  EXPECT_EQ(Saved(fromFile), Saved(changed));
  EXPECT_THROW(fromFile.LoadFromFile(dir.filePath(QStringLiteral("missing.dat"))), EFOpenError);

  TIOPrintPreviewParams reset = changed;
  reset.Reset();
  EXPECT_EQ(Saved(reset), Saved(TIOPrintPreviewParams()));
}

// Streams of older writers and damaged ones: the fields up to PrintSelected
// load; the later ones only from version 81 on.
TEST(PrintPreviewParams, OlderAndDamagedStreams) {
  const std::vector<uint8_t> full = Saved(Changed());
  const std::vector<uint8_t> unmarked(full.begin() + 12, full.begin() + 98);

  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    bool FirstPart, SecondPart;
  };
  std::vector<uint8_t> v80 = full;
  Poke<int32_t>(v80, 8, 80);
  std::vector<uint8_t> v99 = full;
  Poke<int32_t>(v99, 8, 99);
  std::vector<uint8_t> hugeCount = full;
  Poke<int32_t>(hugeCount, 0, 0x7FFFFFFF);
  const std::vector<Case> cases = {
      {"no marker", unmarked, true, false},
      {"version 80", v80, true, false},
      {"newer version read as 81", v99, true, true},
      {"cut inside the second part", std::vector<uint8_t>(full.begin(), full.begin() + 110), true, false},
      {"empty", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TIOPrintPreviewParams p;
    Load(p, c.Bytes);
    EXPECT_EQ(p.ThumbnailColumns, c.FirstPart ? 7 : 4);
    EXPECT_EQ(p.PrintSelected, c.FirstPart);
    EXPECT_EQ(p.MaxiDlgWidth, c.SecondPart ? 1000 : 0);
  }
  // The cut stream kept the fields that arrived whole.
  TIOPrintPreviewParams cut;
  Load(cut, std::vector<uint8_t>(full.begin(), full.begin() + 110));
  EXPECT_EQ(cut.ContactSheetWidth, 640);
  EXPECT_EQ(cut.ContactSheetHeight, 480);
  EXPECT_EQ(cut.ContactSheetMargins, 3);
  EXPECT_EQ(cut.ContactSheetSpacing, 6);
  // A marker count the stream cannot hold starts the layout without
  // marker: its bytes become fields, but nothing past them is read.
  TIOPrintPreviewParams lying;
  Load(lying, hugeCount);
  EXPECT_EQ(lying.ContactSheetWidth, 1200);
  EXPECT_EQ(lying.MaxiDlgWidth, 0);
}

// Values no writer produces would reach the page layout as divisors or
// out-of-range choices: they leave the field as it was.
TEST(PrintPreviewParams, ImpossibleValuesInAStreamAreRefused) {
  std::vector<uint8_t> b = Saved(Changed());
  Poke<uint8_t>(b, 44, 9);
  Poke<uint8_t>(b, 45, 200);
  Poke<int32_t>(b, 71, 0);
  Poke<int32_t>(b, 75, -3);
  Poke<double>(b, 12, std::numeric_limits<double>::quiet_NaN());
  Poke<double>(b, 46, std::numeric_limits<double>::infinity());
  Poke<uint8_t>(b, 87, 4);
  TIOPrintPreviewParams p;
  Load(p, b);
  EXPECT_EQ(p.Position, ppCenter);
  EXPECT_EQ(p.Size, psFitToPage);
  EXPECT_EQ(p.ThumbnailColumns, 4);
  EXPECT_EQ(p.ThumbnailRows, 5);
  EXPECT_EQ(p.MarginTop, 1.0);
  EXPECT_EQ(p.Width, -1.0);
  EXPECT_EQ(p.ThumbnailStyle, ptFlat);
  EXPECT_EQ(p.MarginLeft, 0.25);  // the good fields around them still load
  EXPECT_EQ(p.MaxiDlgWidth, 1000);
}

class TDecimalSeparator {
 public:
  explicit TDecimalSeparator(QChar Sep) : fOld(FormatSettings.DecimalSeparator) {
    FormatSettings.DecimalSeparator = Sep;
  }
  ~TDecimalSeparator() { FormatSettings.DecimalSeparator = fOld; }

 private:
  QChar fOld;
};

TEST(PrintPreviewParams, DecimalsByNameInEitherLocale) {
  for (QChar sep : {QChar(u'.'), QChar(u',')}) {
    TDecimalSeparator locale(sep);
    for (const char* text : {"2,5", "2.5"}) {
      SCOPED_TRACE(std::string(1, char(sep.unicode())) + " " + text);
      TIOPrintPreviewParams p;
      p.SetProperty(QStringLiteral("marginLEFT"), QString::fromLatin1(text));
      EXPECT_EQ(p.MarginLeft, 2.5);
      EXPECT_EQ(p.GetProperty(QStringLiteral("MarginLeft")), QStringLiteral("2.5"));
      EXPECT_EQ(FormatSettings.DecimalSeparator, sep);
    }
  }
  TIOPrintPreviewParams p;
  p.SetProperty(QStringLiteral("Gamma"), QStringLiteral("bright"));
  EXPECT_EQ(p.Gamma, 0.0);
}

TEST(PrintPreviewParams, FieldsByName) {
  struct Case {
    const char* Prop;
    const char* Value;
    const char* ReadBack;
  };
  const Case cases[] = {
      {"PrintSelected", "yes", "false"},
      {"PrintSelected", "t", "true"},
      {"DlgMaximized", "1", "true"},
      {"ThumbnailColumns", "many", "4"},
      {"ThumbnailColumns", "0", "4"},  // a grid of no columns is refused
      {"ThumbnailRows", "x", "5"},
      {"ContactSheetWidth", "wide", "12"},
      {"ContactSheetHeight", "?", "800"},
      {"ContactSheetSpacing", "-", "12"},
      {"ContactSheetMargins", "", "6"},
      {"HeadingSize", "n", "5"},
      {"DlgWidth", "640", "640"},
      {"Position", "8", "8"},
      {"Position", "nine", "0"},
      {"Size", "6", "1"},  // out of range: unchanged
      {"ThumbnailStyle", "3", "3"},
      {"HeadingColor", "clRed", "clRed"},
      {"HeadingColor", "not a colour", "clBlack"},
      {"THUMBNAILSPACING\n", "0.25", "0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Prop) + "=" + c.Value);
    TIOPrintPreviewParams p;
    p.SetProperty(QString::fromLatin1(c.Prop), QString::fromLatin1(c.Value));
    EXPECT_EQ(p.GetProperty(QString::fromLatin1(c.Prop)), QString::fromLatin1(c.ReadBack));
  }
  TIOPrintPreviewParams p;
  p.SetProperty(QStringLiteral("NoSuchField"), QStringLiteral("1"));
  EXPECT_EQ(Saved(p), Saved(TIOPrintPreviewParams()));
  EXPECT_EQ(p.GetProperty(QStringLiteral("NoSuchField")), QString());
  // A colour without a name goes through its hexadecimal text and back.
  p.HeadingColor = 0x123456;
  TIOPrintPreviewParams q;
  q.SetProperty(QStringLiteral("HeadingColor"), p.GetProperty(QStringLiteral("HeadingColor")));
  EXPECT_EQ(q.HeadingColor, 0x123456);
}

}  // namespace
