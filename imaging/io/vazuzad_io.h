// TVazuzAdIO, the single-image I/O component: it loads one image into, and
// saves one image from, a bound image container (TIEBitmap), with the
// container's parameter record (TIOParams). Every load, save and metadata
// operation of the front end is a member of this class and runs inside one
// frame: which bitmap and which parameter record are in use, how a bound
// view follows the image, and how progress, abort and the start and end of
// each piece of work are reported.
//
// The members are defined across the files of this folder, one per topic.
// Members of formats and services not built yet raise "Not implemented
// yet: ...".
//
// Failure channel: Aborting. Codecs set it through the progress record;
// Boolean results are its negation; EIEException is raised only for misuse
// ("Bitmap is not valid", "IEBitmap invalid!", ...).
//
// Threads: with AsyncMode on and a view or an external TIEBitmap bound, each
// operation runs on a TIEIOThread of the component (io_threads.h) and returns
// at once. Background operations of one component run one after another, and
// any operation started from another thread first waits for them (CheckBitmap),
// so the bound bitmap and parameter record are never touched by two threads
// at once. Streams handed to a background operation must outlive it.
#pragma once

#include "imaging/io/io_file_dialogs.h"
#include "imaging/io/print_preview_params.h"
#include "imaging/io/video_archive_io.h"
#include "imaging/metadata/file_dialog_filters.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_settings_types.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/safe_save.h"
#include "platform/widgets/base/cursors.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TBitmap;
class TCanvas;
class TIEPrinter;
class TIEBitmap;
class TIOParams;
class TStream;
class TMemoryStream;
class TIEIOThread;
class TIEMultiBitmap;
class TVazuzAdIO;
struct TProgressRec;

// ---- Enumerations and sets ---------------------------------------------------

// Work notification codes of every I/O operation.
enum TIEIOWorkType : uint8_t {
  ieftBeforeLoad = 0,
  ieftAfterLoad = 1,
  ieftBeforeSave = 2,
  ieftAfterSave = 3,
  ieftBeforeAcquire = 4,
  ieftAfterAcquire = 5,
  ieftBeforeOther = 6,
  ieftAfterOther = 7,
  ieftAborted = 8,
};

enum TIEIOSeekDestination : uint8_t { ieioSeekFirst, ieioSeekPrior, ieioSeekNext, ieioSeekLast };

// When composed GIF frames are kept for the next frame's load: never, only
// while a file Seek runs, always; iefcAllFrames asks for every frame of a
// file to be read once (a road of the image view, not taken here).
enum TIEGIFFrameCaching : uint8_t { iefcNever, iefcAuto, iefcAlways, iefcAllFrames };

// Options of the parameters preview dialog: bit 0 ioppDefaultLockPreview,
// bit 1 ioppApplyButton.
enum TIOPreviewsParam : uint8_t { ioppDefaultLockPreview = 0, ioppApplyButton = 1 };
using TIOPreviewsParams = uint8_t;

// Pages of the parameters preview dialog; bit n stands for ordinal n. The
// empty set counts as ppAUTO alone.
enum TPreviewParam : uint8_t { ppAUTO = 0, ppJPEG, ppTIFF, ppGIF, ppBMP, ppPNG, ppJ2000, ppPDF };
using TPreviewParams = uint8_t;
constexpr TPreviewParams PreviewParamBit(TPreviewParam p) { return TPreviewParams(1u << p); }

// Options of the shell thumbnail load; bit n stands for ordinal n.
enum TIEExplorerThumbOption : uint8_t {
  iextWantExactSize = 0, iextAllowIcons, iextCropToSquare, iextWideThumbnails, iextIgnoreAlpha,
};
using TIEExplorerThumbOptions = uint8_t;

// Text forms of an image.
enum TIETextFormat : uint8_t { ietfPascal = 0, ietfHex = 1, ietfBase64 = 2, ietfASCIIArt = 3 };

// Acquisition interfaces; bit n of TIEAcquireApis stands for ordinal n.
enum TIEAcquireApi : uint8_t { ieaTwain = 0, ieaWIA, ieaDCIM, ieaNone };
using TIEAcquireApis = uint8_t;

// What CaptureFromScreen reads: the whole virtual desktop, the primary
// screen, the foreground or a given window (with its frame, its client area,
// or without the side and bottom frame borders), or a monitor by number.
enum TIECSSource : uint8_t {
  iecsScreen = 0,
  iecsPrimary,
  iecsForegroundWindow,
  iecsForegroundWindowClient,
  iecsForegroundWindow2,
  iecsSpecifiedWindow,
  iecsSpecifiedWindowClient,
  iecsSpecifiedWindow2,
  iecsSpecifiedMonitor,
};

// The print preview dialog's kind.
enum TIEDialogType : uint8_t { iedtDialog = 0, iedtMaxi = 1 };

// Event raised before the preview dialog; Handled true skips it.
using TIEDoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;

// Window-message numbers by which background work reaches a view on its GUI
// thread (TIEIOView::PostIOMessage).
constexpr uint32_t IEM_UPDATE = 8024;       // refresh the image (both parameters 0)
constexpr uint32_t IEM_IONOTIFY = 8026;     // work notification, WParam = TIEIOWorkType
constexpr uint32_t IEM_PROGRESS = 8046;     // progress, WParam = percent
constexpr uint32_t IEM_FINISHWORK = 8047;   // raise OnFinishWork (both parameters 0)

// The component's version text.
inline constexpr const char* kVazuzAdVersion = "14.2.7";

// A list of archive item indexes; a count says how many leading entries are used.
using TCardinalArray = std::array<uint32_t, 100001>;

// ---- The view a component may be bound to -----------------------------------

