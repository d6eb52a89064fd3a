// Shreds, speckles, random squares, blinds and rectangles: the new picture
// through a region of many small pieces, built afresh for every frame (each
// style here is the procedure that makes its region).
#include "transitions/effect_catalogues.h"

namespace {

// The union of pieces made one by one (polygons and circles); no piece, no
// region. The pieces' rectangles are gathered and merged once, where
// uniting piece after piece would rebuild the growing region each time.
class TPieceUnion {
 public:
  void Add(const TEffectRegion& Piece) {
    if (!Piece) return;
    fAny = true;
    for (const QRect& r : *Piece) fRects.emplace_back(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  }
  TEffectRegion Region() const { return fAny ? std::make_unique<QRegion>(RegionOfRects(fRects)) : nullptr; }

 private:
  std::vector<TRect> fRects;
  bool fAny = false;
};

template <int HorzKind, int VertKind>
TEffectRegion Shred(TEffectContext& C, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  return UnevenShredRegion(C, X, Y, W, H, HorzKind, VertKind);
}

template <int HorzKind, int VertKind>
TEffectRegion Speckle(TEffectContext& C, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent) {
  return SpeckleRegion(C, X, Y, W, H, HorzKind, VertKind);
}

// One number per square, column by column, each column top to bottom, from
// the picture seed: a square appears once the progress passes its number.
TEffectRegion RandomSquares(TEffectContext& C, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  const int32_t e = std::min(W, H) / 50 + 1;
  TComplexRegion region;
  {
    TSeededDrawing seeded(C);
    for (int32_t x = e; x - e < W; x += 2 * e)
      for (int32_t y = e; y - e < H; y += 2 * e)
        if (C.Random.Next(100) < uint32_t(Progress)) region.AddRect(x - e, y - e, x + e, y + e);
  }
  return region.CreateRegion();
}

TEffectRegion TriangularShred(TEffectContext&, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  const int32_t sx = W / 10 + 1, sy = H / 10 + 1;
  const int32_t hx = MulDiv(sx, Progress, 50), hy = MulDiv(sy, Progress, 50);
  TPieceUnion pieces;
  for (int32_t x = sx; x - sx < W; x += 2 * sx)
    for (int32_t y = sy; y - sy < H + sy; y += 2 * sy)
      pieces.Add(PolygonRegion(std::vector<TPoint>{{x - hx, y - hy}, {x, y + hy}, {x + hx, y - hy}}));
  return pieces.Region();
}

int32_t GridPitch(int32_t W, int32_t H) { return std::min(W, H) / 10 + 1; }

TEffectRegion RectangularShred(TEffectContext&, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  const int32_t n = GridPitch(W, H), d = MulDiv(n, Progress, 100);
  TComplexRegion region;
  for (int32_t x = 0; x < W; x += 2 * n)
    for (int32_t y = 0; y < H; y += 2 * n) region.AddRect(x + n - d, y + n - d, x + n + d, y + n + d);
  return region.CreateRegion();
}

TEffectRegion CircularShred(TEffectContext&, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  const int32_t n = GridPitch(W, H), r = MulDiv(3 * n, Progress, 200);
  TPieceUnion pieces;
  for (int32_t x = 0; x < W; x += 2 * n)
    for (int32_t y = 0; y < H; y += 2 * n) pieces.Add(EllipseRegion(x + n - r, y + n - r, x + n + r, y + n + r));
  return pieces.Region();
}

TEffectRegion DiamondShred(TEffectContext&, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  const int32_t n = GridPitch(W, H), r = MulDiv(n, Progress, 50);
  TPieceUnion pieces;
  for (int32_t x = 0; x < W; x += 2 * n)
    for (int32_t y = 0; y < H; y += 2 * n) {
      const int32_t cx = x + n, cy = y + n;
      pieces.Add(PolygonRegion(std::vector<TPoint>{{cx - r, cy}, {cx, cy - r}, {cx + r, cy}, {cx, cy + r}}));
    }
  return pieces.Region();
}

// Slats of pitch 2N opening from their centre lines.
template <bool Vertical>
TEffectRegion Blind(TEffectContext&, int32_t W, int32_t H, int32_t, int32_t, TPercent Progress) {
  const int32_t side = Vertical ? W : H;
  const int32_t n = side / 40 + 1, d = MulDiv(n, Progress, 100);
  TComplexRegion region;
  for (int32_t c = n; c - n < side; c += 2 * n) {
    if (Vertical)
      region.AddRect(c - d, 0, c + d, H);
    else
      region.AddRect(0, c - d, W, c + d);
  }
  return region.CreateRegion();
}

// The slats of an uneven blind (pitch and thickness both growing), from the
// left (0), right (1), top (2) or bottom (3) edge.
void AddUnevenSlats(TComplexRegion& Region, int Edge, int32_t W, int32_t H, int32_t Pitch, TPercent Progress) {
  if (Pitch <= 0) return;
  const int32_t s = MulDiv(Pitch, Progress, 100);
  switch (Edge) {
    case 0:
      for (int32_t l = 0; l < W; l += Pitch) Region.AddRect(l, 0, l + s, H);
      break;
    case 1:
      for (int32_t r = W; r > 0; r -= Pitch) Region.AddRect(r - s, 0, r, H);
      break;
    case 2:
      for (int32_t t = 0; t < H; t += Pitch) Region.AddRect(0, t, W, t + s);
      break;
    default:
      for (int32_t b = H; b > 0; b -= Pitch) Region.AddRect(0, b - s, W, b);
      break;
  }
}

template <int Edge>
TEffectRegion UnevenBlind(TEffectContext&, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent Progress) {
  TComplexRegion region;
  AddUnevenSlats(region, Edge, W, H, Edge < 2 ? X : Y, Progress);
  return region.CreateRegion();
}

// Thin bands across the picture (never closing by themselves) plus the
// slats of an uneven blind that fill it by the end.
template <int Edge>
TEffectRegion Rectangles(TEffectContext&, int32_t W, int32_t H, int32_t X, int32_t Y, TPercent Progress) {
  const bool acrossRows = Edge < 2;  // bands are rows, slats columns
  const int32_t g = (acrossRows ? H : W) / 20, pitch = acrossRows ? X : Y;
  if (pitch == 0 || g == 0) return nullptr;
  const int32_t d = MulDiv(g, Progress, 100);
  TComplexRegion region;
  for (int32_t c = -g; c < (acrossRows ? H : W); c += 3 * g) {
    if (acrossRows)
      region.AddRect(0, c - d, W, c + d);
    else
      region.AddRect(c - d, 0, c + d, H);
  }
  AddUnevenSlats(region, Edge, W, H, pitch, Progress);
  return region.CreateRegion();
}

}  // namespace

void AddShredBlindGridStyles(TEffectTable& Table) {
  const std::pair<TShowStyle, TEffect> styles[] = {
      {101, RegionEffect<Shred<1, 2>>("Uneven shred from top and right")},
      {102, RegionEffect<Shred<2, 1>>("Uneven shred from bottom and left")},
      {103, RegionEffect<Shred<2, 2>>("Uneven shred from top and left")},
      {104, RegionEffect<Shred<1, 3>>("Uneven shred from horizon and right")},
      {105, RegionEffect<Shred<2, 3>>("Uneven shred from horizon and left")},
      {106, RegionEffect<Shred<3, 1>>("Uneven shred from bottom and vert middle")},
      {107, RegionEffect<Shred<3, 2>>("Uneven shred from top and vert middle")},
      {108, RegionEffect<Shred<3, 3>>("Uneven shred from centre")},
      {109, RegionEffect<Shred<4, 4>>("Uneven shred to centre")},
      {118, RegionEffect<TriangularShred>("Triangular shred")},
      {124, RegionEffect<Speckle<1, 0>>("Speckle appear from right")},
      {125, RegionEffect<Speckle<2, 0>>("Speckle appear from left")},
      {126, RegionEffect<Speckle<0, 1>>("Speckle appear from bottom")},
      {127, RegionEffect<Speckle<0, 2>>("Speckle appear from top")},
      {128, RegionEffect<RandomSquares>("Random squares appear")},
      {137, RegionEffect<Blind<true>>("Blind vertically")},
      {138, RegionEffect<Blind<false>>("Blind horizontally")},
      {139, RegionEffect<UnevenBlind<0>>("Uneven blind from left")},
      {140, RegionEffect<UnevenBlind<1>>("Uneven blind from right")},
      {141, RegionEffect<UnevenBlind<2>>("Uneven blind from top")},
      {142, RegionEffect<UnevenBlind<3>>("Uneven blind from bottom")},
      {143, RegionEffect<RectangularShred>("Rectangular shred")},
      {146, RegionEffect<Rectangles<0>>("Rectangles apear from left and disapear to right")},
      {147, RegionEffect<Rectangles<1>>("Rectangles apear from right and disapear to left")},
      {148, RegionEffect<Rectangles<2>>("Rectangles apear from up and disapear to bottom")},
      {149, RegionEffect<Rectangles<3>>("Rectangles apear from bottom and disapear to up")},
      {153, RegionEffect<CircularShred>("Circular shred")},
      {164, RegionEffect<DiamondShred>("Diamond shred")},
  };
  for (const auto& [style, effect] : styles) Table[size_t(style - 1)] = effect;
}
