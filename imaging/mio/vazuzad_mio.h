// TVazuzAdMIO, the multi-image I/O component: it loads and saves images made
// of many frames (multi-page TIFF, animated GIF, icons and cursors of several
// sizes, DCX, multi-frame DICOM; PDF pages, video frames and archive entries
// through their sources) into and out of a multi-frame container. It holds
// no pixels of its own: it works on a TIEMultiBitmap it owns, one the caller
// binds, or the container of a bound thumbnail view.
//
// Every loader and saver reaches the frames through the small frame-access
// layer of this class (InsertFrame, StoreFrame, CopyFrameTo, ...), which
// routes to the bound view when there is one and to the container otherwise.
//
// Failure channel: Aborting (true after a failed operation, false after a
// successful one); Boolean results are its negation. LastError says why the
// last operation failed, in words a user can read ("Truncated GIF file");
// after a success it is empty, or says that a frame's data ended early
// ("GIF image data ends early": the frame holds what the data had).
// Exceptions come only from the platform's file
// streams and from a few named misuses ("Unsupported pixel format").
//
// Threads: every operation runs on the calling thread; the component holds
// no lock.
#pragma once

#include "imaging/io/print_preview_params.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/settings/ie_settings_types.h"
#include "platform/graphics/font.h"
#include "platform/rtl/rtl_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TIEBitmap;
class TIOParams;
class TIOMultiParams;
class TIECustomMultiBitmap;
class TIEMultiBitmap;
class TStream;
class TCanvas;
class TVazuzAdMIO;
struct TProgressRec;

// A list of archive entry indexes, as in vazuzad_io.h.
using TCardinalArray = std::array<uint32_t, 100001>;

// Options of the parameters preview dialog (bit 0 ioppDefaultLockPreview,
// bit 1 ioppApplyButton), as for the single-image component.
using TIOMPreviewsParams = uint8_t;

// Events of the component.
using TIEMIODoPreviewsEvent = std::function<void(TObject* Sender, bool& Handled)>;
using TIEAcquireBitmapEvent =
    std::function<void(TObject* Sender, TIEBitmap* ABitmap, int32_t DpiX, int32_t DpiY, bool& Handled)>;
using TIEAfterAcquireBitmapEvent = std::function<void(TObject* Sender, int32_t index)>;
using TIEPrintPageEvent = std::function<void(TObject* Sender, int32_t PageIndex)>;
// A frame of a container or view was filled by a loader.
using TIEMIOImageNotifyEvent = std::function<void(TObject* Sender, int32_t idx)>;

// ---- The thumbnail view a component may be bound to -------------------------

