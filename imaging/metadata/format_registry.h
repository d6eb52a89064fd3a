// The file-type codes, every format's record (TIEFormatHandler) and the
// process-wide format registry: an ordered list of TIEFileFormatInfo entries
// that gives each code its display name, its extensions and whether it can
// be read and written, plus the lookups by code, extension and file name.
// Lookups return the first matching entry, so an entry added earlier wins;
// extensions are compared ignoring case and a leading dot.
//
// A format's record is filled beside its codec, in the codec's layer, and
// handed over by the start-up before it fills the list, so that every
// built-in format is named, known by extension and detected by content from
// the start. An entry's abilities are only what the library can really do
// with the format: what the record allows as far as its codec provides it.
// A format without a codec (none was built, or its outside library went
// away: IEUnregisterStandardCodec) has no read or write function: it is not
// offered as readable or writable, and the I/O front end refuses to load or
// save it, saying that the library has no codec for it.
//
// Threads: the list and the records have no lock. They are built at
// start-up, changed on the GUI thread only when codecs or plug-ins register,
// and only read elsewhere; lookups never write to them.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class TStream;
class TIEBitmap;
class TIOParams;
struct TProgressRec;

// Built-in file-type codes. A format added later declares its code beside
// its codec: nothing here lists it.
inline constexpr TIOFileType ioUnknown = 0;
inline constexpr TIOFileType ioTIFF = 1;
inline constexpr TIOFileType ioGIF = 2;
inline constexpr TIOFileType ioJPEG = 3;
inline constexpr TIOFileType ioPCX = 4;
inline constexpr TIOFileType ioBMP = 5;
inline constexpr TIOFileType ioICO = 6;
inline constexpr TIOFileType ioCUR = 7;
inline constexpr TIOFileType ioPNG = 8;
inline constexpr TIOFileType ioWMF = 9;
inline constexpr TIOFileType ioEMF = 10;
inline constexpr TIOFileType ioTGA = 11;
inline constexpr TIOFileType ioPXM = 12;
inline constexpr TIOFileType ioJP2 = 13;
inline constexpr TIOFileType ioJ2K = 14;
inline constexpr TIOFileType ioAVI = 15;  // known by extension only
inline constexpr TIOFileType ioWBMP = 16;
inline constexpr TIOFileType ioPS = 17;
inline constexpr TIOFileType ioPDF = 18;
inline constexpr TIOFileType ioDCX = 19;
inline constexpr TIOFileType ioRAW = 20;
inline constexpr TIOFileType ioBMPRAW = 21;
inline constexpr TIOFileType ioWMV = 22;   // known by extension only
inline constexpr TIOFileType ioMPEG = 23;  // known by extension only
inline constexpr TIOFileType ioPSD = 24;
inline constexpr TIOFileType ioIEV = 25;
inline constexpr TIOFileType ioLYR = 26;
inline constexpr TIOFileType ioALL = 27;
inline constexpr TIOFileType ioDICOM = 28;
inline constexpr TIOFileType ioHDP = 29;
inline constexpr TIOFileType ioSVG = 31;
inline constexpr TIOFileType ioDDS = 32;
inline constexpr TIOFileType ioHEIF = 33;
inline constexpr TIOFileType ioWEBP = 34;
// Other images of the system decoder: on this platform Qt's image readers,
// for the extensions of the WICFileTypes setting.
inline constexpr TIOFileType ioSYSTEM = 99;
// Codes of outside plug-ins.
inline constexpr TIOFileType ioPLUGINFIRST = 8193;
inline constexpr TIOFileType ioIMAGEMAGICK_PDF = 8196;
inline constexpr TIOFileType ioIMAGEMAGICK_WEBP = 8202;
inline constexpr TIOFileType ioIMAGEMAGICK_LAST = 8224;
inline constexpr TIOFileType ioZIPARCHIVE = 8292;
inline constexpr TIOFileType ioLEGACYPDF = 9222;

// Reads one image (or with ParamsOnly only its parameters) from the stream.
using TIEReadImageStream =
    std::function<void(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress, bool ParamsOnly)>;
// Writes the image to the stream.
using TIEWriteImageStream =
    std::function<void(TStream* Stream, TIEBitmap* Bitmap, TIOParams* IOParams, TProgressRec& Progress)>;
