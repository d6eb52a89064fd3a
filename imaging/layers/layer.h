// TIELayer: what every layer of an edited image shares — place, size,
// rotation and flip, visibility and blending, masks, border and fill, shadow
// and glow, ruler settings, user data and identity — with the change notice
// that tells the owner view to repaint, copying and exchanging of layers,
// the editing features of each kind, geometry and coordinate conversion, and
// access to the settings by property name. The kinds derive from it and fill
// in what is theirs through the protected hooks.
#pragma once

#include "imaging/layers/layer_owner.h"
#include "imaging/layers/layer_types.h"
#include "imaging/container/gradient_brush.h"
#include "imaging/container/shape_outlines.h"
#include "imaging/settings/ie_settings_types.h"
#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;
class TStrings;
class TStream;
class TIELayerReader;
class TIELayerWriter;

class TIELayer : public TObject {
 public:
  ~TIELayer() override;
  TIELayer(const TIELayer&) = delete;
  TIELayer& operator=(const TIELayer&) = delete;

  TIELayerKind Kind() const { return fKind; }
  TIELayerOwner* Owner() const { return fOwner; }
  void SetOwner(TIELayerOwner* Value) { fOwner = Value; }

  // ---- Life cycle and change notice ----
  void SetDefaults();
  // Nothing while the update lock is held.
  void LayerChanged(bool ResetCache, bool SetModified);
  void InvalidateCache();
  bool Updating() const { return fUpdating; }
  bool Modified() const;
  void SetModified(bool Value);
  double ModifiedDate() const { return fModifiedDate; }

  // Copies the common settings and, between compatible kinds, the kind's own.
  void Assign(const TIELayer& Source);
  // Exchanges everything; EIEException "Layers must be of same type" when the
  // kinds differ (nothing changes then).
  void Swap(TIELayer& Other);
  // This layer replaced in its owner's list by an image layer, or by a
  // polyline layer along its outline (closed with MakePolygon), made from
  // it; the conversion frees this object. Nothing happens without an owner.
  // An image layer cannot become a polyline: EIEException "Image layers
  // cannot be converted".
  void ConvertToImageLayer(double QualityFactor, bool CropAlpha);
  void ConvertToPolylineLayer(bool MakePolygon);
  virtual bool SupportsFeature(TIELayerFeatures Feature) const;
  virtual double PreferredAspectRatio() const { return 0; }
  void RestoreAspectRatio(bool PreferredOnly);
  void StoreOriginalAspectRatio();

