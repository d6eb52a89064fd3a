// What the SVG reader paints: paint servers (patterns, gradients, paints it
// cannot draw), masks, clip paths, group opacity, filters, markers,
// dashes, style sheets, view boxes with preserveAspectRatio, and the blanks
// between the pieces of a text. Small drawings are judged against
// rsvg-convert's render at the same size.
#include "imaging/documents/tests/svg_test_support.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using svg_test::Draw;

QByteArray Doc(const char* Body, int W = 40, int H = 40, const char* ViewBox = nullptr) {
  QByteArray out = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
                   QByteArray::number(W) + "' height='" + QByteArray::number(H) + "'";
  if (ViewBox) out += QByteArray(" viewBox='") + ViewBox + "'";
  return out + ">" + Body + "</svg>";
}

struct TCase {
  const char* What;
  QByteArray Svg;
  int W, H;
};

void ExpectLikeRsvg(const TCase* Cases, size_t Count, double MinPsnr) {
  for (size_t i = 0; i < Count; ++i) {
    const TCase& c = Cases[i];
    const auto peer = svg_test::Rsvg(c.Svg, c.W, c.H);
    if (!peer) GTEST_SKIP() << "rsvg-convert is not installed (librsvg2-bin)";
    auto d = Draw(c.Svg, c.W, c.H);
    ASSERT_TRUE(d->Ok) << c.What << ": " << d->Parser.LastError.toStdString();
    const double psnr = svg_test::Psnr(*peer, svg_test::OursOnWhite(d->Bitmap));
    EXPECT_GE(psnr, MinPsnr) << c.What;
  }
}

TEST(SvgRender, PaintServersLikeRsvg) {
  const TCase cases[] = {
      {"pattern in user space",
       Doc("<defs><pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'>"
           "<rect width='5' height='5' fill='red'/><rect x='5' y='5' width='5' height='5' fill='blue'/></pattern>"
           "</defs><rect width='40' height='40' fill='url(#p)'/>"),
       40, 40},
      {"pattern of the box, turned, through a reference",
       Doc("<defs><pattern id='base' patternContentUnits='objectBoundingBox' width='0.25' height='0.5'>"
           "<circle cx='0.125' cy='0.25' r='0.1' fill='green'/></pattern>"
           "<pattern id='p' xlink:href='#base' patternTransform='rotate(30)'/></defs>"
           "<rect x='4' y='4' width='32' height='32' fill='url(#p)' stroke='black'/>"),
       40, 40},
      {"pattern stroke", Doc("<defs><pattern id='p' width='4' height='4' patternUnits='userSpaceOnUse'>"
                             "<rect width='2' height='4' fill='purple'/></pattern></defs>"
                             "<circle cx='20' cy='20' r='14' fill='none' stroke='url(#p)' stroke-width='6'/>"),
       40, 40},
      {"gradient through a reference, repeated",
       Doc("<defs><linearGradient id='s'><stop offset='0' stop-color='yellow'/><stop offset='1' stop-color='navy'/>"
           "</linearGradient><linearGradient id='g' xlink:href='#s' x1='0' x2='10' gradientUnits='userSpaceOnUse' "
           "spreadMethod='repeat'/></defs><rect width='40' height='40' fill='url(#g)'/>"),
       40, 40},
      // The first stop at an offset is the colour before it, the last the
      // colour after, also past the gradient's end.
      {"stops sharing offsets",
       Doc("<defs><linearGradient id='g' x2='20' gradientUnits='userSpaceOnUse'><stop offset='0' stop-color='red'/>"
           "<stop offset='0.5' stop-color='red'/><stop offset='0.5' stop-color='blue'/>"
           "<stop offset='1' stop-color='white'/><stop offset='1' stop-color='green'/>"
           "<stop offset='1' stop-color='yellow'/></linearGradient></defs><rect width='40' height='40' fill='url(#g)'/>"),
       40, 40},
      {"radial gradient of the box, turned",
       Doc("<defs><radialGradient id='r' cx='0.3' cy='0.3' r='0.6' gradientTransform='rotate(20 0.5 0.5)'>"
           "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='#803000'/></radialGradient></defs>"
           "<ellipse cx='20' cy='20' rx='18' ry='12' fill='url(#r)'/>"),
       40, 40},
      // A reference to nothing, or to something that is no paint, paints
      // nothing; a fallback colour after it is used instead.
      {"missing paint server", Doc("<rect width='40' height='40' fill='url(#nothing)'/>"), 40, 40},
      {"paint server of no kind we know",
       Doc("<defs><g id='notpaint'/></defs><rect width='20' height='40' fill='url(#notpaint)'/>"
           "<rect x='20' width='20' height='40' fill='url(#nothing) lime'/>"),
       40, 40},
  };
  ExpectLikeRsvg(cases, std::size(cases), 28);
}

