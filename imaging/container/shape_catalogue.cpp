// The fixed unit outlines of the shape engine: point tables, tables of
// curved segments and the short constructions of the pictograms (hearts,
// clouds, bubbles, pins, figures, the crown, the magnifier). Coordinates are
// those of the unit square, x right and y down; only the bounds of a
// finished outline matter, so a few run past 0 .. 1 (the hand) or use a
// scale of their own (the earth).
#include "imaging/container/shape_outlines.h"

#include "imaging/pixel/polygons.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr double kC = kShapeMarkerClosed;

// ---- Point tables ----------------------------------------------------------------

constexpr TDPoint kRectangle[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
constexpr TDPoint kTriangle[] = {{0.5, 0}, {1, 1}, {0, 1}, {0.5, 0}};
constexpr TDPoint kCorner[] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
constexpr TDPoint kDiamond[] = {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}, {0.5, 0}};
constexpr TDPoint kStar5[] = {{0.5, 0},  {0.62, 0.38}, {1, 0.38}, {0.7, 0.62},  {0.81, 1}, {0.5, 0.77},
                              {0.19, 1}, {0.31, 0.62}, {0, 0.38}, {0.39, 0.38}, {0.5, 0}};
constexpr TDPoint kStar6[] = {{0.5, 0},     {0.625, 0.25}, {0.9, 0.25},   {0.75, 0.5}, {0.9, 0.75},
                              {0.625, 0.75}, {0.5, 1},      {0.375, 0.75}, {0.1, 0.75}, {0.25, 0.5},
                              {0.1, 0.25},   {0.375, 0.25}, {0.5, 0}};
constexpr TDPoint kArrow[] = {{0.33, 1}, {0.33, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.67, 0.4}, {0.67, 1}};
constexpr TDPoint kDoubleArrow[] = {{0.5, 0}, {0, 0.3}, {0.33, 0.3}, {0.33, 0.7},  {0, 0.7},
                                    {0.5, 1}, {1, 0.7}, {0.67, 0.7}, {0.67, 0.3}, {1, 0.3}};
constexpr TDPoint kDiagonalArrow[] = {{0, 0}, {0.4, 0}, {0.3, 0.1}, {1, 0.8}, {0.8, 1}, {0.1, 0.3}, {0, 0.4}, {0, 0}};
constexpr TDPoint kFatArrow[] = {{0.16, 1}, {0.16, 0.4}, {0, 0.4}, {0.5, 0}, {1, 0.4}, {0.84, 0.4}, {0.84, 1}};
constexpr TDPoint kShootingArrow[] = {
    {0.85, 1},     {0.8, 0.95},   {0.8, 0.85},   {0.775, 0.825}, {0.775, 0.925}, {0.725, 0.875}, {0.725, 0.775},
    {0.7, 0.75},   {0.7, 0.85},   {0.65, 0.8},   {0.65, 0.7},    {0.15, 0.2},    {0.15, 0.3},    {0, 0.15},
    {0, 0},        {0.15, 0},     {0.3, 0.15},   {0.2, 0.15},    {0.7, 0.65},    {0.8, 0.65},    {0.85, 0.7},
    {0.75, 0.7},   {0.775, 0.725}, {0.875, 0.725}, {0.925, 0.775}, {0.825, 0.775}, {0.85, 0.8},   {0.95, 0.8},
    {1, 0.85},     {0.85, 0.85},  {0.85, 1}};
constexpr TDPoint kLightning[] = {{1, 0.19},    {0.61, 0.01}, {0.41, 0.29}, {0.49, 0.31}, {0.23, 0.55}, {0.33, 0.6},
                                  {0, 1},       {0.51, 0.69}, {0.46, 0.65}, {0.78, 0.45}, {0.66, 0.39}, {1, 0.19}};
constexpr TDPoint kExplosion[] = {{0.33, 0},    {0.5, 0.26},  {0.62, 0.11}, {0.67, 0.28}, {0.99, 0.1},
                                  {0.78, 0.35}, {1, 0.39},    {0.84, 0.54}, {0.99, 0.66}, {0.75, 0.64},
                                  {0.78, 0.81}, {0.65, 0.71}, {0.61, 1},    {0.51, 0.69}, {0.38, 0.89},
                                  {0.35, 0.66}, {0.17, 0.83}, {0.22, 0.59}, {0, 0.61},    {0.19, 0.48},
                                  {0.04, 0.37}, {0.22, 0.34}, {0.16, 0.2},  {0.35, 0.25}, {0.33, 0.01}};