  // ---- Common properties ----
  bool Visible() const { return fVisible; }
  void SetVisible(bool V) { fVisible = V, LayerChanged(false, true); }
  bool VisibleBox() const { return fVisibleBox; }
  void SetVisibleBox(bool V) { fVisibleBox = V, LayerChanged(false, true); }
  bool Selectable() const { return fSelectable; }
  void SetSelectable(bool V) { fSelectable = V, LayerChanged(false, true); }
  int32_t Transparency() const { return fTransparency; }
  void SetTransparency(int32_t V) { fTransparency = V, LayerChanged(false, true); }
  double Opacity() const { return fOpacity; }
  void SetOpacity(double V) { fOpacity = V, LayerChanged(false, true); }
  double FillOpacity() const { return fFillOpacity; }
  void SetFillOpacity(double V) { fFillOpacity = V, LayerChanged(true, true); }
  bool Cropped() const { return fCropped; }
  void SetCropped(bool V) { fCropped = V, LayerChanged(false, true); }
  bool Locked() const { return fLocked; }
  void SetLocked(bool V) { fLocked = V, LayerChanged(false, true); }
  TIERenderOperation Operation() const { return fOperation; }
  void SetOperation(TIERenderOperation V) { fOperation = V, LayerChanged(false, true); }
  const String& Name() const { return fName; }
  void SetName(const String& V) { fName = V, LayerChanged(false, true); }
  const String& Hint() const { return fHint; }
  void SetHint(const String& V) { fHint = V, LayerChanged(false, true); }
  const String& URL() const { return fURL; }
  void SetURL(const String& V) { fURL = V, LayerChanged(false, true); }
  bool DrawOuter() const { return fDrawOuter; }
  void SetDrawOuter(bool V) { fDrawOuter = V, LayerChanged(false, true); }
  const std::array<uint8_t, 16>& Guid() const { return fGuid; }
  void SetGuid(const std::array<uint8_t, 16>& V) { fGuid = V, LayerChanged(false, true); }
  int64_t Tag() const { return fTag; }
  void SetTag(int64_t V) { fTag = V, LayerChanged(false, true); }
  int32_t AlphaEdgeFeathering() const { return fAlphaEdgeFeathering; }
  virtual void SetAlphaEdgeFeathering(int32_t V) { fAlphaEdgeFeathering = V, LayerChanged(false, true); }
  int32_t GroupIndex() const { return fGroupIndex; }
  void SetGroupIndex(int32_t Value);
  bool AntiAlias() const { return fAntiAlias; }
  void SetAntiAlias(bool V) { fAntiAlias = V, LayerChanged(true, true); }
  TIERulerMode RulerMode() const { return fRulerMode; }
  TIEUnits RulerUnits() const { return fRulerUnits; }
  TIEScaleLocking ScaleLocking() const { return fScaleLocking; }
  void SetScaleLocking(TIEScaleLocking V);
  bool IsRuler() const { return fRulerMode == iermLabel; }
  // Image, shape and polyline layers draw no label: iermLabel is kept as
  // iermHintOnly for them.
  void SetRulerMode(TIERulerMode V);
  void SetRulerUnits(TIEUnits V);
  // The measured value in RulerUnits (angle layers: degrees).
  double RulerValue(TIERulerAspect Aspect) const;
  // The value with the global decimals, a blank and the unit name; "²"
  // after it for an area.
  String FormatRulerValue(double Value, bool IsArea) const;
  // What the view shows while the layer is drawn or edited.
  String RulerHint() const;
  // Pixel-to-unit factors on each axis: both 1 in pixels, without an owner
  // or without a resolution.
  void RulerFactors(TIEUnits Units, double& Fx, double& Fy) const;
  void SetIsRuler(bool V);

  // User data: a block the layer owns, copied on set.
  const std::vector<uint8_t>& UserData() const { return fUserData; }
  void SetUserData(std::vector<uint8_t> Data) { fUserData = std::move(Data), LayerChanged(false, true); }

  // ---- Border and fill (line layers redirect some to their line) ----
  virtual TColor BorderColor() const { return fBorderColor; }
  virtual void SetBorderColor(TColor V);
  virtual int32_t BorderWidth() const { return fBorderWidth; }
  virtual void SetBorderWidth(int32_t V);
  virtual TColor FillColor() const { return fFillColor; }
  virtual void SetFillColor(TColor V);
  TColor FillColor2() const { return fFillColor2; }
  void SetFillColor2(TColor V) { fFillColor2 = V, LayerChanged(true, true); }
  TIEGDIPlusGradient FillGradient() const { return fFillGradient; }
  void SetFillGradient(TIEGDIPlusGradient V) { fFillGradient = V, LayerChanged(true, true); }
  int32_t ScaledBorderWidth(double Scale) const;

  // ---- Shadow, glow, text styling, font ----
  TIEVSoftShadow SoftShadow, InnerGlow;
  TIETextStyling TextStyling;
  // The font of the kinds that draw text (line, angle, text); null otherwise.
  TFont* Font() const { return fFont.get(); }
  bool HasFont() const { return fFont != nullptr; }