TEST(SvgRender, MasksClipsOpacityAndFiltersLikeRsvg) {
  const TCase cases[] = {
      {"luminance mask",
       Doc("<defs><mask id='m'><rect width='20' height='40' fill='white'/>"
           "<rect x='20' width='20' height='40' fill='#808080'/></mask></defs>"
           "<rect width='40' height='40' fill='red' mask='url(#m)'/>"),
       40, 40},
      {"mask of a gradient on a group",
       Doc("<defs><linearGradient id='fade'><stop offset='0' stop-color='white'/>"
           "<stop offset='1' stop-color='black'/></linearGradient>"
           "<mask id='m' maskContentUnits='objectBoundingBox'><rect width='1' height='1' fill='url(#fade)'/></mask>"
           "</defs><g mask='url(#m)'><rect width='40' height='20' fill='blue'/>"
           "<rect y='20' width='40' height='20' fill='orange'/></g>"),
       40, 40},
      {"clip path in user space",
       Doc("<defs><clipPath id='c'><circle cx='20' cy='20' r='12'/></clipPath></defs>"
           "<rect width='40' height='40' fill='teal' clip-path='url(#c)'/>"),
       40, 40},
      {"clip path of the box, through a use",
       Doc("<defs><rect id='half' width='0.5' height='1'/><clipPath id='c' clipPathUnits='objectBoundingBox'>"
           "<use xlink:href='#half'/></clipPath></defs>"
           "<g clip-path='url(#c)'><rect x='8' y='8' width='24' height='24' fill='maroon'/></g>"),
       40, 40},
      {"group opacity over overlapping shapes",
       Doc("<g opacity='0.5'><rect width='30' height='30' fill='blue'/>"
           "<rect x='10' y='10' width='30' height='30' fill='blue'/></g>"),
       40, 40},
      {"blur filter", Doc("<defs><filter id='f' x='-0.5' y='-0.5' width='2' height='2'>"
                          "<feGaussianBlur stdDeviation='2'/></filter></defs>"
                          "<rect x='12' y='12' width='16' height='16' fill='black' filter='url(#f)'/>"),
       40, 40},
  };
  ExpectLikeRsvg(cases, std::size(cases), 28);
}

