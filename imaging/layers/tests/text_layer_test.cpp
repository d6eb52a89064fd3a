// Text layers: defaults, drawing the text in its box, its layout and the
// value stored for it, the ruler's label, and the record part at the version
// boundaries.
#include "imaging/layers/text_layer.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Pixels of Out that differ from white and are opaque.
int Inked(TIEBitmap& Out) {
  int n = 0;
  for (int32_t y = 0; y < Out.Height(); ++y)
    for (int32_t x = 0; x < Out.Width(); ++x) {
      const TRGB p = Out.GetPixels_ie24RGB(x, y);
      const uint8_t a = Out.AlphaChannelOpt() ? Out.AlphaChannel()->GetPixels_ie8(x, y) : 255;
      if (a > 128 && (p.r < 128 || p.g < 128 || p.b < 128)) ++n;
    }
  return n;
}

TEST(TextLayer, DrawsItsTextInsideTheBox) {
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetWidth(200), t->SetHeight(60);
  t->SetText(QStringLiteral(""));
  TIEBitmap out;
  t->CopyToBitmap(out, 0, 0, true, false);
  EXPECT_EQ(Inked(out), 0);  // no text, no border, no fill
  t->SetText(QStringLiteral("Hello layers"));
  t->CopyToBitmap(out, 0, 0, true, false);
  ASSERT_EQ(out.Width(), 200);
  EXPECT_GT(Inked(out), 20);
  // The text starts at the top left: the lower right corner stays clear.
  EXPECT_EQ(out.AlphaChannel()->GetPixels_ie8(195, 55), 0);
}

// The row, from the top, of the middle of the text's ink.
double InkRow(TIEBitmap& Out) {
  double sum = 0;
  int n = 0;
  for (int32_t y = 0; y < Out.Height(); ++y)
    for (int32_t x = 0; x < Out.Width(); ++x) {
      const TRGB p = Out.GetPixels_ie24RGB(x, y);
      const uint8_t a = Out.AlphaChannelOpt() ? Out.AlphaChannel()->GetPixels_ie8(x, y) : 255;
      if (a > 128 && (p.r < 128 || p.g < 128 || p.b < 128)) sum += y, ++n;
    }
  return n ? sum / n : -1;
}

// Layouts place the text down the box, and a record stores each layout as
// the value layer files hold: top 0, bottom 1, centre 2.
TEST(TextLayer, LayoutPlacesTheTextAndIsStoredByItsFileValue) {
  struct TCase {
    TIELayout Layout;
    uint8_t Stored;
    double RowFrom, RowTo;  // where the ink's middle lies in a box 120 high
  };
  const TCase cases[] = {{ielTop, 0, 0, 30}, {ielBottom, 1, 90, 120}, {ielCenter, 2, 45, 75}};
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetWidth(200), t->SetHeight(120);
  t->SetText(QStringLiteral("Hello"));
  // A record's bytes with its modification time (stored as written in
  // memory) blanked, so that two records differ only by what was set.
  auto record = [&] {
    TMemoryStream s;
    t->SaveToStream(&s, false, -1, kIELayersVersion);
    std::vector<uint8_t> bytes(s.Memory(), s.Memory() + s.Size());
    const double date = t->ModifiedDate();
    uint8_t stamp[sizeof date];
    std::memcpy(stamp, &date, sizeof date);
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(stamp), std::end(stamp));
    EXPECT_NE(at, bytes.end()) << "the record holds no modification time";
    if (at != bytes.end()) std::fill(at, at + sizeof date, uint8_t(0));
    return bytes;
  };
  const std::vector<uint8_t> topRecord = record();
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Layout));
    t->SetLayout(c.Layout);
    TIEBitmap out;
    t->CopyToBitmap(out, 0, 0, true, false);
    const double row = InkRow(out);
    EXPECT_GE(row, c.RowFrom);
    EXPECT_LE(row, c.RowTo);
    // Only the layout byte differs from the record of the top layout.
    const std::vector<uint8_t> bytes = record();
    ASSERT_EQ(bytes.size(), topRecord.size());
    std::vector<uint8_t> differing;
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != topRecord[i]) differing.push_back(bytes[i]);
    EXPECT_EQ(differing, c.Stored == 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>{c.Stored});
    TMemoryStream s;
    t->SaveToStream(&s, false, -1, kIELayersVersion);
    s.SetPosition(0);
    TIETextLayer back(&o);
    back.LoadFromStream(&s);
    EXPECT_EQ(back.Layout(), c.Layout);
  }
}

// The ink's right and bottom edges (one past the last inked column and row).
TSize InkExtent(TIEBitmap& Out) {
  TSize e(0, 0);
  for (int32_t y = 0; y < Out.Height(); ++y)
    for (int32_t x = 0; x < Out.Width(); ++x) {
      const TRGB p = Out.GetPixels_ie24RGB(x, y);
      const uint8_t a = Out.AlphaChannelOpt() ? Out.AlphaChannel()->GetPixels_ie8(x, y) : 255;
      if (a > 128 && (p.r < 128 || p.g < 128 || p.b < 128)) e.cx = std::max(e.cx, x + 1), e.cy = std::max(e.cy, y + 1);
    }
  return e;
}

