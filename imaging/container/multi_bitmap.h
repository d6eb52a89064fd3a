// The multi-frame container: an ordered list of frames (pages of a
// multi-page file, frames of an animation, thumbnails of a folder). Each
// frame has a frame record (TIEImageInfo), at most one image kept in an image
// store (TIEVirtualImageList, in memory or a temporary file) and, while
// parameters are enabled, its own TIOParams in a TIOMultiParams.
//
// Frames are lent out as TIEBitmap objects (GetTIEBitmap) and given back with
// ReleaseBitmap; only its SaveChanges argument writes the pixels back. A
// frame's image may be absent and read from its file when first needed (on
// demand), and a whole container may be virtual: it then stores no images
// and asks OnGetVirtual for each frame's size, pixels and parameters.
//
// Per-frame accessors answer a neutral value (null, 0, -1 or empty) for an
// index outside the frame list; operations that need the pixels raise
// EIEException "Index out of bounds (%d)" or "Bitmap is unavailable".
//
// Read and Write go through the multi-frame loader, which imaging/mio
// installs behind TIEMultiFrameFileIO.
//
// The container has no lock of its own and is used from one thread at a
// time; its store serialises its own work.
#pragma once

#include "imaging/container/io_multi_params.h"
#include "imaging/container/virtual_image_list.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBitmap;
class TGraphic;
class TStream;
class TStrings;
class TIEBaseBitmap;
class TIEBitmap;
class TIEDictionary;
class TIEImageInfo;
class TIOParams;
class TIETransitionParams;
class TIEMultiBitmap;

// (Sender, frame index or -1).
using TIEImageNotifyEvent = std::function<void(TObject* Sender, int32_t idx)>;
using TIEMViewImageNotifyEvent = std::function<void(TObject* Sender, int32_t idx)>;
// The container passes Width and Height as 0 and at most one of Image and
// Params: with Image the handler draws the frame into it, with Params it
// fills that set, with neither it reports the frame's size.
using TIEMBitmapGetVirtualEvent = std::function<void(TObject* Sender, int32_t idx, int32_t& Width, int32_t& Height,
                                                     TIEBitmap* Image, TIOParams* Params)>;

// Snapshot options (a set: combine with |).
enum TIESaveSnapshotOption : uint8_t { iessoCompressed = 1, iessoSaveIOParams = 2 };
using TIESaveSnapshotOptions = uint8_t;

// What a container needs of the multi-image view that owns it: the view
// implements this beside its own base class and is set with SetOwner.
class TIEMultiBitmapOwner {
 public:
  virtual ~TIEMultiBitmapOwner() = default;
  // The view is being destroyed: change hooks are no longer called.
  virtual bool IsDestroying() const = 0;
  // Obtains frame idx itself, filling it through the container's public
  // operations (the view's own on-demand load).
  virtual void ObtainFrame(int32_t idx) = 0;
  // The last structural change of the frame list (Operation, index, extra value).
  virtual void ImageChangeHook(TIEUpdateParamsOp Operation, int32_t idx, int32_t ParamEx) = 0;
  virtual void Update() = 0;
};

// Splits "name::n" at the first "::": Name before it, Index the number after
// it (0 when that is no number). Without "::": Name = Value, Index 0.
void IEParseIndexedFileName(const String& Value, String& Name, int32_t& Index);

class TIECustomMultiBitmap : public TObject {
 public:
  // ---- Construction and settings ----

  TIECustomMultiBitmap();
  explicit TIECustomMultiBitmap(bool bCacheToDisk);
  ~TIECustomMultiBitmap() override;
  TIECustomMultiBitmap(const TIECustomMultiBitmap&) = delete;
  TIECustomMultiBitmap& operator=(const TIECustomMultiBitmap&) = delete;