// What the component needs of an image view. The view subsystem implements
// it (the view owns its TVazuzAdIO and binds itself with AttachedVazuzAd);
// tests implement it with a plain holder. While the view has a parent
// window, every call but PostIOMessage is made on the thread that owns the
// view (the GUI thread) and background threads of the component reach it
// only through PostIOMessage; a view without a parent window may also be
// called from a background thread.
class TIEIOView {
 public:
  virtual ~TIEIOView() = default;
  // The view's current bitmap (that of the current layer); null when none.
  virtual TIEBitmap* GetIEBitmap() = 0;
  // Makes layer 0 current; called when the current layer has no bitmap.
  virtual void SelectFirstLayer() {}
  // Multi-image views are refused by AttachedVazuzAd.
  virtual bool IsMultiImageView() const { return false; }
  virtual TColor Background() const = 0;
  virtual void SetBackground(TColor Value) = 0;
  // Shows the bitmap again after I/O (update reason ieurIO, then the view's
  // image-change handling).
  virtual void IOUpdate() = 0;
  // The view's I/O notification (before-load, image-loaded events).
  virtual void IONotify(TIEIOWorkType Work) = 0;
  virtual void SetProgressTask(TIETask Task) = 0;
  // False for a view that is not placed in a window yet.
  virtual bool HasParentWindow() const = 0;
  // Thread-safe, never blocks: queues message Msg (IEM_...) with WParam for
  // the view's own thread, which then runs IOUpdate, IONotify, the owner's
  // OnProgress or the owner's FinishWorkFromView.
  virtual void PostIOMessage(uint32_t Msg, intptr_t WParam) = 0;
  // The view loads asynchronously; WaitForImageReady blocks until its
  // pending image has arrived.
  virtual bool AsyncLoading() const { return false; }
  virtual void WaitForImageReady() {}
  virtual int32_t LayersCount() const { return 1; }
  // Every layer merged into Dest, as the view shows them over its
  // background colour (the printing of layers asks for it).
  virtual void LayersSaveMergedTo(TIEBitmap& Dest, bool FastOutput = false) { (void)Dest, (void)FastOutput; }
  virtual int32_t LayersCurrent() const { return 0; }
  virtual void SetModified(bool Value) { (void)Value; }
  // The view's OnImageSeek event: may change the frame Index to load.
  virtual void ImageSeek(TIEIOSeekDestination Destination, const String& FileName, int32_t& Index) {
    (void)Destination, (void)FileName, (void)Index;
  }
  // The component registers itself for the view's bitmap changes; the view
  // then calls IO->ViewBitmapChanged(this, Kind): Kind 0 the current bitmap
  // changed, Kind 1 the view goes away.
  virtual void AddBitmapChangeHandler(TVazuzAdIO* IO) = 0;
  virtual void RemoveBitmapChangeHandler(TVazuzAdIO* IO) = 0;
};

// ---- The component ------------------------------------------------------------

class TVazuzAdIO : public TObject, public TIEParamsOwner {
 public:
  // ---- Construction and binding ----

  // A component with its own parameter record and its own empty bitmap.
  // Owner is kept for the record only (no ownership).
  explicit TVazuzAdIO(TObject* Owner = nullptr);
  // A component bound to Bitmap (not owned).
  static std::unique_ptr<TVazuzAdIO> CreateFromBitmap(TIEBitmap* Bitmap);
  // A component bound to a platform bitmap, wrapped in a container of its own.
  static std::unique_ptr<TVazuzAdIO> CreateFromBitmap(TBitmap* Bitmap);
  // Waits for background threads without aborting them, unbinds the view.
  ~TVazuzAdIO() override;
  TVazuzAdIO(const TVazuzAdIO&) = delete;
  TVazuzAdIO& operator=(const TVazuzAdIO&) = delete;

  // The bound view; null when none. Binding a multi-image view is ignored;
  // a view without a current bitmap raises "IEBitmap invalid!". Null binds
  // a new own empty bitmap.
  TIEIOView* AttachedVazuzAd() const { return fVazuzAdView; }
  void SetAttachedVazuzAd(TIEIOView* Value);
  // An external container (not owned). Null while a view is bound changes
  // nothing.
  TIEBitmap* AttachedIEBitmap() const { return fIEBitmap; }
  void SetAttachedIEBitmap(TIEBitmap* Value);
  // The container every load and save works on.
  TIEBitmap* IEBitmap() const { return fIEBitmap; }

  // ---- TIEParamsOwner (what the parameter record asks of the component) ----
  TVazuzAdIO* ParamsOwnerIO() noexcept override { return this; }
  TIEParamsImage* ParamsOwnerImage() const override;
  bool ParamsOwnerPdfViewerPages(int32_t& PageIndex, int32_t& PageCount) const override;
  void ParamsOwnerSetPdfViewerPageIndex(int32_t PageIndex) override;
  bool ParamsOwnerIsVectorView() const override;
  void ParamsOwnerVectorViewDpiChanged() override;
  // Binds Value (not owned); an owned bitmap is freed.
  void SetIEBitmap(TIEBitmap* Value);
  // A platform bitmap, encapsulated by a container the component owns (a
  // device-dependent bitmap is switched to 24 bits first). Null while a view
  // is bound changes nothing.
  TBitmap* AttachedBitmap() const { return fBitmap; }
  void SetAttachedBitmap(TBitmap* Value);
  // The bound bitmap's platform bitmap when its pixels live in one, else
  // the attached platform bitmap.
  TBitmap* Bitmap() const;
  void SetBitmap(TBitmap* Value) { SetAttachedBitmap(Value); }
  // Called by the bound view (see TIEIOView).
  void ViewBitmapChanged(TIEIOView* Sender, int32_t Kind);

  // The parameter record in use: the bound bitmap's own when it has
  // ParamsEnabled, else the component's. Every operation uses this one.
  TIOParams* Params() const { return GetParams(); }
  TIOParams* GetParams() const;
  // Copies Source's record in use (a TVazuzAdIO) or Source itself (a
  // TIOParams) into the record in use; other sources do nothing.
  void AssignParams(TObject* Source);

  // ---- Properties ----

