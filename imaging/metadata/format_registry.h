// The file-type codes and the process-wide format registry: an ordered list
// of TIEFileFormatInfo entries that gives each code its display name, its
// extensions and whether it can be read and written, plus the lookups by code,
// extension and file name. Lookups return the first matching entry, so an
// entry added earlier wins; extensions are compared ignoring case and a
// leading dot.
//
// Every built-in format has its entry from the start, so that it is named,
// known by extension and detected by content. Its abilities are only what the
// library can really do with it: its codec hands its procedures over with
// IERegisterStandardCodec (the start-up hands the built-in codecs over before
// it fills the list; others come later at run time), and each built-in
// entry gets only the abilities that both the format table and a codec
// provide. A format without a codec has no read or write function: it is not
// offered as readable or writable, and the I/O front end refuses to load or
// save it, saying that the library has no codec for it.
//
// Threads: the list has no lock. It is built at start-up, changed on the GUI
// thread only when codecs or plug-ins register, and only read elsewhere;
// lookups never write to it.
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

// Built-in file-type codes.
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
// than its handler's (a TIFF structure may be camera raw); it may raise,
// which ends detection with nothing found.
using TIEContentProbeFunction = std::function<TIOFileType(const TIEProbeInput& Input)>;

// Where a probe stands in detection: every handler's probes are asked in
// ascending order of these keys and the first that answers a code wins. The
// order is what tells formats with overlapping signatures apart (a TIFF
// structure before a JPEG start found further in, a bitmap's two letters
// late), so a probe takes the key of the test it is.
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
  // Not a handler's: here detection asks the content tests of the registry's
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

// A document written page by page (PDF, PostScript) on a stream it borrows:
// pages are added one after another, then the document is completed once.
class TIEPageDocument {
 public:
  virtual ~TIEPageDocument() = default;
  // Adds Bitmap as the next page; the bitmap is read, never changed.
  virtual void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) = 0;
  // Completes the document; Params gives its title and information.
  virtual void Finish(TIOParams* Params) = 0;
};
// Starts a document on Stream, which must outlive it.
using TIEBeginPageDocument = std::function<std::unique_ptr<TIEPageDocument>(TStream* Stream, TIOParams* Params)>;

// A drawing (SVG) read into Bitmap at an import size: both sides 0 or less
// give the drawing's own size, -1 on one side keeps its proportions, and
// MaintainAR fits it inside Width x Height. Params gets the drawing's own
// size, its title and element count; with ParamsOnly nothing is drawn. False,
// with the reason in Error, when the drawing cannot be read.
struct TIEDrawingImport {
  int32_t Width = 0, Height = 0;
  bool MaintainAR = false;
  bool ParamsOnly = false;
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

// What the library knows of doing with one format: the stream reader and
// writer and frame count the registry entry offers, the reader and frame
// count by file name, the single-image and multi-frame front ends' own
// load and save steps, and the probes that tell the format from a stream's
// first bytes. Every part may be empty.
struct TIEFormatHandler {
  TIEReadImageStream Read;
  TIEWriteImageStream Write;
  TIECountImageStream Count;
  TIEReadImageFile ReadFile;
  TIECountImageFile CountFile;
  TIEFrontEndLoadStep Load;
  // The load step reads the format by itself (an outside library opens the
  // document or archive), so the format loads without a stream reader.
  bool LoadsWithoutCodec = false;
  TIEFrontEndSaveStep Save;
  TIEMultiLoadFileStep MultiLoadFile;
  TIEMultiLoadStreamStep MultiLoadStream;
  // A download of the format is read from a file of its own rather than by
  // MultiLoadStream from memory (the outside library opens the file).
  bool MultiLoadsDownloadFromFile = false;
  TIEMultiSaveFileStep MultiSaveFile;
  TIEMultiSaveStreamStep MultiSaveStream;
  // Kept with the code while codecs come and go: a format is detected (and
  // named when it cannot be read) whether or not its codec is in.
  std::vector<TIEContentProbe> Probes;
  // A document of pages added one by one (empty: the format has none).
  TIEBeginPageDocument BeginDocument;
  // The drawing reader of a vector format (empty: none).
  TIEImportDrawing ImportDrawing;
  // The tag rewriter of a format whose tags can be replaced without
  // decoding its pixels (empty: none).
  TIEInjectTags InjectTags;
  // The document writer of an attached view's layers, and the page maker of
  // its layers in a document in progress (empty: none).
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
// Starts a new registry (dropping the old one) and appends every built-in
// entry, in the registry's fixed order, code 99 last.
void IERegisterStandardFormats();
// Frees every entry and the registry.
void IEFreeFileFormats();

// ---- Codecs of the built-in formats ----

// A codec of a built-in code hands over its procedures; either may be empty
// (the codec reads only, or writes only). An ability the format table does not
// give the code is not offered even with a procedure (cursors are never
// written). When the registry exists already, the code's entry gains the
// abilities at once, or is inserted at its place among the built-in entries
// when it was removed.
// A code that is not built in is ignored.
void IERegisterStandardCodec(TIOFileType FileType, TIEReadImageStream ReadFunction,
                             TIEWriteImageStream WriteFunction, TIECountImageStream CountFunction = {});
// Hands over a format's whole handler: its stream parts enable the entry as
// IERegisterStandardCodec does (for a built-in code), its file count and load
// step are what IEFormatHandler answers. A code that is not built in keeps
// only the file count and load step.
void IERegisterFormatHandler(TIOFileType FileType, TIEFormatHandler Handler);
// The handler of the code, null when none was handed over; borrowed until
// the code's handler is registered again or withdrawn.
const TIEFormatHandler* IEFormatHandler(TIOFileType FileType);
// Every handler's content probes in the order detection asks them: by
// ascending key, probes of one key by code. Borrowed until a handler is
// registered again or withdrawn.
std::vector<const TIEContentProbe*> IEContentProbes();
// Withdraws a codec (an outside library went away): the code's built-in entry
// stays, without read or write function.
void IEUnregisterStandardCodec(TIOFileType FileType);
// Whether a codec is registered for the code.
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
// The registry entry's code; else 23 for .mpeg, .mpg, .mp4 and .mkv, 22 for
// .wmv, 0 otherwise.
TIOFileType IEFileTypeFromExtension(const String& Extension);
TIOFileType IEFileTypeFromFileName(const String& FileName);
// The entry can be loaded: it has a stream reader, or its handler's load
// step reads the format by itself (documents and archives opened by an
// outside library, layer files).
bool IEFormatCanLoad(const TIEFileFormatInfo& Entry);
// Judges the file name's extension only: videos give IncludeVideo; PDF needs
// a PDF loading engine; codes 25 and 27 follow the vector-objects switch;
// any other entry counts when it can be read.
bool IECanReadFile(const String& FileName, bool IncludeVideo);
// The kinds of metadata a format can carry.
TIEMetaInfoItems IEFileTypeSupportedInfo(TIOFileType FileType);