  // How many images the store keeps in memory (100 at creation).
  int32_t ImageCacheSize() const { return fImageCacheSize; }
  void SetImageCacheSize(int32_t Value);
  // The store pages images to a temporary file (True at creation); a change
  // runs Clear, so all frames are lost.
  bool ImageCacheUseDisk() const { return fImageCacheUseDisk; }
  void SetImageCacheUseDisk(bool Value);
  void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount);

  int32_t Count() const;
  int32_t GetCount() const { return Count(); }
  bool ParamsEnabled() const { return fParamsEnabled; }
  void SetParamsEnabled(bool Value) { fParamsEnabled = Value; }
  TIOMultiParams* ParamsList() const { return fParamsList.get(); }
  int32_t LockUpdateCount() const { return fLockUpdate; }
  const String& Filename() const { return fFilename; }
  void SetFilename(const String& Value) { fFilename = Value; }
  TColor Background() const { return fBackground; }
  void SetBackground(TColor Value) { fBackground = Value; }
  const TIEImageNotifyEvent& OnChanged() const { return fOnChanged; }
  void SetOnChanged(TIEImageNotifyEvent Value) { fOnChanged = std::move(Value); }
  const TIEProgressEvent& OnProgress() const { return fOnProgress; }
  void SetOnProgress(TIEProgressEvent Value) { fOnProgress = std::move(Value); }
  const TIEMViewImageNotifyEvent& OnImageLoaded() const { return fOnImageLoaded; }
  void SetOnImageLoaded(TIEMViewImageNotifyEvent Value) { fOnImageLoaded = std::move(Value); }
  bool Modified() const { return fModified; }
  // True: the change notification for -1; False clears the flag only.
  void SetModified(bool Value);
  // The owning multi-image view, or null (borrowed).
  TIEMultiBitmapOwner* Owner() const { return fOwner; }
  void SetOwner(TIEMultiBitmapOwner* Value) { fOwner = Value; }
  // The image store, for the I/O layers and tests.
  TIEVirtualImageList* ImageList() const { return fImageList.get(); }
  // Why the last frame that was to be read from a file or stream (LoadFrame,
  // the on-demand load) was not; empty after a success.
  const String& LastError() const { return fLastError; }

  // ---- Per-frame accessors ----

  TIEImageInfo* GetImageInfo(int32_t idx);
  int32_t GetImageWidth(int32_t idx);
  int32_t GetImageHeight(int32_t idx);
  int32_t ImageWidth(int32_t idx) { return GetImageWidth(idx); }
  int32_t ImageHeight(int32_t idx) { return GetImageHeight(idx); }
  int32_t GetImageOriginalWidth(int32_t idx);
  int32_t GetImageOriginalHeight(int32_t idx);
  void SetImageOriginalWidth(int32_t idx, int32_t Value);
  void SetImageOriginalHeight(int32_t idx, int32_t Value);
  int32_t GetImageBitCount(int32_t idx);
  int64_t GetImageTag(int32_t idx);
  void SetImageTag(int32_t idx, int64_t Value);
  String GetImageFilename(int32_t idx);
  // Also sets the record's ID to -1 and marks it on demand when Value holds "::".
  void SetImageFilename(int32_t idx, const String& Value);
  // Made empty on first request; null for an invalid idx.
  TIEDictionary* GetImageDictionary(int32_t idx);
  void* GetImageUserPointer(int32_t idx);
  void SetImageUserPointer(int32_t idx, void* Value);
  TColor GetImageBackground(int32_t idx);
  void SetImageBackground(int32_t idx, TColor Value);
  // Milliseconds: the parameters' ImageDelayTime when not 0, else the record's.
  double GetImageDelayTime(int32_t idx);
  void SetImageDelayTime(int32_t idx, double Value);
  // MD5 of the frame's pixels as text, cached until the frame changes.
  AnsiString GetImageHash(int32_t idx);
  TIOParams* GetParams(int32_t idx);
  TIOParams* Params(int32_t idx) { return GetParams(idx); }

  // ---- Bitmap access ----

  // The frame lent out (with a copy of its parameters while they are
  // enabled); null without image. Pair every result with ReleaseBitmap.
  TIEBitmap* GetTIEBitmap(int32_t idx);
  virtual void ReleaseBitmap(int32_t idx, bool SaveChanges);
  // The frame as a platform bitmap (the lent bitmap's VclBitmap); also
  // given back with ReleaseBitmap.
  TBitmap* GetBitmap(int32_t idx);
  void CopyToIEBitmap(int32_t idx, TIEBitmap* bmp);
  int32_t IndexOf(const AnsiString& Hash);
  int32_t IndexOf(TIEBitmap* Bitmap);

  // ---- Update control ----

  void LockUpdate();
  int32_t UnlockUpdate();
  virtual void Update();
  virtual void UpdateEx(bool bFullUpdate);
  void Clear();

  // ---- Virtual hooks of derived containers ----

  virtual void EnsureFrameRecord(int32_t idx);
  virtual void SelectedFrameChanged(int32_t idx);
  virtual bool CanFetchByID();
  virtual void FetchByID(TObject* Sender, int32_t idx, int32_t ID, TIEBitmap*& Bitmap, TIOParams* Params);
  // Fills frame idx from Stream, else from FileName (a file or an http,
  // https or ftp address); False, the frame unchanged, when nothing loaded.
  virtual bool LoadFrame(int32_t idx, TStream* Stream, const String& FileName, int32_t SourceImageIndex,
                         TIOFileType FileFormat);

  // ---- Adding frames (the append form returns the new index, -1 on failure) ----

  virtual int32_t AppendImage();
  virtual int32_t AppendImage(TIEBitmap* Bitmap);
  virtual int32_t AppendImage(TIEBitmap* Bitmap, const TRect& Rect);
  virtual int32_t AppendImage(TIECustomMultiBitmap* MBitmap);
  virtual int32_t AppendImage(TBitmap* Bitmap);
  virtual int32_t AppendImage(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat);
  virtual int32_t AppendImage(const String& FileName);
  virtual int32_t AppendImage(const String& FileName, int32_t FrameIndex);
  virtual int32_t AppendImage(TStream* Stream, TIOFileType FileFormat);
  virtual int32_t AppendImage(const void* Buffer, int32_t BufferSize, TIOFileType FileType, bool IsResource);
  virtual int32_t AppendImage(TGraphic* aGraphic);

  virtual void InsertImage(int32_t Idx);
  virtual void InsertImage(int32_t Idx, TIEBitmap* Bitmap);
  virtual void InsertImage(int32_t Idx, TIEBitmap* Bitmap, const TRect& Rect);
  virtual void InsertImage(int32_t Idx, TIECustomMultiBitmap* MBitmap);
  virtual void InsertImage(int32_t Idx, TBitmap* Bitmap);
  virtual void InsertImage(int32_t Idx, int32_t Width, int32_t Height, TIEPixelFormat PixelFormat);
  virtual bool InsertImage(int32_t Idx, const String& FileName);
  virtual bool InsertImage(int32_t Idx, const String& FileName, int32_t FrameIndex);
  virtual bool InsertImage(int32_t Idx, TStream* Stream, TIOFileType FileFormat);
  virtual bool InsertImage(int32_t Idx, const void* Buffer, int32_t BufferSize, TIOFileType FileType,
                           bool IsResource);
  virtual void InsertImage(int32_t Idx, TGraphic* aGraphic);

  virtual void DeleteImage(int32_t idx);

  // ---- Replacing a frame's image ----

  virtual void SetImage(int32_t idx, TBitmap* srcImage);
  virtual void SetImage(int32_t idx, TIEBaseBitmap* srcImage);
  virtual void SetImage(int32_t idx, int32_t width, int32_t height, TIEPixelFormat PixelFormat);
  virtual bool SetImage(int32_t idx, const String& FileName, int32_t SourceImageIndex = 0,
                        TIOFileType FileFormat = 0);
  virtual bool SetImage(int32_t idx, TStream* Stream, int32_t SourceImageIndex = 0, TIOFileType FileFormat = 0);

  // ---- Per-frame transforms ----

  virtual void Flip(int32_t idx, TFlipDir Dir);
  virtual void Rotate(int32_t idx, double Angle, TIEAntialiasMode AntialiasMode = ierFast,
                      TColor BackgroundColor = -1);
  virtual void Resample(int32_t idx, double ScaleBy, TResampleFilter FilterType = rfNone);
  virtual void Resample(int32_t idx, int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType = rfNone,
                        bool MaintainAspectRatio = false, bool ShrinkOnly = false);

  // ---- Snapshots ----

  void SaveSnapshot(TStream* Stream, TIESaveSnapshotOptions Options = 0);
  // Written safely: a new file renamed over the old one only when complete.
  void SaveSnapshot(const String& FileName, TIESaveSnapshotOptions Options = 0);
  // False for another magic or version field, or a store that does not load
  // (the container then empty); broken records raise.
  bool LoadSnapshot(TStream* Stream);
  bool LoadSnapshot(const String& FileName);

  // ---- Files through the multi-frame loader and saver ----

  // With OnDemand (files only) the frames are inserted at the front, each
  // named FileName + "::" + its number and read when first touched.
  bool Read(const String& FileName, TIOMultiParams* IOParams = nullptr, bool bCheckUnknown = false,
            bool OnDemand = false);
  bool Read(TStream* Stream, TIOFileType FileType = 0, TIOMultiParams* IOParams = nullptr);
  bool Read(const void* Buffer, int32_t BufferSize, TIOFileType FileType = 0, TIOMultiParams* IOParams = nullptr);
  bool LoadFromFile(const String& FileName, bool bCheckUnknown = false, bool OnDemand = false);
  bool LoadFromStream(TStream* Stream, TIOFileType ImageFormat = 0);
  bool LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType ImageFormat = 0);
  bool Write(const String& FileName, TIOFileType FileType, TIOMultiParams* IOParams = nullptr);
  bool Write(const String& FileName, TIOMultiParams* IOParams = nullptr);
  bool Write(TStream* Stream, TIOFileType FileType, TIOMultiParams* IOParams = nullptr);
  bool SaveToFile(const String& FileName, TIOFileType ImageFormat = 0);
  bool SaveToStream(TStream* Stream, TIOFileType ImageFormat);
  // The on-demand part of Read: inserts one unloaded frame per image of the
  // file in front of the others; the number of frames (0: unreadable).
  int32_t InsertOnDemandFrames(const String& FileName);
  void DuplicateCompressionInfo(bool IncludePDFInfo = false);

  // ---- Handing one frame out ----

  void GetImageToFile(int32_t idx, const String& FileName, TIOParams* IOParams = nullptr);
  void GetImageToStream(int32_t idx, TStream* Stream, TIOFileType ImageFormat, TIOParams* IOParams = nullptr);
  bool CopyToClipboard(int32_t idx, bool IncludePNGFormat = true, int32_t DpiX = 0, int32_t DpiY = 0);

 protected:
  // Change notification: sets Modified, clears idx's hash, raises OnChanged
  // and tells the owning view (all exceptions swallowed).
  void DoChanged(int32_t idx);
  void DoProgress(int32_t i, int32_t n);
  void UpdateParamsList(TIEUpdateParamsOp Operation, int32_t idx, int32_t ParamEx);
  // The store's copy of bitmap becomes frame idx's image.
  void ReplaceImageNoMap(int32_t idx, TIEBaseBitmap* bitmap);
  void LoadFrameOnDemand(int32_t idx);
  void FetchVirtualImage(int32_t idx);
  bool ValidIndex(int32_t idx) const { return idx >= 0 && idx < Count(); }
  // The frame record (null outside the list or before a virtual frame's first use).
  TIEImageInfo* Info(int32_t idx) const;
  void NewImageList();
  void FreeFrameRecords();
  // Stores EXIF's original date as the frame's creation date when asked to.
  void TakeExifCreationDate(int32_t idx, TIOParams* Params);
  // Frame idx written by Write with its own parameters (or IOParams), the
  // container's progress passed on, the image handed back however it ends.
  void WriteFrameWith(int32_t idx, TIOParams* IOParams, const std::function<bool(TIEBitmap*, TIOParams*)>& Write);

  int32_t fImageCacheSize = 100;
  bool fImageCacheUseDisk = true;
  std::unique_ptr<TIOMultiParams> fParamsList;
  bool fParamsEnabled = true;
  int32_t fLockUpdate = 0;
  TIEImageNotifyEvent fOnChanged;
  TIEMViewImageNotifyEvent fOnImageLoaded;
  bool fModified = false;
  String fFilename;
  TColor fBackground;
  std::unique_ptr<TIEBitmap> fVirtualImage;
  std::unique_ptr<TIOParams> fVirtualParams;
  std::unique_ptr<TBitmap> fTempBitmap;
  int32_t fTempBitmapID = -1;
  int32_t fTempBitmapIndex = -1;
  int32_t fTempBitmapSize = 0;  // MinW x MinH of the cached bitmap
  int32_t fTempBitmapMinW = 0, fTempBitmapMinH = 0;
  double fTempBitmapScale = 0;
  TIEMultiBitmapOwner* fOwner = nullptr;
  std::unique_ptr<TObject> fVazuzAdMIO;
  std::unique_ptr<TObject> fVazuzAdProc;
  TIEBitmap* fProcBitmap = nullptr;  // lent by the store
  int32_t fProcBitmapIndex = -1;
  bool fUpdatePending = true;
  std::unique_ptr<TIEVirtualImageList> fImageList;
  std::vector<std::unique_ptr<TIEImageInfo>> fImageInfo;
  TIEProgressEvent fOnProgress;
  bool fIsVirtual = false;
  int32_t fVirtualCount = 0;
  TIEMBitmapGetVirtualEvent fOnGetVirtual;
  String fLastError;
};

