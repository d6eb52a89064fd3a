// TIEBitmap, the image container: the pixel store of every image of the
// library. Its pixels live in one of three places (Location): a block of
// memory (or row fragments when one block cannot be had), a temporary file
// whose rows are copied in and out one at a time, or a platform bitmap
// (TBitmap). Callers reach pixels row by row through GetScanline, GetRow and
// GetSegment, with rows numbered from the top whatever order the storage
// keeps them in.
//
// The members are implemented across several files of this folder, one per
// topic (ie_bitmap.cpp for the lifecycle, ie_bitmap_storage.cpp for the
// storage and rows, ie_bitmap_alpha.cpp, ie_bitmap_location.cpp, ...); the
// groups below follow those topics.
//
// A container has no lock: calls on one container must not overlap.
#pragma once

#include "imaging/metadata/params_image.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/scanline_length.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBitmap;
class TCanvas;
class TGraphic;
class TStream;
class TCustomImageList;
class TIEFileBuffer;
class TIEGlobalMemory;
class TIEICC;
class TIOParams;
class TIEMask;
class TIECanvas;
class TIEImageEffectsList;
class TIEDibbitmap;
class TRUDeduviImage;
class TIEBitmap;

// ---- Enumerations of the container -------------------------------------------

// A colour channel; indexes the channel offsets.
enum TIEChannel : uint8_t { iecRed = 0, iecGreen = 1, iecBlue = 2 };
// Set of TIEChannel in one byte: bit 0 red, bit 1 green, bit 2 blue.
struct TIEChannels {
  uint8_t Bits = 0;
  constexpr TIEChannels() = default;
  constexpr TIEChannels(std::initializer_list<TIEChannel> channels) {
    for (auto c : channels) Bits |= uint8_t(1u << c);
  }
  constexpr bool Contains(TIEChannel c) const { return (Bits >> c) & 1u; }
  constexpr bool IsEmpty() const { return Bits == 0; }
  friend constexpr bool operator==(TIEChannels, TIEChannels) = default;
};

// Alignments of Resize. Scoped, so that they never convert to the numbers of
// the margin form of Resize; the enumerators are still usable unqualified.
enum class TIEHAlign : uint8_t { iehLeft, iehCenter, iehRight };
// Who frees storage handed to the container (a platform bitmap, a memory
// block): the container, or the caller that handed it over and keeps it.
enum class TIEStorageOwner : uint8_t { Container, Caller };
enum class TIEVAlign : uint8_t { ievTop, ievCenter, ievBottom };
using enum TIEHAlign;
using enum TIEVAlign;

enum TIEMergeMethod : uint8_t { iemmMax, iemmMin, iemmAdd, iemmSubtract, iemmReplaceWithSrc };
enum TIEGradientDir : uint8_t { gdHorizontal, gdVertical };

// Writes the BitCount div 8 bytes of pixel (SrcX, SrcY) at outval.
using TIERenderVirtualPixel = std::function<void(TObject* Sender, int32_t SrcX, int32_t SrcY, void* outval)>;

// ---- Owned objects of types defined elsewhere --------------------------------

// An owning pointer whose deleter is fixed by whoever stores the object, so
// that this header needs no complete type for what the container merely
// keeps (parameters, masks, canvases, effects). Store with IEOwn(new T(...)).
template <class T>
struct TIEOwnedDeleter {
  void (*Destroy)(T*) = nullptr;
  void operator()(T* p) const {
    if (Destroy) Destroy(p);
  }
};
template <class T>
using TIEOwnedPtr = std::unique_ptr<T, TIEOwnedDeleter<T>>;
template <class T>
TIEOwnedPtr<T> IEOwn(T* p) {
  return TIEOwnedPtr<T>(p, TIEOwnedDeleter<T>{[](T* q) { delete q; }});
}

// ---- Where pixels may go ---------------------------------------------------

// MinFileSize of a new container: DefMinFileSize when it is 0 or more, else
// the physical memory divided by 1.1 (32 MiB when that is unknown, 0).
int64_t IEMinFileSizeFor(int64_t DefMinFileSize, uint64_t PhysicalMemory);
// The largest single pixel block that is asked of the allocator, and the
// most one decoded image may take: a quarter of the physical memory unless
// set lower. Asking for more would not fail cleanly but end the process when
// the pages are touched.
int64_t IEImageBlockLimit();
// A lower limit (tests, memory-tight hosts); 0 or less restores the default.
void IESetImageBlockLimit(int64_t Limit);
// Marks a load on this thread while it lives: an image allocated meanwhile
// larger than IEImageBlockLimit() is refused, in one block, in fragments or
// on disk, so a small file whose header asks for a huge picture costs
// nothing. Work on loaded images (resampling up, say) is not bounded.
class TIELoadScope {
 public:
  TIELoadScope();
  ~TIELoadScope();
  TIELoadScope(const TIELoadScope&) = delete;
  TIELoadScope& operator=(const TIELoadScope&) = delete;
  static bool Active();
};

// ---- The owner of a container ------------------------------------------------

// What a container needs of the view that shows it: the view implements this
// beside its own base class and sets itself with SetOwner.
class TIEBitmapOwner {
 public:
  virtual ~TIEBitmapOwner() = default;
  virtual void SetUpdateReason(TIEUpdateReason Reason) = 0;
  virtual void Update() = 0;
  // Source 2: the container changed.
  virtual void ImageChange(int32_t Source) = 0;
};

// ---- Pixel providers of virtual containers -----------------------------------

// An object that makes the pixels of a virtual container on demand.
class TIEVirtualBitmapProvider : public TObject {
 public:
  // Paints DestX1..DestX2 x DestY1..DestY2 (inclusive) of the 24-bit
  // DestBitmap (DestWidth x DestHeight) so that column x shows Container's
  // column SrcCols[x - DestX1] and row y its row SrcRows[y - DestY1].
  virtual void Render(TIEBitmap* Container, TIEBitmap* DestBitmap, int32_t DestWidth, int32_t DestHeight,
                      int32_t DestX1, int32_t DestY1, int32_t DestX2, int32_t DestY2, const int32_t* SrcCols,
                      const int32_t* SrcRows, int32_t Transparency, TIERenderOperation RenderOperation,
                      double Opacity) = 0;
  // Width pixels of Container's row Row from column Col, in Container's
  // pixel format; valid until the next call.
  virtual void* GetSegment(TIEBitmap* Container, int32_t Row, int32_t Col, int32_t Width) = 0;
  // Paints the content into Dest at Dest's own size.
  virtual void DrawTo(TIEBitmap* Dest) = 0;
};

// ---- What a render stage draws ------------------------------------------------

