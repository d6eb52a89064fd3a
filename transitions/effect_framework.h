// What one frame of a transition is made of: the frame renderer, the
// contract of the effect procedures and their style table, the region
// builders, the pixel routines and the block transfers the styles draw with.
//
// The three bitmaps of a running transition (the frame shown, the new
// picture, the old picture) are 32-bit platform bitmaps of one size W x H,
// bytes blue, green, red and a fourth byte. Our bitmaps keep their rows top
// first; where a routine's result depends on walking rows from the bottom
// (rotation, band shading, the row-seeded styles) it says so and walks them
// that way.
#pragma once

#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"  // MulDiv, as the styles compute
#include "platform/rtl/rtl_types.h"

#include <QRegion>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// 0 .. 100
using TPercent = int32_t;
// 0 (the application draws) .. 176
using TShowStyle = int32_t;
constexpr TShowStyle kTransitionStyleCount = 176;

// The random numbers the styles draw: the linear congruential rule of the
// platform's generator. Each transition owns one, so a frame drawn on the
// timer thread never shares a generator with the GUI thread.
struct TEffectRandom {
  uint32_t Seed = 0;
  // 0 .. N - 1; Next(0) is 0.
  uint32_t Next(uint32_t N) {
    Seed = Seed * 134775813u + 1u;
    return uint32_t((uint64_t(Seed) * N) >> 32);
  }
};

// What the last frame drawn through a region left on its display: the
// region's pixel rows within the frame as bands (top, bottom past the last
// row, first span, span count) of spans (left, right past the last
// column), and what the frame was drawn from. The next frame of the same
// transition then rewrites only the pixels that change sides.
struct TRegionFrame {
  bool Valid = false;
  const void* Display = nullptr;
  const void* Picture = nullptr;
  const void* Old = nullptr;
  int32_t W = 0, H = 0;
  TShowStyle Style = 0;
  std::vector<std::array<int32_t, 4>> Bands;
  std::vector<std::pair<int32_t, int32_t>> Spans;
};

// What an effect procedure gets besides the bitmaps.
struct TEffectContext {
  // The transition's generator: styles that jitter draw from it as it
  // stands, so their pieces change from frame to frame.
  TEffectRandom Random;
  // The same in every frame of one transition and taken from the new
  // picture: styles that must draw the same numbers in every frame start
  // from it (see TSeededDrawing).
  uint32_t PictureSeed = 0;
  // Kept by the frame renderer from one frame to the next. Whoever changes
  // the display or either picture between two frames other than through
  // the renderer calls ForgetFrame, so that the next frame is drawn whole.
  TRegionFrame LastFrame;
  void ForgetFrame() { LastFrame.Valid = false; }
};

// For the life of the object the context's generator starts from the
// picture seed; the running sequence is put back afterwards, so it goes on
// as if the style had drawn nothing.
class TSeededDrawing {
 public:
  explicit TSeededDrawing(TEffectContext& Context) : fContext(Context), fSaved(Context.Random.Seed) {
    Context.Random.Seed = Context.PictureSeed;
  }
  ~TSeededDrawing() { fContext.Random.Seed = fSaved; }
  TSeededDrawing(const TSeededDrawing&) = delete;
  TSeededDrawing& operator=(const TSeededDrawing&) = delete;

 private:
  TEffectContext& fContext;
  uint32_t fSaved;
};

// An effect draws into Display (which holds the old picture on entry) the
// part of Picture that the style shows at Progress (1 .. 99); X and Y are the
// progress in pixels along the width and the height. It changes nothing but
// Display and keeps nothing between frames.
using TEffectProc = void (*)(TEffectContext& Context, TBitmap* Display, TBitmap* Picture, int32_t W, int32_t H,
                             int32_t X, int32_t Y, TPercent Progress);

// A clip region: a set of pixels of the frame. Null stands for "no region"
// (what a builder that added nothing returns).
using TEffectRegion = std::unique_ptr<QRegion>;

// The region of the new picture a style shows at a frame, for a style whose
// frame is nothing but the new picture through it over the old one; the
// frame renderer then writes each pixel of the frame once, from one picture
// or the other, where copying the old picture in first would write most of
// the frame twice.
using TEffectRegionProc = TEffectRegion (*)(TEffectContext& Context, int32_t W, int32_t H, int32_t X, int32_t Y,
                                            TPercent Progress);