class TIEMultiBitmap : public TIECustomMultiBitmap {
 public:
  TIEMultiBitmap();
  explicit TIEMultiBitmap(bool bCacheToDisk);
  // PageCount frames of that size and format, filled with 0; not Modified.
  TIEMultiBitmap(int32_t ImageWidth, int32_t ImageHeight, int32_t PageCount, TIEPixelFormat ImagePixelFormat);
  // A copy of MBitmap with its parameters; not Modified.
  explicit TIEMultiBitmap(TIECustomMultiBitmap* MBitmap);
  // Every frame of the file (through the multi-frame loader).
  explicit TIEMultiBitmap(const String& FileName);

  // ---- Virtual mode ----

  bool IsVirtual() const { return fIsVirtual; }
  void SetIsVirtual(bool Value);
  int32_t VirtualCount() const { return fVirtualCount; }
  void SetVirtualCount(int32_t Value);
  const TIEMBitmapGetVirtualEvent& OnGetVirtual() const { return fOnGetVirtual; }
  void SetOnGetVirtual(TIEMBitmapGetVirtualEvent Value) { fOnGetVirtual = std::move(Value); }

  // ---- Assignment ----

  // Source: a TImage, TPicture or TGraphic (a platform bitmap included), a
  // TIEBitmap, a TIECustomMultiBitmap or an image list; parameters travel
  // only with CopyParams. Others raise EIEException "Invalid Source".
  void Assign(TObject* Source, bool CopyParams = true);
  // Frame idx into Dest: a TIEMultiBitmap (which then holds that one frame)
  // or anything TIEBitmap::AssignTo takes.
  void AssignTo(int32_t idx, TObject* Dest);