// The arguments of the per-format render stages (TIEBitmap::Render_ie24RGB
// ...): the drawn area x1..x2 x y1..y2 (inclusive) of the 24-bit Dest, the
// column and row tables that give the source pixel of each of its columns
// and rows (indexed from x1 and y1), and the steps (2.14 fixed point) and
// origins of source and destination that a 1:1 copy uses instead.
struct TIERenderStageArgs {
  TIEBitmap* Dest = nullptr;
  const int32_t* XTable = nullptr;
  const int32_t* YTable = nullptr;
  int32_t xSrc = 0, ySrc = 0;
  int32_t xDst = 0, yDst = 0;
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  int32_t XStep = 16384, YStep = 16384;
  // A row repeated by the row table may be copied from the one above.
  bool SolidBackground = false;
  TIERenderOperation RenderOperation = ielNormal;
  // Alpha stages only: the transparency (0..255) and opacity (0..1) of the
  // whole image, whether the image's own alpha counts, and a row of
  // precomputed weights standing in for it (or null).
  int32_t Transparency = 255;
  double Opacity = 1.0;
  bool UseAlpha = false;
  const uint8_t* AlphaRow = nullptr;
};

// ---- The abstract base -------------------------------------------------------

class TIEBaseBitmap : public TObject {
 public:
  TIEBaseBitmap() = default;
  ~TIEBaseBitmap() override = default;
  TIEBaseBitmap(const TIEBaseBitmap&) = delete;
  TIEBaseBitmap& operator=(const TIEBaseBitmap&) = delete;

  // What row access may do: iedRead fills mapped rows from their storage,
  // iedWrite writes them back when released.
  TIEDataAccess Access() const { return fAccess; }
  void SetAccess(TIEDataAccess Value) { fAccess = Value; }

  // Address of row Row (0 = top); null when the row cannot be had.
  virtual void* GetScanline(int32_t Row) = 0;
  void* Scanline(int32_t Row) { return GetScanline(Row); }

  virtual int32_t BitCount() const = 0;
  virtual int32_t Height() const = 0;
  virtual int32_t Width() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  virtual TIEPixelFormat PixelFormat() const = 0;
  // Bytes of every row (64-bit; below 2^31 for every allocated image).
  virtual int64_t RowLen() const = 0;

  // Palette of ie8p images.
  virtual void* PaletteBuffer() = 0;
  // Entry Index; a default (black) entry outside the palette.
  virtual TRGB GetPalette(int32_t Index) const = 0;
  TRGB Palette(int32_t Index) const { return GetPalette(Index); }
  // Replaces entry Index; an index outside the palette is ignored.
  virtual void SetPalette(int32_t Index, const TRGB& Value) = 0;
  virtual int32_t PaletteLength() const = 0;
  virtual int32_t PaletteUsed() const = 0;
  virtual void SetPaletteUsed(int32_t Value) = 0;

  virtual bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat,
                        double FillValue = -1, int32_t Alpha = 255) = 0;
  virtual bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) = 0;
  // A whole-number fill with a pixel format is still a fill value, never a
  // colour of the TColor form (which would make the image ie24RGB).
  bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, int32_t FillValue,
                int32_t Alpha = 255) {
    return Allocate(ImageWidth, ImageHeight, ImagePixelFormat, double(FillValue), Alpha);
  }
  virtual void Assign(TObject* Source) = 0;
  virtual void AssignImage(TIEBaseBitmap* Source) = 0;
  virtual void CopyPaletteTo(TIEBaseBitmap* Dest) = 0;

 protected:
  TIEDataAccess fAccess = iedRead | iedWrite;
};

// ---- The storage of a container --------------------------------------------

// Size and format of the pixels.
struct TIEBitmapShape {
  int32_t fWidth = 0;
  int32_t fHeight = 0;
  int32_t fBitCount = 0;
  int32_t fChannelCount = 0;
  int64_t fRowLen = 0;
  TIEPixelFormat fPixelFormat = ieNull;
};

// Where the rows of a memory or file image are: one block (fMemory inside
// fRealMemory), fragments of fRowsPerFragment rows, or the temporary file.
struct TIEBitmapRowBlock {
  TIEBitmapRowBlock();  // with an empty file buffer
  uint8_t* fMemory = nullptr;
  void* fRealMemory = nullptr;
  int32_t fFragmentsCount = 0;
  int32_t fRowsPerFragment = 0;
  void** fFragments = nullptr;
  std::unique_ptr<TIEFileBuffer> fMemMap;
};

// Everything that goes with the pixels when a container hands them to
// another (SwitchTo, Swap): shape, rows, palette, alpha channel, platform
// bitmap, the row layout and the virtual pixel source. What stays with a
// container (name, parameters, display adjustments, owner) is not here.
// Moved and swapped as a whole, so a new storage field cannot be forgotten
// by one of the hand-offs.
struct TIEBitmapStorage : TIEBitmapShape, TIEBitmapRowBlock {
  TIEBitmapStorage();  // with empty lists of mapped rows
  TIELocation fLocation = ieFile;
  TIEBitmapOrigin fOrigin = ieboBOTTOMLEFT;
  int32_t fBitAlignment = 32;
  TIEMemoryAllocator fMemoryAllocator = iemaAuto;
  TIEDitherMethod fDefaultDitherMethod = ieThreshold;
  TIEArrayOfTRGB fRGBPalette;
  int32_t fPaletteUsed = 256;
  std::unique_ptr<TIEBitmap> fAlphaChannel;
  TIEAlphaLocation fAlphaLocation = iaAlphaChannel;
  bool fIsAlpha = false;
  bool fFull = false;
  TBitmap* fBitmap = nullptr;  // freed by the container when fBitmapOwner says so
  TIEArrayOfPointer fBitmapScanlines;
  TIEStorageOwner fBitmapOwner = TIEStorageOwner::Container;
  TIEStorageOwner fMemoryOwner = TIEStorageOwner::Container;
  // Rows of a file image handed out and not yet written back.
  void* fWorkingMap = nullptr;
  std::unique_ptr<std::vector<void*>> fScanlinesToUnMapPtr;
  std::unique_ptr<std::vector<int32_t>> fScanlinesToUnMapRow;
  TIEOwnedPtr<TIECanvas> fIECanvas;  // draws on the pixels above
  TIERenderVirtualPixel fOnRenderVirtualPixel;
  std::unique_ptr<TObject> fVirtualBitmapProvider;
  bool fIsVirtual = false;
};

// ---- The container -----------------------------------------------------------

class TIEBitmap : public TIEBaseBitmap, public TIEParamsImage, private TIEBitmapStorage {
 public:
  // ---- Model and lifecycle ----

