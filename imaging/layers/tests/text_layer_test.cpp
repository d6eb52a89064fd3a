// Text layers: defaults, drawing the text in its box, the ruler's label,
// and the record part at the version boundaries.
#include "imaging/layers/text_layer.h"

#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/layer_stream.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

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