// What the component needs of a multi-image (thumbnail) view. The view
// subsystem implements it; tests implement it with a plain holder over a
// container. Frame operations here act on the view's own container and keep
// the view's selection and display in step.
class TIEMIOView {
 public:
  virtual ~TIEMIOView() = default;
  // The view's container; never null while the view lives.
  virtual TIECustomMultiBitmap* IEMBitmap() = 0;
  // The selected frame, -1 when none.
  virtual int32_t SelectedImage() const = 0;
  // Selects frame idx (the parameters preview selects the first frame of a
  // view without a selection); a view that cannot select does nothing.
  virtual void SetSelectedImage(int32_t idx) { (void)idx; }
  // Number of selected frames and the i-th of them, in selection order.
  virtual int32_t MultiSelectedImagesCount() const = 0;
  virtual int32_t MultiSelectedImages(int32_t i) const = 0;
  // The view's iemoDontSelectOnAdd option: new frames are not selected.
  virtual bool DontSelectOnAdd() const { return false; }
  // Frame operations (InsertImageEx, DeleteImage, SetIEBitmapEx,
  // CopyToIEBitmap, GetTIEBitmap, ReleaseBitmap of the view).
  virtual void InsertImageEx(int32_t idx, bool Select) = 0;
  virtual void DeleteImage(int32_t idx) = 0;
  virtual void SetIEBitmapEx(int32_t idx, TIEBitmap* Bitmap) = 0;
  virtual void CopyToIEBitmap(int32_t idx, TIEBitmap* Bitmap) = 0;
  virtual TIEBitmap* GetTIEBitmap(int32_t idx, bool FullResolution) = 0;
  virtual void ReleaseBitmap(int32_t idx, bool SaveChanges) = 0;
  // Frame idx read from frame SourceIndex of a file or stream (format
  // FileType, 0 detects); false when it could not be read.
  virtual bool SetImageFromFile(int32_t idx, const String& FileName, int32_t SourceIndex, TIOFileType FileType) = 0;
  virtual bool SetImageFromStream(int32_t idx, TStream* Stream, int32_t SourceIndex, TIOFileType FileType) = 0;
  // The view's OnImageLoaded event; empty when not set.
  virtual const TIEMIOImageNotifyEvent& OnImageLoaded() const = 0;
  // Painting lock around a load.
  virtual void LockPaint() = 0;
  virtual void UnlockPaint() = 0;
  virtual void SetProgressTask(TIETask Task) = 0;
  // Refresh after I/O.
  virtual void IOUpdate() = 0;
  // A thumbnail view of the TVazuzAdMView kind: it shows file names and
  // bottom texts and can read a frame's file only when it is shown.
  virtual bool IsMView() const { return false; }
  virtual void SetImageFileName(int32_t idx, const String& Value) { (void)idx, (void)Value; }
  // What a thumbnail of an archive entry shows, and the entry index it keeps.
  virtual void SetImageFileSize(int32_t idx, int64_t Value) { (void)idx, (void)Value; }
  virtual void SetImageCreateDate(int32_t idx, TDateTime Value) { (void)idx, (void)Value; }
  virtual void SetImageEditDate(int32_t idx, TDateTime Value) { (void)idx, (void)Value; }
  virtual void SetImageTag(int32_t idx, int32_t Value) { (void)idx, (void)Value; }
  virtual int32_t ImageTag(int32_t idx) const { return idx; }
  virtual void SetImageBottomText(int32_t idx, const String& Value) { (void)idx, (void)Value; }
  // The component registers for the view's bitmap changes; the view then
  // calls MIO->ViewBitmapChanged(this, Kind): Kind 1 the view goes away.
  virtual void AddBitmapChangeHandler(TVazuzAdMIO* MIO) = 0;
  virtual void RemoveBitmapChangeHandler(TVazuzAdMIO* MIO) = 0;
};

// ---- The component ------------------------------------------------------------

class TVazuzAdMIO : public TObject {
 public:
  // ---- Construction and binding ----

  // A component with its own empty container. Owner is kept for the record.
  explicit TVazuzAdMIO(TObject* Owner = nullptr);
  // A component bound to MBitmap (not owned).
  static std::unique_ptr<TVazuzAdMIO> CreateFromIEMBitmap(TIECustomMultiBitmap* MBitmap);
  ~TVazuzAdMIO() override;
  TVazuzAdMIO(const TVazuzAdMIO&) = delete;
  TVazuzAdMIO& operator=(const TVazuzAdMIO&) = delete;

  // The container every loader and saver works on: the bound view's when a
  // view is bound, else the owned or bound one; null when unbound.
  TIECustomMultiBitmap* IEMBitmap() const;
  // Binds Value (not owned); an owned container is freed. The view binding
  // is not touched.
  void SetIEMBitmap(TIECustomMultiBitmap* Value);
  TIECustomMultiBitmap* AttachedIEMBitmap() const { return fIEMBitmap; }
  // Null while a view is bound keeps the view; a container forgets the view.
  void SetAttachedIEMBitmap(TIECustomMultiBitmap* Value);
  TIEMIOView* AttachedMView() const { return fMView; }
  // A view replaces an owned container; null gives a new empty owned one.
  void SetAttachedMView(TIEMIOView* Value);
  // Called by the bound view (see TIEMIOView); Kind 1: the view goes away.
  void ViewBitmapChanged(TIEMIOView* Sender, int32_t Kind);
  // The component has a view or a container.
  bool IsBound() const;

  // ---- Properties ----