// Whether Head, the first bytes of a stream, starts an image of TryingFormat.
// Head is all the function may look at: it never reads beyond it.
using TIETryImageStream = std::function<bool(std::span<const uint8_t> Head, TIOFileType TryingFormat)>;
// Number of frames or pages in the stream; the stream position is restored.
using TIECountImageStream = std::function<int32_t(TStream* Stream)>;

// Number of frames, pages or items in the file; 0 when it cannot be read.
using TIECountImageFile = std::function<int32_t(const String& FileName)>;
// Reads image Params->ImageIndex of a format read by file name (the outside
// library opens the file itself); a failure is told through ProgressFail.
using TIEReadImageFile =
    std::function<void(const String& FileName, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress)>;

class TVazuzAdIO;

// One load of a format through the single-image front end, for a handler
// whose format is read by its own step rather than by a stream reader.
struct TIEFrontEndLoad {
  TStream* Stream = nullptr;  // null: the file FileName is read
  String FileName{};
  int32_t Width = -1;   // the size a page is drawn at; -1: its own
  int32_t Height = -1;
  int32_t Index = -1;   // the item of an archive; -1: the record's ImageIndex
  AnsiString Password{};  // of an encrypted document or archive, UTF-8
  bool ParamsOnly = false;
  bool Append = false;  // layer files: the layers join those the view shows
};
// Loads into the component's bitmap and record; false, with Aborting and
// LastError set, when it could not. Run under the component's work bracket
// by the step itself.
using TIEFrontEndLoadStep = std::function<bool(TVazuzAdIO& IO, const TIEFrontEndLoad& Load)>;

// One save of a format through the single-image front end.
struct TIEFrontEndSave {
  TStream* Stream = nullptr;  // null: the file FileName is written, safely
  String FileName{};
  bool SelectedOnly = false;  // layer files: only the view's selected layers
};
// Saves the component's image; failures set Aborting and LastError.
using TIEFrontEndSaveStep = std::function<void(TVazuzAdIO& IO, const TIEFrontEndSave& Save)>;

class TVazuzAdMIO;

// The multi-frame front end's steps: a format's own file or stream member
// of the component, loading every frame it holds (true when it did) or
// saving all frames, or only the selected ones. The file road and the stream
// road are apart because a format may have one without the other (video
// files load every frame in one pass from a file, frame by frame from a
// stream).
using TIEMultiLoadFileStep = std::function<bool(TVazuzAdMIO& MIO, const String& FileName)>;
using TIEMultiLoadStreamStep = std::function<bool(TVazuzAdMIO& MIO, TStream* Stream)>;
using TIEMultiSaveFileStep = std::function<void(TVazuzAdMIO& MIO, const String& FileName, bool SelectedOnly)>;
using TIEMultiSaveStreamStep = std::function<void(TVazuzAdMIO& MIO, TStream* Stream, bool SelectedOnly)>;

// ---- Content probes ----

// What a content probe looks at: the first bytes of the stream (up to 500
// from the position detection started at, fewer at the stream's end), the
// whole stream's size, and the stream itself, at that position, for a probe
// that reads further. Detection sets the position back after every probe.
struct TIEProbeInput {
  std::span<const uint8_t> Head;
  int64_t StreamSize = 0;
  TStream* Stream = nullptr;
};
// The code the content shows, or ioUnknown. A probe may answer another code
// than its record's (a TIFF structure may be camera raw); it may raise,
// which ends detection with nothing found.
using TIEContentProbeFunction = std::function<TIOFileType(const TIEProbeInput& Input)>;