constexpr TDPoint kCross[] = {{0.33, 0},    {0.67, 0}, {0.67, 0.33}, {1, 0.33},    {1, 0.67},
                              {0.67, 0.67}, {0.67, 1}, {0.33, 1},    {0.33, 0.67}, {0, 0.67},
                              {0, 0.33},    {0.33, 0.33}, {0.33, 0}};
constexpr TDPoint kShield[] = {{0, 0},   {0.25, 0.125}, {0.5, 0}, {0.75, 0.125}, {1, 0},   {0.875, 0.25},
                               {1, 0.5}, {0.875, 0.75}, {1, 1},   {0.75, 0.875}, {0.5, 1}, {0.25, 0.875},
                               {0, 1},   {0.125, 0.75}, {0, 0.5}, {0.125, 0.25}};
constexpr TDPoint kBadge[] = {{0.25, 0}, {0.75, 0}, {1, 0.25}, {0.5, 1}, {0, 0.25}, {0.25, 0}};
// Negative values are anchored to an edge (see GetShapePoints).
constexpr TDPoint kNamePlate[] = {
    {0, 0},        {-0.24, 0},     {-0.24, -0.12}, {-0.76, -0.12}, {-0.76, 0},     {1, 0},         {1, -0.24},
    {-0.88, -0.24}, {-0.88, -0.76}, {1, -0.76},     {1, 1},         {-0.76, 1},     {-0.76, -0.88}, {-0.24, -0.88},
    {-0.24, 1},    {0, 1},         {0, -0.76},     {-0.12, -0.76}, {-0.12, -0.24}, {0, -0.24},     {0, 0}};
constexpr TDPoint kEnvelope[] = {{0, 0},     {0, 1}, {1, 1},     {1, 0},       {0, 0},
                                 {0.5, 0.6}, {1, 0}, {1, 0.005}, {0.5, 0.605}, {0, 0.005}};
constexpr TDPoint kTag[] = {{0.5, 0}, {1, 0.2}, {1, 1}, {0, 1}, {0, 0.2}, {0.5, 0}};
constexpr TDPoint kChevron[] = {{0.5, 0},      {1, 0.77617},       {0.900115, 1},
                                {0.5, 0.402091}, {0.099885, 1},    {0, 0.77617}};
constexpr TDPoint kSimpleArrow[] = {{0.5, 0},  {1, 0.5},  {0.787836, 0.712164}, {0.65, 0.5742},      {0.65, 1},
                                    {0.35, 1}, {0.35, 0.5742}, {0.212164, 0.712164}, {0, 0.5}};
constexpr TDPoint kSimpleDiagonalArrow[] = {{0, 0},          {1, 0},         {1, 0.3},  {0.512164, 0.3}, {1, 0.787836},
                                            {0.787836, 1},   {0.3, 0.512164}, {0.3, 1}, {0, 1}};

template <size_t N>
TIEDPointArray Table(const TDPoint (&t)[N]) {
  return PointTableShapePoints(t, int32_t(N));
}

// ---- Curve tables ------------------------------------------------------------------

using E = TIEShapeCurveEntry;

constexpr E kBanner[] = {{0, 0, 0.15}, {3, 0.5, 0.15}, {-3, 1, 0.15}, {0, 1, 0.85}, {3, 0.5, 0.85}, {-3, 0, 0.85}};
constexpr E kPower[] = {{0, 0, 0.92},     {3, 0.39, 0.38},   {0, 0.27, 0.4},     {-2, 0.11, 0.31},  {0, 0.41, 0.28},
                        {4, 0.4, 0.02},   {-3, 0.66, 0.09},  {0, 0.63, 0.14},    {0, 0.6, 0.25},    {0, 0.75, 0.21},
                        {-4, 0.8, 0.21},  {0, 0.98, 0.32},   {-3, 0.98, 0.38},   {3, 0.93, 0.49},   {0, 0.89, 0.72},
                        {-3, 0.67, 1},    {-2.5, 0.64, 0.97}, {4, 0.53, 0.77},   {0, 0.62, 0.81},   {3, 0.67, 0.79},
                        {4, 0.75, 0.38},  {3, 0.72, 0.34},   {0, 0.57, 0.35},    {-2.2, 0, 0.92}};