  bool Aborting() const { return fAborting; }
  void SetAborting(bool Value);
  // Why the last operation failed; empty after a success.
  const String& LastError() const { return fLastError; }
  // The choices the print preview forms show and remember.
  TIOPrintPreviewParams& PrintPreviewParams() { return fPrintPreviewParams; }
  void SetLastError(const String& Value) { fLastError = Value; }
  TIETask ProgressTask() const { return fProgressTask; }
  // The last file read by a per-format file loader.
  const String& LastFilename() const { return fLastFilename; }
  // A TIFF page that fails does not end the load.
  bool AllowMalformedPages() const { return fAllowMalformedPages; }
  void SetAllowMalformedPages(bool Value) { fAllowMalformedPages = Value; }
  // Copied into every frame's parameters before it is read.
  bool NativePixelFormat() const { return fNativePixelFormat; }
  void SetNativePixelFormat(bool Value) { fNativePixelFormat = Value; }
  bool AutoAdjustDPI() const { return fAutoAdjustDPI; }
  void SetAutoAdjustDPI(bool Value) { fAutoAdjustDPI = Value; }
  bool FilteredAdjustDPI() const { return fFilteredAdjustDPI; }
  void SetFilteredAdjustDPI(bool Value) { fFilteredAdjustDPI = Value; }
  // Dithering of a saver that converts a frame's pixel format.
  TIEDitherMethod DefaultDitherMethod() const { return fDefaultDitherMethod; }
  void SetDefaultDitherMethod(TIEDitherMethod Value) { fDefaultDitherMethod = Value; }
  bool SimplifiedParamsDialogs() const { return fSimplifiedParamsDialogs; }
  void SetSimplifiedParamsDialogs(bool Value) { fSimplifiedParamsDialogs = Value; }
  TIOMPreviewsParams PreviewsParams() const { return fPreviewsParams; }
  void SetPreviewsParams(TIOMPreviewsParams Value) { fPreviewsParams = Value; }
  bool PreviewFontEnabled() const { return fPreviewFontEnabled; }
  void SetPreviewFontEnabled(bool Value) { fPreviewFontEnabled = Value; }
  // The parameters preview dialog's font while PreviewFontEnabled.
  const TFont& PreviewFont() const { return fPreviewFont; }
  void SetPreviewFont(const TFont& Value) { fPreviewFont = Value; }
  // Printing options, kept for the printing of the frames.
  bool ResetPrinter() const { return fResetPrinter; }
  void SetResetPrinter(bool Value) { fResetPrinter = Value; }
  TResampleFilter PrintingFilterOnSubsampling() const { return fPrintingFilterOnSubsampling; }
  void SetPrintingFilterOnSubsampling(TResampleFilter Value) { fPrintingFilterOnSubsampling = Value; }
  bool PrintingMaintainAR() const { return fPrintingMaintainAR; }
  void SetPrintingMaintainAR(bool Value) { fPrintingMaintainAR = Value; }
  // The dialog measure unit of the global settings (no copy kept).
  TIEDialogsMeasureUnit DialogsMeasureUnit() const;
  void SetDialogsMeasureUnit(TIEDialogsMeasureUnit Value);
  // The imaging library's version text; writing does nothing.
  String VazuzAdVersion() const;
  void SetVazuzAdVersion(const String&) {}

  TIEProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TIEMIODoPreviewsEvent OnDoPreviews;
  TIEAcquireBitmapEvent OnAcquireBitmap;
  TIEAfterAcquireBitmapEvent OnAfterAcquireBitmap;
  TNotifyEvent OnAcquireClose;
  TIEPrintPageEvent OnPrintPage;

  // ---- Acquisition (mio_acquire.cpp): pages from SANE as frames ----