  // ---- Geometry ----
  int32_t PosX() const;
  int32_t PosY() const;
  void SetPosX(int32_t Value);
  void SetPosY(int32_t Value);
  virtual double PosXD() const { return fPosX; }
  virtual double PosYD() const { return fPosY; }
  void SetPosXD(double V) { InternalSetPos(true, V, false, 0); }
  void SetPosYD(double V) { InternalSetPos(false, 0, true, V); }
  int32_t Width() const;
  int32_t Height() const;
  void SetWidth(int32_t V) { InternalSetSize(true, V, false, 0); }
  void SetHeight(int32_t V) { InternalSetSize(false, 0, true, V); }
  virtual double WidthD() const { return fResizedWidth; }
  virtual double HeightD() const { return fResizedHeight; }
  void SetWidthD(double V) { InternalSetSize(true, V, false, 0); }
  void SetHeightD(double V) { InternalSetSize(false, 0, true, V); }
  virtual int32_t OriginalWidth() const { return Width(); }
  virtual int32_t OriginalHeight() const { return Height(); }
  virtual bool IsOriginalSize() const { return true; }
  void SetBounds(double NewPosX, double NewPosY, double NewWidth, double NewHeight);
  TRect LayerRect() const;
  void SetLayerRect(const TRect& R);
  TRect ClientAreaBox() { return CalcClientAreaBox(true); }
  void SetClientAreaBox(const TRect& R);
  const TIEDrawingInfo& DrawingInfo() const { return fDrawingInfo; }

  double Rotate() const;
  void SetRotate(double Value);
  double RotateCenterX() const { return fRotateCenterX; }
  double RotateCenterY() const { return fRotateCenterY; }
  void SetRotateCenterX(double V) { fRotateCenterX = V, LayerChanged(true, true); }
  void SetRotateCenterY(double V) { fRotateCenterY = V, LayerChanged(true, true); }
  TFlipDir Flip() const { return fFlip; }
  void SetFlip(TFlipDir V) { fFlip = V, LayerChanged(true, true); }
  bool AspectRatioLocked() const { return fAspectRatioLocked; }
  void SetAspectRatioLocked(bool Value);
  double OriginalAspectRatio() const { return fOriginalAspectRatio; }

  bool IsMask() const { return fIsMask; }
  void SetIsMask(bool Value);
  bool MaskInverted() const { return fMaskInverted; }
  void SetMaskInverted(bool Value);
  TIELayer* GetLayerMask() const;
  int32_t GetLayerMaskIndex() const;
  int32_t LayerIndex() const;
  void SetLayerIndex(int32_t Value);
  bool Selected() const;
  void SetSelected(bool Value);

  int32_t ConvXScr2Bmp(int32_t X) const;
  int32_t ConvYScr2Bmp(int32_t Y) const;
  int32_t ConvXBmp2Scr(int32_t X) const;
  int32_t ConvYBmp2Scr(int32_t Y) const;

  // Point bases: the box is the layer's reference rectangle in image pixels.
  // EIEException "Base Conversion Error" for a base outside the three.
  void ConvertXYBase(double& X, double& Y, TIEPointBase FromBase, TIEPointBase ToBase, double BoxX, double BoxY,
                     double BoxW, double BoxH) const;
  TDPoint ConvertPointBase(TDPoint P, TIEPointBase FromBase, TIEPointBase ToBase) const;
  void ConvertIntPointBase(int32_t& X, int32_t& Y, TIEPointBase FromBase, TIEPointBase ToBase) const;

  bool PointOverLayer(int32_t ScrX, int32_t ScrY, bool CanSelectAlpha, int32_t PtTolerance);
  virtual int32_t MinSizingWidth() const { return 2; }
  virtual int32_t MinSizingHeight() const { return 2; }
  std::array<TPoint, 4> GetRotatedCorners() const;
  double EffectiveOpacity() const { return fTransparency / 255.0 * fOpacity; }
  void WaitOwnerReady() const;

  TPoint GetDrawnPoints(int32_t Index) const;
  int32_t DrawnPointCount() const;
  // Outline points of the last drawing, in pixels of the drawn bitmap.
  std::vector<TDPoint>& DrawnPoints() { return fDrawnPoints; }