constexpr E kHand[] = {{0, 0, 0.26},     {0, 0.24, 0.26},  {-3, 0.4, 0.12},  {0, 0.45, 0.12},  {-2.5, 0.6, 0.2},
                       {0, 1.03, 0.2},   {-1, 1.03, 0.4},  {0, 0.6, 0.4},    {0, 0.72, 0.4},   {-1, 0.72, 0.59},
                       {0, 0.6, 0.59},   {0, 0.69, 0.59},  {-1, 0.69, 0.78}, {0, 0.6, 0.78},   {0, 0.67, 0.78},
                       {-1, 0.67, 0.97}, {0, 0.36, 0.97},  {-5, 0.23, 0.83}, {0, 0.04, 0.83}};
constexpr E kFlag[] = {{0, 0, 0.08},    {0, 0.02, 0.08}, {5, 0.52, 0.08}, {-5, 1, 0.08}, {0, 1, 0.52},
                       {5, 0.52, 0.52}, {-5, 0.02, 0.52}, {0, 0.02, 1},   {0, 0, 1}};
constexpr E kDinosaur[] = {
    {0, 0, 0.41},      {8, 0.32, 0.42},   {-4, 0.66, 0.35},  {5, 0.66, 0.32},   {-6, 0.62, 0.12},  {-3, 0.76, 0},
    {-3, 0.89, 0.05},  {0, 0.95, 0.12},   {0, 1, 0.22},      {-7, 0.97, 0.32},  {0, 0.85, 0.31},   {0, 0.82, 0.33},
    {0, 0.82, 0.5},    {-5, 0.78, 0.57},  {0, 0.8, 0.61},    {-2.5, 0.8, 0.65}, {2.5, 0.77, 0.63}, {-2.5, 0.76, 0.68},
    {3.5, 0.74, 0.65}, {0, 0.7, 0.62},    {-5, 0.56, 0.7},   {0, 0.56, 0.77},   {-5, 0.55, 0.82},  {-7, 0.48, 0.9},
    {0, 0.5, 0.94},    {-2, 0.54, 0.93},  {0, 0.56, 0.94},   {-2.5, 0.57, 0.97}, {2.5, 0.53, 0.97}, {-3, 0.56, 1},
    {0, 0.48, 1},      {-3, 0.45, 0.98},  {0, 0.42, 0.88},   {-2.5, 0.42, 0.85}, {3, 0.43, 0.76},  {5, 0.35, 0.64},
    {0, 0.33, 0.62},   {-7, 0.09, 0.5}};
constexpr E kPineTree[] = {
    {0, 0.44, 1},     {0, 0.44, 0.84},  {-5, 0.24, 0.87}, {5, 0.28, 0.81},  {-5, 0, 0.77},    {5, 0.22, 0.67},
    {-5, 0.08, 0.65}, {5, 0.27, 0.53},  {-5, 0.17, 0.52}, {5, 0.38, 0.36},  {-5, 0.26, 0.35}, {5, 0.41, 0.22},
    {-5, 0.32, 0.2},  {5, 0.5, 0},      {5, 0.68, 0.2},   {-5, 0.59, 0.22}, {5, 0.74, 0.35},  {-5, 0.62, 0.36},
    {5, 0.83, 0.52},  {-5, 0.73, 0.53}, {5, 0.92, 0.65},  {-5, 0.78, 0.67}, {5, 1, 0.77},     {-5, 0.72, 0.81},
    {5, 0.76, 0.87},  {-5, 0.56, 0.84}, {0, 0.56, 1}};
constexpr E kPalmTree[] = {{0, 0.27, 1},      {0, 0.27, 0.99},   {-5, 0.3, 0.65},   {-5, 0.48, 0.33},
                           {2.5, 0.31, 0.41}, {-2, 0.44, 0.3},   {2.7, 0, 0.27},    {-1.5, 0.49, 0.3},
                           {2.5, 0.17, 0.01}, {-1.7, 0.54, 0.23}, {-1.5, 1, 0.25},  {2.5, 0.51, 0.31},
                           {-1.5, 0.95, 0.5}, {2.5, 0.55, 0.33}, {-1.7, 0.6, 0.5},  {2.5, 0.51, 0.33},
                           {5, 0.41, 0.72},   {5, 0.44, 1}};
// The balloon, its knot, and the string as a thin closed wave down and back.
constexpr E kBalloon[] = {{0, 0.5, 0.5},    {0.95, 0.5, 0},   {0.95, 0.5, 0.5}, {0, kC, kC},      {0, 0.5, 0.5},
                          {0, 0.52, 0.52},  {0, 0.48, 0.52},  {0, kC, kC},      {0, 0.5, 0.52},   {3, 0.5, 0.69},
                          {-3, 0.51, 0.85}, {3, 0.5, 1},      {-3, 0.51, 0.85}, {3, 0.5, 0.69},   {-3, 0.5, 0.52}};