  // ---- Filling ----

  void FillFromList(TStrings* ssFiles, const String& Directory = String());
  void FillFromList(const std::vector<String>& Files, const String& Directory = String());
  // Appends the readable files of Directory (Limit < 0: all of them).
  // ExcludeExtensions and FilterMask: comma-separated extensions without dot.
  void FillFromDirectory(const String& Directory, int32_t Limit = -1, bool AllowUnknownFormats = false,
                         const String& ExcludeExtensions = String(), bool DetectFileFormat = false,
                         const String& FilterMask = String(), bool bGetHiddenFiles = false);

  // ---- Editing ----

  void SetImageRect(int32_t idx, TBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SetImageRect(int32_t idx, TIEBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void MoveImage(int32_t idx, int32_t destination);
  void SwapImages(int32_t idx1, int32_t idx2);
  void FlipAll(TFlipDir Dir);
  void RotateAll(double Angle, TIEAntialiasMode AntialiasMode = ierFast, TColor BackgroundColor = -1);
  void ResampleAll(double ScaleBy, TResampleFilter FilterType = rfNone);
  void ResampleAll(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType = rfNone,
                   bool MaintainAspectRatio = false, bool ShrinkOnly = false);

  // ---- Comparison, clean-up, splitting and transitions ----

  bool Equals(TIEMultiBitmap* MBitmap);
  int32_t RemoveBlankPages(double Tolerance = 0, bool Complete = false, bool LeftToRight = true);
  int32_t RemoveDuplicates();
  int32_t AppendSplit(TIEBitmap* SourceGrid, int32_t cellWidth, int32_t cellHeight, int32_t maxCount = 0);
  // FrameCount frames of a transition (transition_effects.h: iettNone,
  // iettCrossDissolve, iettPanZoom) inserted before frame Idx: from frame
  // Idx - 1 to frame Idx, from BackgroundColor (-1: black) to frame 0 at Idx
  // 0, from the last frame to BackgroundColor at Idx = Count, or a pan-zoom
  // over frame Idx - 1 from StartRect to EndRect. Raises "Index out of
  // bounds (Idx)", "Invalid index for iettPanZoom" and the messages of
  // TIETransitionEffects::Prepare; nothing happens in virtual mode.
  void InsertTransitionFrames(int32_t Idx, int32_t FrameCount, int32_t Effect, int32_t iWidth = -1,
                              int32_t iHeight = -1, TColor BackgroundColor = clBlack,
                              TResampleFilter ResamplingFilter = rfFastLinear, TIETransitionParams* Params = nullptr);
  void InsertTransitionFrames(int32_t Idx, int32_t FrameCount, int32_t Effect, const TRect& StartRect,
                              const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                              bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                              int32_t Smoothing, int32_t Timing);
  void InsertTransitionFrames(int32_t Idx, int32_t FrameCount, int32_t Effect, const TRect& StartRect,
                              const TRect& EndRect, bool RectMaintainAspectRatio, int32_t iWidth, int32_t iHeight,
                              bool bStretchSmall, TColor BackgroundColor, TResampleFilter ResamplingFilter,
                              TIETransitionParams* Params);
  // A platform bitmap of the frame for display, owned by the container and
  // valid until the next call with other arguments.
  TBitmap* GetAsTempBitmap(int32_t ImageIndex, int32_t ID, int32_t MinW, int32_t MinH, double Scale = 1.0);
};

// A frame lent by GetTIEBitmap for as long as the lease lives: it goes back
// unchanged when the lease ends, however the scope is left. Release(true)
// writes the pixels back first; that may fail and throw, which a destructor
// must not, so changes are only ever written by an explicit Release.
class TIEFrameLease {
 public:
  TIEFrameLease(TIECustomMultiBitmap& Owner, int32_t idx);
  ~TIEFrameLease();
  TIEFrameLease(const TIEFrameLease&) = delete;
  TIEFrameLease& operator=(const TIEFrameLease&) = delete;

  // Null when the frame has no image, or once released.
  TIEBitmap* Bitmap() const { return fBitmap; }
  TIEBitmap* operator->() const { return fBitmap; }
  explicit operator bool() const { return fBitmap != nullptr; }
  // Gives the frame back now, with its changes when SaveChanges.
  void Release(bool SaveChanges);

 private:
  TIECustomMultiBitmap* fOwner;
  int32_t fIndex;
  TIEBitmap* fBitmap;
};