// The frame of a style that draws every pixel of it itself, taking what it
// does not cover from Old: Proc's frame, drawn into a Display that holds
// nothing of the old picture yet (all three bitmaps of one size), so that
// no pixel is written twice.
using TEffectFrameProc = void (*)(TEffectContext& Context, TBitmap* Display, TBitmap* Picture, const TBitmap* Old,
                                  int32_t W, int32_t H, int32_t X, int32_t Y, TPercent Progress);

struct TEffect {
  const char* Name = "";
  TEffectProc Proc = nullptr;
  // Only for a style drawn through a region alone (see RegionEffect).
  TEffectRegionProc Region = nullptr;
  // Only for a style that can draw its whole frame in one pass.
  TEffectFrameProc Frame = nullptr;
};

// A style drawn through a region alone: its procedure copies the new
// picture through the region Region makes.
template <TEffectRegionProc Region>
void DrawThroughRegion(TEffectContext& Context, TBitmap* Display, TBitmap* Picture, int32_t W, int32_t H, int32_t X,
                       int32_t Y, TPercent Progress);
template <TEffectRegionProc Region>
constexpr TEffect RegionEffect(const char* Name) {
  return {Name, DrawThroughRegion<Region>, Region};
}

// The style table: entry s - 1 is style s; every entry has a name and a
// procedure of its own.
using TEffectTable = std::array<TEffect, kTransitionStyleCount>;
const TEffectTable& TVEffects();

// The progress in pixels: the longer side carries the exact percentage and
// the other follows the aspect ratio (rounded as MulDiv rounds).
void ProgressInPixels(int32_t W, int32_t H, TPercent Progress, int32_t& X, int32_t& Y);

// The frame for Progress: Display becomes OldPic, then (between the two
// optional hooks) Pic at 100, nothing more at 0, CustomDraw for style 0,
// else the style's procedure. A style with a region or a frame procedure
// gives the same frame in one pass instead, when there is no BeforeNewFrame
// hook to see the old picture first and the bitmaps are of one size.
struct TFrameHooks {
  std::function<void(TBitmap* Picture, TBitmap* Screen)> BeforeNewFrame;
  std::function<void(TBitmap* Picture, TBitmap* Screen)> CustomDraw;
  std::function<void(TBitmap* Picture, TBitmap* Screen)> AfterNewFrame;
};
void RenderTransitionFrame(TEffectContext& Context, TBitmap* Display, TBitmap* Pic, const TBitmap* OldPic,
                           TShowStyle Style, TPercent Progress, const TFrameHooks& Hooks);

// ---- regions ---------------------------------------------------------------

// A growing list of rectangles made into one region at the end, as the
// styles build their many small pieces.
class TComplexRegion {
 public:
  TComplexRegion() { Clear(); }
  void Clear();
  // Empty rectangles count too (they widen nothing in the region itself).
  void AddRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // Null when no rectangle was ever added.
  TEffectRegion CreateRegion() const;
  int32_t Count() const { return int32_t(fRects.size()); }
  int32_t Capacity() const { return fCapacity; }
  const TRect& Bounds() const { return fBounds; }

 private:
  std::vector<TRect> fRects;
  int32_t fCapacity = 0;
  TRect fBounds;
};

// The union of possibly overlapping rectangles as a region, in one pass.
QRegion RegionOfRects(const std::vector<TRect>& Rects);

TEffectRegion BarRegion(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzKind, int32_t VertKind);
// Draws from the context's generator as it stands.
TEffectRegion UnevenShredRegion(TEffectContext& Context, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzKind,
                                int32_t VertKind);
TEffectRegion SpeckleRegion(TEffectContext& Context, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t HorzKind,
                            int32_t VertKind);
TEffectRegion SectorRegion(int32_t CX, int32_t CY, int32_t Radius, double StartAngle, double EndAngle, int32_t Steps);
// x0, y0, x1, y1, ...; filled by the winding rule.
TEffectRegion PolygonRegion(const std::vector<int32_t>& Coords);
TEffectRegion PolygonRegion(const std::vector<TPoint>& Points);
// Only the part of it within Within (a shape drawn onto the frame needs no
// more, however far it reaches beyond).
TEffectRegion PolygonRegion(const std::vector<TPoint>& Points, const QRect& Within);
// The ellipse inscribed in the box Left .. Right - 1, Top .. Bottom - 1.
TEffectRegion EllipseRegion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
// The rectangle Left .. Right - 1, Top .. Bottom - 1 with rounded corners
// whose quarter-ellipses have the full width EW and height EH (each at most
// the rectangle's own).
TEffectRegion RoundRectRegion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t EW, int32_t EH);
TEffectRegion RectRegion(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);