// Where a probe stands in detection: every record's probes are asked in
// ascending order of these keys and the first that answers a code wins. The
// order is what tells formats with overlapping signatures apart (a TIFF
// structure before a JPEG start found further in, a bitmap's two letters
// late), so a probe takes the key of the test it is. A format added later
// takes a number between two keys (TIEProbeOrder(iepoPXM + 50)) without a
// name here.
enum TIEProbeOrder : int32_t {
  iepoJPEGStreamHeader = 100,  // the "JFIF" stream header record
  iepoGIF = 200,
  iepoPCXStreamHeader = 300,     // the "PCX2" stream header record
  iepoPCXOldStreamHeader = 400,  // the older "PCX" record
  iepoPCXFileHeader = 500,
  iepoTIFFStreamHeader = 600,  // the "TIFF" stream header record
  iepoHDP = 700,
  iepoTIFF = 800,  // a TIFF structure, or camera raw built as one
  iepoPNG = 900,
  iepoDICOM = 1000,
  iepoICO = 1100,
  iepoCUR = 1200,
  iepoTGA = 1300,
  iepoPXM = 1400,
  iepoJP2 = 1500,
  iepoJ2K = 1600,
  iepoAVI = 1700,
  iepoDCX = 1800,
  iepoWMF = 1900,
  iepoEMF = 2000,
  iepoPSD = 2100,
  iepoLayers = 2200,
  iepoJPEGStart = 2300,  // a JPEG start at the position or a little after it
  iepoBMP = 2400,
  // Not a record's: here detection asks the content tests of the registry's
  // added entries (TIEFileFormatInfo::TryFunction), in registry order.
  iepoAddedFormats = 2500,
  iepoCameraRaw = 2600,
  iepoPDF = 2700,
  iepoSVG = 2800,
  iepoWebP = 2900,
  // The system decoder's formats; its probes heed the WICFileTypes switch
  // ("-": no detection).
  iepoSystemDecoderDDS = 3000,
  iepoSystemDecoderHEIF = 3010,
  iepoSystemDecoderOther = 3020,
  iepoArchive = 3100,
};

struct TIEContentProbe {
  TIEProbeOrder Order = iepoAddedFormats;
  TIEContentProbeFunction Probe;
};

// A document written page by page (PDF, PostScript; the frames of a TIFF,
// GIF, icon, DCX or DICOM file) on a stream it borrows:
// pages are added one after another, then the document is completed once.
class TIEPageDocument {
 public:
  virtual ~TIEPageDocument() = default;
  // Adds Bitmap as the next page; the bitmap is read, never changed.
  virtual void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) = 0;
  // Completes the document; Params gives its title and information. A
  // failure stops Progress with its reason.
  virtual void Finish(TIOParams* Params, TProgressRec& Progress) = 0;
};
// Starts a document on Stream, which must outlive it, for Pages pages (-1:
// not known yet; a format that must name its frame count up front refuses
// then).
using TIEBeginPageDocument =
    std::function<std::unique_ptr<TIEPageDocument>(TStream* Stream, TIOParams* Params, int32_t Pages)>;

// A drawing (SVG, a metafile) read into Bitmap at an import size: both
// sides 0 or less give the drawing's own size, -1 on one side keeps its
// proportions, and MaintainAR fits it inside Width x Height. Params gets the
// drawing's size (an SVG's own, with its title and element count; a
// metafile's as drawn); with ParamsOnly nothing is drawn. False, with the
// reason in Error, when the drawing cannot be read; false with no reason at
// 0 x 0 when nothing was asked for (a metafile), which is no failure.
struct TIEDrawingImport {
  int32_t Width = 0, Height = 0;
  bool MaintainAR = false;
  bool ParamsOnly = false;
  // A drawing with an empty area of its own (a metafile) leaves it
  // transparent with WithAlpha, else fills it with Background.
  bool WithAlpha = false;
  TColor Background = clWhite;
};
using TIEImportDrawing = std::function<bool(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params,
                                            const TIEDrawingImport& Import, String& Error)>;

// Rewrites the file on Source into Destination with Tags in place of its
// own tag set (its own tags again when Tags is null), the pixel data copied
// as they are. False when Source cannot be read.
class TIEDicomTags;
using TIEInjectTags = std::function<bool(TStream* Source, const TIEDicomTags* Tags, TStream* Destination)>;

// The layers of the image view attached to IO written as a document of the
// format (SVG, PDF) on Stream. False, with nothing written, when IO has no
// view whose layers the format takes: the component's image is written then.
using TIEWriteViewLayers = std::function<bool(TVazuzAdIO& IO, TStream* Stream, TProgressRec& Progress)>;
// The same as the next page of Document, a document of the format in
// progress; false, with nothing added, when the component's image is the page.
using TIEAddViewLayersPage = std::function<bool(TVazuzAdIO& IO, TIEPageDocument& Document, TProgressRec& Progress)>;

// ---- How the front ends run a format ----

// The 12-byte record an image may follow on a stream: four letters, four
// zero bytes, the little-endian length of the image.
enum class TIEStreamRecord : uint8_t {
  None,
  // Looked for whatever the component's StreamHeaders says; without one the
  // image is read from where the stream stands (JPEG).
  Optional,
  // Expected when StreamHeaders is on, and refused when missing (TIFF, PCX).
  WhenStreamHeaders,
};