TEST(SvgRender, StrokesMarkersAndStyleSheetsLikeRsvg) {
  const TCase cases[] = {
      {"dashes, caps and joins",
       Doc("<polyline points='4,36 20,4 36,36' fill='none' stroke='black' stroke-width='4' "
           "stroke-dasharray='6 3' stroke-linecap='round' stroke-linejoin='round'/>"),
       40, 40},
      {"filled polyline", Doc("<polyline points='4,4 36,4 20,36' fill='olive'/>"), 40, 40},
      // A miter too long for the limit is cut off flat, not drawn as a spike.
      {"stroke that turns back", Doc("<path d='M 36 20 L 20 20 L 36 20' stroke='red' stroke-width='6'/>"), 40, 40},
      {"markers at both ends",
       Doc("<defs><marker id='a' markerWidth='4' markerHeight='4' refX='2' refY='2' orient='auto'>"
           "<path d='M0,0 L4,2 L0,4 z' fill='red'/></marker></defs>"
           "<path d='M6,20 L34,20' stroke='black' stroke-width='2' marker-start='url(#a)' marker-end='url(#a)'/>"),
       40, 40},
      // Drawn a quarter of its size, the pen is half a pixel wide: its
      // dashes are still as long as the user units say.
      {"dashes of a pen thinner than a pixel",
       Doc("<line x1='10' y1='50' x2='390' y2='50' stroke='black' stroke-width='2' stroke-dasharray='4'/>"
           "<line x1='390' y1='90' x2='10' y2='10' stroke='#e60505' stroke-width='2' stroke-dasharray='4'/>"
           "<path d='M10,20 L390,30' stroke='navy' stroke-width='3' stroke-dasharray='12 4 2 4'/>",
           92, 23, "0 0 400 100"),
       92, 23},
      // An arrow at a curve's end points along the curve's tangent there,
      // not along the line from the curve's start.
      {"marker at the end of a curve",
       Doc("<defs><marker id='a' markerWidth='5' markerHeight='5' refX='4' refY='2.5' orient='auto'>"
           "<path d='M0,0 L5,2.5 L0,5 z' fill='red'/></marker></defs>"
           "<path d='M6,34 C6,4 30,4 30,30' fill='none' stroke='black' stroke-width='2' marker-end='url(#a)'/>"),
       40, 40},
      // A marker between two segments of unequal length turns half way
      // between their directions.
      {"marker between a long and a short segment",
       Doc("<defs><marker id='m' markerWidth='6' markerHeight='2' refX='3' refY='1' orient='auto'>"
           "<rect width='6' height='2' fill='blue'/></marker></defs>"
           "<polyline points='4,30 32,30 32,24' fill='none' stroke='black' marker-mid='url(#m)' stroke-width='2'/>"),
       40, 40},
      {"style sheet selectors",
       Doc("<style>/* every kind we read */ rect { fill: blue } .a { fill: red } #x, #y { fill: lime }"
           " g > .deep circle { fill: yellow } .b.c { stroke: black; stroke-width: 3 } "
           "@media print { rect { fill: pink } } :hover { fill: gray }</style>"
           "<rect width='10' height='10'/><rect x='10' width='10' height='10' class='b a'/>"
           "<rect id='y' x='20' width='10' height='10' class='a'/>"
           "<rect x='30' width='10' height='10' fill='purple' class='a'/>"
           "<g><g class='deep'><g><circle cx='10' cy='30' r='8'/></g></g></g>"
           "<rect x='22' y='22' width='12' height='12' class='b c' style='fill: white'/>"),
       40, 40},
  };
  ExpectLikeRsvg(cases, std::size(cases), 26);
}

TEST(SvgRender, ViewBoxesKeepTheirShapeLikeRsvg) {
  const char* body = "<rect width='10' height='10' fill='#ddd'/><circle cx='5' cy='5' r='4' fill='blue'/>";
  auto doc = [&](const char* Align) {
    QByteArray d = Doc(body, 100, 50, "0 0 10 10");
    if (Align) d.replace("viewBox=", QByteArray("preserveAspectRatio='") + Align + "' viewBox=");
    return d;
  };
  const TCase cases[] = {
      {"centred", doc(nullptr), 100, 50},
      {"at the start", doc("xMinYMin"), 100, 50},
      {"at the end, sliced", doc("xMaxYMax slice"), 100, 50},
      {"stretched", doc("none"), 100, 50},
      {"nested svg and symbol",
       Doc("<svg x='0' y='0' width='40' height='20' viewBox='0 0 10 10'>"
           "<rect width='10' height='10' fill='green'/></svg>"
           "<symbol id='s' viewBox='0 0 10 10' preserveAspectRatio='xMaxYMid meet'><circle cx='5' cy='5' r='5' "
           "fill='red'/></symbol><use xlink:href='#s' y='20' width='40' height='20'/>"),
       40, 40},
      {"image kept in proportion",
       Doc("<image width='40' height='20' preserveAspectRatio='xMidYMid meet' xlink:href='data:image/png;base64,"
           "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFElEQVR4nGP4z8DAAMIM////ZwAAHu8E/KPItPcAAAAASUVORK5CYII='/>"),
       40, 40},
  };
  ExpectLikeRsvg(cases, std::size(cases), 28);
  // A view box of another shape than the drawing is scaled evenly and
  // centred, not stretched: the circle stays round in the middle.
  auto d = Draw(doc(nullptr), 100, 50);
  ASSERT_TRUE(d->Ok);
  EXPECT_EQ(d->Bitmap.GetPixels_ie24RGB(50, 25), (TRGB{255, 0, 0}));  // blue, stored B G R
  EXPECT_EQ(d->Bitmap.GetPixels_ie24RGB(15, 25), (TRGB{255, 255, 255}));
}