constexpr E kGladiator[] = {{0, 0.01, 0.63}, {-1.3, 1, 0.14}, {0, 0.77, 0.28},  {1.4, 0.15, 0.63}, {0, kC, kC},
                            {0, 0.22, 0.74}, {-1, 0.85, 0.43}, {0, 0.99, 0.8},  {0, 0.91, 0.77},  {0, 0.84, 0.62},
                            {3, 0.78, 0.58}, {0, 0.52, 0.53}, {1, 0.51, 0.58},  {0, 0.76, 0.64},  {-3, 0.8, 0.67},
                            {0, 0.91, 0.97}, {0, 0.66, 1},    {2.5, 0.22, 0.74}, {0, kC, kC}};
// Two chain links, the second the first turned by a half turn.
constexpr E kLink[] = {{0, 0.48, 0.74}, {0, 0.29, 0.92}, {-3, 0.15, 0.93}, {0, 0.06, 0.85}, {-3, 0.06, 0.7},
                       {0, 0.34, 0.4},  {-4, 0.56, 0.4}, {0, 0.53, 0.43},  {4, 0.37, 0.43},  {0, 0.09, 0.73},
                       {3, 0.09, 0.82}, {0, 0.18, 0.9},  {3, 0.26, 0.89},  {0, 0.45, 0.71},  {0, kC, kC},
                       {0, 0.52, 0.26}, {0, 0.71, 0.08}, {-3, 0.85, 0.07}, {0, 0.94, 0.15},  {-3, 0.94, 0.3},
                       {0, 0.66, 0.6},  {-4, 0.44, 0.6}, {0, 0.47, 0.57},  {4, 0.63, 0.57},  {0, 0.91, 0.27},
                       {3, 0.91, 0.18}, {0, 0.82, 0.1},  {3, 0.74, 0.11},  {0, 0.55, 0.29},  {0, kC, kC}};
// A map-like silhouette of three land masses, in units of about 0 .. 1017.
constexpr E kEarth[] = {
    // The large mass, closed by a bulge over the north-east.
    {0, 874, 235}, {0, 850, 272}, {0, 828, 280}, {0, 800, 259}, {0, 744, 215}, {0, 700, 230}, {0, 660, 222},
    {0, 630, 250}, {0, 600, 240}, {0, 580, 270}, {0, 590, 310}, {0, 560, 330}, {0, 540, 300}, {0, 510, 290},
    {0, 480, 320}, {0, 470, 360}, {0, 500, 390}, {0, 540, 400}, {0, 560, 440}, {0, 600, 470}, {0, 620, 520},
    {0, 610, 570}, {0, 640, 600}, {0, 660, 640}, {0, 690, 620}, {0, 700, 580}, {0, 730, 540}, {0, 760, 520},
    {0, 770, 480}, {0, 800, 470}, {0, 830, 430}, {0, 860, 420}, {0, 880, 380}, {0, 910, 360}, {0, 930, 320},
    {0, 960, 300}, {0, 990, 280}, {0, 1010, 240}, {0, 1000, 200}, {0, 970, 170}, {0, 940, 150}, {0, 920, 120},
    {0, 890, 110}, {0, 860, 100}, {0, 830, 120}, {0, 810, 150}, {0, 830, 160}, {0, 850, 165}, {0, 862, 172},
    {0, 870, 180}, {0, 876, 190}, {0, 880, 200}, {1.7, 879, 170}, {0, kC, kC},
    // The southern mass, its tip rounded off by the curve.
    {0, 541, 719}, {0, 575, 647}, {0, 541, 636}, {0, 500, 650}, {0, 470, 690}, {0, 440, 700}, {0, 420, 740},
    {0, 430, 790}, {0, 460, 820}, {0, 490, 850}, {0, 510, 900}, {0, 530, 950}, {0, 545, 990}, {0, 560, 1010},
    {0, 570, 1015}, {0, 578, 1016}, {1.5, 583, 1017}, {0, 600, 900}, {0, 590, 800}, {0, 560, 740}, {0, kC, kC},
    // The western mass.
    {0, 193, 167}, {0, 285, 154}, {0, 327, 131}, {0, 300, 200}, {0, 320, 260}, {0, 280, 300}, {0, 240, 360},
    {0, 200, 340}, {0, 160, 300}, {0, 120, 260}, {0, 90, 220}, {0, 100, 200}, {2, 109, 188}, {0, 119, 188},
    {0, kC, kC}};

