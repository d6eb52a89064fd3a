// Styles drawn through a few polygons whose corners move with the progress:
// diagonal reveals and sweeps, starbursts, clock sweeps, turning shapes, V
// reveals, bow ties, diagonal crosses, zigzags and diamonds.
#include <cmath>
#include <initializer_list>

#include "transitions/effect_catalogues.h"

namespace {

using TCorners = std::vector<TPoint>;

struct TFrame {
  int32_t W, H, X, Y, CX, CY, HX, HY;
  TPercent Progress;
  uint32_t Seed;
};

// Only the part on the frame: the turning and growing shapes reach far
// beyond it.
TEffectRegion Polygon(const TFrame& F, const TCorners& Corners) {
  return PolygonRegion(Corners, QRect(0, 0, F.W, F.H));
}

TEffectRegion Union(const TFrame& F, std::initializer_list<TCorners> Pieces) {
  TEffectRegion region;
  for (const TCorners& piece : Pieces) {
    TEffectRegion next = Polygon(F, piece);
    if (!region)
      region = std::move(next);
    else
      *region = region->united(*next);
  }
  return region;
}

// The picture (or the first polygon) with each further polygon combined in
// by exclusive or.
TEffectRegion CutOut(const TFrame& F, TEffectRegion From, std::initializer_list<TCorners> Pieces) {
  for (const TCorners& piece : Pieces) *From = From->xored(*Polygon(F, piece));
  return From;
}

TFrame FrameOf(const TEffectContext& C, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent Progress) {
  return {W, H, X, Y, W / 2, H / 2, X / 2, Y / 2, Progress, C.PictureSeed};
}

TEffectRegion ClockSweep(const TFrame& F, bool Clockwise) {
  const int32_t r = int32_t(std::ceil(std::sqrt(float(F.CX) * float(F.CX) + float(F.CY) * float(F.CY))));
  const double end = (Clockwise ? 1 : -1) * F.Progress * M_PI / 50 - M_PI / 2;
  return SectorRegion(F.CX, F.CY, r, -M_PI / 2, end, F.Progress);
}

// One turn over the transition, its direction set by the picture seed.
TEffectRegion Turned(const TFrame& F, TCorners Corners, int32_t CX, int32_t CY) {
  double t = F.Progress * M_PI / 50;
  if (F.Seed & 1u) t = -t;
  RotatePoints(Corners, int32_t(Corners.size()) - 1, CX, CY, t);
  return Polygon(F, Corners);
}

TCorners CentredBox(const TFrame& F) {
  return {
      {F.CX - F.HX, F.CY - F.HY}, {F.CX + F.HX, F.CY - F.HY}, {F.CX + F.HX, F.CY + F.HY}, {F.CX - F.HX, F.CY + F.HY}};
}

TEffectRegion Cross(const TFrame& F, bool Out) {
  const int32_t hx = Out ? (F.W - F.X) / 2 : F.HX, hy = Out ? (F.H - F.Y) / 2 : F.HY;
  const TCorners t1{{0, F.CY - hy}, {hx, F.CY}, {0, F.CY + hy}};
  const TCorners t2{{F.W, F.CY - hy}, {F.W - hx, F.CY}, {F.W, F.CY + hy}};
  const TCorners t3{{F.CX - hx, 0}, {F.CX, hy}, {F.CX + hx, 0}};
  const TCorners t4{{F.CX - hx, F.H}, {F.CX, F.H - hy}, {F.CX + hx, F.H}};
  if (Out) return CutOut(F, RectRegion(0, 0, F.W, F.H), {t1, t2, t3, t4});
  return Union(F, {t1, t2, t3, t4});
}

// A band between two parallel zigzag lines, 2D thick about the centre line;
// Vertical exchanges the axes.
TEffectRegion Zigzag(const TFrame& F, bool Vertical) {
  const int32_t a = (Vertical ? F.W : F.H) / 10, s = (Vertical ? F.H : F.W) / 10, m = (Vertical ? F.W : F.H) / 2;
  const int32_t d = (Vertical ? F.HX : F.HY) + MulDiv(a, F.Progress, 100);
  TCorners corners;
  const auto at = [Vertical](int32_t Along, int32_t Across) {
    return Vertical ? TPoint(Across, Along) : TPoint(Along, Across);
  };
  for (int32_t i = 0; i < 12; ++i) corners.push_back(at(i * s, (i % 2 == 0 ? m + a : m - a) - d));
  for (int32_t i = 11; i >= 0; --i) corners.push_back(at(i * s, (i % 2 == 0 ? m + a : m - a) + d));
  return Polygon(F, corners);
}

// A style: the whole new picture through the region the expression makes
// from the frame F.
#define STYLE(Name, ...)                                                                                               \
  RegionEffect<[](TEffectContext& C, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent Progress) -> TEffectRegion { \
    [[maybe_unused]] const TFrame F = FrameOf(C, W, H, X, Y, Progress);                                                \
    return __VA_ARGS__;                                                                                                \
  }>(Name)

// At namespace scope: a lambda that stands for a function in a template
// argument needs linkage.
const std::pair<TShowStyle, TEffect> kStyles[] = {
    {110, STYLE("Reveal diagonal from top left", Polygon(F, {{0, 0}, {2 * F.X, 0}, {0, 2 * F.Y}}))},
    {111, STYLE("Reveal diagonal from top right", Polygon(F, {{F.W, 0}, {F.W - 2 * F.X, 0}, {F.W, 2 * F.Y}}))},
    {112, STYLE("Reveal diagonal from bottom left", Polygon(F, {{0, F.H}, {2 * F.X, F.H}, {0, F.H - 2 * F.Y}}))},
    {113,
     STYLE("Reveal diagonal from bottom right", Polygon(F, {{F.W, F.H}, {F.W - 2 * F.X, F.H}, {F.W, F.H - 2 * F.Y}}))},
    {114, STYLE("Diagonal sweep from top left bottom right anticlockwise",
                Union(F, {{{0, F.H}, {0, 0}, {F.X, F.H}}, {{F.W, F.H}, {F.W, 0}, {F.W - F.X, 0}}}))},
    {115, STYLE("Diagonal sweep from top left bottom right clockwise",
                Union(F, {{{F.W, 0}, {0, 0}, {F.W, F.Y}}, {{F.W, F.H}, {0, F.H}, {0, F.H - F.Y}}}))},
    {116, STYLE("Starburst clockwise from center", Union(F, {{{0, 0}, {F.X, 0}, {F.CX, F.CY}},
                                                             {{0, F.H}, {0, F.H - F.Y}, {F.CX, F.CY}},
                                                             {{F.W, F.H}, {F.W - F.X, F.H}, {F.CX, F.CY}},
                                                             {{F.W, 0}, {F.W, F.Y}, {F.CX, F.CY}}}))},
    {117, STYLE("Starburst anticlockwise from center", Union(F, {{{0, 0}, {0, F.Y}, {F.CX, F.CY}},
                                                                 {{0, F.H}, {F.X, F.H}, {F.CX, F.CY}},
                                                                 {{F.W, F.H}, {F.W, F.H - F.Y}, {F.CX, F.CY}},
                                                                 {{F.W, 0}, {F.W - F.X, 0}, {F.CX, F.CY}}}))},
    {144, STYLE("Sweep clockwise", ClockSweep(F, true))},
    {145, STYLE("Sweep anticlockwise", ClockSweep(F, false))},
    {150, STYLE("Rotational rectangle in center", Turned(F, CentredBox(F), F.CX, F.CY))},
    {151, STYLE("Rotational star in center", Turned(F,
                                                    {{F.CX - 2 * F.X, F.CY},
                                                     {F.CX - F.HX, F.CY - F.HY},
                                                     {F.CX, F.CY - 2 * F.Y},
                                                     {F.CX + F.HX, F.CY - F.HY},
                                                     {F.CX + 2 * F.X, F.CY},
                                                     {F.CX + F.HX, F.CY + F.HY},
                                                     {F.CX, F.CY + 2 * F.Y},
                                                     {F.CX - F.HX, F.CY + F.HY}},
                                                    F.CX, F.CY))},
    {152, STYLE("Spiral rectangle", Turned(F, CentredBox(F), F.X, F.Y))},
    {154, STYLE("Reveal V from left", Polygon(F, {{0, F.CY - F.Y}, {2 * F.X, F.CY}, {0, F.CY + F.Y}}))},
    {155, STYLE("Reveal V from right", Polygon(F, {{F.W, F.CY - F.Y}, {F.W - 2 * F.X, F.CY}, {F.W, F.CY + F.Y}}))},
    {156, STYLE("Reveal V from top", Polygon(F, {{F.CX - F.X, 0}, {F.CX, 2 * F.Y}, {F.CX + F.X, 0}}))},
    {157, STYLE("Reveal V from bottom", Polygon(F, {{F.CX - F.X, F.H}, {F.CX, F.H - 2 * F.Y}, {F.CX + F.X, F.H}}))},
    {158, STYLE("Bow Tie Horizontal", Union(F, {{{0, F.CY - F.Y}, {F.X, F.CY}, {0, F.CY + F.Y}},
                                                {{F.W, F.CY - F.Y}, {F.W - F.X, F.CY}, {F.W, F.CY + F.Y}}}))},
    {159, STYLE("Bow Tie Vertical", Union(F, {{{F.CX - F.X, 0}, {F.CX, 2 * F.Y}, {F.CX + F.X, 0}},
                                              {{F.CX - F.X, F.H}, {F.CX, F.H - 2 * F.Y}, {F.CX + F.X, F.H}}}))},
    {160, STYLE("Diagonal Cross In", Cross(F, false))},
    {161, STYLE("Diagonal Cross Out", Cross(F, true))},
    {162, STYLE("Zigzag Horizontal", Zigzag(F, false))},
    {163, STYLE("Zigzag Vertical", Zigzag(F, true))},
    {165, STYLE("Reveal diamond out from centre",
                Polygon(F, {{F.CX - F.X, F.CY}, {F.CX, F.CY - F.Y}, {F.CX + F.X, F.CY}, {F.CX, F.CY + F.Y}}))},
    {166, STYLE("Reveal diamond in to centre",
                CutOut(F, RectRegion(0, 0, F.W, F.H),
                       {{{F.X - F.CX, F.CY}, {F.CX, F.Y - F.CY}, {3 * F.CX - F.X, F.CY}, {F.CX, 3 * F.CY - F.Y}}}))},
    {167, STYLE("Diagonal Box Out",
                CutOut(F, Polygon(F, {{-F.HX, F.CY}, {F.CX, -F.HY}, {2 * F.CX + F.HX, F.CY}, {F.CX, 2 * F.CY + F.HY}}),
                       {{{F.HX, F.CY}, {F.CX, F.HY}, {2 * F.CX - F.HX, F.CY}, {F.CX, 2 * F.CY - F.HY}}}))},
};

#undef STYLE

}  // namespace

void AddPolygonStyles(TEffectTable& Table) {
  for (const auto& [style, effect] : kStyles) Table[size_t(style - 1)] = effect;
}