// A drawing whose size is not whole pixels, drawn at that size rounded
// (or at a zoom of it, rounded), fills the bitmap edge to edge: its
// vertical bars and frame lines stay where they are, not half a pixel off.
TEST(SvgRender, DrawingsAtARoundedSizeLikeRsvg) {
  const TCase cases[] = {
      {"narrow key, a half pixel wide of whole",
       "<svg xmlns='http://www.w3.org/2000/svg' width='8.5' height='12' viewBox='0 0 8.5 12'>"
       "<path d='M5.94,12 V0 H8.5 V12 Z M0,12 V0 H2.56 V12 Z'/></svg>",
       9, 12},
      {"wide figure, both sides rounded, drawn smaller",
       "<svg xmlns='http://www.w3.org/2000/svg' width='3.1in' height='0.9in' viewBox='-12 -12 3699 1074'>"
       "<g fill='none' stroke='black' stroke-width='15'><rect x='0' y='0' width='600' height='400'/>"
       "<rect x='900' y='300' width='600' height='400'/><path d='M1800,100 V1000 M2400,100 V1000 M3000,100 V1000'/>"
       "</g></svg>",
       149, 43},
  };
  ExpectLikeRsvg(cases, std::size(cases), 30);
}

// The ink of a drawing: the leftmost and rightmost columns with a dark pixel.
std::pair<int, int> InkColumns(TIEBitmap& B) {
  int left = B.Width(), right = -1;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels_ie24RGB(x, y);
      const uint8_t a = static_cast<const uint8_t*>(B.AlphaChannel()->Scanline(y))[x];
      if (a > 128 && c.r < 128) left = std::min(left, x), right = std::max(right, x);
    }
  return {left, right};
}

TEST(SvgRender, BlanksBetweenTextPiecesAreKept) {
  auto text = [](const char* Content) {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='300' height='40'><text x='5' y='30' "
                      "font-family='DejaVu Sans' font-size='20' fill='black'>") +
           Content + "</text></svg>";
  };
  auto whole = Draw(text("Tutorial | Shapes"));
  ASSERT_TRUE(whole->Ok);
  const auto expected = InkColumns(whole->Bitmap);
  struct Case {
    const char* What;
    const char* Content;
  } cases[] = {
      {"blanks around a piece", "Tutorial <tspan fill='black'>|</tspan> Shapes"},
      {"blanks inside pieces", "Tutorial<tspan> | </tspan>Shapes"},
      {"line breaks and runs of blanks", "\n    Tutorial   <tspan>|</tspan>\n  Shapes  \n"},
  };
  for (const Case& c : cases) {
    auto d = Draw(text(c.Content));
    ASSERT_TRUE(d->Ok) << c.What;
    const auto ink = InkColumns(d->Bitmap);
    EXPECT_EQ(ink.first, expected.first) << c.What;
    EXPECT_NEAR(ink.second, expected.second, 1) << c.What;
  }
}

}  // namespace

namespace {

// A family list CSS cannot read is no family: the text keeps the one it had
// (here the default, a Times face), as other readers draw it.
TEST(SvgRender, FontFamiliesAsCssReadsThem) {
  auto text = [](const char* Family) {
    QByteArray family = Family ? QByteArray(" font-family=\"") + Family + "\"" : QByteArray();
    return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='40'><text x='5' y='30' font-size='20'" +
           family + ">Favored Recipient</text></svg>";
  };
  auto plain = Draw(text(nullptr));
  ASSERT_TRUE(plain->Ok);
  const QImage expected = svg_test::OursOnWhite(plain->Bitmap);
  struct Case {
    const char* Family;
    bool SameAsDefault;
  } cases[] = {{"Eli 5.0b", true}, {"'Eli 5.0b', Times New Roman", true}, {"Times New Roman", true},
               {"DejaVu Sans", false}, {"sans-serif", false}};
  for (const Case& c : cases) {
    auto d = Draw(text(c.Family));
    ASSERT_TRUE(d->Ok) << c.Family;
    EXPECT_EQ(svg_test::OursOnWhite(d->Bitmap) == expected, c.SameAsDefault) << c.Family;
  }
}

}  // namespace