  // Scans every page the selected scanner delivers (a feeder's whole stack;
  // the first device SANE lists when none is selected): inserted before the
  // bound view's selected frame, or appended with AppendAtEnd or without a
  // selection. False, with LastError, when not one page came; the pages
  // received before a scanner went away stay.
  bool Acquire(bool AppendAtEnd = true);
  // The scanner Acquire reads, by its SANE name; false when SANE does not
  // list it.
  bool SetAcquireSource(TIEAcquireApi Api, const String& Location);
  const String& SelectedAcquireSource() const { return fAcquireSource; }
  // The scanner chooser over the devices SANE lists (the interfaces asked
  // for all lead to SANE); false when the user cancels or no scanner is
  // attached (LastError then says so, in a message box too).
  bool SelectAcquireSource(TIEAcquireApis Apis, int32_t DeviceGlyphHue = 0);
  // Called for each scanned page: OnAcquireBitmap may take it (Handled);
  // else it becomes a new frame at the insertion place, with DpiX and DpiY
  // when both are given, squared pixels with AutoAdjustDPI, then
  // OnAfterAcquireBitmap.
  virtual void AcquireBitmapReceived(TIEBitmap* ABitmap, int32_t DpiX, int32_t DpiY);

  // ---- Printing (mio_printing.cpp) ----
  //
  // Inches and the page layout of the single-image component; a null canvas
  // is the process printer, whose job is begun and ended here when none
  // runs. Fewer than one column or row, or margins that leave no cell,
  // raise EIEException with a message.

  // Frame ImageIndex placed at (x, y, Width, Height).
  void PrintImagePos(int32_t ImageIndex, TCanvas* PrtCanvas, double x, double y, double Width, double Height,
                     double GammaCorrection = 1.0, bool PrintAnnotations = false);
  // Frames one per page: ImageIndex 0 or more, -7 every frame, -9 the
  // selected ones (frame 0 without a view).
  void PrintImage(int32_t ImageIndex, TCanvas* PrtCanvas, double MarginLeft, double MarginTop, double MarginRight,
                  double MarginBottom, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos, TIESize Size,
                  double SpecWidth, double SpecHeight, double GammaCorrection, bool PrintAnnotations,
                  const String& Heading, int32_t HeadingHeight, TColor HeadingColor, bool AutoOrient);
  // A contact sheet: Columns x Rows cells per sheet, new sheets as needed.
  // In the heading "###" becomes " Page n" from the second sheet on.
  void PrintImages(TCanvas* PrtCanvas, int32_t Columns, int32_t Rows, double HorizSpace, double VertSpace,
                   bool PrintSelected, double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                   bool CellBorder, bool ShowText, bool DropShadow, TColor BorderColor, const String& Heading,
                   int32_t HeadingHeight, TColor HeadingColor, bool ImageBorder);
  // Sheet iPageNo of the contact sheet drawn into Dest (sizes in pixels);
  // the number of sheets. Dest may be null to count only.
  int32_t PrintImagesToBitmap(TIEBitmap* Dest, int32_t iImageWidth, int32_t iImageHeight, int32_t iColumns,
                              int32_t iRows, int32_t iHorzSpace, int32_t iVertSpace, bool bPrintSelectedOnly,
                              int32_t iHorzMargin, int32_t iVertMargin, bool CellBorder, bool ShowText,
                              bool DropShadow, TColor BackgroundColor, TColor BorderColor, const String& Heading,
                              int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo, bool ImageBorder);
  // The print preview form for the frames (io_print_dialogs.h): a grid of
  // thumbnails when the parameters' PrintThumbnails is set (ThumbnailPrinting
  // sets it), else one frame a page. False without a form when the printer
  // check fails; else whether the form closed with OK.
  bool DoPrintPreviewDialog(const String& TaskName = String(), bool PrintAnnotations = false,
                            const String& Caption = String(), bool ThumbnailPrinting = false);
  // The contact sheets written as image files (the format from the name's
  // extension, JPEG at iJpegQuality): sheet iPageNo to sFilename, or every
  // sheet for iPageNo below 0, the second and later with _2, _3 ... before
  // the extension. A sheet that cannot be written raises EIEException with
  // the writer's reason, or "Unable to save to " and the name.
  void PrintImagesToFile(const String& sFilename, int32_t iJpegQuality, int32_t iImageWidth, int32_t iImageHeight,
                         int32_t iColumns, int32_t iRows, int32_t iHorzSpace, int32_t iVertSpace,
                         bool bPrintSelectedOnly, int32_t iHorzMargin, int32_t iVertMargin, bool CellBorder,
                         bool ShowText, bool DropShadow, TColor BackgroundColor, TColor BorderColor,
                         const String& Heading, int32_t HeadingHeight, TColor HeadingColor, int32_t iPageNo,
                         bool ImageBorder);
  // The form that saves the frames as contact sheet images, with Heading
  // in its heading field; whether it closed with OK.
  bool DoSavePreviewDialog(const String& Caption = String(), const String& Heading = String());
  // The contact sheet run the grid operations share.
  void PrintImagesEx(TCanvas* PrtCanvas, int32_t DpiX, int32_t DpiY, double PageWidth, double PageHeight,
                     bool SingleSheet, int32_t Columns, int32_t Rows, double HorizSpace, double VertSpace,
                     bool PrintSelected, double MarginLeft, double MarginTop, double MarginRight,
                     double MarginBottom, bool CellBorder, bool ShowText, bool DropShadow, TColor BorderColor,
                     TColor BackgroundColor, const String& Heading, int32_t HeadingHeight, TColor HeadingColor,
                     int32_t PageNo, bool ImageBorder);