  // The view's background when a view is bound, else the component's own.
  TColor Background() const;
  // Stored when no view is bound; with a view it goes to the view only with
  // ChangeBackground on (and not for a multi-image view).
  void SetBackground(TColor Value);
  bool ChangeBackground() const { return fChangeBackground; }
  void SetChangeBackground(bool Value) { fChangeBackground = Value; }
  // The stream forms of PCX, TIFF and JPEG write (PCX and TIFF expect) a
  // 12-byte stream header record before the image.
  bool StreamHeaders() const { return fStreamHeaders; }
  void SetStreamHeaders(bool Value) { fStreamHeaders = Value; }
  // GIF frame composition cache.
  TIEGIFFrameCaching GIFFrameCaching() const { return fGIFFrameCaching; }
  void SetGIFFrameCaching(TIEGIFFrameCaching Value) { fGIFFrameCaching = Value; }
  bool AutoAdjustDPI() const { return fAutoAdjustDPI; }
  void SetAutoAdjustDPI(bool Value) { fAutoAdjustDPI = Value; }
  bool FilteredAdjustDPI() const { return fFilteredAdjustDPI; }
  void SetFilteredAdjustDPI(bool Value) { fFilteredAdjustDPI = Value; }
  // JPEG and PNG through the system decoder.
  bool WicFastLoading() const { return fWicFastLoading; }
  void SetWicFastLoading(bool Value) { fWicFastLoading = Value; }
  // NativePixelFormat of the record in use.
  bool NativePixelFormat() const;
  void SetNativePixelFormat(bool Value);
  bool GetNativePixelFormat() const { return NativePixelFormat(); }
  // Also written into the bound bitmap.
  TIEDitherMethod DefaultDitherMethod() const { return fDefaultDitherMethod; }
  void SetDefaultDitherMethod(TIEDitherMethod Value);
  TIOPreviewsParams PreviewsParams() const { return fPreviewsParams; }
  void SetPreviewsParams(TIOPreviewsParams Value) { fPreviewsParams = Value; }
  bool SimplifiedParamsDialogs() const { return fSimplifiedParamsDialogs; }
  void SetSimplifiedParamsDialogs(bool Value) { fSimplifiedParamsDialogs = Value; }
  // The dialog measure unit of the global settings.
  TIEDialogsMeasureUnit DialogsMeasureUnit() const;
  void SetDialogsMeasureUnit(TIEDialogsMeasureUnit Value);
  // Always "14.2.7"; writing does nothing.
  String VazuzAdVersion() const;
  void SetVazuzAdVersion(const String&) {}
  // The process-wide print debug log file (debug_log.h).
  static String PrintLogFile();
  static void SetPrintLogFile(const String& Value);
  // The choices the print preview forms show and remember.
  TIOPrintPreviewParams& PrintPreviewParams() { return fPrintPreviewParams; }

  // True after a failed or cancelled operation. The setter is the public
  // road; the format methods write the field directly.
  bool Aborting() const { return fAborting; }
  void SetAborting(bool Value);
  // Whether the stop of the current operation was asked by the progress
  // event (the user cancelling), which is no failure to explain; cleared
  // with the flag.
  bool StopAsked() const { return fStopAsked; }
  TIETask ProgressTask() const { return fProgressTask; }
  // Why the last operation was refused before it began (a format without
  // codec: "... is not supported yet"), or why it failed; after a load that
  // succeeded, empty, or what ended early ("GIF image data ends early": the
  // picture holds what the data had).
  const String& LastError() const { return fLastError; }
  void SetLastError(const String& Value) { fLastError = Value; }

  // The state FileName must still have when a save replaces it: the one it
  // had when this component loaded (or last wrote) it, so that another
  // program's change made since is kept; for any other name its state now.
  TFileState ExpectedFileState(const String& FileName) const;
  // The state FileName must still have when a metadata injection rewrites
  // it: the one it had when the parameter record was read from it (by a
  // load or a parameters read, whichever came last), so that what another
  // program wrote since is not lost under values read before it; for any
  // other name as ExpectedFileState.
  TFileState ExpectedParamsFileState(const String& FileName) const;
  // After this component rewrote FileName (a save, a metadata injection):
  // its new state is the one the next save of it expects. With OnlyIfLoaded
  // nothing changes unless FileName is the file the image came from.
  void NoteFileWritten(const String& FileName, bool OnlyIfLoaded = false);
  // After this component rewrote the metadata of FileName: when the record
  // was read from it, its new state is the one the next injection expects.
  void NoteParamsFileWritten(const String& FileName);

  // Events. OnProgress and OnFinishWork may be raised on a background
  // thread of the component when no view with a parent window is bound.
  TIEProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TIEDoPreviewsEvent OnDoPreviews;

  // ---- Background mode ----

  bool AsyncMode() const { return fAsyncMode.load(); }
  void SetAsyncMode(bool Value) { fAsyncMode.store(Value); }
  // Number of running background operations.
  int32_t ThreadsCount() const;
  int32_t AsyncRunning() const { return ThreadsCount(); }
  // Waits until no background operation runs; AbortAll first asks them to
  // stop (they see Aborting at their next progress report) and leaves
  // Aborting set. Returns at once when none runs; never call it from a
  // background thread of the same component.
  void WaitThreads(bool AbortAll);
  // Suspension is cooperative: a background operation parks at its next
  // progress report (or before it starts). SuspendThreads returns when every
  // listed operation is parked or has ended; ResumeThreads lets them go on.
  void SuspendThreads();
  void ResumeThreads();
  // Whether the calling thread is one of this component's background threads.
  bool IsInsideAsyncThread() const;
  // The background rule: an operation goes to a background thread when the
  // component does not own its bitmap, AsyncMode is on and the caller is not
  // one of its background threads.
  bool IsBackgroundRun() const;

  // ---- Shared routines of the format methods ----

  // Raises "Bitmap is not valid" (no bitmap, or NotEmpty and an empty one) or
  // "Active layer does not contain a bitmap" (view without bitmap). Called
  // from a thread other than the component's background threads, it first
  // waits for running background work (and for an asynchronously loading
  // view's image).
  void CheckBitmap(bool NotEmpty);
  // CheckBitmap(false); false when no bitmap is bound; re-encapsulates an
  // attached platform bitmap; CheckFormat against AllowedFormats with
  // conversion (empty set: any). For a save with SyncAlpha and the global
  // AutoOptimizeOnSave, synchronises the alpha channel.
  bool PrepareBitmap(bool ForSaving, TIEPixelFormats AllowedFormats, bool SyncAlpha);
  // Clears Modified of the bitmap and, with WithView or a one-layer view, of
  // the view.
  void ClearModified(bool WithView);
  // Refreshes the bound view (posted from a background thread), resets an
  // enabled effects chain, drops the alpha of a platform-bitmap binding.
  void Update();
  // Stores the task and passes it to the view.
  void SetProgressTask(TIETask Task);
  // The work bracket. DoStartWork maps the before-work code to its task
  // (an after-work code raises "Unexpected Error (#11021)") and notifies the
  // view. DoFinishWork notifies the view, reports 100 through the internal
  // progress handler, raises OnFinishWork and resets the task. Overridable.
  virtual void DoStartWork(TIEIOWorkType Work);
  virtual void DoFinishWork(TIEIOWorkType Work);
  // The way out of a load that cannot go on: sets Aborting and, when Why is
  // given, LastError; closes the work bracket as aborted and returns false.
  bool AbortLoad(const String& Why = String());
  // Target of the internal progress handler that every codec receives;
  // forwards to OnProgress, or posts to the view from a background thread.
  virtual void DoIntProgress(TObject* Sender, int32_t per);
  // The internal progress handler (bound to DoIntProgress of this instance).
  const TIEProgressEvent& IntProgressEvent() const { return fOnIntProgress; }
  // A progress record with the component as Sender, the internal handler
  // and the address of the abort flag.
  TProgressRec MakeProgress();
  // Raised by a view that received IEM_FINISHWORK.
  void FinishWorkFromView();
  // After a load: resamples so that the two resolutions agree.
  void AdjustDPI();