// Why the library will not read or write a format just now (an engine the
// settings switched off); an empty reason: it will.
struct TIECodecRefusal {
  String Why;
  // Refused without a reason and without a notification (a WebP load with
  // no WebP engine).
  bool Quiet = false;
  // The refusal closes the work bracket as aborted; false: it sets Aborting
  // and the reason only (a WebP save with no WebP engine).
  bool Notify = true;
};

// How the single-image front end runs the format's reader. The hooks see
// only the record and image, so a codec of any layer fills them.
struct TIELoadOptions {
  // Square pixels after the read when the component's AutoAdjustDPI is on.
  bool AdjustDPI = true;
  // A read buffer of this many bytes in front of a file (0: none), and in
  // front of a stream too when BufferStreams; with RelativeBuffer (or the
  // UseRelativeStreams setting when SettingsRelativeBuffer) the buffer
  // counts the position the read starts at as 0.
  int32_t ReadBuffer = 0;
  bool BufferStreams = false;
  bool RelativeBuffer = false;
  bool SettingsRelativeBuffer = false;
  TIEStreamRecord StreamRecord = TIEStreamRecord::None;
  const char* StreamRecordId = nullptr;  // "JFIF", "TIFF", "PCX2"
  // An older record of four bytes that carries no length ("PCX").
  const char* OlderStreamRecordId = nullptr;
  // Before the read: what the component knows that the reader needs (its
  // background colour, which PNG composes transparency over).
  std::function<void(TIOParams& Params, TColor Background)> Prepare;
  // After the read, the mask already in the image's alpha channel
  // (HadMask: the reader handed it over as one). May raise.
  std::function<void(TIOParams& Params, TIEBitmap& Bitmap, bool HadMask)> Complete;
  // The background colour the component takes from the file; false keeps
  // its own.
  std::function<bool(const TIOParams& Params, TColor& Background)> Background;
};

// How the single-image front end runs the format's writer.
enum class TIESaveOrder : uint8_t {
  Late,           // the file is created once the image is ready to write
  First,          // the file is created before the work starts
  FirstAborting,  // the same, Aborting set while it is created
};
struct TIEPixelRule {
  // ie1g and ie24RGB are written as they are, anything else becomes ie24RGB.
  bool Convert24 = false;
  // Pixel formats the writer takes; others are converted first (empty: any).
  TIEPixelFormats Allowed{};
};
struct TIESaveOptions {
  TIESaveOrder FileOrder = TIESaveOrder::Late;
  TIEPixelRule FilePixels, StreamPixels;
  // The image's alpha channel is brought in line before the write.
  std::function<bool(const TIOParams& Params)> SyncAlpha;
  // The code the record's bit depth is brought in line for (0: the format's).
  TIOFileType BitDepthCode = ioUnknown;
  // The JPEG marker list is brought in line with the record first.
  bool JpegMarkers = false;
  // The stream header record written before the image when StreamHeaders is
  // on (stream forms); with RecordOnlyOnSuccess only when the write did not fail.
  const char* StreamRecordId = nullptr;
  bool RecordOnlyOnSuccess = false;
  // A stream save replaces whatever the stream held (a DCX is written whole).
  bool StreamStartsEmpty = false;
  // The record as a file name asks for it (a PSB by its extension).
  std::function<void(TIOParams& Params, const String& FileName)> BeforeFileSave;
};

// How the multi-frame front end reads the format's frames.
struct TIEFrameOptions {
  // It walks the source itself, every frame read with the record's reader
  // (or frame reader); otherwise each frame is one load through the
  // single-image front end.
  bool Walk = false;
  // The frames are counted with the record's counter before the first is
  // read; otherwise each read tells the count in the record's ImageCount.
  bool CountFirst = false;
  // The walk reads once even when the count is 0, and keeps a frame read
  // while the count is 0 (KeepUncounted).
  bool AtLeastOnce = false;
  bool KeepUncounted = false;
  bool AdjustDPI = true;
  // A frame that fails does not end the walk when the component's
  // AllowMalformedPages is on.
  bool KeepsMalformed = false;
  // Frames drawn over the logical screen one after another, as an
  // animation player shows them (GIF).
  bool Composed = false;
  // Why a source's frames are not read at all (null: they are); the stream
  // position is the front end's to restore.
  std::function<const char*(TStream* Stream)> Refuse;
  // The frames' display time in milliseconds, as the first frame's record
  // tells it for the source (0 or less: the default).
  std::function<double(TIOParams& Params)> DelayTime;
};