  // An empty container: Location ieFile (the first allocation settles the
  // place by size), format ieNull, MinFileSize from the global settings.
  TIEBitmap();
  // The following end with Modified cleared.
  TIEBitmap(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, double FillValue = -1,
            int32_t Alpha = 255);
  TIEBitmap(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha);
  // A whole-number fill with a pixel format (not the TColor form above).
  TIEBitmap(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, int32_t FillValue,
            int32_t Alpha = 255)
      : TIEBitmap(ImageWidth, ImageHeight, ImagePixelFormat, double(FillValue), Alpha) {}
  // Reads the file (Read with bCheckUnknown True).
  TIEBitmap(const String& FileName, TIOParams* IOParams);
  // A copy of image (Assign).
  explicit TIEBitmap(TIEBitmap* image);
  // A copy of the inclusive rectangle Rect of image.
  TIEBitmap(TIEBitmap* image, const TRect& Rect);
  TIEBitmap(TBitmap* image, const TRect& Rect);
  explicit TIEBitmap(TBitmap* image);
  // Reads an image file held in memory.
  TIEBitmap(const void* Buffer, int32_t BufferSize, TIOFileType Format);
  // An opaque ie8g channel of that size, IsAlpha set (Modified stays set).
  static std::unique_ptr<TIEBitmap> CreateAsAlphaChannel(int32_t ImageWidth, int32_t ImageHeight,
                                                         TIELocation ImageLocation);
  ~TIEBitmap() override;