constexpr int32_t PlainEntries(const E* t, size_t n) {
  int32_t c = 0;
  for (size_t i = 0; i < n; ++i) c += t[i].K == 0 ? 1 : 0;
  return c;
}
constexpr int32_t CurveEntries(const E* t, size_t n) { return int32_t(n) - PlainEntries(t, n); }

struct CurveTable {
  const E* Entries;
  int32_t Count, Plain, Curves, Span;
};

#define IE_CURVE_TABLE(name, t, plain, curves, span)                                        \
  static_assert(PlainEntries(t, std::size(t)) == (plain), name " straight entries");        \
  static_assert(CurveEntries(t, std::size(t)) == (curves), name " curve entries");          \
  constexpr CurveTable t##Table{t, int32_t(std::size(t)), plain, curves, span};

IE_CURVE_TABLE("banner", kBanner, 2, 4, 180)
IE_CURVE_TABLE("power", kPower, 10, 14, 60)
IE_CURVE_TABLE("hand", kHand, 12, 7, 90)
IE_CURVE_TABLE("flag", kFlag, 5, 4, 180)
IE_CURVE_TABLE("dinosaur", kDinosaur, 14, 24, 60)
IE_CURVE_TABLE("pine tree", kPineTree, 3, 24, 60)
IE_CURVE_TABLE("palm tree", kPalmTree, 2, 16, 60)
IE_CURVE_TABLE("balloon", kBalloon, 7, 8, 90)
IE_CURVE_TABLE("gladiator", kGladiator, 12, 7, 90)
IE_CURVE_TABLE("link", kLink, 18, 12, 30)
IE_CURVE_TABLE("earth", kEarth, 87, 3, 180)
#undef IE_CURVE_TABLE

TIEDPointArray FromCurves(const CurveTable& t, int32_t Q) {
  return CurveTableShapePoints(t.Entries, t.Count, t.Plain, t.Curves, t.Span, Q);
}

// ---- Pictograms ------------------------------------------------------------------

using B = TIEShapeBuilder;

TIEDPointArray Finish(B& b, int32_t Length) {
  CheckShapePointCount(b.Count, Length);
  return std::move(b.Points);
}

void Curve(B& b, double k, double x, double y, int32_t s) { AppendShapeCurve(b, k, x, y, s); }
void Point(B& b, double x, double y) { AppendShapePoint(b, x, y); }

TIEDPointArray Heart(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 2), n = 2 * s + 2;
  Point(b, 0.1, 0.5);
  Curve(b, -1, 0.5, 0.2, s);
  Curve(b, -1, 0.9, 0.5, s);
  Point(b, 0.5, 1);
  return Finish(b, n);
}

TIEDPointArray DoubleHeart(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 2), n = 4 * s + 5;
  Point(b, 0.05, 0.25);
  Curve(b, -1, 0.275, 0.125, s);
  Curve(b, -1, 0.5, 0.25, s);
  Point(b, 0.495, 0.26);
  Curve(b, -2, 0.625, 0.325, s);
  Curve(b, -1, 0.85, 0.45, s);
  Point(b, 0.625, 0.825);
  Point(b, 0.402, 0.434);
  Point(b, 0.275, 0.625);
  return Finish(b, n);
}

// The cloud up to its lower left lobe, shared with the thought bubble.
void CloudTop(B& b, int32_t s) {
  Point(b, 0.17, 0.4);
  Curve(b, -1, 0.35, 0.16, s);
  Curve(b, -1.6, 0.63, 0.13, s);
  Curve(b, -1.4, 0.91, 0.25, s);
  Curve(b, -1, 0.94, 0.6, s);
  Curve(b, -1.5, 0.65, 0.74, s);
  Curve(b, -1.5, 0.36, 0.72, s);
}

TIEDPointArray Cloud(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 1), n = 8 * s + 1;
  CloudTop(b, s);
  Curve(b, -1, 0.22, 0.62, s);
  Curve(b, -1, 0.17, 0.4, s);
  return Finish(b, n);
}

// The trail of dots below the cloud is part of the one outline.
TIEDPointArray ThoughtCloud(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 1), n = 15 * s + 1;
  CloudTop(b, s);
  Curve(b, -3, 0.3, 0.75, s);
  Curve(b, -2, 0.24, 0.82, s);
  Curve(b, -1.7, 0.19, 0.91, s);
  AppendShapeArc(b, 30, -300, 0.075, 0.075, 2 * s);
  Curve(b, -2, 0.19, 0.8, s);
  Curve(b, -2, 0.23, 0.69, s);
  Curve(b, -3, 0.22, 0.62, s);
  Curve(b, -1, 0.17, 0.4, s);
  return Finish(b, n);
}