  // ---- Dialogs and the parameters preview (mio_dialogs.cpp) ----
  //
  // The image open and save dialogs of the view layer (io_file_dialogs.h);
  // without them EIEException "File dialogs are not available". Empty text
  // when cancelled.

  // With MultiSelect every chosen name, joined by "|". An empty Filter
  // gives the registry's formats (IEFileDialogDefaultFilter).
  String ExecuteOpenDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, bool MultiSelect, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           TIEShowFormats ShowFormats);
  String ExecuteOpenDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           bool AlwaysAnimate, bool MultiSelect, TIEShowFormats ShowFormats);
  // The save dialog offers the formats this component writes (ShowFormats
  // iesfImagesAndVideos and iesfImagesOnly become their multi-image forms).
  String ExecuteSaveDialog(const String& InitialDir, const String& InitialFileName, bool AlwaysAnimate,
                           int32_t FilterIndex, const String& ExtendedFilters, const String& Title,
                           const String& Filter, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           bool OverwritePrompt, TIEShowFormats ShowFormats);
  String ExecuteSaveDialog(const String& Title, TIOFileType DefaultFileType, TIOFileType LimitToFileType,
                           bool AlwaysAnimate, bool OverwritePrompt, TIEShowFormats ShowFormats);
  // The parameters preview dialog (io_params_preview.h; without it
  // EIEException "The parameters preview dialog is not available") on the
  // parameters of frame idx, showing that frame: idx -7 edits the first
  // frame's and gives its compression options to every frame on OK, -9 the
  // bound view's selected frame. OnDoPreviews may take the call (Handled:
  // false). False without a frame, when the pages pp names cannot be shown,
  // or when the user cancels.
  bool DoPreviews(int32_t idx = -7, TPreviewParams pp = 0);

  // ---- Parameters ----

  // Frame idx's parameter record; null without a container.
  TIOParams* Params(int32_t idx) const;
  int32_t ParamsCount() const;
  TIOMultiParams* ParamsList() const;
  // The first record's compression settings copied to all others.
  void DuplicateCompressionInfo(bool IncludePDFInfo);

  // ---- Parameters only: no pixels, no frames ----

  bool ParamsFromFile(const String& FileName, TIOFileType Format);
  bool ParamsFromFile(const String& FileName, bool bUseExtension);
  bool ParamsFromStream(TStream* Stream, TIOFileType Format);
  bool ParamsFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format);

  // ---- Dispatch ----

  bool LoadFromFile(const String& FileName, bool bCheckUnknown);
  bool LoadFromFile(const String& FileName, TIOFileType FileFormat);
  bool LoadFromFileFormat(const String& FileName, TIOFileType FileFormat);
  bool LoadFromFileAuto(const String& FileName);
  bool LoadFromStream(TStream* Stream, TIOFileType FileFormat);
  bool LoadFromStreamFormat(TStream* Stream, TIOFileType FileFormat);
  void LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format);
  // Names separated by "|".
  void LoadFromFiles(const String& FileName, bool AutoDetect, bool LoadWhenViewed);
  bool LoadFromURL(const String& URL);
  void SaveToFile(const String& FileName, TIOFileType FileFormat, bool SelectedOnly);
  void SaveToFile(const String& FileName, bool SelectedOnly = false);
  void SaveToStream(TStream* Stream, TIOFileType FileFormat, bool SelectedOnly = false);

  // ---- Per-format members ----
  // Loaders add frames at the insert position and return not Aborting;
  // savers write all frames (or the view's selected ones).

  bool LoadFromFileGIF(const String& FileName);
  bool LoadFromStreamGIF(TStream* Stream);
  // The file form is GIF89a looping for ever.
  void SaveToFileGIF(const String& FileName, bool SelectedOnly = false);
  void SaveToStreamGIF(TStream* Stream, bool SelectedOnly = false);
  bool LoadFromFileTIFF(const String& FileName);
  bool LoadFromStreamTIFF(TStream* Stream);
  void SaveToFileTIFF(const String& FileName, bool SelectedOnly = false);
  void SaveToStreamTIFF(TStream* Stream, bool SelectedOnly = false);
  bool LoadFromFileICO(const String& FileName);
  bool LoadFromStreamICO(TStream* Stream);
  // At most 32 frames are written.
  void SaveToFileICO(const String& FileName, bool SelectedOnly = false);
  void SaveToStreamICO(TStream* Stream, bool SelectedOnly = false);
  bool LoadFromFileCUR(const String& FileName);
  bool LoadFromStreamCUR(TStream* Stream);
  bool LoadFromFileDCX(const String& FileName);
  bool LoadFromStreamDCX(TStream* Stream);
  void SaveToFileDCX(const String& FileName, bool SelectedOnly = false);
  void SaveToStreamDCX(TStream* Stream, bool SelectedOnly = false);
  bool LoadFromFileDICOM(const String& FileName);
  bool LoadFromStreamDICOM(TStream* Stream);
  void SaveToFileDICOM(const String& FileName, bool SelectedOnly = false);
  void SaveToStreamDICOM(TStream* Stream, bool SelectedOnly = false);
  void SaveToFilePS(const String& FileName, bool SelectedOnly = false);
  void SaveToStreamPS(TStream* Stream, bool SelectedOnly = false);
  void SaveToFilePDF(const String& FileName, bool SelectedOnly = false);
  void SaveToStreamPDF(TStream* Stream, bool SelectedOnly = false);

  // ---- Sources of PDF pages, video frames and archives (other units) ----

  // PDF pages rendered at LoadWidth x LoadHeight (-1: the page's own size).
  bool LoadFromFilePDF(const String& FileName, int32_t LoadWidth, int32_t LoadHeight, const AnsiString& Password);
  bool LoadFromStreamPDF(TStream* Stream, int32_t LoadWidth, int32_t LoadHeight, const AnsiString& Password);
  // Every frame of an AVI video.
  bool LoadFromFileAVI(const String& FileName);
  bool LoadFromMediaFile(const String& FileName);
  void SaveToFileAVI(const String& FileName, const String& Codec, bool SelectedOnly, const String& SoundFile);
  // Every image of an archive.
  bool LoadFromFileZIP(const String& FileName, const AnsiString& Password);
  bool LoadFromStreamZIP(TStream* Stream, const AnsiString& Password);
  // Entries into DestFolder: one, the first Count of a list, or those of the
  // view's selection (SelectedOnly; else all).
  bool ExtractFromFileZIP(const String& FileName, int32_t FileIndex, const String& DestFolder, bool UseFullPath,
                          const AnsiString& Password);
  bool ExtractFromFileZIP(const String& FileName, const TCardinalArray& FileIndexes, int32_t Count,
                          const String& DestFolder, bool UseFullPath, const AnsiString& Password);
  bool ExtractFromFileZIP(const String& FileName, bool SelectedOnly, const String& DestFolder, bool UseFullPath,
                          const AnsiString& Password);
  bool ExtractFromStreamZIP(TStream* Stream, int32_t FileIndex, const String& DestFolder, bool UseFullPath,
                            const AnsiString& Password);
  bool ExtractFromStreamZIP(TStream* Stream, const TCardinalArray& FileIndexes, int32_t Count,
                            const String& DestFolder, bool UseFullPath, const AnsiString& Password);
  bool ExtractFromStreamZIP(TStream* Stream, bool SelectedOnly, const String& DestFolder, bool UseFullPath,
                            const AnsiString& Password);
  // The archive reader's progress: a total (IsMaximum) or a position, as
  // per cent through OnProgress; the result asks the reader to stop.
  bool RelayArchiveProgress(bool IsMaximum, int64_t Value);
  // Every page of the PDF on Stream as a frame, through the PDF library.
  void RenderPDFPages(TStream* Stream, int32_t Width, int32_t Height, const AnsiString& Password);

  // ---- Shared routines of the loaders and savers ----

  // Sets the task and passes it to the bound view.
  void SetProgressTask(TIETask Task);
  // OnProgress 100, OnFinishWork, task back to ietUnknown.
  virtual void DoFinishWork();
  // Refreshes the bound view.
  void Update();
  // A progress record: the component as sender, OnProgress, Aborting.
  TProgressRec MakeProgress();

  // Frame-access layer.
  int32_t NextInsertIndex() const;
  void InsertFrame(int32_t idx);
  void DeleteFrame(int32_t idx);
  void StoreFrame(int32_t idx, TIEBitmap* Bitmap);
  void CopyFrameTo(int32_t idx, TIEBitmap* Bitmap);
  TIEBitmap* GetFrameBitmap(int32_t idx, bool FullResolution);
  void ReleaseFrameBitmap(int32_t idx, bool SaveChanges);
  void NotifyFrameLoaded(int32_t idx);
  void LockViewPaint();
  void UnlockViewPaint();
  // The frames a saver writes: the view's selection with SelectedOnly and a
  // view bound, else every frame.
  int32_t SaveFrameCount(bool SelectedOnly) const;
  int32_t SaveFrameIndex(bool SelectedOnly, int32_t i) const;

  // The name a file loader is reading (empty outside one).
  const String& LoadingFileName() const { return fLoadingFileName; }
  void SetLoadingFileName(const String& Value) { fLoadingFileName = Value; }
  void SetLastFilename(const String& Value) { fLastFilename = Value; }
  // Turns the reason a codec recorded (ProgressFail) into LastError when the
  // operation failed and no reason is set yet; Fallback when it left none.
  void TakeFailure(const char* Fallback);

 private:
  void FreeOwnedContainer();

  TIEMIOView* fMView = nullptr;                       // not owned
  TIECustomMultiBitmap* fIEMBitmap = nullptr;         // owned when fIEMBitmapCreated
  std::unique_ptr<TIEMultiBitmap> fOwnIEMBitmap;      // the owned one, when any
  bool fIEMBitmapCreated = true;
  bool fSimplifiedParamsDialogs = true;
  TIOMPreviewsParams fPreviewsParams = 0;
  bool fPreviewFontEnabled = false;
  TFont fPreviewFont;
  int32_t fTwainNextToInsert = 0;
  String fAcquireSource;  // SANE device name; empty: the first one listed
  bool fAutoAdjustDPI = false;
  bool fFilteredAdjustDPI = false;
  TIEDitherMethod fDefaultDitherMethod = ieThreshold;
  bool fResetPrinter = true;
  bool fNativePixelFormat = false;
  TResampleFilter fPrintingFilterOnSubsampling = rfFastLinear;
  bool fPrintingMaintainAR = true;
  String fLoadingFileName;
  // The PDF file whose pages are drawn when their frames are asked for;
  // empty outside such a load (a stream, or a download's temporary copy).
  String fPdfPagesFile;
  String fLastFilename;
  bool fAllowMalformedPages = false;
  int64_t fZipProgressMax = 0;
  bool fAborting = false;
  String fLastError;
  TIOPrintPreviewParams fPrintPreviewParams;
  TIETask fProgressTask = ietUnknown;
};

// ---- Free functions ----

// The codes the multi-image road loads as many frames.
bool IEMIOFormatIsMultiFrame(TIOFileType FileType);
// The codes the multi-image road can save.
bool IEMIOCanSaveFormat(TIOFileType FileType);
