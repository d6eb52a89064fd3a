// The SVG reader's tag list (records of each element with what it inherits)
// and its view destination (the layers of a layer container), with the
// element limit both keep.
#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/svg_import.h"
#include "imaging/layers/layer.h"
#include "imaging/layers/tests/fake_layer_owner.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

namespace {

std::string S(const String& T) { return T.toStdString(); }

TEST(SvgTags, ElementsBecomeRecordsWithWhatTheyInherit) {
  const String svg = QStringLiteral(
      "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='100' height='80' viewBox='5 0 100 80'>"
      "<title>Doc</title><!-- -- a note -- -->"
      "<defs><linearGradient id='g'><stop offset='0' stop-color='red'/></linearGradient></defs>"
      "<g fill='red' style='stroke: blue' transform='scale(2)'>"
      "<a href='http://example.org/'><rect width='5' height='5'><title>Box</title></rect></a>"
      "<g opacity='0.5' transform='translate(1,2)'><circle r='3'><desc>Round</desc></circle></g></g>"
      "<switch><foreignObject/><g systemLanguage='de'><line x2='1'/></g><path d='M0 0 L1 1'/></switch>"
      "</svg>");
  TIESVGParser p;
  TIESVGTags tags;
  int32_t count = 0;
  ASSERT_TRUE(p.ParseSVG(svg, tags, count, false)) << S(p.LastError);
  ASSERT_EQ(count, int32_t(tags.size()));
  std::vector<TIESVGTagType> types;
  for (const TIESVGTag& t : tags) types.push_back(t.TagType);
  EXPECT_EQ(types, (std::vector<TIESVGTagType>{iestHeader, iestSVG, iestComment, iestRect, iestCircle, iestPath}));
  EXPECT_EQ(p.SvgTitle, QStringLiteral("Doc"));
  EXPECT_EQ(tags[2].Title, QStringLiteral("a note"));
  const TIESVGTag& rect = tags[3];
  EXPECT_EQ(S(rect.Content), "<rect width='5' height='5'><title>Box</title></rect>");
  EXPECT_EQ(S(rect.Title), "Box");
  EXPECT_EQ(S(rect.Link), "http://example.org/");
  EXPECT_EQ(S(rect.InheritedStyles), "stroke=\"blue\" fill=\"red\"");
  EXPECT_EQ(S(rect.ActiveTransforms), "translate(-5,0) scale(2)");
  const TIESVGTag& circle = tags[4];
  EXPECT_EQ(S(circle.Title), "Round");
  EXPECT_EQ(S(circle.Link), "");
  EXPECT_EQ(S(circle.InheritedStyles), "stroke=\"blue\" fill=\"red\" opacity=\"0.5\"");
  EXPECT_EQ(S(circle.ActiveTransforms), "translate(-5,0) scale(2) translate(1,2)");
  // The gradient inside defs is a definition, not a tag.
  ASSERT_EQ(p.Definitions.size(), 1);
  EXPECT_TRUE(p.Definitions[0].startsWith(QStringLiteral("<linearGradient id='g'>")));
}

TEST(SvgTags, ConvertedTextPiecesAndUses) {
  const String svg = QStringLiteral(
      "<svg width='100' height='80'><text x='10' y='20'>A<tspan x='50'>B</tspan></text>"
      "<defs><symbol id='s'><rect width='4' height='4'/></symbol></defs>"
      "<use href='#s' x='10' width='8' height='6'/><use href='#none'/></svg>");
  TIESVGParser p;
  TIESVGTags tags;
  int32_t count = 0;
  ASSERT_TRUE(p.ParseSVG(svg, tags, count, true)) << S(p.LastError);
  ASSERT_EQ(count, 4);  // svg, two pieces, the symbol's rect
  EXPECT_EQ(S(tags[1].Content), "<text x=\"10.00\" y=\"20.00\">A</text>");
  EXPECT_EQ(S(tags[2].Content), "<text x=\"50.00\" y=\"20.00\">B</text>");
  EXPECT_EQ(tags[3].TagType, iestRect);
  EXPECT_EQ(S(tags[3].ActiveTransforms), "translate(10,0)");
  EXPECT_EQ(tags[3].ForceWidth, 8);
  EXPECT_EQ(tags[3].ForceHeight, 6);
  // Unconverted, the text and the uses are tags as they stand.
  ASSERT_TRUE(p.ParseSVG(svg, tags, count, false));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(tags[1].TagType, iestText);
  EXPECT_EQ(tags[2].TagType, iestUse);
}

TEST(SvgTags, TagTypesAndFailures) {
  EXPECT_EQ(IESVGTagTypeFromName(QStringLiteral("linearGradient")), iestLinearGradient);
  EXPECT_EQ(IESVGTagTypeFromName(QStringLiteral("LinearGradient")), iestOther);
  EXPECT_EQ(IEGetSVGTagType(QStringLiteral("  <!--x-->")), iestComment);
  EXPECT_EQ(IEGetSVGTagType(QStringLiteral("<polygon points='1 2'/>")), iestPolygon);
  for (const char* bad : {"no tag here", "< rect/>"}) {
    try {
      IEGetSVGTagType(QString::fromLatin1(bad));
      ADD_FAILURE() << bad;
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Tag not found")) << bad;
    }
  }
  const TIESVGTag t = IEMakeSVGTag(iestRect, QStringLiteral("  <rect/> "), QStringLiteral("fill=\"red\""),
                                   QStringLiteral("scale(2)"), QStringLiteral("l"), QStringLiteral("t"));
  EXPECT_EQ(S(t.Content), "<rect/>");
  EXPECT_EQ(t.ForceWidth, 0);
  struct Case {
    const char* Svg;
    const char* Message;
  } cases[] = {
      {"<svg width='10' height='10'></rect></svg>", "Unexpected tag closure at 29"},
      {"<html/>", "No svg element"},
  };
  for (const Case& c : cases) {
    TIESVGParser p;
    TIESVGTags tags;
    int32_t count = -1;
    EXPECT_FALSE(p.ParseSVG(QString::fromLatin1(c.Svg), tags, count, true)) << c.Svg;
    EXPECT_EQ(S(p.LastError), c.Message);
  }
}

// A layer container as the image view gives one.
class TFakeView : public TIESVGLayerView {
 public:
  FakeLayerOwner Owner;
  int32_t BackgroundW = -1, BackgroundH = -1, Updates = 0;
  TColor Background = 0;
  bool Cropped = false;