// What a codec keeps between the frames of one walk over a source (where
// every frame starts), so that reading the frames in order reads it once.
class TIEFrameWalk {
 public:
  virtual ~TIEFrameWalk() = default;
};
class TIEMask;
// Reads frame Params->ImageIndex of the stream at its position: its pixels
// into Bitmap, its transparency into Mask (null: none) and the source's
// frame count into Count. Walk is empty at a walk's first frame and the
// codec's to keep until the walk ends.
using TIEReadFrameStream = std::function<void(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params,
                                              TProgressRec& Progress, std::unique_ptr<TIEMask>& Mask,
                                              int32_t& Count, std::unique_ptr<TIEFrameWalk>& Walk)>;

// Where a format stands in the registry's list of entries.
enum class TIEFormatListing : uint8_t {
  Listed,
  // Only where the system decoder is present, which it never is here.
  WithSystemDecoder,
  // Known to the front ends (by content, name or extension), with no entry.
  NotListed,
};

// One format's record: what it is, how it is told from other bytes, its
// codec, and how the two front ends run it. The registry's entry, detection,
// descriptions, the file-name lookup, both front ends and the per-format
// members read it; the codec's own layer fills it and the start-up hands it
// to the registry (IERegisterFormatHandler). Every part but the code may be
// empty.
struct TIEFormatHandler {
  // ---- The format ----
  TIOFileType Code = ioUnknown;
  String FullName;    // the registry entry's name: "Portable Network Graphics"
  String Label;       // the name messages give it: "PNG"; empty for plug-in codes
  String Extensions;  // without dots, ";"-separated, upper case: "PNG"
  TIEFormatListing Listing = TIEFormatListing::Listed;
  // What the format allows, whatever its codec offers: cursors are never
  // written, PostScript never read.
  bool CanRead = true;
  bool CanWrite = true;
  // A file holds several frames or pages.
  bool MultiFrame = false;
  // No signature tells it: a file whose content shows nothing is taken by
  // its extension (wireless bitmaps, MPEG and WMV video).
  bool KnownByExtension = false;
  // A video, read by file name; the file lists offer it only when asked.
  bool Video = false;
  // The image view's layers are saved from the view and loaded into it, so
  // neither needs an image of the component's (SavesFromView alone: PDF and
  // SVG documents may be written from a view's layers).
  bool LoadsIntoView = false;
  bool SavesFromView = false;
  // The component's fast loading through the system decoder takes it.
  bool FastSystemLoad = false;
  // Its parameters stand within a file's first bytes, so a head its reader
  // refuses is no image of the format whatever follows (TIFF may keep its
  // directories at the end: it is not judged by its head).
  bool ParamsAtStart = false;
  // One of the system decoder's formats: the front ends run it as the
  // system imaging component's (a read must give an image; the bit depth is
  // the component's; without a codec it is not available on this system).
  bool SystemDecoded = false;
  // The kinds of metadata the format carries.
  TIEMetaInfoItems Metadata;
  // The encoding detail a description gives ("LZW", "Interlaced"); empty:
  // none.
  std::function<String(const TIOParams& Params)> Detail;
  // The tests that tell the format from a stream's first bytes, each at its
  // key in the detection order.
  std::vector<TIEContentProbe> Probes;
  // The code a file name with one of the extensions is saved and read as
  // (a PDF only with a PDF engine, a video only when videos are asked for);
  // empty: the format's own.
  std::function<TIOFileType(bool AllowVideo)> NameCode;
  // The code of an outside plug-in that loads or saves the format in the
  // library's place when it is registered (ioUnknown: none).
  std::function<TIOFileType(bool Saving)> TakenOverBy;