namespace {

// Characters with positions of their own stand there, the last one
// included; the rest of the text follows the last.
TEST(SvgRender, CharactersAtTheirOwnPositions) {
  auto d = Draw("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='40'><text x='10 60 110' y='30' "
                "font-family='DejaVu Sans' font-size='20'>iiiii</text></svg>");
  ASSERT_TRUE(d->Ok);
  auto inked = [&](int From, int To) {
    for (int y = 0; y < 40; ++y)
      for (int x = From; x < To; ++x)
        if (static_cast<const uint8_t*>(d->Bitmap.AlphaChannel()->Scanline(y))[x] > 128) return true;
    return false;
  };
  EXPECT_TRUE(inked(10, 20));
  EXPECT_FALSE(inked(25, 55));
  EXPECT_TRUE(inked(60, 70));
  EXPECT_FALSE(inked(75, 105));
  EXPECT_TRUE(inked(110, 135));  // the third and the two after it
  EXPECT_FALSE(inked(140, 200));
}

}  // namespace

namespace {

// Each piece of a clip path is filled with its own rule, and what the
// pieces cover together shows: here a frame with a hole (even-odd) and a
// bar across it.
TEST(SvgRender, ClipPiecesKeepTheirOwnRules) {
  auto d = Draw(Doc("<defs><clipPath id='c'><path clip-rule='evenodd' d='M2 2 H38 V20 H2 Z M10 6 H30 V16 H10 Z'/>"
                    "<rect x='15' y='4' width='10' height='34'/></clipPath></defs>"
                    "<rect width='40' height='40' fill='navy' clip-path='url(#c)'/>"));
  ASSERT_TRUE(d->Ok);
  auto alpha = [&](int X, int Y) { return static_cast<const uint8_t*>(d->Bitmap.AlphaChannel()->Scanline(Y))[X]; };
  EXPECT_EQ(alpha(5, 11), 255);   // the frame
  EXPECT_EQ(alpha(12, 11), 0);    // its hole
  EXPECT_EQ(alpha(20, 11), 255);  // the bar over the hole
  EXPECT_EQ(alpha(20, 30), 255);  // the bar below the frame
  EXPECT_EQ(alpha(5, 30), 0);
}

}  // namespace

