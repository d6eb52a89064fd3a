// Virtual containers: a TIEBitmap whose pixels are made on demand instead of
// stored, by a pixel provider (TIEVirtualBitmapProvider, declared with the
// container in ie_bitmap.h) or by an OnRenderVirtualPixel handler. Two
// ready-made views live here:
//
// - TIEVirtualRotatedBitmap: another container turned by an angle (positive
//   turns counter-clockwise on the screen), sized to the bounding box of
//   the turned picture; what falls outside the source shows a background.
//   Rotated layers and their alpha channels are drawn through it without
//   turning their pixels.
// - TIEVirtualClippedBitmap: a rectangle of another container, answering
//   every row request with the source's own row plus an offset (no copy).
//   Meaningful for formats of 8 bits or more per pixel: the left edge of a
//   1-bit view is not applied to row addresses.
//
// Both read their source live. The rotated view keeps the size and format
// the source had when it was made, so the source must not be resized or
// converted while the view lives. A view that does not own its source must
// not outlive it.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEVirtualRotatedBitmap : public TIEBitmap {
 public:
  // Rotation in degrees. An ie8g view (Background's low byte outside the
  // source) for an alpha-channel source, else an ie24RGB view (Background
  // as a colour). With FreeSourceOnDestroy the view owns Source. A rotation
  // that is not finite, or a source too large to turn, gives an empty view.
  TIEVirtualRotatedBitmap(TIEBitmap* Source, double Rotation, TColor Background, bool FreeSourceOnDestroy);
  ~TIEVirtualRotatedBitmap() override;

  // The view's pixel handler: writes pixel (SrcX, SrcY) of the view, one
  // byte for an ie8g view, three (TRGB) for an ie24RGB view. Positions
  // outside the view show the background.
  void RenderVirtualPixel(TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval);

  TIEBitmap* Source() const { return fSource; }
  double Rotation() const { return fRotation; }

 private:
  TIEBitmap* fSource = nullptr;
  int32_t fSourceWidth = 0;
  int32_t fSourceHeight = 0;
  TIEPixelFormat fSourcePixelFormat = ieNull;
  double fRotation = 0;
  double fRotationRad = 0;
  TRGB fBackgroundRGB;
  uint8_t fBackgroundGray = 0;
  // Per view column x: source column and row terms; per view row y: the
  // terms subtracted from (column) and added to (row) them. They stay
  // unrounded so that each pixel rounds once: rounding the terms apart
  // splits the half-pixel centres of even sizes and repeats rows.
  std::vector<double> fArx1, fArx2;
  std::vector<double> fAry1, fAry2;
  std::unique_ptr<TIEBitmap> fOwnedSource;
};

class TIEVirtualClippedBitmap : public TIEBitmap {
 public:
  // Rect is inclusive; it is clamped into the source. A rectangle with
  // nothing inside the source gives an empty view.
  TIEVirtualClippedBitmap(TIEBitmap* Source, const TRect& Rect, bool FreeSourceOnDestroy);
  ~TIEVirtualClippedBitmap() override;

  // The do-nothing handler that keeps the view virtual.
  void RenderVirtualPixel(TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval);

  // The source's rows, shifted to the clip rectangle; null outside the view.
  void* GetScanline(int32_t Row) override;
  void* GetRow(int32_t Row) override;
  void FreeRow(int32_t Row) override;
  void* GetSegment(int32_t Row, int32_t Col, int32_t Width) override;

  // The source's palette.
  void* PaletteBuffer() override;
  TRGB GetPalette(int32_t Index) const override;
  int32_t PaletteLength() const override;
  int32_t PaletteUsed() const override;

  // A clipped view of the source's alpha channel (created there when
  // missing), made on the first request and kept; null for a source that
  // is an alpha channel itself.
  TIEBitmap* AlphaChannel() override;
  // The alpha view when one has been made, else null.
  TIEBitmap* AlphaChannelOpt() override;

  TIEBitmap* Source() const { return fSource; }
  // The clip rectangle after clamping (inclusive).
  const TRect& Rect() const { return fRect; }

 private:
  // Source row of view row Row, or -1 outside the view.
  int32_t SourceRow(int32_t Row) const;

  TIEBitmap* fSource = nullptr;
  TRect fRect;
  std::unique_ptr<TIEVirtualClippedBitmap> fAlphaChannel;
  std::unique_ptr<TIEBitmap> fOwnedSource;
};
