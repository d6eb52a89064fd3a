// TIEImageLayer: a layer that shows a bitmap of its own, scaled to the
// layer's size, optionally rotated about a chosen centre, with a border, or
// acting as a magnifier of what lies below it. Layer 0 of every view is one.
//
// Ownership: the layer owns its bitmap from construction. SetBitmapEx with
// DoCopy copies the pixels into the layer's own bitmap; without DoCopy the
// layer takes ownership of the given bitmap and frees the one it held, so
// that no bitmap is ever owned twice or by nobody.
//
// The layered-document codecs (PSD) work on the container's plain document
// layers; FromDocLayer and ToDocLayer move a bitmap and its settings
// between the two forms without copying pixels.
#pragma once

#include "imaging/layers/layer.h"

#include <array>
#include <memory>

class TIEDocImageLayer;

class TIEImageLayer : public TIELayer {
 public:
  // An empty bitmap; with Template, a bitmap shaped like it (size, pixel
  // format, storage), unfilled. JustAssign takes Template over instead.
  explicit TIEImageLayer(TIELayerOwner* Owner, const TIEBitmap* Template = nullptr);
  TIEImageLayer(TIELayerOwner* Owner, std::unique_ptr<TIEBitmap> TakeOver);
  // A Width x Height ie24RGB bitmap, unfilled.
  TIEImageLayer(TIELayerOwner* Owner, int32_t Width, int32_t Height);
  // A layer of any kind turned into an image layer: its content rendered at
  // its size times QualityFactor (1 below a million pixels), its common
  // settings copied, unrotated and without border (the rendering holds
  // them); with CropAlpha the transparent borders are cropped away.
  TIEImageLayer(TIELayerOwner* Owner, const TIELayer& Template, double QualityFactor, bool CropAlpha);
  ~TIEImageLayer() override;

  TIEBitmap* Bitmap() const { return fBitmap.get(); }
  TIEBitmap* GetBitmap() const { return fBitmap.get(); }
  // The copying form: the layer's bitmap copies Bmp, which stays the
  // caller's. The taking form: the layer owns Bmp from now on and frees the
  // bitmap it held (null changes nothing).
  void SetBitmapEx(const TIEBitmap& Bmp);
  void SetBitmapEx(std::unique_ptr<TIEBitmap> Bmp);
  // Gives the bitmap away, leaving a fresh empty one in the layer.
  std::unique_ptr<TIEBitmap> ReleaseBitmap();

  TResampleFilter ResampleFilter() const { return fResampleFilter; }
  void SetResampleFilter(TResampleFilter V) { fResampleFilter = V, LayerChanged(true, true); }
  bool UseResampleFilter() const { return fUseResampleFilter; }
  void SetUseResampleFilter(bool V) { fUseResampleFilter = V, LayerChanged(true, true); }
  TIELayerMagnification Magnify;
  // The four screen corners at the last rotated drawing; point 0 = (-1, -1)
  // means none.
  std::array<TPoint, 4> RotatedClientAreaPts{TPoint{-1, -1}, TPoint{}, TPoint{}, TPoint{}};

  double WidthD() const override;
  double HeightD() const override;
  int32_t OriginalWidth() const override;
  int32_t OriginalHeight() const override;
  bool IsOriginalSize() const override { return fResizedWidth == 0 && fResizedHeight == 0; }
  bool SupportsFeature(TIELayerFeatures Feature) const override;
  double PreferredAspectRatio() const override;
  String GetDescription() const override;
  // Feathering needs an alpha channel, so the bitmap gets one first.
  void SetAlphaEdgeFeathering(int32_t V) override;

  // With ForceUpdate, or when the bitmap changed since the last notice while
  // the owner edits layers: a change notice with cache drop.
  void Update(bool ForceUpdate);
  // The content at NewWidth x NewHeight (0 or less: original) into Dest,
  // border included; purposes 2 (measure) and 3 (geometry) do nothing.
  void RenderContent(TIEBitmap& Dest, int32_t NewWidth, int32_t NewHeight, bool EnableAlpha, bool UseDisplayAR,
                     int32_t Purpose);
  void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;

  // A new Width x Height bitmap (each at least 1) of FillColor, alpha 255.
  void Clear(TColor FillColor, int32_t Width, int32_t Height);
  // Crops away the fully transparent borders; false when nothing is opaque.
  bool CropAlpha();
  // Back to the bitmap's own size, with no change notice.
  void RestoreSize() { fResizedWidth = 0, fResizedHeight = 0; }
  // The border: a PenWidth outline inside the box; false when nothing drawn.
  static bool DrawBorderRect(TIEBitmap& Bitmap, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t PenWidth,
                             TColor PenColor);

  // The container's document layer form, for the PSD codecs. FromDocLayer
  // takes the document layer's bitmap over.
  static std::unique_ptr<TIEImageLayer> FromDocLayer(TIELayerOwner* Owner, TIEDocImageLayer& Doc);
  std::unique_ptr<TIEDocImageLayer> ToDocLayer() const;

  // This mask takes in Other's: its bitmap grows to cover both at their
  // positions and keeps the larger value of the two everywhere.
  void MergeMaskLayer(TIEImageLayer& Other);

  // A record of a layers document older than 6400 (no common head): the
  // settings, then the bitmap data at the position the record names.
  // EIEException "Owner not assigned" without an owner view.
  void ReadLegacyRecord(TStream* Stream, int32_t LayoutVersion, TIOFileType Compression);

 protected:
  void SetKindDefaults() override;
  void AssignKind(const TIELayer& Source) override;
  void SwapKind(TIELayer& Other) override;
  TIEBitmap* ImageBitmap() const override { return fBitmap.get(); }
  void GetKindProperties(TStrings& Props) const override;
  bool SetKindProperty(const String& Key, const String& Value) override;
  void WriteKindPart(TIELayerWriter& W, int32_t Version, bool MetaOnly, TIOFileType Compression) override;
  void ReadKindPart(TIELayerReader& R, int32_t Version) override;
  void RecordRead() override;
  bool WritesRotateCenter() const override { return true; }
  bool AspectTarget(int32_t& W, int32_t& H) const override;
  void MaskInversionChanged() override;

 private:
  void Construct();
  std::unique_ptr<TIEBitmap> fBitmap;
  TResampleFilter fResampleFilter = rfFastLinear;
  bool fUseResampleFilter = false;
};