namespace {

// Filters of more than one blur: colour matrices, shadows built from
// floods, offsets, blurs and composites, merges, blends, transfer tables,
// subregions and both colour spaces, each beside rsvg-convert.
TEST(SvgRender, FilterChainsLikeRsvg) {
  const char* square = "<rect x='10' y='10' width='20' height='20' fill='black' filter='url(#f)'/>";
  auto doc = [&](const char* Filter, const char* Drawing = nullptr) {
    return Doc((QByteArray("<defs><filter id='f'") + Filter + "</filter></defs>" + (Drawing ? Drawing : square))
                   .constData());
  };
  const TCase cases[] = {
      {"one colour matrix", doc("><feColorMatrix values='0 0 0 0 0.6 0 0 0 0 0.8 0 0 0 0 1 0 0 0 1 0'/>"), 40, 40},
      {"saturation and hue of a colour",
       doc(" color-interpolation-filters='sRGB'><feColorMatrix type='hueRotate' values='90'/>"
           "<feColorMatrix type='saturate' values='0.4'/>",
           "<rect x='10' y='10' width='20' height='20' fill='#c04020' filter='url(#f)'/>"),
       40, 40},
      {"luminance to alpha",
       doc("><feColorMatrix type='luminanceToAlpha'/>",
           "<rect x='10' y='10' width='20' height='20' fill='#80ff40' filter='url(#f)'/>"),
       40, 40},
      {"drop shadow merged under its source",
       doc(" x='-0.5' y='-0.5' width='2' height='2'><feGaussianBlur in='SourceAlpha' stdDeviation='1.5'/>"
           "<feOffset dx='3' dy='2' result='shadow'/><feMerge><feMergeNode in='shadow'/>"
           "<feMergeNode in='SourceGraphic'/></feMerge>",
           "<rect x='8' y='8' width='20' height='20' fill='#3070d0' filter='url(#f)'/>"),
       40, 40},
      // A drawing program's inner shadow: a flood kept outside the shape,
      // blurred, moved and kept inside it.
      {"inner shadow",
       doc(" color-interpolation-filters='sRGB'><feFlood flood-color='rgb(0,0,0)' flood-opacity='0.6' result='flood'/>"
           "<feComposite in='flood' in2='SourceGraphic' operator='out' result='composite1'/>"
           "<feGaussianBlur in='composite1' stdDeviation='2' result='blur'/><feOffset dx='2' dy='2' result='offset'/>"
           "<feComposite in='offset' in2='SourceGraphic' operator='atop'/>",
           "<rect x='6' y='6' width='28' height='28' fill='#e0c040' filter='url(#f)'/>"),
       40, 40},
      {"flood blended into the shape",
       doc("><feFlood flood-color='#40a0ff' result='flood'/><feBlend in='flood' in2='SourceGraphic' mode='multiply'"
           " result='m'/><feComposite in='m' in2='SourceGraphic' operator='in'/>",
           "<circle cx='20' cy='20' r='14' fill='#ffe080' filter='url(#f)'/>"),
       40, 40},
      {"screen blend of two results",
       doc(" color-interpolation-filters='sRGB' filterUnits='userSpaceOnUse' x='5' y='5' width='30' height='30'>"
           "<feFlood flood-color='#600000' result='a'/>"
           "<feBlend in='a' in2='SourceGraphic' mode='screen'/>",
           "<rect x='10' y='10' width='20' height='20' fill='#004080' filter='url(#f)'/>"),
       40, 40},
      {"arithmetic composite",
       doc(" filterUnits='userSpaceOnUse' x='5' y='5' width='30' height='30'><feFlood flood-color='#ff8000' result='a'/>"
           "<feComposite in='SourceGraphic' in2='a' operator='arithmetic'"
           " k1='0.5' k2='0.5' k3='0.3' k4='0'/>",
           "<rect x='10' y='10' width='20' height='20' fill='#2080ff' filter='url(#f)'/>"),
       40, 40},
      {"transfer tables",
       doc(" color-interpolation-filters='sRGB'><feComponentTransfer><feFuncR type='table' tableValues='1 0'/>"
           "<feFuncG type='linear' slope='0.5' intercept='0.25'/><feFuncB type='gamma' amplitude='1' exponent='2'/>"
           "<feFuncA type='discrete' tableValues='0 0.5 1'/></feComponentTransfer>",
           "<rect x='10' y='10' width='20' height='20' fill='#3080c0' fill-opacity='0.9' filter='url(#f)'/>"),
       40, 40},
      {"flood of its own subregion",
       doc(" filterUnits='userSpaceOnUse' x='0' y='0' width='40' height='40'>"
           "<feFlood flood-color='green' x='5' y='20' width='30' height='10'/>"),
       40, 40},
      {"filter of a group, scaled",
       Doc("<defs><filter id='f'><feOffset dx='2' dy='1'/></filter></defs>"
           "<g transform='scale(2)' filter='url(#f)'><rect x='2' y='2' width='6' height='6' fill='purple'/>"
           "<circle cx='12' cy='12' r='4' fill='teal'/></g>"),
       40, 40},
      // The region of a filter on a text is of the text as laid out, also
      // where its anchor puts it left of its x.
      {"filter on texts anchored at their middle and end",
       Doc("<defs><filter id='f' x='0' y='0' width='1' height='1'><feColorMatrix type='saturate' values='0'/>"
           "</filter></defs><g font-family='DejaVu Sans' font-size='12' fill='#2060c0' filter='url(#f)'>"
           "<text x='50' y='15' text-anchor='middle' filter='url(#f)'>Centred here</text>"
           "<text x='95' y='32' text-anchor='end' filter='url(#f)'>At the end</text></g>",
           100, 40),
       100, 40},
      // A filter with no primitive draws nothing of its element.
      {"empty filter", doc(">", "<rect width='40' height='40' fill='red' filter='url(#f)'/>"), 40, 40},
  };
  ExpectLikeRsvg(cases, std::size(cases), 30);
}

// A filter holding a primitive we do not draw leaves its element out
// rather than painting the element unfiltered over what is under it; the
// rest of the drawing stays.
TEST(SvgRender, FilterWeCannotDrawLeavesItsElementOut) {
  auto d = Draw(Doc("<defs><filter id='f'><feTurbulence baseFrequency='0.1'/>"
                    "<feComposite in2='SourceGraphic' operator='in'/></filter></defs>"
                    "<rect width='20' height='40' fill='blue'/>"
                    "<rect x='10' width='30' height='40' fill='black' filter='url(#f)'/>"));
  ASSERT_TRUE(d->Ok) << d->Parser.LastError.toStdString();
  auto alpha = [&](int X, int Y) { return static_cast<const uint8_t*>(d->Bitmap.AlphaChannel()->Scanline(Y))[X]; };
  EXPECT_EQ(d->Bitmap.GetPixels_ie24RGB(15, 20), (TRGB{255, 0, 0}));  // blue, stored B G R, not covered
  EXPECT_EQ(alpha(15, 20), 255);
  EXPECT_EQ(alpha(30, 20), 0);
}

// Filters of absurd numbers draw what they make of them, or nothing,
// without failing the drawing.
TEST(SvgRender, FiltersOfAbsurdNumbersStillDraw) {
  const char* filters[] = {
      "<feOffset dx='1e300' dy='-1e300'/>",
      "<feGaussianBlur stdDeviation='1e300 1e-300'/>",
      "<feComposite in2='SourceGraphic' operator='arithmetic' k1='1e300' k2='1e300' k3='-1e300' k4='1e300'/>",
      "<feColorMatrix values='1e300 0 0 0 0 0 1e300 0 0 0 0 0 1 0 0 0 0 0 -1e300 1'/>",
      "<feComponentTransfer><feFuncR type='gamma' exponent='1e300'/><feFuncA type='table'/></feComponentTransfer>",
      "<feFlood flood-opacity='nonsense' x='1e300' width='-5'/><feMerge><feMergeNode in='nowhere'/></feMerge>",
      "<feBlend mode='no-such-mode'/>",
  };
  for (const char* f : filters) {
    auto d = Draw(Doc((QByteArray("<defs><filter id='f' primitiveUnits='objectBoundingBox'>") + f +
                       "</filter></defs><rect width='10' height='10' fill='blue'/>"
                       "<rect x='10' y='10' width='20' height='20' fill='red' filter='url(#f)'/>")
                          .constData()));
    ASSERT_TRUE(d->Ok) << f << ": " << d->Parser.LastError.toStdString();
    EXPECT_EQ(d->Bitmap.GetPixels_ie24RGB(5, 5), (TRGB{255, 0, 0})) << f;  // the unfiltered square stays
  }
}

}  // namespace