TIEDPointArray Crescent(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 2), n = 2 * s + 1;
  Point(b, 0.5, 0);
  AppendShapeArc(b, 90, -180, 1, 1, s);
  AppendShapeArc(b, -90, 180, 0.5, 1, s);
  return Finish(b, n);
}

TIEDPointArray Rainbow(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 2), n = 2 * s + 2;
  Point(b, 0, 1);
  AppendShapeArc(b, 180, -180, 1, 1, s);
  Point(b, 0.75, 1);
  AppendShapeArc(b, 0, 180, 0.5, 0.5, s);
  return Finish(b, n);
}

// Speech and caption bubbles: Long ones (captions) have small corners and a
// lower body; In ones point their tail inwards.
TIEDPointArray Bubble(bool Long, bool In, double kx, double ky, int32_t Q) {
  const double rw = Long ? 0.1 * kx : 0.6, rh = Long ? 0.1 * ky : 0.6 * ky, bottom = Long ? 0.5 : 0.6;
  const double m = std::max(0.18, rw / 2), tip = In ? 0.45 : 0.08;
  B b(0, kx, ky, Q);
  const int32_t s = b.Steps(90, 1), n = 4 * s + 8;
  Point(b, rw / 2, 0);
  Point(b, 1 - rw / 2, 0);
  AppendShapeArc(b, 90, -90, rw, rh, s);
  Point(b, 1, bottom - rh / 2);
  AppendShapeArc(b, 0, -90, rw, rh, s);
  Point(b, m + 0.12, bottom);
  Point(b, tip, 1);
  Point(b, m, bottom);
  Point(b, rw / 2, bottom);
  AppendShapeArc(b, -90, -90, rw, rh, s);
  Point(b, 0, rh / 2);
  AppendShapeArc(b, -180, -90, rw, rh, s);
  return Finish(b, n);
}

// One arc of Span degrees (From, Sweep, W x H) between two points.
TIEDPointArray ArcBetween(int32_t Q, int32_t Span, TDPoint First, double From, double Sweep, double W, double H,
                          TDPoint Last) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(Span, 3), n = s + 2;
  Point(b, First.X, First.Y);
  AppendShapeArc(b, From, Sweep, W, H, s);
  Point(b, Last.X, Last.Y);
  return Finish(b, n);
}

TIEDPointArray Pin(int32_t Q) { return ArcBetween(Q, 360, {0.4, 0.6}, 222.5, 355, 0.6, 0.6, {0, 1}); }

TIEDPointArray Drop(int32_t Q) { return ArcBetween(Q, 180, {0.15, 0.4}, 140, 260, 0.9, 0.6, {0.5, 0}); }

TIEDPointArray Female(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 3), n = 3 * s + 21;
  Point(b, 0, 0.55);
  Point(b, 0.14, 0.29);
  Curve(b, -4, 0.27, 0.24, s);
  Point(b, 0.45, 0.24);
  AppendShapeArc(b, -99, -350, 0.55, 0.24, s);
  Point(b, 0.73, 0.24);
  Curve(b, -4, 0.86, 0.29, s);
  for (const TDPoint p : {TDPoint{1, 0.55}, {0.88, 0.56}, {0.74, 0.33}, {0.71, 0.33}, {0.89, 0.68}, {0.71, 0.68},
                          {0.71, 1}, {0.52, 1}, {0.52, 0.68}, {0.48, 0.68}, {0.48, 1}, {0.29, 1}, {0.29, 0.68},
                          {0.11, 0.68}, {0.29, 0.33}, {0.26, 0.33}, {0.12, 0.56}})
    Point(b, p.X, p.Y);
  return Finish(b, n);
}

TIEDPointArray Male(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(180, 3), n = 3 * s + 17;
  Point(b, 0, 0.6);
  Point(b, 0, 0.33);
  Curve(b, -3, 0.17, 0.24, s);
  Point(b, 0.47, 0.24);
  AppendShapeArc(b, -95, -350, 0.66, 0.24, s);
  Point(b, 0.83, 0.24);
  Curve(b, -3, 1, 0.33, s);
  for (const TDPoint p : {TDPoint{1, 0.6}, {0.83, 0.6}, {0.83, 0.33}, {0.77, 0.33}, {0.77, 1}, {0.53, 1},
                          {0.53, 0.64}, {0.47, 0.64}, {0.47, 1}, {0.23, 1}, {0.23, 0.33}, {0.17, 0.33}, {0.17, 0.6}})
    Point(b, p.X, p.Y);
  return Finish(b, n);
}