  // Slot 14: a new image of that size and format. When nothing is pending,
  // the size and format are the current ones, FillValue is -1 and Alpha 255,
  // the pixels stay and only Changed runs. FillValue: -1 no fill; clNone
  // (536870911) white with a transparent alpha channel; otherwise Fill. An
  // Alpha below 255 fills the alpha channel. False, with an empty container
  // (size 0, format kept), when the pixels cannot be placed.
  bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, double FillValue = -1,
                int32_t Alpha = 255) override;
  // Slot 15: ie24RGB filled with FillColor.
  bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) override;
  bool Allocate(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, int32_t FillValue,
                int32_t Alpha = 255) {
    return Allocate(ImageWidth, ImageHeight, ImagePixelFormat, double(FillValue), Alpha);
  }

  // Size, format and row length (refreshed from the platform bitmap when the
  // pixels live in one).
  int32_t Width() const override;
  int32_t Height() const override;

  // ---- TIEParamsImage (what a parameter record asks of its image) ----
  TIEBitmap* ParamsImageBitmap() noexcept override { return this; }
  void ParamsImageSize(int32_t& ImageWidth, int32_t& ImageHeight) const override;
  std::unique_ptr<TIEParamsImage> ParamsImageCopy() override;
  void ParamsImageClear() override;
  void ParamsImageAssignResampled(TIEParamsImage& Source, int32_t ImageWidth, int32_t ImageHeight,
                                  TResampleFilter ResampleFilter, bool MaintainAspectRatio) override;
  // An empty container, for the records that make one without knowing the type.
  static std::unique_ptr<TIEParamsImage> NewParamsImage();
  int32_t BitCount() const override;
  void SetBitCount(int32_t Value) { fBitCount = Value; }
  int32_t ChannelCount() const;
  void SetChannelCount(int32_t Value) { fChannelCount = Value; }
  int64_t RowLen() const override;
  void SetRowLen(int64_t Value) { fRowLen = Value; }
  TIEPixelFormat PixelFormat() const override;
  // Converts the pixels (a virtual container only records the format).
  void SetPixelFormat(TIEPixelFormat Value);
  // Width, height, row length or bit count is 0.
  bool IsEmpty() const;
  // Width := 0, Height := 0.
  void Clear();

  // Marks the image modified and fires OnChanged.
  void Changed();
  bool Modified() const { return fModified; }
  // True runs Changed; False clears the flag only.
  void SetModified(bool Value);
  // Second change flag for image layers: set with Modified, cleared by them.
  bool Modified_UpdateLayer() const { return fModified_UpdateLayer; }
  void SetModified_UpdateLayer(bool Value) { fModified_UpdateLayer = Value; }
  // Tells an owning view (one that implements TIEBitmapOwner) to refresh;
  // whatever it raises is swallowed.
  void UpdateOwner(TIEUpdateReason aUpdateReason);
  // The component that shows this container; never freed here.
  TObject* Owner() const { return fOwner; }
  void SetOwner(TObject* Value) { fOwner = Value; }

  // The container's own parameter set, created on first read.
  TIOParams* Params();
  bool ParamsEnabled() const { return fIOParams != nullptr; }
  void SetParamsEnabled(bool Value);

  const String& Filename() const { return fFilename; }
  void SetFilename(const String& Value) { fFilename = Value; }
  TIOFileType FileType() const { return fFileType; }
  void SetFileType(TIOFileType Value) { fFileType = Value; }
  // The platform bitmap, or the memory, is the caller's.
  bool EncapsulatedFromTBitmap() const { return fBitmapOwner == TIEStorageOwner::Caller; }
  void SetEncapsulatedFromTBitmap(bool Value) { fBitmapOwner = OwnerOf(Value); }
  bool EncapsulatedFromMemory() const { return fMemoryOwner == TIEStorageOwner::Caller; }
  void SetEncapsulatedFromMemory(bool Value) { fMemoryOwner = OwnerOf(Value); }
  bool IsAlpha() const { return fIsAlpha; }
  void SetIsAlpha(bool Value) { fIsAlpha = Value; }
  // Every pixel is known to hold the format's maximum (an opaque alpha channel).
  bool Full() const { return fFull; }
  void SetFull(bool Value) { fFull = Value; }
  // Total pixel bytes above which the pixels go to a temporary file.
  int64_t MinFileSize() const { return fMinFileSize; }
  void SetMinFileSize(int64_t Value) { fMinFileSize = Value; }
  TIEDitherMethod DefaultDitherMethod() const { return fDefaultDitherMethod; }
  void SetDefaultDitherMethod(TIEDitherMethod Value) { fDefaultDitherMethod = Value; }
  double BlackValue() const { return fBlackValue; }
  void SetBlackValue(double Value) { fBlackValue = Value; }
  double WhiteValue() const { return fWhiteValue; }
  void SetWhiteValue(double Value) { fWhiteValue = Value; }
  int32_t Contrast() const { return fContrast; }
  void SetContrast(int32_t Value) { fContrast = Value; }
  int32_t BitAlignment() const { return fBitAlignment; }
  TIEMemoryAllocator MemoryAllocator() const { return fMemoryAllocator; }
  int32_t FragmentsCount() const { return fFragmentsCount; }
  int32_t RowsPerFragment() const { return fRowsPerFragment; }
  int32_t CanvasCurrentAlpha() const { return fCanvasCurrentAlpha; }
  TIELocation Location() const { return fLocation; }
  TIEBitmapOrigin Origin() const { return fOrigin; }
  const TIEArrayOfPointer& TBitmapScanlines() const { return fBitmapScanlines; }
  bool WicFastLoading() const { return fWicFastLoading; }
  void SetWicFastLoading(bool Value) { fWicFastLoading = Value; }
  bool IsResource() const { return fIsResource; }
  void SetIsResource(bool Value) { fIsResource = Value; }
  // Colour profile of the pixels (always present) and the one used to render.
  TIEICC* ColorProfile() const { return fColorProfile.get(); }
  // Made (sRGB) on first use.
  TIEICC* RenderColorProfile();

  const TNotifyEvent& OnChanged() const { return fOnChanged; }
  void SetOnChanged(TNotifyEvent Value) { fOnChanged = std::move(Value); }
  const TIEProgressEvent& OnProgress() const { return fOnProgress; }
  void SetOnProgress(TIEProgressEvent Value) { fOnProgress = std::move(Value); }

  // ---- Pixel storage and row access ----

  // Places the pixels for the width, height and format already set: memory
  // or file by MinFileSize, fragments when one block cannot be had, the
  // platform bitmap when Location is ieTBitmap. False when nothing fits.
  bool AllocateStorage();
  // Releases all storage (and with freeAlpha the alpha channel); the format,
  // location, origin, alpha location, alignment and allocator stay.
  void FreeImage(bool freeAlpha);
  // Discards the image, then stores the allocator.
  void SetMemoryAllocator(TIEMemoryAllocator Value);
  // Take a caller's storage without copying; the caller keeps it alive and
  // frees it after the container has let go of it.
  void EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage);
  void EncapsulateMemory(void* mem, int32_t bmpWidth, int32_t bmpHeight, TIEPixelFormat bmpPixelFormat,
                         bool DoFreeImage, TIEBitmapOrigin Origin = ieboBOTTOMLEFT);
  void EncapsulateFragmentedMemory(int32_t fragmentsCount, int32_t rowsPerFragment, void** fragments,
                                   int32_t bmpWidth, int32_t bmpHeight, TIEPixelFormat bmpPixelFormat,
                                   bool DoFreeImage, TIEBitmapOrigin Origin = ieboBOTTOMLEFT);

  // Row Row. For a file image the row is a private copy, written back when
  // the next GetScanline is made (if Access holds iedWrite): only one such
  // pointer is valid at a time.
  void* GetScanline(int32_t Row) override;
  // Like GetScanline, but a file image keeps every row taken this way until
  // FreeRow, so any number can be held at once.
  virtual void* GetRow(int32_t Row);
  // Hands back a row of GetRow (written back if Access holds iedWrite).
  virtual void FreeRow(int32_t Row);
  // Width pixels of row Row from column Col (for ie1g the start of the row).
  virtual void* GetSegment(int32_t Row, int32_t Col, int32_t Width);
  // Releases every mapped row of a file image.
  void UnmapAllRows();

  // Copies a caller's pixel block (rows of SrcRowLen bytes) into own storage.
  void CopyFromMemory(const void* SrcBuffer, int32_t SrcWidth, int32_t SrcHeight, TIEPixelFormat SrcPixelFormat,
                      TIEBitmapOrigin SrcOrigin, int64_t SrcRowLen);
  // Moves all storage and its state to Target, leaving this one empty.
  void SwitchTo(TIEBitmap* Target);
  // Exchanges storage and state with Target; no change event.
  void Swap(TIEBitmap* Target);
  // The temporary-file store (always present).
  TIEFileBuffer* FileBuffer() const { return fMemMap.get(); }

  // ---- Geometry and format check ----

  // Cut or extend without scaling (the top-left part stays).
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  void Resize(int32_t NewWidth, int32_t NewHeight, double BackgroundValue, int32_t FillAlpha, TIEHAlign HorizAlign,
              TIEVAlign VertAlign);
  void Resize(int32_t AddLeft, int32_t AddTop, int32_t AddRight, int32_t AddBottom, double BackgroundValue,
              int32_t FillAlpha);
  void Flip(TFlipDir Dir);
  void Rotate(double Angle, TIEAntialiasMode AntiAliasMode, TColor BackgroundColor);
  void RotateEx(double Angle, TIEAntialiasMode AntialiasMode, TColor BackgroundColor, TIEProgressEvent& OnProgress,
                TObject* Sender);
  void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType = rfNone,
                bool MaintainAspectRatio = false, bool ShrinkOnly = false);
  void Resample(double ScaleBy, TResampleFilter FilterType = rfNone);
  void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor FillColor);
  void Crop(const TRect& Rect, TColor FillColor);
  void Crop(const TRect& Rect, double Rotation, TIEAntialiasMode AntialiasMode);
  void Crop(const std::vector<TDPoint>& Quadrilater);
  bool CropAlpha(TRect& CropRect, int32_t MaxAlpha);
  bool CropAlpha(int32_t MaxAlpha);
  TRect AutoCrop(int32_t Tolerance, TColor Background, double CropThreshold);
  void MoveRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t DstX, int32_t DstY,
                  double BackgroundValue, bool FillSource);
  bool CheckFormat(TIEPixelFormats AllowedFormats, bool AutoConvert);
  // The image itself, or a cached copy at that size and format (owned here).
  TIEBitmap* GetAtSize(int32_t aWidth, int32_t aHeight, TIEPixelFormat aPixelFormat, bool Recreate,
                       bool ApplyFilter);

  // ---- Alpha channel ----

  // The separate alpha channel, created opaque when there is none (alpha in
  // RGBA pixels moves into it first); null for an alpha channel itself.
  virtual TIEBitmap* AlphaChannel();
  TIEBitmap* GetAlphaChannel() { return AlphaChannel(); }
  // The alpha channel as it is: null when there is none.
  virtual TIEBitmap* AlphaChannelOpt();
  // Creates the alpha channel when missing; AlphaLocation is left alone.
  TIEBitmap* EnsureAlphaChannel();
  // With Validate an all-255 channel is freed first. RGBA alpha not counted.
  bool HasAlphaChannel(bool Validate);
  // Value becomes the alpha channel, owned here (null removes it).
  void ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> Value);
  // Hands the channel to the caller (null when there is none).
  std::unique_ptr<TIEBitmap> DetachAlphaChannel(bool CreateIfNotExists);
  // With Merge an ie24RGB image is first blended over BackgroundColor.
  void RemoveAlphaChannel(bool Merge, TColor BackgroundColor = clWhite);
  void SyncAlphaChannel(bool AntiAlias, bool ClearHiddenContent);
  // Where the alpha lives: iaRGBA only for ie32RGB (reads iaAlphaChannel otherwise).
  TIEAlphaLocation AlphaLocation();
  void SetAlphaLocation(TIEAlphaLocation Value);
  void FeatherAlphaEdges(int32_t FeatherDepth, bool Quick);
  void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha);
  void SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha);
  void SetTransparentColors(const TRGB& Color, int32_t Tolerance, int32_t Alpha);
  void SetColorFromAlpha(int32_t MinAlpha, int32_t MaxAlpha, const TRGB& RGB);
  void SetColorFromAlpha(int32_t MinAlpha, int32_t MaxAlpha, TColor Color);
  // Blends an ie24RGB image over Color by its alpha channel (kept).
  void BlendOverBackground(TColor Color);

  // ---- Assignment, saved states and regions of interest ----

  void Assign(TObject* Source) override;
  void AssignEx(TObject* Source, bool AssignParams);
  void AssignImage(TIEBaseBitmap* Source) override;
  // AssignImage for a work image that is thrown away afterwards: its pixel
  // storage is handed over instead of copied when it is laid out and placed
  // as this container would place its own (else the rows are copied). Source
  // is left without pixels when they are handed over.
  void TakeImage(TIEBitmap* Source);
  void AssignRect(TObject* Source, const TRect& SourceRect, bool AssignParams);
  void AssignTo(TObject* Dest, int32_t MaxW, int32_t MaxH, TResampleFilter Filter);
  void AssignTo(TObject* Dest, double Scale, TResampleFilter Filter);
  void SaveState();
  void RestoreState();
  std::unique_ptr<TIEBitmap> CreateROIBitmap(const TRect& Rect, TIEPixelFormat ROIPixelFormat,
                                             bool PerformAlphaCompositing);
  TIECanvas* CreateROICanvas(const TRect& Rect, bool AntiAlias, bool UseGDIPlus, bool PerformAlphaCompositing);
  TIECanvas* CreateROICanvas(bool AntiAlias, bool UseGDIPlus, bool PerformAlphaCompositing);
  TBitmap* GetAsTempBitmap(int32_t ID, int32_t MinW, int32_t MinH, double Scale);
  void CopyImageAttributes(TIEBitmap* Source, bool AssignParams);
  // Draws Graphic into Bitmap at Width x Height (0 or less: the graphic's
  // own size) over transparent white; without KeepAlphaAsIs an alpha that
  // the drawing left uniform is dropped (the image becomes ie24RGB).
  friend void IEDrawGraphicToBitmap(TGraphic* Graphic, TIEBitmap* Bitmap, int32_t Width, int32_t Height,
                                    bool KeepAlphaAsIs);

  // ---- Load and save front door ----

  bool Read(const String& FileName, TIOParams* IOParams = nullptr, bool bCheckUnknown = false);
  bool Read(TStream* Stream, TIOFileType FileType = 0, TIOParams* IOParams = nullptr);
  bool Read(const void* Buffer, int32_t BufferSize, TIOFileType FileType = 0, TIOParams* IOParams = nullptr);
  bool Write(const String& FileName, TIOFileType FileType, TIOParams* IOParams = nullptr);
  bool Write(const String& FileName, TIOParams* IOParams = nullptr);
  bool Write(TStream* Stream, TIOFileType FileType, TIOParams* IOParams = nullptr);
  bool LoadFromFile(const String& FileName, bool bCheckUnknown = false);
  bool LoadFromStream(TStream* Stream, TIOFileType ImageFormat = 0);
  bool LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType ImageFormat = 0);
  bool SaveToFile(const String& FileName, TIOFileType ImageFormat = -1);
  bool SaveToStream(TStream* Stream, TIOFileType ImageFormat);

  // ---- Location changes and the platform-bitmap location ----

  // Moves the pixels (memory and file are still chosen by size).
  void SetLocation(TIELocation Value);
  // Re-lays the rows of an image in memory; records the value otherwise.
  void SetBitAlignment(int32_t Value);
  // Brings size, format and row list in line with the platform bitmap.
  void UpdateFromTBitmap();
  // The pixels as a platform bitmap (moves them there first).
  TBitmap* VclBitmap();
  TBitmap* GetVclBitmap() { return VclBitmap(); }
  // Stores the bitmap as the platform bitmap and nothing else: the container
  // owns it from then on, or the caller when EncapsulatedFromTBitmap is set
  // (an owned bitmap it replaces is freed).
  void SetVclBitmap(TBitmap* Value);
  void AdjustCanvasOrientation();
  void SetCanvasCurrentAlpha(int32_t Value);
  void SyncPaletteToTBitmap();
  void LoadPaletteFromTBitmap(TBitmap* bitmap, int32_t count);

  // ---- Pixel format conversion ----

  // Fills this container (allocated at Source's size in its own format) from
  // Source, converting every pixel.
  void CopyAndConvertFormat(TIEBitmap* Source);

  // ---- Pixel access and palette ----

  bool GetPixels_ie1g(int32_t x, int32_t y);
  void SetPixels_ie1g(int32_t x, int32_t y, bool Value);
  uint8_t GetPixels_ie8(int32_t x, int32_t y);
  void SetPixels_ie8(int32_t x, int32_t y, uint8_t Value);
  uint16_t GetPixels_ie16g(int32_t x, int32_t y);
  void SetPixels_ie16g(int32_t x, int32_t y, uint16_t Value);
  TRGB GetPixels_ie24RGB(int32_t x, int32_t y);
  void SetPixels_ie24RGB(int32_t x, int32_t y, const TRGB& Value);
  TRGB* GetPPixels_ie24RGB(int32_t x, int32_t y);
  TRGBA GetPixels_ie32RGB(int32_t x, int32_t y);
  void SetPixels_ie32RGB(int32_t x, int32_t y, const TRGBA& Value);
  TRGBA* GetPPixels_ie32RGB(int32_t x, int32_t y);
  float GetPixels_ie32f(int32_t x, int32_t y);
  void SetPixels_ie32f(int32_t x, int32_t y, float Value);
  TCMYK GetPixels_ieCMYK(int32_t x, int32_t y);
  void SetPixels_ieCMYK(int32_t x, int32_t y, const TCMYK& Value);
  TCIELab GetPixels_ieCIELab(int32_t x, int32_t y);
  void SetPixels_ieCIELab(int32_t x, int32_t y, const TCIELab& Value);
  TRGB48 GetPixels_ie48RGB(int32_t x, int32_t y);
  void SetPixels_ie48RGB(int32_t x, int32_t y, const TRGB48& Value);
  TRGB48* GetPPixels_ie48RGB(int32_t x, int32_t y);
  // The property names of the accessors above.
  bool Pixels_ie1g(int32_t x, int32_t y) { return GetPixels_ie1g(x, y); }
  uint8_t Pixels_ie8(int32_t x, int32_t y) { return GetPixels_ie8(x, y); }
  uint16_t Pixels_ie16g(int32_t x, int32_t y) { return GetPixels_ie16g(x, y); }
  TRGB Pixels_ie24RGB(int32_t x, int32_t y) { return GetPixels_ie24RGB(x, y); }
  TRGBA Pixels_ie32RGB(int32_t x, int32_t y) { return GetPixels_ie32RGB(x, y); }
  float Pixels_ie32f(int32_t x, int32_t y) { return GetPixels_ie32f(x, y); }
  TCMYK Pixels_ieCMYK(int32_t x, int32_t y) { return GetPixels_ieCMYK(x, y); }
  TCIELab Pixels_ieCIELab(int32_t x, int32_t y) { return GetPixels_ieCIELab(x, y); }
  TRGB48 Pixels_ie48RGB(int32_t x, int32_t y) { return GetPixels_ie48RGB(x, y); }
  // Any format as TRGB, and back.
  TRGB GetPixels(int32_t x, int32_t y);
  void SetPixels(int32_t x, int32_t y, const TRGB& Value);
  TRGB Pixels(int32_t x, int32_t y) { return GetPixels(x, y); }
  // Alpha of one pixel (the channel is created on first use).
  uint8_t GetAlpha(int32_t x, int32_t y);
  void SetAlpha(int32_t x, int32_t y, uint8_t Value);
  uint8_t Alpha(int32_t x, int32_t y) { return GetAlpha(x, y); }

  void* PaletteBuffer() override;
  TRGB GetPalette(int32_t Index) const override;
  void SetPalette(int32_t Index, const TRGB& Value) override;
  int32_t PaletteLength() const override;
  int32_t PaletteUsed() const override;
  void SetPaletteUsed(int32_t Value) override;

  // ---- Platform bitmap, DIB, image list and clipboard exchange ----

  void CopyToTBitmap(TBitmap* Dest, bool AlphaToRGBA);
  void CopyFromTBitmap(TBitmap* Source, bool SyncRGBA);
  void AddToImageList(TCustomImageList* Dest, bool Alpha32Bit);
  void CopyFromTDibBitmap(TIEDibbitmap* Source);
  void MergeFromTDibBitmap(TIEDibbitmap* Source, int32_t x, int32_t y);
  void CopyToTDibBitmap(TIEDibbitmap* Dest, int32_t source_x, int32_t source_y, int32_t sourceWidth,
                        int32_t sourceHeight);
  // A packed DIB in a global block (its size bounds every read of it).
  void CopyFromDIB(const TIEGlobalMemory& Source);
  // A DIB header with colour table at BitmapInfo, of BitmapInfoSize bytes,
  // and PixelsSize bytes of pixels (or null for pixels after the table).
  void CopyFromDIB(const void* BitmapInfo, int64_t BitmapInfoSize, const void* Pixels, int64_t PixelsSize);
  TIEGlobalMemory CreateDIB();
  TIEGlobalMemory CreateDIB(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  bool CopyToClipboard(bool IncludeVazuzAdFormat = true, bool IncludePNGFormat = true, int32_t DpiX = 0,
                       int32_t DpiY = 0);
  bool PasteFromClipboard();

  // ---- Rectangle copy, merge, join and mask exchange ----

  void CopyRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                  int32_t RectHeight, bool CopyAlpha = false);
  void CopyToEx(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                int32_t RectHeight, bool CopyAlpha, TIEMergeMethod AlphaMerge, bool EllipticalCopy);
  void MergeRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                   int32_t RectHeight, TIEMergeMethod MergeMethod, double MergePercent, bool EllipticalMerge);
  void MergeAlphaRectTo(TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, int32_t RectWidth,
                        int32_t RectHeight, TIEMergeMethod MergeMethod, double MergePercent);
  int32_t JoinBitmaps(TIEBitmap* Source1, TIEBitmap* Source2, bool JoinVertically, TColor BGColor,
                      bool StripOverlap, double MinEquality, bool Exhaustive, double Coverage);
  void CopyToTIEMask(TIEMask* Dest);
  void CopyFromTIEMask(TIEMask* Source);

  // ---- Fills, gradients and shapes ----

  void Fill(double Value);
  void Fill(const TRGBA& Value);
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Value);
  void GradientFill(double StartValue, double EndValue, TIEGradientDir Direction);
  void GradientFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double StartValue, double EndValue,
                        TIEGradientDir Direction);
  void AlphaFill(uint8_t Value, bool Scaled);
  void AlphaFill(uint8_t StartValue, uint8_t EndValue, TIEGradientDir Direction);
  void AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t Value, bool Scaled);
  void AlphaFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t StartValue, uint8_t EndValue,
                     TIEGradientDir Direction);
  void FillWithShape(TIEShape Shape, int32_t iWidth, int32_t iHeight, TColor BorderColor, int32_t BorderWidth,
                     TColor FillColor, bool AlphaFill, bool UsePreferedAR, int32_t Margins, double Opacity);

  // ---- Drawing onto platform canvases and platform bitmaps ----

  TCanvas* Canvas();
  TIECanvas* IECanvas();
  TIECanvas* GetIECanvas() { return IECanvas(); }
  void RenderToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                      TResampleFilter Filter, double Gamma, TColor BackgroundColor, bool MaintainAR);
  void RenderToCanvas(TCanvas* DestCanvas, const TRect& DestRect, TResampleFilter Filter, double Gamma,
                      TColor BackgroundColor, bool MaintainAR);
  void DrawToCanvas(TCanvas* DestCanvas, int32_t xDst, int32_t yDst);
  void RenderToCanvasWithAlpha(TCanvas* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                               int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency,
                               TResampleFilter Filter, TIERenderOperation RenderOperation, double Opacity);
  void DrawToCanvasWithAlpha(TCanvas* DestCanvas, int32_t xDst, int32_t yDst, int32_t Transparency,
                             double Opacity);
  void RenderToTBitmap(TBitmap* Dest, TIEArrayOfInteger* XLUT, TIEArrayOfInteger* YLUT, const TRect* UpdRect,
                       int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc,
                       int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground, int32_t Transparency,
                       TResampleFilter Filter, bool FreeTables, TIERenderOperation RenderOperation, double Opacity);
  void RenderToTBitmapEx(TBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                         int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t Transparency, TResampleFilter Filter,
                         TIERenderOperation RenderOperation, double Opacity);

  // ---- Scaled rendering into an image container ----

  // XLUT and YLUT: a column and row table supplied by the caller (non-empty)
  // or none; with FreeTables False they receive the tables the call built.
  void RenderToTIEBitmap(TIEBitmap* Dest, TIEArrayOfInteger* XLUT, TIEArrayOfInteger* YLUT, const TRect* UpdRect,
                         int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc,
                         int32_t dxSrc, int32_t dySrc, bool EnableAlpha, bool SolidBackground, int32_t Transparency,
                         TResampleFilter Filter, bool FreeTables, TIERenderOperation RenderOperation,
                         double Opacity);
  void RenderToTIEBitmapEx(TIEBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                           int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool bEnableAlpha, int32_t Transparency = 255,
                           TResampleFilter Filter = rfNone, TIERenderOperation RenderOperation = ielNormal,
                           double Opacity = 1.0);
  void DrawToTIEBitmap(TIEBitmap* Dest, int32_t XDest, int32_t YDest);
  void DrawToTIEBitmap(TIEBitmap* Dest, int32_t XDest, int32_t YDest, const TIERectangle& SrcRect);
  void DrawToTIEBitmap(TIEBitmap* Dest, const TIERectangle& DestRect, const TIERectangle& SrcRect,
                       TResampleFilter Filter);
  void DrawToTIEBitmap(TIEBitmap* Dest, int32_t XDest, int32_t YDest, int32_t Transparency,
                       TIERenderOperation RenderOperation);
  // The filtered route of RenderToTIEBitmap on clipped rectangles: false
  // when this source takes the nearest route instead.
  bool RenderFiltered(TIEBitmap* Dest, const TRect* UpdRect, int32_t xDst, int32_t yDst, int32_t dxDst,
                      int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool EnableAlpha,
                      bool SolidBackground, int32_t Transparency, TResampleFilter Filter,
                      TIERenderOperation RenderOperation, double Opacity);

  // ---- Per-format render stages and display adjustments ----

  // One stage per format, plain and with alpha: they write the drawn area
  // of Args.Dest (see TIERenderStageArgs). The stages of ie24RGB, ie32RGB,
  // ie48RGB and virtual containers apply Args.RenderOperation; the others
  // draw every pixel as it is.
  void Render_ie24RGB(const TIERenderStageArgs& Args);
  void RenderAlpha_ie24RGB(const TIERenderStageArgs& Args);
  void Render_ie32RGB(const TIERenderStageArgs& Args);
  void RenderAlpha_ie32RGB(const TIERenderStageArgs& Args);
  void Render_ie1g(const TIERenderStageArgs& Args);
  void RenderAlpha_ie1g(const TIERenderStageArgs& Args);
  void Render_ie8g(const TIERenderStageArgs& Args);
  void RenderAlpha_ie8g(const TIERenderStageArgs& Args);
  void Render_ie8p(const TIERenderStageArgs& Args);
  void RenderAlpha_ie8p(const TIERenderStageArgs& Args);
  void Render_ie16g(const TIERenderStageArgs& Args);
  void RenderAlpha_ie16g(const TIERenderStageArgs& Args);
  void Render_ie32f(const TIERenderStageArgs& Args);
  void RenderAlpha_ie32f(const TIERenderStageArgs& Args);
  void Render_ieCMYK(const TIERenderStageArgs& Args);
  void RenderAlpha_ieCMYK(const TIERenderStageArgs& Args);
  void Render_ieCIELab(const TIERenderStageArgs& Args);
  void RenderAlpha_ieCIELab(const TIERenderStageArgs& Args);
  void Render_ie48RGB(const TIERenderStageArgs& Args);
  void RenderAlpha_ie48RGB(const TIERenderStageArgs& Args);
  void Render_Virtual(const TIERenderStageArgs& Args);
  void RenderAlpha_Virtual(const TIERenderStageArgs& Args);

  int32_t GetChannelOffset(TIEChannel Ch) const { return fChannelOffset[Ch]; }
  void SetChannelOffset(TIEChannel Ch, int32_t Value);
  bool EnableChannelOffset() const { return fEnableChannelOffset; }
  // Created empty on first read and kept.
  TIEMask* AdjustmentsMask();
  const TIEArrayOfTRGB& ColorMap() const { return fColorMap; }
  void AssignColorMap(const TIEArrayOfTRGB& Map);
  static void ApplyColorMap(TRGB& Pixel, const TIEArrayOfTRGB& Map, int32_t CoefR, int32_t CoefG, int32_t CoefB);

  // ---- Stretched copy with destination alpha ----

  void StretchRectTo(TIEBitmap* Dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                     int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter Filter, int32_t Transparency,
                     double Opacity);

  // ---- Raw container stream ----

  int32_t CalcRawSize();
  // Into Buffer (BufferSize bytes, refused when too small) when it is not
  // null, else into Stream; the bytes Stream advanced.
  int64_t SaveRawToBufferOrStream(void* Buffer, int64_t BufferSize, TStream* Stream, bool StreamHasSize);
  // From Buffer (BufferSize bytes, every read checked against them) when it
  // is not null, else from Stream.
  bool LoadRawFromBufferOrStream(const void* Buffer, int64_t BufferSize, TStream* Stream);
  void LoadFromResource(uint64_t Instance, const String& ResName, const String& ResType, TIOFileType Format);
  void LoadFromResource(uint64_t Instance, int32_t ResID, const String& ResType, TIOFileType Format);

  // ---- Pixel value tests and adjustments ----

  bool SyncFull();
  bool IsAllBlack();
  bool IsBlank();
  bool IsGrayScale(int32_t Tolerance = 0);
  void ConvertToGray();
  void AutoCalcBWValues();
  void Negative();
  void Negative(TIEChannels Ch);
  void StretchValues();
  void Normalize();
  void FixContrast();
  void FixChannelOffset();
  void SynchronizeRGBA(bool RGBAtoAlpha, bool UpdatePixelFormat);
  void CopyPaletteTo(TIEBaseBitmap* Dest) override;
  bool IsPaletteNull();
  // Switches the stored row order, keeping the picture.
  void SetOrigin(TIEBitmapOrigin Value);
  // Start of the pixel block (memory location), else null.
  void* Memory();
  void CopyWithMask1(TIEBitmap* Dest, TIEMask* SourceMask, TColor Background);
  void CopyWithMask1(TIEBitmap* Dest, TIEMask* SourceMask);
  void CopyWithMask2(TIEBitmap* Dest, TIEMask* DestMask);

  // ---- Merging with alpha ----

  void MergeWithAlpha(TIEBitmap* Bitmap, int32_t DstX = 0, int32_t DstY = 0, int32_t DstWidth = -1,
                      int32_t DstHeight = -1, int32_t Transparency = 255, TResampleFilter ResampleFilter = rfNone,
                      TIERenderOperation Operation = ielNormal, bool Resample = false, int32_t SrcX = 0,
                      int32_t SrcY = 0, double Opacity = 1.0);

  // ---- Virtual bitmaps ----

  const TIERenderVirtualPixel& OnRenderVirtualPixel() const { return fOnRenderVirtualPixel; }
  void SetOnRenderVirtualPixel(TIERenderVirtualPixel Value);
  TObject* VirtualBitmapProvider() const { return fVirtualBitmapProvider.get(); }
  // Owned: a different provider frees the previous one.
  void SetVirtualBitmapProvider(std::unique_ptr<TObject> Value);
  bool IsVirtual() const { return fIsVirtual; }

  // ---- Image identity, Base64 text and hand-offs ----

  AnsiString GetHash(uint16_t HashAlgorithm, int32_t SampleCount, bool IncludeAlpha);
  bool Equals(TIEBitmap* Bitmap);
  bool IsSize(int32_t aWidth, int32_t aHeight, TIEPixelFormat aPixelFormat);
  AnsiString AsBase64();
  void SetAsBase64(const AnsiString& Value);
  TIEImageEffectsList* EffectsChain();
  bool EffectsChain_Enabled();
  void SetEffectsChain_Enabled(bool Value);
  TRUDeduviImage* GetRUDeduviImage(bool Clone);
  void AssignRUDeduviImage(TRUDeduviImage* Source);

 protected:
  // Converts the pixels in place (what SetPixelFormat runs).
  void ConvertPixelFormat(TIEPixelFormat Target);
  // Rebuilds the platform row list from the platform bitmap; empties it.
  void BuildTBitmapScanlines();
  void ClearTBitmapScanlines() { fBitmapScanlines.clear(); }
  // Fills a rectangle of values scaled by Factor (fills of the alpha channel).
  void ScaleRectValues(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Factor);

 private:
  friend class TIEBitmapStorageAccess;  // tests of the storage layout

  TIEBitmapStorage& Storage() { return *this; }
  TIEBitmapShape& Shape() { return *this; }
  TIEBitmapRowBlock& Rows() { return *this; }

  // The stored row number of row Row (0 = top).
  int32_t StoredRow(int32_t Row) const;
  // Address of stored row s in memory (one block or fragments).
  uint8_t* MemoryRow(int32_t s) const;
  bool AllocateMemoryBlock(int64_t Size);
  bool AllocateFragments();
  void FreeFragments();
  bool AllocatePlatformBitmap(int64_t Size);
  // Row buffer of a virtual container filled through OnRenderVirtualPixel.
  void* VirtualRow(int32_t s, int32_t Col, int32_t Count);
  // Releases memory, fragments, file and platform bitmap (what the
  // container owns of them) and forgets the size; palette and alpha stay.
  void ReleaseStorage();
  // The row length of a caller's W x H block in Format, 0 when the container
  // cannot take such a block (no size, no pixel format, rows too long).
  int64_t CallerRowLength(int32_t W, int32_t H, TIEPixelFormat Format) const;
  // Takes on the size, format and origin of a caller's rows in memory (the
  // caller sets where they are and keeps them).
  void AdoptCallerRows(int32_t W, int32_t H, TIEPixelFormat Format, int64_t RowLen, TIEBitmapOrigin Origin);
  // Writes a region of interest back into the image it was cut from.
  void ROIWriteBack();
  // Refreshes size and format from the platform bitmap when the pixels live in one.
  void RefreshFromTBitmap() const;
  // What the Width and Height writers do to the pixels: the top-left part
  // common to both sizes stays, the rest is left unfilled.
  void ResizeKeepingPixels(int32_t NewWidth, int32_t NewHeight);
  // Places pixels of Source's size and format and copies Source's rows into
  // them; KeepOwnLayout keeps alignment, origin and the alpha channel (what
  // AssignImage keeps), else they are taken from Source. False, with an
  // empty container, when the pixels cannot be placed.
  bool TakeRowsOf(TIEBitmap* Source, bool KeepOwnLayout);
  // Moves Source's memory block, fragments or file into this container when
  // its row order, alignment, allocator and placement (by this container's
  // size rule) are the ones this container would give the same pixels; the
  // alpha channel, palette and profile stay where they are. False, with
  // both untouched, otherwise.
  bool TakeStorageOf(TIEBitmap* Source);

  String fFilename;
  TIOFileType fFileType = 0;
  static TIEStorageOwner OwnerOf(bool HandedOver) {
    return HandedOver ? TIEStorageOwner::Caller : TIEStorageOwner::Container;
  }
  int64_t fMinFileSize = 0;
  std::unique_ptr<TIEICC> fColorProfile;
  std::unique_ptr<TIEICC> fRenderColorProfile;
  double fBlackValue = 0;
  double fWhiteValue = 0;
  int32_t fChannelOffset[3] = {0, 0, 0};
  bool fEnableChannelOffset = false;
  int32_t fContrast = 0;
  TIEOwnedPtr<TIEMask> fAdjustmentsMask;
  TIEArrayOfTRGB fColorMap;
  bool fFullReallocate = true;
  int32_t fCanvasCurrentAlpha = -1;
  TNotifyEvent fOnChanged;
  bool fModified = false;
  std::unique_ptr<TIEBitmap> fTempIEBitmap;
  TIEOwnedPtr<TIEImageEffectsList> fEffectsChain;
  void* fVirtualBitmapRowBuffer = nullptr;  // AllocImageMemory block
  TIEBitmap* fROIOriginalBitmap = nullptr;  // borrowed
  TRect fROIOriginalRect;
  bool fROIAlphaCompositing = false;  // a region made for alpha compositing: merged back, not copied
  TIEOwnedPtr<TIECanvas> fROICanvas;
  bool fIsResource = false;
  std::unique_ptr<std::vector<std::unique_ptr<TIEBitmap>>> fSavedBitmaps;
  bool fWicFastLoading = false;
  std::unique_ptr<TBitmap> fTempBitmap;
  int32_t fTempBitmapID = 0;
  TObject* fOwner = nullptr;  // borrowed
  TIEOwnedPtr<TIOParams> fIOParams;
  TIEProgressEvent fOnProgress;
  bool fModified_UpdateLayer = false;
  std::unique_ptr<TObject> fVazuzAdIO;
  std::unique_ptr<TObject> fVazuzAdProc;
};

void IEDrawGraphicToBitmap(TGraphic* Graphic, TIEBitmap* Bitmap, int32_t Width, int32_t Height, bool KeepAlphaAsIs);

// Inverts the rectangle x1 <= x < x2, y1 <= y < y2 (clipped) in every pixel
// format; Channels empty means all three, and ie8p inverts its palette.
// RowDone, when set, hears the percentage done after each row. A row that
// cannot be reached is passed over, or fails the whole call when
// MissingRowThrows.
void IENegateRect(TIEBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEChannels Channels,
                  const std::function<void(int32_t)>& RowDone, bool MissingRowThrows);
