// Layer settings as "IELP_" key lines: a full list carries a layer's
// settings to another, single keys convert their text forms, and values
// that do not convert leave the setting alone without a notice.
#include "fake_layer_owner.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/layers/image_layer.h"
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerProperties, AListCarriesTheSettingsToAnotherLayer) {
  FakeLayerOwner o;
  auto* a = o.Add<TIEImageLayer>(40, 30);
  a->SetPosX(7), a->SetPosY(-4);
  a->SetWidth(80);
  a->SetOpacity(0.375);
  a->SetOperation(ielExclusion);
  a->SetName(QStringLiteral("Top"));
  a->SetTag(-5);
  a->SetFlip(fdHorizontal);
  a->SetBorderColor(clRed);
  a->SetFillColor(TColor(0x00102030));
  a->SetRotate(45);
  a->SoftShadow.Enabled = true;
  a->SoftShadow.ShadowColor = TRGB{10, 20, 30};
  a->SetResampleFilter(rfLanczos3);
  TStringList props;
  a->GetProperties(props);
  auto* b = o.Add<TIEImageLayer>(40, 30);
  const int32_t before = o.ChangedCount;
  b->SetProperties(props);
  EXPECT_GT(o.ChangedCount, before);
  EXPECT_EQ(b->PosX(), 7);
  EXPECT_EQ(b->PosY(), -4);
  EXPECT_EQ(b->Width(), 80);
  EXPECT_DOUBLE_EQ(b->Opacity(), 0.375);
  EXPECT_EQ(b->Operation(), ielExclusion);
  EXPECT_EQ(b->Name(), QStringLiteral("Top"));
  EXPECT_EQ(b->Tag(), -5);
  EXPECT_EQ(b->Guid(), a->Guid());
  EXPECT_EQ(b->Flip(), fdHorizontal);
  EXPECT_EQ(b->BorderColor(), clRed);
  EXPECT_EQ(b->FillColor(), TColor(0x00102030));
  EXPECT_DOUBLE_EQ(b->Rotate(), 45);
  EXPECT_TRUE(b->SoftShadow.Enabled);
  EXPECT_EQ(b->SoftShadow.ShadowColor, (TRGB{10, 20, 30}));
  EXPECT_EQ(b->ResampleFilter(), rfLanczos3);
}

TEST(LayerProperties, TextFormsOfSingleKeys) {
  struct TCase {
    const char* Key;
    const char* Value;
    std::function<bool(TIEImageLayer&)> Holds;
  };
  const TCase cases[] = {
      {"ielp_visible", "t", [](TIEImageLayer& l) { return l.Visible(); }},
      {"IELP_Visible", "yes", [](TIEImageLayer& l) { return !l.Visible(); }},
      {"IELP_Opacity", "0,25", [](TIEImageLayer& l) { return l.Opacity() == 0.25; }},
      {"IELP_Opacity", " 0.75 ", [](TIEImageLayer& l) { return l.Opacity() == 0.75; }},
      {"IELP_BorderColor", "clBlue", [](TIEImageLayer& l) { return l.BorderColor() == clBlue; }},
      {"IELP_BorderColor", "$00ABCDEF", [](TIEImageLayer& l) { return l.BorderColor() == TColor(0x00ABCDEF); }},
      {"IELP_Tag", "-1", [](TIEImageLayer& l) { return l.Tag() == -1; }},
      {"IELP_Guid", "{01234567-89AB-CDEF-0123-456789ABCDEF}",
       [](TIEImageLayer& l) { return IELayerGuidToString(l.Guid()) == QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"); }},
      {"IELP_Name", "  padded  ", [](TIEImageLayer& l) { return l.Name() == QStringLiteral("padded"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Key << "=" << c.Value);
    FakeLayerOwner o;
    auto* l = o.Add<TIEImageLayer>(4, 4);
    l->SetVisible(false);
    l->SetVisible(true);
    l->SetProperties(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
    EXPECT_TRUE(c.Holds(*l));
  }
}

TEST(LayerProperties, BadValuesLeaveTheSettingAndSendNoNotice) {
  struct TCase {
    const char* Key;
    const char* Value;
  };
  const TCase cases[] = {
      {"IELP_Transparency", "lots"}, {"IELP_Opacity", "half"},      {"IELP_Operation", "45"},
      {"IELP_Operation", "-1"},      {"IELP_Flip", "3"},            {"IELP_FillGradient", "17"},
      {"IELP_Guid", "{nonsense}"},   {"IELP_BorderColor", "clPuce"}, {"IELP_RulerMode", "3"},
      {"IELP_RulerUnits", "11"},     {"IELP_ImageResampleFilter", "19"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Key << "=" << c.Value);
    FakeLayerOwner o;
    auto* l = o.Add<TIEImageLayer>(4, 4);
    TStringList before, after;
    l->GetProperties(before);
    const int32_t notices = o.ChangedCount;
    l->SetProperties(QString::fromLatin1(c.Key), QString::fromLatin1(c.Value));
    l->GetProperties(after);
    EXPECT_EQ(o.ChangedCount, notices);
    EXPECT_EQ(after.Text(), before.Text());
  }
}

TEST(LayerProperties, PointValuesAndGuidText) {
  EXPECT_EQ(PointValueToStr(1048575), QStringLiteral("MoveTo"));
  EXPECT_EQ(PointValueToStr(1048558), QStringLiteral("Closed"));
  EXPECT_EQ(PointValueToStr(-12), QStringLiteral("-12"));
  EXPECT_EQ(StrToPointValue(QStringLiteral("closed")), 1048558);
  EXPECT_EQ(StrToPointValue(QStringLiteral("77")), 77);
  try {
    StrToPointValue(QStringLiteral("x7"));
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Not a valid point: x7"));
  }
  std::array<uint8_t, 16> g{};
  EXPECT_FALSE(IELayerGuidFromString(QStringLiteral("01234567-89AB-CDEF-0123-456789ABCDEF"), g));
}

}  // namespace