  // ---- Screen capture ----

  // Grabs the source into the bound bitmap as ie24RGB, with the screen's
  // resolution; unless MouseCursor is crNone the mouse cursor is drawn in.
  // Window is the window for the "Specified" window sources and the
  // monitor number for iecsSpecifiedMonitor. False, with LastError and the
  // bitmap unchanged, when there is nothing to read (Wayland, no display,
  // no such window or monitor). In background mode it runs on a background
  // thread and answers True at once.
  bool CaptureFromScreen(TIECSSource Source, TCursor MouseCursor, uint64_t Window = 0);

  // ---- Load dispatch ----

  virtual bool LoadFromFile(const String& FileName, TIOFileType FileFormat = 0);
  // The extension-driven load; bCheckUnknown retries by content.
  virtual bool LoadFromFile(const String& FileName, bool bCheckUnknown);
  virtual bool LoadFromFileAuto(const String& FileName);
  virtual bool LoadFromFileFormat(const String& FileName, TIOFileType FileFormat);
  virtual bool LoadFromStream(TStream* Stream, TIOFileType FileFormat = 0);
  virtual bool LoadFromStreamFormat(TStream* Stream, TIOFileType FileFormat);
  virtual bool LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format = 0);
  virtual bool LoadFromURL(const String& URL);
  bool LoadThumbnailFromExplorer(const String& FileName, int32_t LoadWidth, int32_t LoadHeight,
                                 TIEExplorerThumbOptions ThumbnailOptions);
  int32_t Seek(TIEIOSeekDestination Destination, const String& FileName = String());
  int32_t Seek(TIEIOSeekDestination Destination, TStream* Stream, TIOFileType FileFormat);

  // ---- Save dispatch ----

  virtual void SaveToFile(const String& FileName, TIOFileType ImageFormat = 0);
  virtual void SaveToStream(TStream* Stream, TIOFileType FileType = 0);
  // The parameters preview dialog (io_params_preview.h; without it
  // EIEException "The parameters preview dialog is not available") on the
  // image and the record in use: True when the user chose OK, the record
  // then holding the options. OnDoPreviews may take the call (True). An
  // image other than 1-bit or 24-bit RGB becomes 24-bit RGB first.
  virtual bool DoPreviews(TPreviewParams pp = 0);

  // ---- Parameters only ----

  virtual bool ParamsFromFile(const String& FileName, TIOFileType Format = 0);
  virtual bool ParamsFromFile(const String& FileName, bool bUseExtension);
  virtual bool ParamsFromStream(TStream* Stream, TIOFileType Format = 0);
  virtual bool ParamsFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format = 0);
  // The body: with no Stream the file FileName is read; FileType 0 detects.
  bool ReadParamsOnly(const String& FileName, TStream* Stream, TIOFileType FileType, bool Notify);
  // The parameters of a WMF or EMF.
  void ReadMetafileParams(TStream* Stream);

  // ---- Metadata injection ----

  bool InjectJpegIPTC(const String& InputFileName, const String& OutputFileName);
  bool InjectJpegIPTC(const String& FileName);
  bool InjectJpegIPTC(TStream* InputStream, TStream* OutputStream);
  bool InjectJpegEXIF(const String& InputFileName, const String& OutputFileName);
  bool InjectJpegEXIF(const String& FileName);
  bool InjectJpegEXIF(TStream* InputStream, TStream* OutputStream);
  // The record's XMP_Info as the JPEG's one XMP APP1 segment (none when it
  // is empty); every other segment and the compressed data stay as they
  // were. A packet above one segment's 65,533 bytes is refused (false).
  bool InjectJpegXMP(const String& InputFileName, const String& OutputFileName);
  bool InjectJpegXMP(const String& FileName);
  bool InjectJpegXMP(TStream* InputStream, TStream* OutputStream);
  bool InjectTIFFEXIF(const String& FileName, int32_t pageIndex);
  bool InjectTIFFEXIF(const String& InputFileName, const String& OutputFileName, int32_t pageIndex);
  bool InjectTIFFEXIF(TStream* InputStream, TStream* OutputStream, int32_t pageIndex);
  bool InjectDICOMTags(const String& FileName);
  bool InjectDICOMTags(const String& InputFileName, const String& OutputFileName);
  bool InjectDICOMTags(TStream* InputStream, TStream* OutputStream);

  // ---- Per-format methods ----
  // Each hands its work to the road of every format, which reads the
  // format's record: it checks the bitmap, re-enters on a background thread
  // in background mode (returning true, -1 or nothing at once), and
  // otherwise runs the record's codec inside the work bracket. A format whose
  // codec is not in the library fails cleanly: Aborting set, false or -1.

  // GIF: the Integer loaders return the frame count (-1 when aborted).
  virtual int32_t LoadFromFileGIF(const String& FileName);
  virtual int32_t LoadFromStreamGIF(TStream* Stream);
  virtual void SaveToFileGIF(const String& FileName);
  virtual void SaveToStreamGIF(TStream* Stream);
  // Inserts the image as frame GIF_ImageIndex (at the frame count: behind
  // the last) of the GIF file and makes it GIF89a looping for ever; the frame
  // count afterwards, 0 when nothing was inserted. The file is replaced only
  // whole.
  virtual int32_t InsertToFileGIF(const String& FileName);
  // Frame GIF_ImageIndex replaced by the image, in one rewrite of the file.
  virtual int32_t ReplaceFileGIF(const String& FileName);
  virtual bool LoadFromFileDCX(const String& FileName);
  virtual bool LoadFromStreamDCX(TStream* Stream);
  virtual void SaveToFileDCX(const String& FileName);
  // Inserts the image as a page of the DCX file in front of page ImageIndex
  // (behind the last at the page count); the file is replaced only whole.
  virtual void InsertToFileDCX(const String& FileName);
  // Empties Stream first.
  virtual void SaveToStreamDCX(TStream* Stream);
  virtual bool LoadFromFilePCX(const String& FileName);
  virtual bool LoadFromStreamPCX(TStream* Stream);
  virtual void SaveToFilePCX(const String& FileName);
  virtual void SaveToStreamPCX(TStream* Stream);
  // TIFF: the Integer loaders return the page count (-1 when aborted).
  virtual int32_t LoadFromFileTIFF(const String& FileName);
  virtual int32_t LoadFromStreamTIFF(TStream* Stream);
  virtual void SaveToFileTIFF(const String& FileName);
  virtual void SaveToStreamTIFF(TStream* Stream);
  // Links the image in as page TIFF_ImageIndex (behind the last when the
  // index is beyond it) of a little-endian TIFF; the page count afterwards,
  // 0 with Aborting on failure. The file is replaced only whole, the stream
  // rewritten only on success.
  virtual int32_t InsertToFileTIFF(const String& FileName);
  virtual int32_t InsertToStreamTIFF(TStream* Stream);
  // Page TIFF_ImageIndex replaced by the image in one rewrite; -1 without
  // touching the file when the record's byte order is big-endian.
  virtual int32_t ReplaceFileTIFF(const String& FileName);
  virtual int32_t ReplaceStreamTIFF(TStream* Stream);
  virtual bool LoadFromFileTGA(const String& FileName);
  virtual bool LoadFromStreamTGA(TStream* Stream);
  virtual void SaveToFileTGA(const String& FileName);
  virtual void SaveToStreamTGA(TStream* Stream);
  virtual bool LoadFromFileBMP(const String& FileName);
  virtual bool LoadFromStreamBMP(TStream* Stream);
  virtual void SaveToFileBMP(const String& FileName);
  virtual void SaveToStreamBMP(TStream* Stream);
  // JPEG: the stream loader always looks for a "JFIF" stream header record.
  virtual bool LoadFromFileJpeg(const String& FileName);
  virtual bool LoadFromStreamJpeg(TStream* Stream);
  virtual void SaveToFileJpeg(const String& FileName);
  virtual void SaveToStreamJpeg(TStream* Stream);
  virtual bool LoadFromFilePNG(const String& FileName);
  virtual bool LoadFromStreamPNG(TStream* Stream);
  virtual void SaveToFilePNG(const String& FileName);
  virtual void SaveToStreamPNG(TStream* Stream);
  virtual bool LoadFromFileDICOM(const String& FileName);
  virtual bool LoadFromStreamDICOM(TStream* Stream);
  virtual void SaveToFileDICOM(const String& FileName);
  virtual void SaveToStreamDICOM(TStream* Stream);
  virtual bool LoadFromFileCUR(const String& FileName);
  virtual bool LoadFromStreamCUR(TStream* Stream);

  // Formats of the same shape whose details come later (icons, PXM, JPEG
  // 2000, WBMP, camera raw, raw bitmaps, PSD, WebP, system decoder).
  virtual bool LoadFromFileICO(const String& FileName);
  virtual bool LoadFromStreamICO(TStream* Stream);
  virtual void SaveToFileICO(const String& FileName);
  virtual void SaveToStreamICO(TStream* Stream);
  virtual bool LoadFromFilePXM(const String& FileName);
  virtual bool LoadFromStreamPXM(TStream* Stream);
  virtual void SaveToFilePXM(const String& FileName);
  virtual void SaveToStreamPXM(TStream* Stream);
  virtual bool LoadFromFileJP2(const String& FileName);
  virtual bool LoadFromStreamJP2(TStream* Stream);
  virtual void SaveToFileJP2(const String& FileName);
  virtual void SaveToStreamJP2(TStream* Stream);
  virtual bool LoadFromFileJ2K(const String& FileName);
  virtual bool LoadFromStreamJ2K(TStream* Stream);
  virtual void SaveToFileJ2K(const String& FileName);
  virtual void SaveToStreamJ2K(TStream* Stream);
  virtual bool LoadFromFileWBMP(const String& FileName);
  virtual bool LoadFromStreamWBMP(TStream* Stream);
  virtual void SaveToFileWBMP(const String& FileName);
  virtual void SaveToStreamWBMP(TStream* Stream);
  virtual bool LoadFromFileRAW(const String& FileName);
  virtual bool LoadFromStreamRAW(TStream* Stream);
  // The largest JPEG preview of a CRW file, never on a background thread.
  virtual bool LoadJpegFromFileCRW(const String& FileName);
  virtual bool LoadFromFileBMPRAW(const String& FileName);
  virtual bool LoadFromStreamBMPRAW(TStream* Stream);
  virtual void SaveToFileBMPRAW(const String& FileName);
  virtual void SaveToStreamBMPRAW(TStream* Stream);
  virtual bool LoadFromFilePSD(const String& FileName);
  virtual bool LoadFromStreamPSD(TStream* Stream);
  virtual void SaveToFilePSD(const String& FileName);
  virtual void SaveToStreamPSD(TStream* Stream);
  virtual bool LoadFromFileWebP(const String& FileName);
  virtual bool LoadFromStreamWebP(TStream* Stream);
  virtual void SaveToFileWebP(const String& FileName);
  virtual void SaveToStreamWebP(TStream* Stream);
  virtual bool LoadFromFileHDP(const String& FileName);
  virtual bool LoadFromStreamHDP(TStream* Stream);
  virtual void SaveToFileHDP(const String& FileName);
  virtual void SaveToStreamHDP(TStream* Stream);
  virtual bool LoadFromFileWIC(const String& FileName, TIOFileType FileType);
  virtual bool LoadFromStreamWIC(TStream* Stream, TIOFileType FileType);
  virtual void SaveToFileWIC(const String& FileName, TIOFileType FileType);
  virtual void SaveToStreamWIC(TStream* Stream, TIOFileType FileType);

  // Documents, layers, drawings and archives; those not built yet raise
  // "Not implemented yet: ...".
  virtual void SaveToFilePS(const String& FileName);
  virtual void SaveToStreamPS(TStream* Stream);
  virtual bool LoadFromFilePDF(const String& FileName, int32_t LoadWidth, int32_t LoadHeight,
                               const AnsiString& Password);
  virtual bool LoadFromStreamPDF(TStream* Stream, int32_t LoadWidth, int32_t LoadHeight,
                                 const AnsiString& Password);
  virtual void SaveToFilePDF(const String& FileName);
  virtual void SaveToStreamPDF(TStream* Stream);
  // Documents built page by page: Create starts one on FileName (written to
  // a temporary file beside it, which replaces it when the document is
  // closed), Save adds the current image as the next page, Close completes
  // the document. One PostScript and one PDF document may be in progress at
  // once; the destructor closes both. Save without a document of its kind
  // raises EIEException. A page that cannot be added (its image, or a
  // temporary or target file that cannot be written) raises, with the
  // reason in LastError, and drops the document: its file stays as it was,
  // and Close then has nothing to do.
  void CreatePSFile(const String& FileName);
  void SaveToPS();
  void ClosePSFile();
  void CreatePDFFile(const String& FileName);
  void SaveToPDF();
  void ClosePDFFile();
  virtual bool LoadFromFileIEN(const String& FileName, bool Append);
  virtual bool LoadFromStreamIEN(TStream* Stream, bool Append);
  virtual void SaveToFileIEN(const String& FileName, bool SelectedOnly);
  virtual void SaveToStreamIEN(TStream* Stream, bool SelectedOnly);
  virtual bool ImportFromFileSVG(const String& FileName, int32_t Width, int32_t Height, bool MaintainAR);
  virtual bool ImportFromStreamSVG(TStream* Stream, int32_t Width, int32_t Height, bool MaintainAR);
  virtual void SaveToFileSVG(const String& FileName);
  virtual void SaveToStreamSVG(TStream* Stream);
  virtual bool ImportMetafile(const String& FileName, int32_t Width, int32_t Height, bool WithAlpha,
                              TColor BackgroundFill, bool MaintainAR);
  virtual bool ImportMetafile(TStream* Stream, int32_t Width, int32_t Height, bool WithAlpha,
                              TColor BackgroundFill, bool MaintainAR);
  // Transparency and background from the global EMFBackgroundColor.
  virtual bool ImportMetafile(const String& FileName, int32_t Width, int32_t Height, bool MaintainAR);
  // Draws the metafile file over the image at (x, y).
  virtual void MergeMetafile(const String& FileName, int32_t x, int32_t y, int32_t Width, int32_t Height);
  virtual bool LoadFromFileZIP(const String& FileName, int32_t FileIndex, const AnsiString& Password);
  virtual bool LoadFromStreamZIP(TStream* Stream, int32_t FileIndex, const AnsiString& Password);
  // Archives are extracted through the video and archive interface.
  // FileIndex -1 extracts every item; the list forms use the first Count
  // entries of FileIndexes.
  bool ExtractFromFileZIP(const String& FileName, int32_t FileIndex, const String& DestFolder, bool UseFullPath,
                          const AnsiString& Password);
  bool ExtractFromFileZIP(const String& FileName, const TCardinalArray& FileIndexes, int32_t Count,
                          const String& DestFolder, bool UseFullPath, const AnsiString& Password);
  bool ExtractFromStreamZIP(TStream* Stream, int32_t FileIndex, const String& DestFolder, bool UseFullPath,
                            const AnsiString& Password);
  bool ExtractFromStreamZIP(TStream* Stream, const TCardinalArray& FileIndexes, int32_t Count,
                            const String& DestFolder, bool UseFullPath, const AnsiString& Password);
  // The common bodies; the parameters-only reading calls the loaders' with
  // ParamsOnly true. Stream null reads the file FileName. They and the
  // loaders above go through the record of the format, which the layer
  // that links the archive and PDF libraries fills.
  bool ReadFromArchive(TStream* Stream, const String& FileName, int32_t FileIndex, const AnsiString& Password,
                       bool ParamsOnly);
  bool ExtractFromArchive(TStream* Stream, const String& FileName, const uint32_t* Indexes, int32_t Count,
                          const String& DestFolder, const AnsiString& Password, bool UseFullPath);
  void ReadPDFWithPDFium(TStream* Stream, const String& FileName, int32_t Width, int32_t Height,
                         const AnsiString& Password, bool ParamsOnly);

  // Frames of a video file by number, and AVI files read and written frame
  // by frame, through the video and archive interface. OpenMediaFile /
  // OpenAVIFile give the frame count, 0 (with LastError) when the file
  // cannot be opened.
  int32_t OpenMediaFile(const String& FileName);
  bool LoadFromMediaFile(int32_t FrameIndex);
  void CloseMediaFile();
  bool IsOpenMediaFile() const;
  int32_t OpenAVIFile(const String& FileName);
  bool IsOpenAVI() const;
  bool LoadFromAVI(int32_t FrameIndex);
  // Starts a file of frames of the bound bitmap's size; codec: a
  // four-character encoder code, empty for uncompressed frames.
  TIECreateAVIFileResult CreateAVIFile(const String& FileName, double Rate, const AnsiString& codec,
                                       const String& WavFilename = String());
  void SaveToAVI();
  void CloseAVIFile();

  // Text forms of an image.
  virtual void SaveToText(const String& FileName, TIOFileType ImageFormat, TIETextFormat TextFormat);
  virtual void SaveToText(TStream* Stream, TIOFileType ImageFormat, TIETextFormat TextFormat);
  virtual bool LoadFromText(const String& FileName, TIETextFormat TextFormat);
  virtual bool LoadFromText(TStream* Stream, TIETextFormat TextFormat);

  // ---- Acquisition, scanning through SANE ----

  // Acquires one page from the selected scanner into the bound bitmap (ie8g
  // for grey scans, ie24RGB for colour), with the scan's resolution. Every
  // interface scans through SANE; without a selected source the first
  // device SANE lists is used. False, with LastError and the bitmap
  // unchanged, when no page came.
  virtual bool Acquire(bool bResetParams = true);
  // The scanner Acquire reads: Location is its SANE device name ("test:0");
  // false when SANE does not list it.
  bool SetAcquireSource(TIEAcquireApi Api, const String& Location);
  const String& SelectedAcquireSource() const { return fAcquireSource; }
  // The scanner chooser (every interface lists SANE's devices); true when
  // the user chose one, which becomes the selected source. Without
  // devices an error box says why and the result is false.
  bool SelectAcquireSource(TIEAcquireApis Apis, int32_t DeviceGlyphHue = 0);
  // ---- Dialogs and resources (io_file_dialogs.cpp) ----

  // The open dialog: the chosen file name ("|"-joined with MultiSelect),
  // empty when cancelled. An empty Filter lets the dialog build one from the
  // registry. The chosen frame of a multi-frame file becomes ImageIndex of
  // the record in use.
  String ExecuteOpenDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, bool MultiSelect, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           TIEShowFormats ShowFormats);
  String ExecuteOpenDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           bool AlwaysAnimate, TIEShowFormats ShowFormats);
  // The save dialog: the chosen file name, empty when cancelled.
  String ExecuteSaveDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           TIEShowFormats ShowFormats, bool OverwritePrompt);
  String ExecuteSaveDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           bool AlwaysAnimate, TIEShowFormats ShowFormats, bool OverwritePrompt);
  // Loads the image stored as a resource, like a memory buffer (Format 0:
  // detected). ModulePath is a Qt binary resource file (made by rcc
  // --binary), or empty for the resources built into the program; the
  // resource is ":/Type/Name" inside it. IsResource is set only while it
  // reads. A missing module or resource raises EIEException.
  bool LoadFromResource(const String& ModulePath, const String& ResourceType, const String& ResourceName,
                        TIOFileType Format = 0);
  // The same for the Index-th resource (in name order) of a kind.
  bool LoadFromResource(const String& ModulePath, TIEResourceType ResourceType, int32_t ResourceIndex,
                        TIOFileType Format = 0);
  // ---- Printing (io_printing.cpp) ----
  //
  // Positions, sizes and margins are inches; device values are inches times
  // the canvas's dots per inch, truncated. A null canvas means the process
  // printer (ie_printer.h): the call begins and ends the job when none runs.
  // A layout that leaves no room (margins as large as the page, a page or
  // image of no size) raises EIEException with a message saying so.

  // The resampling filter used when the image is printed smaller than its
  // pixels (rfNone: none), and whether placed images keep their proportions.
  TResampleFilter PrintingFilterOnSubsampling() const { return fPrintingFilterOnSubsampling; }
  void SetPrintingFilterOnSubsampling(TResampleFilter Value) { fPrintingFilterOnSubsampling = Value; }
  bool PrintingMaintainAR() const { return fPrintingMaintainAR; }
  void SetPrintingMaintainAR(bool Value) { fPrintingMaintainAR = Value; }
  // Whether the print preview selects the printer again before it opens.
  bool ResetPrinter() const { return fResetPrinter; }
  void SetResetPrinter(bool Value) { fResetPrinter = Value; }

  // Draws PrintBMP into the rectangle (x, y, Width, Height) of PrtCanvas.
  void PrintImagePosEx(TIEBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t DpiX, int32_t DpiY, double x, double y,
                       double Width, double Height, double GammaCorrection, bool MaintainAR);
  // The bound image at (x, y, Width, Height).
  void PrintImagePos(TCanvas* PrtCanvas, double x, double y, double Width, double Height,
                     double GammaCorrection = 1.0, bool PrintAnnotations = false, bool PrintLayers = false);
  void PrintImagePos(double x, double y, double Width, double Height, double GammaCorrection = 1.0,
                     bool PrintAnnotations = false, bool PrintLayers = false);
  // The page layout: margins, a heading line (HeadingHeight is a percentage
  // of the page height; "###" is removed from it), size mode and position,
  // and tiling over several sheets for iesMultiplePages. DpiX, DpiY,
  // PageWidth and PageHeight of -1 take the canvas's or printer's. Without
  // bPrinting only sheet PreviewPage (the first for -1) is drawn.
  void PrintImageEx(TIEBitmap* PrintBMP, TCanvas* PrtCanvas, int32_t DpiX, int32_t DpiY, double PageWidth,
                    double PageHeight, double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                    TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth,
                    double SpecHeight, double GammaCorrection, const String& Heading, int32_t HeadingHeight,
                    TColor HeadingColor, bool bPrinting, int32_t PreviewPage, bool AutoOrient);
  // The bound image laid out on the page of PrtCanvas (its surface is the
  // printable area) or of the printer.
  void PrintImage(TCanvas* PrtCanvas, double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                  TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth,
                  double SpecHeight, double GammaCorrection, bool PrintAnnotations, bool PrintLayers,
                  const String& Heading, int32_t HeadingHeight, TColor HeadingColor, bool AutoOrient);
  void PrintImage(double Margins, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos, TIESize Size,
                  double SpecWidth, double SpecHeight, double GammaCorrection, bool PrintAnnotations,
                  bool PrintLayers, const String& Heading, int32_t HeadingHeight, TColor HeadingColor,
                  bool AutoOrient);
  void PrintImage(double Margins = 1.0, TIEVerticalPos VerticalPos = ievpCenter,
                  TIEHorizontalPos HorizontalPos = iehpCenter, const String& Heading = String(),
                  int32_t HeadingHeight = 5, TColor HeadingColor = 0, bool AutoOrient = false);

  // One page of the layout drawn into DestBitmap, scaled to fit MaxBitmapWidth
  // x MaxBitmapHeight as PrinterObj's page would look (null: the process
  // printer), with the margins as a dotted frame. An area of five pixels or
  // less leaves DestBitmap as it was.
  void PreviewPrintImage(TBitmap* DestBitmap, int32_t MaxBitmapWidth, int32_t MaxBitmapHeight,
                         TIEPrinter* PrinterObj, double MarginLeft, double MarginTop, double MarginRight,
                         double MarginBottom, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos,
                         TIESize Size, double SpecWidth, double SpecHeight, double GammaCorrection,
                         bool PrintAnnotations, bool PrintLayers, const String& Heading, int32_t HeadingHeight,
                         TColor HeadingColor, int32_t PreviewPage);
  void PreviewPrintImageEx(TIEBitmap* PrintBMP, TBitmap* DestBitmap, int32_t MaxBitmapWidth,
                           int32_t MaxBitmapHeight, TIEPrinter* PrinterObj, double MarginLeft, double MarginTop,
                           double MarginRight, double MarginBottom, TIEVerticalPos VerticalPos,
                           TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth, double SpecHeight,
                           double GammaCorrection, const String& Heading, int32_t HeadingHeight,
                           TColor HeadingColor, int32_t PreviewPage);

  // The print preview and print dialog for the bound image (io_print_dialogs.h):
  // false without a form when the printer check fails or there is no image
  // larger than one pixel; else whether the form closed with OK.
  bool DoPrintPreviewDialog(TIEDialogType DialogType, const String& TaskName, bool PrintAnnotations,
                            const String& Caption, bool PrintLayers);

  // ---- JPEG save markers ----

  // Writes DpiX and DpiY into the Photoshop resolution resource of the first
  // APP13 marker of the record in use, when it has one.
  void UpdateAPP13Resolution();

  // The bytes of the last item read from an archive file, and its key (the
  // file name followed by the item index); the archive handler keeps them
  // so that showing the same item again costs no extraction.
  struct TArchiveItemCache {
    std::shared_ptr<TMemoryStream> Stream;
    String Key;
  };
  TArchiveItemCache& ArchiveItemCache() { return fArchiveItemCache; }
  // Frame GIF_ImageIndex of the GIF on Stream, raw or composed over the
  // frames before it; the frame count.
  int32_t ReadGIFFrames(TStream* Stream, const String& FileName);

 private:
  friend class TIEIOThread;
  struct TMergedGif;

  int32_t LoadGIFFrameFromAllFrames(const String& FileName);

  void UnbindView();
  void BindOwnBitmap();
  // Parks a background operation while suspension is asked for, and turns an
  // abort request for it into Aborting (on its own thread); true when the
  // operation was asked to stop.
  bool AsyncCheckpoint();
  // Removes the background thread T from the list (at the end of its work).
  void AsyncThreadDone(TIEIOThread* T);
  bool ViewHasParent() const;

  std::unique_ptr<TIOParams> fParams;
  TBitmap* fBitmap = nullptr;                 // not owned
  TIEBitmap* fIEBitmap = nullptr;             // owned when fIEBitmapCreated
  std::unique_ptr<TIEBitmap> fOwnIEBitmap;    // the owned one, when any
  bool fIEBitmapCreated = true;
  TIEIOView* fVazuzAdView = nullptr;          // not owned
  TColor fBackground = 0;
  TIOPreviewsParams fPreviewsParams = 0;
  TIOPrintPreviewParams fPrintPreviewParams;
  TResampleFilter fPrintingFilterOnSubsampling = rfFastLinear;
  bool fPrintingMaintainAR = true;
  bool fResetPrinter = true;
  bool fSimplifiedParamsDialogs = true;
  bool fChangeBackground = false;
  bool fStreamHeaders = false;
  bool fAutoAdjustDPI = false;
  bool fFilteredAdjustDPI = false;
  bool fWicFastLoading = false;
  TIEDitherMethod fDefaultDitherMethod = ieThreshold;
  bool fSeeking = false;
  bool fAborting = false;
  bool fStopAsked = false;
  TIEGIFFrameCaching fGIFFrameCaching = iefcAuto;
  TArchiveItemCache fArchiveItemCache;
  // The last composition of a multi-frame GIF file (shared_ptr: the type is
  // complete only in io_gif_frames.cpp).
  std::shared_ptr<TMergedGif> fMergedGif;
  // Every frame of one GIF file, for a view that steps through them
  // (GIFFrameCaching iefcAllFrames); shared_ptr for the same reason.
  std::shared_ptr<TIEMultiBitmap> fAllGifFrames;
  // The open video file and AVI session.
  std::shared_ptr<TIEMediaFileReader> fMediaFile;
  std::shared_ptr<TIEAVISession> fAVIFile;
  // The documents in progress and the files they go to.
  std::unique_ptr<TSafeSaveStream> fPS_stream, fPDF_stream;
  std::unique_ptr<TIEPageDocument> fPS_handle, fPDF_handle;
  String fLastError;
  String fAcquireSource;  // SANE device name; empty: the first one listed
  // The file the image was loaded from (absolute name) and its state when
  // the load began; empty when the image came from elsewhere.
  String fLoadedFile;
  TFileState fLoadedState;
  TIEProgressEvent fOnIntProgress;
  TIETask fProgressTask = ietUnknown;

  // Background threads: the running ones, owned here, and their lock;
  // fAsyncThreadsChanged is signalled whenever the list or a thread's parked
  // state changes.
  std::atomic<bool> fAsyncMode{false};
  std::vector<std::unique_ptr<TIEIOThread>> fAsyncThreads;
  mutable std::mutex fAsyncThreadsCS;
  std::condition_variable fAsyncThreadsChanged;
  // Threads whose work has ended, joined and freed by the next WaitThreads,
  // the next start of a thread or the destructor.
  std::vector<std::unique_ptr<TIEIOThread>> fDoneThreads;
  // Held by a background operation for its whole run, so that those of one
  // component run one after another.
  std::recursive_mutex fWorkLock;
};

// ---- Free functions of the front end ----

// The save-side file type of a name's extension.
TIOFileType IEFileNameToFileType(const String& FileName, bool AllowAVI, bool UseRegistry);

// Downloads an http:// or https:// address into Dest through Qt Network
// (certificate checks on, the proxy of the global settings, a size limit);
// a set Aborting cancels. False with a readable reason in Error.
bool IEDownloadToStream(const String& URL, TMemoryStream& Dest, TObject* Sender, const TIEProgressEvent& OnProgress,
                        bool* Aborting, String& Error);

// Brings the marker list of Params in line with its resolution, IPTC, EXIF,
// XMP and annotations before a JPEG save.
void IEPrepareJpegSaveMarkers(TIOParams& Params);

// Unit start-up and shut-down hooks; they do nothing.
void IEIOInitialize();
void IEIOFinalize();
