// The brush warp: pushes the pixels under a round brush along a drag, fully
// at the centre and less towards the edge of the brush's reach.
//
// TIEWarperCanvas holds a coarse lattice over the affected square, displaces
// it for a drag and interpolates from it, for every pixel of the square, the
// position in the unwarped image that the pixel shows. TIEWarper owns a copy
// of the image, runs the lattice for a brush centre and size and resamples
// the square into warpedImage, which the caller pastes back at
// warpedImagePosition.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;

// Lattice points, [column][row].
using TPointArray2D = std::vector<std::vector<TPoint>>;

// One source position per pixel of the boundary square, At(x, y) with x and
// y relative to the square's top-left corner.
struct TPointFArray2D {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<TDPoint> Points;
  TDPoint& At(int32_t X, int32_t Y) { return Points[size_t(X) * size_t(Height) + size_t(Y)]; }
  const TDPoint& At(int32_t X, int32_t Y) const { return Points[size_t(X) * size_t(Height) + size_t(Y)]; }
};

class TIEWarperCanvas {
 public:
  TIEWarperCanvas(const TIERectangle& boundary, int32_t MaxWidth, int32_t MaxHeight);

  void Initialize(const TIERectangle& rcBoundary);
  void SelectGridStep() { m_GridStep = 10; }
  // Lays the lattice out undisplaced.
  void ResetGridPos();
  // Displaces the lattice for a drag from ptStart to ptEnd (always from the
  // undisplaced lattice) and recomputes the offsets.
  void Update(const TPoint& ptStart, const TPoint& ptEnd);
  void CalcOffsets();
  // Grows the boundary towards ptEnd; true when ptEnd then lies inside.
  bool ResizeGrid(const TPoint& ptEnd);

  TPointFArray2D& GetOffsetPoints() { return m_OffsetPoints; }
  const TIERectangle* GetBoundary() const { return &m_Boundary; }
  const TPointArray2D& GridPoints() const { return m_GridPoints; }
  int32_t GridStep() const { return m_GridStep; }

 private:
  int32_t Columns() const;  // whole cells across, rounded up
  int32_t Rows() const;

  TPointArray2D m_GridPoints;
  TPointFArray2D m_OffsetPoints;
  TIERectangle m_Boundary;
  int32_t m_GridStep = 10;
  int32_t m_IncrementStep = 1;
  int32_t m_MaxWidth = 0;
  int32_t m_MaxHeight = 0;
};

class TIEWarper {
 public:
  // Keeps its own copy of img (pixels, format and alpha).
  explicit TIEWarper(TIEBitmap* img);
  ~TIEWarper();
  TIEWarper(const TIEWarper&) = delete;
  TIEWarper& operator=(const TIEWarper&) = delete;

  // A square of four brush sizes about the centre, cut at the image's edges.
  void BeginWarp(const TPoint& ptCenterPos, const TPoint& ptBrushSize);
  // Warps for the drag from the centre to ptMouse (taken on the square's
  // border when outside it). Nothing before the first BeginWarp.
  void UpdateWarp(const TPoint& ptMouse);
  // The smooth resampling, written into the own copy. Nothing before
  // BeginWarp.
  void EndWarp();

  TIEBitmap* warpedImage() const { return m_warpedImage.get(); }
  TPoint warpedImagePosition() const { return m_warpedImagePosition; }
  TIEBitmap* OriginalImage() const { return m_imgOriginal.get(); }
  TIEWarperCanvas* Lattice() const { return m_canvas.get(); }

  // Resample bmpOriginal into bmpNew (already allocated at the offsets'
  // size, in bmpOriginal's format) through the offsets: nearest pixel and
  // bilinear. ie24RGB and ie32RGB; False for other formats or mismatched
  // sizes, with nothing written.
  static bool OffsetFilter(TIEBitmap* bmpOriginal, const TPointFArray2D& offset, TIEBitmap* bmpNew);
  static bool FilterSmooth(TIEBitmap* bmpOriginal, const TPointFArray2D& offset, TIEBitmap* bmpNew);

 private:
  std::unique_ptr<TIEBitmap> m_imgOriginal;
  std::unique_ptr<TIEWarperCanvas> m_canvas;
  TPoint m_ptCenterPos;
  std::unique_ptr<TIEBitmap> m_warpedImage;
  TPoint m_warpedImagePosition;
};

// One stroke of the brush on Bitmap: the pixels round Origin pushed towards
// Dest. Origin must lie inside Bitmap (the square would be empty otherwise).
void WarpCore(TIEBitmap* Bitmap, const TPoint& Origin, const TPoint& Dest, int32_t BrushSize);