TIEDPointArray Music(int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(280, 3), n = 2 * s + 6;
  Point(b, 0.99, 0.01);
  Point(b, 0.99, 0.68);
  AppendShapeArc(b, 0, -300, 0.41, 0.28, s);
  Point(b, 0.88, 0.2);
  Point(b, 0.43, 0.3);
  Point(b, 0.43, 0.86);
  AppendShapeArc(b, 0, -300, 0.41, 0.28, s);
  Point(b, 0.32, 0.15);
  return Finish(b, n);
}

// Five balls on the points, the middle one twice as large.
TIEDPointArray Crown(double kx, double ky, int32_t Q) {
  B b(0, kx, ky, Q);
  const int32_t s = b.Steps(180, 3), n = 11 * s + 1;
  Point(b, 0.16, 1);
  Curve(b, 4.5, 0.06, 0.39, s);
  AppendShapeArc(b, 295, -350, 0.1 * kx, 0.1 * ky, s);
  Curve(b, 1.25, 0.28, 0.36, s);
  AppendShapeArc(b, 285, -350, 0.1 * kx, 0.1 * ky, s);
  Curve(b, 1.5, 0.48, 0.23, s);
  AppendShapeArc(b, 265, -350, 0.2 * kx, 0.2 * ky, s);
  Curve(b, 1.5, 0.72, 0.36, s);
  AppendShapeArc(b, 255, -350, 0.1 * kx, 0.1 * ky, s);
  Curve(b, 1.25, 0.94, 0.39, s);
  AppendShapeArc(b, 245, -350, 0.1 * kx, 0.1 * ky, s);
  Curve(b, 4.5, 0.84, 1, s);
  return Finish(b, n);
}

// Pointing left, with its eyelet drawn as part of the outline.
TIEDPointArray ShoppingTag(double kx, double ky, int32_t Q) {
  B b(0, kx, ky, Q);
  const int32_t s = b.Steps(90, 3), n = 6 * s + 5;
  Point(b, 0, 0.5);
  Curve(b, -3.5, 0.175, 0, s);
  Point(b, 1, 0);
  Point(b, 1, 1);
  Point(b, 0.175, 1);
  Curve(b, -3.5, 0, 0.5, s);
  Point(b, 0.175, 0.5);
  AppendShapeArc(b, 180, -359.5, 0.1 * kx, 0.1 * ky, 4 * s);
  return Finish(b, n);
}

enum class Sign { None, LensRing, Plus, Minus };

TIEDPointArray Magnifier(Sign Extra, int32_t Q) {
  B b(0, 1, 1, Q);
  const int32_t s = b.Steps(360, 3);
  int32_t n = s + 4;
  if (Extra == Sign::LensRing) n = 2 * s + 6;
  if (Extra == Sign::Plus) n += 1 + int32_t(std::size(kCross));
  if (Extra == Sign::Minus) n += 1 + int32_t(std::size(kRectangle));
  b.Points.reserve(size_t(n));
  Point(b, 0, 0.89);
  Point(b, 0.27, 0.51);
  AppendShapeArc(b, 215, -330, 0.62, 0.62, s);
  Point(b, 11.0 / 90.0, 1);
  Point(b, 0, 0.89);
  if (Extra == Sign::LensRing) {
    Point(b, 0.4124, 0.47);
    AppendShapeArc(b, 230, 360, 0.35, 0.35, s);
    AppendShapeMarkerClosed(b);
  } else if (Extra != Sign::None) {
    AppendShapeMarkerClosed(b);
    TIEDPointArray sign = Extra == Sign::Plus ? Table(kCross) : Table(kRectangle);
    if (Extra == Sign::Plus)
      ScaleDPointsToRect(sign, int32_t(sign.size()), 0.346, 0.16, 0.696, 0.51, false);
    else
      ScaleDPointsToRect(sign, int32_t(sign.size()), 0.3655, 0.25, 0.6855, 0.41, false);
    for (const TDPoint& p : sign) Point(b, p.X, p.Y);
  }
  return Finish(b, n);
}

}  // namespace