// Sizing to the text: the text drawn in a roomy box gives the ink the layer
// must hold; the sized layer holds it whole and is not much larger, grows
// only with EnlargeOnly, and keeps a wrapped width with LengthenOnly.
TEST(TextLayer, SizeToTextHoldsTheDrawnText) {
  struct TCase {
    const char* Name;
    const char* Text;
    int32_t Width, Height;  // before sizing
    bool EnlargeOnly, LengthenOnly, WordWrap;
  };
  const TCase cases[] = {
      {"one line from a large box", "Hello layers", 600, 300, false, false, false},
      {"two lines from a small box", "Hello\nA much wider second line", 20, 15, false, false, false},
      {"enlarge only keeps a larger box", "Hi", 400, 200, true, false, false},
      {"enlarge only grows a small box", "Hello layers", 20, 15, true, false, false},
      {"lengthen only keeps the wrapped width", "one two three four five six seven eight", 90, 20, false, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeLayerOwner o;
    auto* t = o.Add<TIETextLayer>();
    t->SetText(QString::fromUtf8(c.Text));
    t->SetWordWrap(c.WordWrap);
    // The ink the text needs, drawn at the width it will have.
    t->SetWidth(c.LengthenOnly ? c.Width : 600), t->SetHeight(300);
    TIEBitmap roomy;
    t->CopyToBitmap(roomy, 0, 0, true, false);
    const TSize ink = InkExtent(roomy);
    t->SetWidth(c.Width), t->SetHeight(c.Height);
    t->SizeToText(c.EnlargeOnly, c.LengthenOnly);
    EXPECT_GE(t->Width(), std::max(ink.cx, 10));
    EXPECT_GE(t->Height(), std::max(ink.cy, 10));
    if (c.EnlargeOnly) {
      EXPECT_GE(t->Width(), c.Width);
      EXPECT_GE(t->Height(), c.Height);
    } else if (c.LengthenOnly) {
      EXPECT_EQ(t->Width(), c.Width);
    }
    if (!c.EnlargeOnly || ink.cx > c.Width) {
      // Not much more than the ink: a few pixels of the font's side bearing.
      if (!c.LengthenOnly) EXPECT_LE(t->Width(), std::max(ink.cx, 10) + 12);
      EXPECT_LE(t->Height(), std::max(ink.cy, 10) + 12);
    }
    // Drawn at its new size the text is not cut: the same ink as before.
    TIEBitmap sized;
    t->CopyToBitmap(sized, 0, 0, true, false);
    EXPECT_EQ(Inked(sized), Inked(roomy));
  }
}

// Formatted text is measured as its rich layout draws it.
TEST(TextLayer, SizeToTextHoldsFormattedText) {
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetEnableFormatting(true);
  t->SetRichText(QStringLiteral("{\\rtf1 {\\b Bold} words\\par a longer second line}"));
  ASSERT_TRUE(t->IsFormatted());
  t->SetWordWrap(false);
  t->SetWidth(600), t->SetHeight(300);
  TIEBitmap roomy;
  t->CopyToBitmap(roomy, 0, 0, true, false);
  const TSize ink = InkExtent(roomy);
  ASSERT_GT(ink.cy, 0);
  t->SetWidth(20), t->SetHeight(15);
  t->SizeToText(false, false);
  EXPECT_GE(t->Width(), ink.cx);
  EXPECT_GE(t->Height(), ink.cy);
  EXPECT_LE(t->Width(), ink.cx + 30);
  EXPECT_LE(t->Height(), ink.cy + 30);
  TIEBitmap sized;
  t->CopyToBitmap(sized, 0, 0, true, false);
  EXPECT_EQ(Inked(sized), Inked(roomy));
}

// A border is kept clear around the text; an empty text keeps the least
// width and one line's height, room to type in.
TEST(TextLayer, SizeToTextLeavesRoomForBorderAndEmptyText) {
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetText(QStringLiteral("Hello layers"));
  t->SizeToText(false, false);
  const int32_t w = t->Width(), h = t->Height();
  t->SetText(QString());
  t->SetWidth(300), t->SetHeight(300);
  t->SizeToText(false, false);
  EXPECT_EQ(t->Width(), 10);
  EXPECT_EQ(t->Height(), h);
  t->SetText(QStringLiteral("Hello layers"));
  t->SetBorderColor(0x0000FF), t->SetBorderWidth(4);
  t->SizeToText(false, false);
  EXPECT_EQ(t->Width(), w + 8);
  EXPECT_EQ(t->Height(), h + 8);
}

TEST(TextLayer, RulerLabelIsPlainText) {
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetEnableFormatting(true);
  t->SetRulerMode(iermLabel);
  EXPECT_EQ(t->RulerMode(), iermLabel);
  EXPECT_FALSE(t->EnableFormatting());
  t->SetBorderShape(iesEllipse);
  t->SetWidth(200), t->SetHeight(100);
  EXPECT_NEAR(t->RulerValue(ierArea), 3.14159265 * 100 * 50, 1e-3);
}

TEST(TextLayer, RecordAtTheVersionBoundaries) {
  FakeLayerOwner o;
  auto* t = o.Add<TIETextLayer>();
  t->SetText(QString::fromUtf8("Zeile 1\r\nZeile 2 \xe2\x82\xac"));
  t->SetAlignment(iejCenter);
  t->SetLayout(ielBottom);
  t->SetWordWrap(false);
  t->SetBorderShape(iesChevronLeft);
  struct TCase {
    int32_t Version;
    TIEShape Shape;
  };
  for (const TCase& c : {TCase{9010, iesRectangle}, TCase{12000, iesRectangle}, TCase{13000, iesChevronLeft},
                         TCase{13600, iesChevronLeft}}) {
    SCOPED_TRACE(c.Version);
    TMemoryStream s;
    t->SaveToStream(&s, false, -1, c.Version);
    s.SetPosition(0);
    TIETextLayer back(&o);
    back.LoadFromStream(&s);
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(back.Text(), t->Text());
    EXPECT_EQ(back.Alignment(), iejCenter);
    EXPECT_EQ(back.Layout(), ielBottom);
    EXPECT_FALSE(back.WordWrap());
    EXPECT_EQ(back.BorderShape(), c.Shape);
  }
}

}  // namespace