namespace {

// The face a family list is drawn with, beside rsvg-convert: a family
// that only a stand-in face of another name covers gives way to a later
// family of the list, unless the system binds the stand-in firmly, and of
// a family installed as OpenType and as Type 1 files the OpenType one,
// with its kerning, is used.
TEST(SvgRender, TextFacesLikeRsvg) {
  auto text = [](const char* Family, const char* Style = "normal") {
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='300' height='40'><text x='5' y='30' "
                      "font-size='20' font-style='") +
           Style + "' font-family=\"" + Family + "\">Hamburgefonstiv AVATAR</text></svg>";
  };
  const TCase cases[] = {
      {"stand-in outranked by a later family", text("Liberation Serif,Times New Roman,serif"), 300, 40},
      {"stand-in outranked by a generic family", text("Liberation Sans,Arial,sans-serif"), 300, 40},
      {"stand-in alone", text("Liberation Serif"), 300, 40},
      {"stand-in bound firmly", text("Times,serif"), 300, 40},
      {"family of two kinds of files", text("Nimbus Sans"), 300, 40},
      {"family of two kinds of files, italic", text("Nimbus Sans", "italic"), 300, 40},
      {"monospace list", text("Liberation Mono,Lucida Console,Consolas,monospace"), 300, 40},
  };
  ExpectLikeRsvg(cases, std::size(cases), 30);
}

}  // namespace