  // ---- The codec ----
  // One image, Params->ImageIndex of the stream, and the frame count.
  TIEReadImageStream Read;
  TIEWriteImageStream Write;
  TIECountImageStream Count;
  // An image that follows the front end's stream header record (empty:
  // Read): a TIFF's offsets then count from the stream's start.
  TIEReadImageStream ReadAfterStreamRecord;
  // The frames of a source read in order in one pass (empty: Read, frame
  // by frame).
  TIEReadFrameStream ReadFrame;
  // A file of several frames or pages, added one by one (empty: one image
  // a file).
  TIEBeginPageDocument BeginDocument;
  // A format read by file name (the outside library opens the file itself).
  TIEReadImageFile ReadFile;
  TIECountImageFile CountFile;
  // The drawing reader of a vector format, read at a size.
  TIEImportDrawing ImportDrawing;
  // The tag rewriter of a format whose tags can be replaced without
  // decoding its pixels.
  TIEInjectTags InjectTags;
  // Why it cannot be used just now (empty: it can).
  std::function<TIECodecRefusal(bool Saving)> Refusal;

  // ---- The front ends ----
  TIELoadOptions Loading;
  TIESaveOptions Saving;
  TIEFrameOptions Frames;
  // A load or save step of the format's own, for a format the front end
  // cannot run through the reader and writer alone (a layer that stands
  // above the front end fills them). With LoadsWithoutCodec the step reads
  // the format by itself (an outside library opens the document or archive).
  TIEFrontEndLoadStep Load;
  bool LoadsWithoutCodec = false;
  TIEFrontEndSaveStep Save;
  // The multi-frame front end's own steps (video files, documents and
  // archives opened by an outside library). A download of the format is
  // read from a file of its own when MultiLoadsDownloadFromFile.
  TIEMultiLoadFileStep MultiLoadFile;
  TIEMultiLoadStreamStep MultiLoadStream;
  bool MultiLoadsDownloadFromFile = false;
  TIEMultiSaveFileStep MultiSaveFile;
  TIEMultiSaveStreamStep MultiSaveStream;
  // The document writer of an attached view's layers, and the page maker of
  // its layers in a document in progress.
  TIEWriteViewLayers WriteViewLayers;
  TIEAddViewLayersPage AddViewLayersPage;
};

// One registry entry.
class TIEFileFormatInfo {
 public:
  // An empty entry; the caller fills the fields.
  TIEFileFormatInfo() = default;
  // A plug-in's entry: every field given, InternalFormat false.
  TIEFileFormatInfo(TIOFileType FileType_, const String& FullName_, const String& Extensions_,
                    TIEReadImageStream ReadFunction_, TIEWriteImageStream WriteFunction_,
                    TIETryImageStream TryFunction_, TIECountImageStream CountFunction_);

  // Appends Info to the registry, which owns it from then on (a registry is
  // started when there is none). Returns the entry, still borrowed.
  static TIEFileFormatInfo* AddToRegistry(std::unique_ptr<TIEFileFormatInfo> Info);

  // Extensions without dots, ";"-separated, upper case as registered. For
  // code 99 this is always the current IEWICExtensionList().
  String Extensions() const;
  void SetExtensions(const String& Value) { fExtensions = Value; }
  // The first extension in lower case; empty when there is none.
  String SuitableExtension() const;

  TIOFileType FileType = ioUnknown;
  String FullName;
  // True for built-in entries: the I/O front end reads and writes them with
  // its own code chosen by FileType. False for plug-ins, whose functions it calls.
  bool InternalFormat = false;
  TIEReadImageStream ReadFunction;    // empty: cannot be read
  TIEWriteImageStream WriteFunction;  // empty: cannot be written
  TIETryImageStream TryFunction;      // empty: no content test
  TIECountImageStream CountFunction;  // empty: one frame

 private:
  String fExtensions;
};

// ---- The registry list ----

// Whether a registry exists (between IERegisterStandardFormats and IEFreeFileFormats).
bool IEFileFormatsRegistered();
// Entries in registration order; 0 without a registry.
int32_t IEFileFormatCount();
// The entry at Index; null outside 0..Count-1.
TIEFileFormatInfo* IEGetFileFormat(int32_t Index);

// Removes and frees the first entry with that code; nothing when there is none.
void IERemoveFileFormat(TIOFileType FileType);
// Appends a built-in entry (InternalFormat true, a content test that always
// answers false, a do-nothing marker for each ability it has). Does nothing
// and returns null when both CanRead and CanWrite are false.
TIEFileFormatInfo* IEAddStandardFormat(TIOFileType FileType, const String& FullName, const String& Extensions,
                                       bool CanRead, bool CanWrite, TIECountImageStream CountFunction);
// Starts a new registry (dropping the old one) and appends the entry of
// every listed record, in the records' order, code 99 last.
void IERegisterStandardFormats();
// Frees every entry and the registry.
void IEFreeFileFormats();