TIEDPointArray ShapeCatalogueOutline(TIEShape Shape, double Kx, double Ky, int32_t Q) {
  switch (Shape) {
    case iesRectangle: return Table(kRectangle);
    case iesTriangle: return Table(kTriangle);
    case iesCorner: return Table(kCorner);
    case iesDiamond: return Table(kDiamond);
    case iesStar5: return Table(kStar5);
    case iesStar6: return Table(kStar6);
    case iesArrowLeft: case iesArrowRight: case iesArrowUp: case iesArrowDown: return Table(kArrow);
    case iesArrowLeftRight: case iesArrowUpDown: return Table(kDoubleArrow);
    case iesArrowNW: case iesArrowNE: case iesArrowSW: case iesArrowSE: return Table(kDiagonalArrow);
    case iesFatArrowLeft: case iesFatArrowRight: case iesFatArrowUp: case iesFatArrowDown: return Table(kFatArrow);
    case iesShootingArrowNW: case iesShootingArrowNE: case iesShootingArrowSW: case iesShootingArrowSE:
      return Table(kShootingArrow);
    case iesLightningLeft: case iesLightningRight: return Table(kLightning);
    case iesExplosion: return Table(kExplosion);
    case iesCross: return Table(kCross);
    case iesHeart: return Heart(Q);
    case iesDoubleHeart: return DoubleHeart(Q);
    case iesCloud: return Cloud(Q);
    case iesThoughtBubbleLeft: case iesThoughtBubbleRight: return ThoughtCloud(Q);
    case iesMoon: case iesSmile: return Crescent(Q);
    case iesSpeechBubbleLeftInShort: case iesSpeechBubbleRightInShort: return Bubble(false, true, Kx, Ky, Q);
    case iesSpeechBubbleLeftOutShort: case iesSpeechBubbleRightOutShort: return Bubble(false, false, Kx, Ky, Q);
    case iesSpeechBubbleLeftInLong: case iesSpeechBubbleRightInLong: return Bubble(true, true, Kx, Ky, Q);
    case iesSpeechBubbleLeftOutLong: case iesSpeechBubbleRightOutLong: return Bubble(true, false, Kx, Ky, Q);
    case iesShield: return Table(kShield);
    case iesBadge: return Table(kBadge);
    case iesNamePlate: return Table(kNamePlate);
    case iesPinLeft: case iesPinRight: return Pin(Q);
    case iesMarker: case iesRainDrop: return Drop(Q);
    case iesBanner: return FromCurves(kBannerTable, Q);
    case iesPower: return FromCurves(kPowerTable, Q);
    case iesFlag: return FromCurves(kFlagTable, Q);
    case iesDinosaur: return FromCurves(kDinosaurTable, Q);
    case iesPineTree: return FromCurves(kPineTreeTable, Q);
    case iesPalmTree: return FromCurves(kPalmTreeTable, Q);
    case iesBalloon: return FromCurves(kBalloonTable, Q);
    case iesGladiator: return FromCurves(kGladiatorTable, Q);
    case iesLink: return FromCurves(kLinkTable, Q);
    case iesEarth: return FromCurves(kEarthTable, Q);
    case iesHandPointLeft: case iesHandPointRight: return FromCurves(kHandTable, Q);
    case iesFemale: return Female(Q);
    case iesMale: return Male(Q);
    case iesMusic: return Music(Q);
    case iesRainbow: return Rainbow(Q);
    case iesCrown: return Crown(Kx, Ky, Q);
    case iesEnvelope: return Table(kEnvelope);
    case iesTagLeft: case iesTagRight: case iesTagUp: case iesTagDown: return Table(kTag);
    case iesTag2Left: case iesTag2Right: case iesTag2Up: case iesTag2Down: return ShoppingTag(Kx, Ky, Q);
    case iesChevronLeft: case iesChevronRight: case iesChevronUp: case iesChevronDown: return Table(kChevron);
    case iesSimpleArrowLeft: case iesSimpleArrowRight: case iesSimpleArrowUp: case iesSimpleArrowDown:
      return Table(kSimpleArrow);
    case iesSimpleArrowNW: case iesSimpleArrowNE: case iesSimpleArrowSW: case iesSimpleArrowSE:
      return Table(kSimpleDiagonalArrow);
    case iesMagnifyingGlass: return Magnifier(Sign::LensRing, Q);
    case iesZoomIn: return Magnifier(Sign::Plus, Q);
    case iesZoomOut: return Magnifier(Sign::Minus, Q);
    case iesPan: return Magnifier(Sign::None, Q);
    default: return {};
  }
}