  // The layer's content drawn into Dest at CreateWidth x CreateHeight (0 or
  // less: its own size), with or without alpha, optionally keeping the
  // displayed aspect ratio inside that size.
  virtual void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                            bool UseDisplayAR) = 0;

  // ---- Names ----
  String KindStr() const;
  String GetDefaultName(bool MergeDescription, bool AppendKind) const;
  virtual String GetDescription() const = 0;

  // ---- Properties by name ----
  void GetProperties(TStrings& Props) const;
  void SetProperties(const TStrings& Props);
  void SetProperties(const String& PropName, const String& Value);

  // ---- Stream record (the layers document) ----
  // Writes one record at the stream position, leaving the position at its
  // end. MetaOnly leaves image data out; an IENVersion below 9010 writes the
  // current version.
  void SaveToStream(TStream* Stream, bool MetaOnly, TIOFileType CompressionFormat, int32_t IENVersion);
  // Reads one record of this layer's kind and leaves the position after it.
  // A damaged record raises EIEException; the layer then holds what was read.
  void LoadFromStream(TStream* Stream);
  // The common head; IENVersion below 9010 is raised to the current version.
  void WriteHeader(TIELayerWriter& W, int32_t& IENVersion);
  // Reads the common head, bounds the reader to the record and returns the
  // record version.
  int32_t ReadHeader(TIELayerReader& R);
  int32_t LayerSize() const { return fLayerSize; }

  // ---- Internal operations used by the kinds and the rendering ----
  void InternalSetPos(bool SetX, double X, bool SetY, double Y);
  void InternalSetSize(bool SetW, double W, bool SetH, double H);
  TRect CalcClientAreaBox(bool AlwaysCompute);
  void CalcDrawingInfo(int32_t ContentWidth, int32_t ContentHeight, int32_t& xDst, int32_t& yDst, int32_t& dxDst,
                       int32_t& dyDst, int32_t& xSrc, int32_t& ySrc, int32_t& dxSrc, int32_t& dySrc);

  // The content cache (the rendered content at layer size) and whether it
  // is current; a kind's rendering fills it.
  TIEBitmap* CachedLayerBitmap() const { return fCachedLayerBitmap.get(); }
  bool CachedLayerBitmapValid() const { return fCachedLayerBitmapValid; }
  bool CachedDrawBitmapValid() const { return fCachedDrawBitmapValid; }
  bool ForceLayerCaching = false;

 protected:
  TIELayer(TIELayerOwner* Owner, TIELayerKind Kind);

  // P (image pixels) moved about Start so that the direction Start -> P is
  // a whole multiple of the owner view's rotate step, at the same distance.
  // Nothing without an owner or with a step of 0 or less.
  void SnapDPointAngle(const TDPoint& Start, TDPoint& P) const;

  // Kind hooks. Defaults are those of a kind with nothing of its own.
  virtual void SetKindDefaults() {}
  // Step 3 of Assign: what passes from Source's kind to this one.
  virtual void AssignKind(const TIELayer& Source) { (void)Source; }
  // Swap of the kind's own fields with a layer of the same kind.
  virtual void SwapKind(TIELayer& Other) { (void)Other; }
  // The position moved by whole pixels (line and polyline layers move their
  // points, angle layers their real position).
  virtual void PositionMoved(bool SetX, double X, int32_t DX, bool SetY, double Y, int32_t DY);
  // The size changed; returns false when the kind handled the fields itself.
  virtual void SizeChanged(bool SetW, bool SetH) { (void)SetW, (void)SetH; }
  virtual void RotationSet(double Value) { (void)Value; }
  // MaskInverted changed (an image mask negates its bitmap).
  virtual void MaskInversionChanged() {}
  // What GetDefaultName merges in: a shape's name, a text's start; empty
  // for the other kinds.
  virtual String DefaultNameDescription() const { return String(); }
  // The image layer's bitmap, or null.
  virtual TIEBitmap* ImageBitmap() const { return nullptr; }
  // Properties of the kind, written after the common ones.
  virtual void GetKindProperties(TStrings& Props) const { (void)Props; }
  // True when the key was the kind's; may throw on a bad value.
  virtual bool SetKindProperty(const String& Key, const String& Value) { (void)Key, (void)Value; return false; }
  // Settles pending geometry before the record head is written.
  virtual void BeforeSave() {}
  // The kind's part of a record, after the common head.
  virtual void WriteKindPart(TIELayerWriter& W, int32_t Version, bool MetaOnly, TIOFileType Compression) {
    (void)W, (void)Version, (void)MetaOnly, (void)Compression;
  }
  virtual void ReadKindPart(TIELayerReader& R, int32_t Version) { (void)R, (void)Version; }
  // After a record was read: the drawing kinds drop their caches, image
  // layers clear their bitmap's modified flag.
  virtual void RecordRead() { InvalidateCache(); }
  // Whether BorderColor/BorderWidth and the rotation centre are written.
  virtual bool WritesBorderKeys() const { return true; }
  virtual bool WritesRotateCenter() const { return false; }

  void CreateFont(int32_t DefaultSize);
  void SetDefaultFont(int32_t Size);
  // The aspect target size of RestoreAspectRatio: image layers give their
  // bitmap's size, others 0 so that a ratio is used.
  virtual bool AspectTarget(int32_t& W, int32_t& H) const { (void)W, (void)H; return false; }
  bool RatioDiffers(double A, double B) const;

  // Update lock held for the lifetime of the object.
  class TUpdateLock {
   public:
    explicit TUpdateLock(TIELayer& L) : fL(L), fWas(L.fUpdating) { L.fUpdating = true; }
    ~TUpdateLock() { fL.fUpdating = fWas; }
   private:
    TIELayer& fL;
    bool fWas;
  };

  bool fUpdating = false;
  std::unique_ptr<TIEBitmap> fCachedLayerBitmap;
  bool fCachedLayerBitmapValid = false;
  bool fCachedLayerBitmapFastDrawn = false;
  std::unique_ptr<TIEBitmap> fCachedDrawBitmap;
  bool fCachedDrawBitmapValid = false;
  int32_t fCachedDrawBitmapZoom = 0;
  double fCachedDrawBitmapScaling = 0;
  TIELayerKind fKind;
  bool fIsMask = false;
  bool fMaskInverted = false;
  bool fTemporaryMask = false;
  double fRotate = 0;
  double fRotateCenterX = 0.5, fRotateCenterY = 0.5;
  TFlipDir fFlip = fdNone;
  bool fAspectRatioLocked = false;
  double fOriginalAspectRatio = 0;
  TIEScaleLocking fScaleLocking = 0;
  TRect fClientAreaBox{};
  TIEDrawingInfo fDrawingInfo{};
  TSize fUnrotatedSize{};
  std::vector<TDPoint> fCachedShapePoints;
  std::vector<TDPoint> fDrawnPoints;
  double fPosX = 0, fPosY = 0;
  double fResizedWidth = 0, fResizedHeight = 0;
  bool fVisible = true, fVisibleBox = true, fSelectable = true, fLocked = false, fCropped = false;
  int32_t fTransparency = 255;
  double fOpacity = 1.0, fFillOpacity = 1.0;
  TIERenderOperation fOperation = ielNormal;
  String fName, fHint, fURL;
  std::array<uint8_t, 16> fGuid{};
  int64_t fTag = 0;
  std::vector<uint8_t> fUserData;
  bool fDrawOuter = false;
  int32_t fAlphaEdgeFeathering = 0;
  int32_t fGroupIndex = 0;
  bool fSelected = false;
  bool fAntiAlias = true;
  TIERulerMode fRulerMode = iermNone;
  TIEUnits fRulerUnits = ieuPixels;
  TColor fBorderColor = clBlack;
  int32_t fBorderWidth = 1;
  TColor fFillColor = clWhite;
  TColor fFillColor2 = clNone;
  TIEGDIPlusGradient fFillGradient = gpgVertical;
  std::unique_ptr<TFont> fFont;
  bool fModified = false;
  double fModifiedDate = 0;
  int32_t fLayerSize = 0;

 private:
  TIELayerOwner* fOwner = nullptr;
  void SetOneProperty(const String& Key, const String& Value);
};

using TIELayerList = std::vector<std::unique_ptr<TIELayer>>;

// A new random identifier (16 bytes) for a layer.
std::array<uint8_t, 16> IENewLayerGuid();
// "{8-4-4-4-12}" in upper-case hexadecimal, and back; false on another form.
String IELayerGuidToString(const std::array<uint8_t, 16>& Guid);
bool IELayerGuidFromString(const String& Text, std::array<uint8_t, 16>& Guid);
// "MoveTo" and "Closed" for the two separator values, else the number.
String PointValueToStr(int32_t Value);
// EConvertError "Not a valid point: " and the text.
int32_t StrToPointValue(const String& Text);