  TIELayerOwner* SVGLayerOwner() override { return &Owner; }
  int32_t SVGLayersCount() const override { return Owner.LayersCount(); }
  void SVGLayersClear() override { Owner.Layers.clear(); }
  void SVGSetBackground(int32_t W, int32_t H, TColor C) override { BackgroundW = W, BackgroundH = H, Background = C; }
  void SVGAddLayer(std::unique_ptr<TIELayer> L) override { Owner.Layers.push_back(std::move(L)); }
  void SVGSetLayersCropped(bool V) override { Cropped = V; }
  void SVGUpdate() override { ++Updates; }
};

TEST(SvgTags, ViewGetsALayerPerElement) {
  TFakeView view;
  TIESVGParser p;
  const String svg = QStringLiteral(
      "<svg width='120' height='90' style='background-color: #0000ff'><rect width='10' height='10' fill='red'/>"
      "<circle cx='30' cy='30' r='5'/><rect width='20000' height='5'/><text x='5' y='50'>Hi</text></svg>");
  EXPECT_EQ(p.ParseSVG(svg, &view, false, true), 3) << S(p.LastError);  // the over-wide rect is left out
  EXPECT_EQ(view.SVGLayersCount(), 3);
  EXPECT_EQ(view.BackgroundW, 120);
  EXPECT_EQ(view.BackgroundH, 90);
  EXPECT_EQ(view.Background, TColor(0xFF0000));
  EXPECT_TRUE(view.Cropped);
  EXPECT_EQ(view.Updates, 1);
  // Appended, the layers there stay.
  EXPECT_EQ(p.ParseSVG(svg, &view, true, false), 3);
  EXPECT_EQ(view.SVGLayersCount(), 6);
  EXPECT_EQ(p.ParseSVG(svg, nullptr, false, false), -1);
  EXPECT_EQ(S(p.LastError), "Dest must be a TVazuzAdView");
}

TEST(SvgTags, ElementLimitOfLayersAndTagLists) {
  const TIESVGParams saved = IEGetGlobalSettings()->SVGParams();
  TIESVGParams few = saved;
  few.MaxTagCount = 20;
  IEGetGlobalSettings()->SetSVGParams(few);
  String svg = QStringLiteral("<svg width='10' height='10'>");
  for (int i = 0; i < 25; ++i) svg += QStringLiteral("<rect width='1' height='1'/>");
  svg += QStringLiteral("</svg>");
  TFakeView view;
  TIESVGParser p;
  EXPECT_EQ(p.ParseSVG(svg, &view, false, false), -1);
  EXPECT_EQ(S(p.LastError), "Max tag count exceeded");
  EXPECT_EQ(view.SVGLayersCount(), 20);  // what came before the limit stays
  TIESVGTags tags;
  int32_t count = 0;
  EXPECT_FALSE(p.ParseSVG(svg, tags, count, false));
  EXPECT_EQ(S(p.LastError), "Max tag count exceeded");
  EXPECT_EQ(count, 20);
  // A bitmap has no such limit.
  TIEBitmap b;
  EXPECT_TRUE(p.ParseSVGText(svg, &b, 0, 0, false, false, false)) << S(p.LastError);
  EXPECT_EQ(p.SvgTagCount, 25);
  IEGetGlobalSettings()->SetSVGParams(saved);
}

}  // namespace