// ---- Format records ----

// Hands a format's record to the registry in place of the one its code had,
// which keeps its place: records stay in the order they first came, and the
// registry lists its entries in that order (code 99 last). When the
// registry exists the code's entry follows at once, inserted at its place
// when it was removed. An entry offers the abilities the format allows as
// far as the record's codec provides them; without a codec it is listed,
// named and detected, but not offered for reading or writing.
void IERegisterFormatHandler(TIEFormatHandler Handler);
// The record of the code, null when there is none; borrowed until the
// code's record is registered again or withdrawn.
const TIEFormatHandler* IEFormatHandler(TIOFileType FileType);
// The codes of every record, in their order.
std::vector<TIOFileType> IEFormatHandlerCodes();
// Every record's content probes in the order detection asks them: by
// ascending key, probes of one key in record order. Borrowed until a record
// is registered again or withdrawn.
std::vector<const TIEContentProbe*> IEContentProbes();

// A codec for a code that has a record hands over its procedures; either
// may be empty (the codec reads only, or writes only). They replace the
// record's whole codec (its frame reader, drawing reader and page documents
// go: the front ends read and write through these; a format written as a
// file of frames is then written as a file of one frame, and refuses more
// with a reason). An ability the format does not allow
// is not offered even with a procedure (cursors are never written). A code
// without a record is ignored.
void IERegisterStandardCodec(TIOFileType FileType, TIEReadImageStream ReadFunction,
                             TIEWriteImageStream WriteFunction, TIECountImageStream CountFunction = {});
// Withdraws a codec (an outside library went away): the record keeps what
// the format is, its probes and the front ends' steps that read through the
// codec, but nothing reads or writes the format any more; its entry stays,
// without read or write function.
void IEUnregisterStandardCodec(TIOFileType FileType);
// Whether the code's record has a codec.
bool IEHasStandardCodec(TIOFileType FileType);

// The registry reads two settings: WICFileTypes ("*.jxr;*.nef"; "-" switches
// the system decoder's detection off) and whether a PDF engine can load.

// The process-wide vector-objects switch: a vector-objects component would
// set it; nothing in this system does, so it stays false.
bool IEVectorObjectsEnabled();
void IESetVectorObjectsEnabled(bool Value);

// ---- Lookups ----

// Whether the registry holds an entry for the code.
bool IEFormatRegistered(TIOFileType FileType);

// The first entry of the code; null for 0 and unknown codes.
TIEFileFormatInfo* IEFormatInfoFromType(TIOFileType FileType);
// The entry of an extension (leading dot optional, case ignored). An
// extension named by the WICFileTypes setting belongs to code 99, whose entry
// may be absent: the system decoder's list is asked before the registry.
TIEFileFormatInfo* IEFormatInfoFromExtension(const String& Extension);
// The Index-th extension (from 0) of the code as registered; empty when the
// code is unknown, Index is negative or the list is shorter.
String IEGetFileTypeExtension(TIOFileType FileType, int32_t Index);
// Extensions of the code, counted up to the first empty one.
int32_t IEGetFileTypeExtensionCount(TIOFileType FileType);
// The WICFileTypes setting without "*" and "." in upper case.
String IEWICExtensionList();
// The registry entry's code; else the code of an unlisted record known by
// its extension alone (23 for .mpeg, .mpg, .mp4 and .mkv, 22 for .wmv); 0
// otherwise.
TIOFileType IEFileTypeFromExtension(const String& Extension);
TIOFileType IEFileTypeFromFileName(const String& FileName);
// The entry can be loaded: it has a stream reader, or its record a drawing
// reader or a load step that reads the format by itself (documents and
// archives opened by an outside library, layer files).
bool IEFormatCanLoad(const TIEFileFormatInfo& Entry);
// The record's codec reads the format: a stream, frame, drawing or file
// reader, or a load step that reads by itself.
bool IEFormatRecordCanLoad(const TIEFormatHandler& Record);
// Judges the file name's extension only: videos (records marked Video) give
// IncludeVideo; PDF needs
// a PDF loading engine; codes 25 and 27 follow the vector-objects switch;
// any other entry counts when it can be read.
bool IECanReadFile(const String& FileName, bool IncludeVideo);
// The kinds of metadata a format can carry, as its record tells.
TIEMetaInfoItems IEFileTypeSupportedInfo(TIOFileType FileType);