// ---- block transfers -------------------------------------------------------

// Copies the W x H block of Src at (SX, SY) to (DX, DY) of Dst; what lies
// outside either bitmap (or outside Clip, when given) is left out. Src may
// be Dst (an overlapping move reads the block as it was). Both transfers
// give the rectangle of Dst they wrote: without a clip every pixel of it,
// with one the box round the pixels written.
QRect CopyBlock(TBitmap* Dst, int32_t DX, int32_t DY, int32_t W, int32_t H, const TBitmap* Src, int32_t SX, int32_t SY,
                const QRegion* Clip = nullptr);
// Scales Src's SW x SH rectangle at (SX, SY) onto Dst's DW x DH rectangle at
// (DX, DY), nearest pixel; a negative DW (DH) mirrors, the destination then
// running leftward (upward) from DX (DY), DX itself its first pixel. Src
// may be Dst.
QRect StretchBlock(TBitmap* Dst, int32_t DX, int32_t DY, int32_t DW, int32_t DH, const TBitmap* Src, int32_t SX,
                   int32_t SY, int32_t SW, int32_t SH, const QRegion* Clip = nullptr);
// Src through Region onto Dst at the same places (the commonest effect
// step: clip, copy the whole picture, unclip). A null region copies nothing.
void CopyThroughRegion(TBitmap* Dst, const TBitmap* Src, const QRegion* Region);
// Dst becomes Src within Region and Old everywhere else, each pixel written
// once; the three bitmaps are 32-bit and of one size. A null region is
// nothing of Src.
void ComposeThroughRegion(TBitmap* Dst, const TBitmap* Src, const TBitmap* Old, const QRegion* Region);
// Src onto Dst everywhere outside the rectangles (what a frame's transfers
// left of the old picture).
void CopyOutsideRects(TBitmap* Dst, const TBitmap* Src, const std::vector<TRect>& Rects);

template <TEffectRegionProc Region>
void DrawThroughRegion(TEffectContext& Context, TBitmap* Display, TBitmap* Picture, int32_t W, int32_t H, int32_t X,
                       int32_t Y, TPercent Progress) {
  const TEffectRegion region = Region(Context, W, H, X, Y, Progress);
  CopyThroughRegion(Display, Picture, region.get());
}

// ---- pixel routines --------------------------------------------------------

// A ramp of brightness offsets from -Depth back to about 0 and down again
// over Count columns from Left (rows Top .. Top + Count - 1, walked from the
// band's bottom row up), added to blue, green and red and clamped.
void ShadeColumns(TBitmap* Bitmap, uint8_t Depth, int32_t Left, int32_t Count);
void ShadeRows(TBitmap* Bitmap, uint8_t Depth, int32_t Top, int32_t Count);
// Out[0 .. Count) becomes From moved A / 256 of the way towards To (A 0 ..
// 256, beyond them taken as the ends), each of blue, green and red rounded
// down; the fourth byte is From's. Out may be From.
void BlendPixels(uint32_t* Out, const uint32_t* From, const uint32_t* To, int32_t Count, int32_t A);
// Dst moves Percent (0 .. 100) of the way towards Src over the rectangle
// (blue, green, red; the fourth byte kept).
void BlendRect(TBitmap* Dst, const TBitmap* Src, int32_t Percent, int32_t Left, int32_t Top, int32_t Width,
               int32_t Height);
// Every Dst pixel whose source (turned by -Angle about (CX, CY), rows
// counted from the bottom row up, 16.16 fixed point) lies inside Src takes
// that pixel; the others keep what they had, or take Old's when Old is
// given (then all three of one size, else nothing is drawn).
void RotateBitmap(TBitmap* Dst, const TBitmap* Src, int32_t CX, int32_t CY, double Angle,
                  const TBitmap* Old = nullptr);
// Points[0 .. High] turned by Angle about (CX, CY), rounded.
void RotatePoints(std::vector<TPoint>& Points, int32_t High, int32_t CX, int32_t CY, double Angle);

