// The JPEG codec object over libjpeg. Every library call runs under the
// error manager's jump buffer: a fatal library error jumps back into the
// operation that made the call, which raises EIEException with the library's
// message. No C++ object with a destructor lives between the jump buffer and
// the library call, so the jump skips nothing that needs cleaning up.
#include "imaging/jpeg/jpeg_adapter.h"

#include "imaging/jpeg/codec_library.h"
#include "imaging/metadata/codec_stream_provider.h"
#include "imaging/pixel/ie_types.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <sys/mman.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// A stream that keeps producing warnings, or a progressive stream with an
// absurd number of scans, is stopped: decoding it would only burn time.
constexpr long kMaxWarnings = 10000;
constexpr int kMaxScans = 1000;
// libjpeg's decompressor state at rest (DSTATE_START of its internals).
constexpr int kDecompStateStart = 200;

struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool armed;
  int lastWarningCode;
  char message[JMSG_LENGTH_MAX];
};
static_assert(std::is_standard_layout_v<TErrorManager>);

[[noreturn]] void JumpOut(TErrorManager* err) {
  if (err->armed) {
    err->armed = false;
    std::longjmp(err->jump, 1);
  }
  // A library call outside a guarded operation cannot happen: every call is
  // guarded. Should it happen, ending the process beats running on corrupt state.
  std::abort();
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  err->pub.format_message(cinfo, err->message);
  JumpOut(err);
}

[[noreturn]] void FailWith(j_common_ptr cinfo, const char* text) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  JumpOut(err);
}

void EmitMessage(j_common_ptr cinfo, int msg_level) {
  auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  if (msg_level < 0) {
    err->pub.num_warnings++;
    err->lastWarningCode = err->pub.msg_code;
    if (err->pub.num_warnings > kMaxWarnings) FailWith(cinfo, "Too many warnings in JPEG data");
  }
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) FailWith(cinfo, "Too many scans in JPEG data");
  }
}

J_COLOR_SPACE ToLib(IEJ_COLOR_SPACE v) {
  switch (v) {
    case IEJCS_GRAYSCALE: return JCS_GRAYSCALE;
    case IEJCS_RGB: return JCS_RGB;
    case IEJCS_YCbCr: return JCS_YCbCr;
    case IEJCS_CMYK: return JCS_CMYK;
    case IEJCS_YCCK: return JCS_YCCK;
    default: return JCS_UNKNOWN;
  }
}

IEJ_COLOR_SPACE FromLib(J_COLOR_SPACE v) {
  switch (v) {
    case JCS_GRAYSCALE: return IEJCS_GRAYSCALE;
    case JCS_RGB: return IEJCS_RGB;
    case JCS_YCbCr: return IEJCS_YCbCr;
    case JCS_CMYK: return IEJCS_CMYK;
    case JCS_YCCK: return IEJCS_YCCK;
    default: return IEJCS_UNKNOWN;
  }
}

J_DCT_METHOD ToLib(IEJ_DCT_METHOD v) {
  switch (v) {
    case IEJDCT_IFAST: return JDCT_IFAST;
    case IEJDCT_FLOAT: return JDCT_FLOAT;
    default: return JDCT_ISLOW;
  }
}

}  // namespace

struct TIELibJPEG::TContext {
  // Library structures, owned; "created" once jpeg_create_* ran on them.
  std::unique_ptr<jpeg_decompress_struct> dinfo;
  bool dinfoCreated = false;
  std::unique_ptr<TErrorManager> jerr;
  jpeg_saved_marker_ptr markers = nullptr;
  std::unique_ptr<jpeg_compress_struct> cinfo;
  bool cinfoCreated = false;
  bool blueFirstInput = false;
  jpeg_progress_mgr progress{};
  // Lossless transform settings.
  struct TTransform {
    int32_t transform = 0;
    bool trim = false, forceGrayscale = false;
    uint32_t xoffs = 0, yoffs = 0, newWidth = 0, newHeight = 0;
    // Worked out from the source header (JTransformRequestWorkspace).
    int numComponents = 0;
    uint32_t outWidth = 0, outHeight = 0;
    uint32_t iMCUWidth = 8, iMCUHeight = 8;
    uint32_t xCropIMCUs = 0, yCropIMCUs = 0;
    // The transformed image is never held whole: the compressor reads each
    // output component through a handle of ours, a few iMCU rows at a time,
    // and those rows are made from the source's coefficients when it asks.
    // A whole second copy of the coefficients would cost as much memory as
    // the source again, and its first touch of every page more time than
    // the rearranging itself.
    struct TOutputRows {
      JDIMENSION cols = 0, rows = 0;  // of the component, in blocks, whole iMCUs
      JDIMENSION accessRows = 0;      // the most rows one access asks for
      JDIMENSION first = 0, count = 0;  // the rows made last, empty at first
      std::unique_ptr<JBLOCK[]> blocks;
      std::vector<JBLOCKROW> rowPointers;
      // Per row made: its source row (turned: source column), and 2 when it
      // is mirrored top to bottom.
      std::vector<uint32_t> sourceLine;
      std::vector<uint8_t> mirroredY;
      // Per column: its source column (turned: source row), and 1 when it is
      // mirrored left to right.
      std::vector<uint32_t> sourceColumn;
      std::vector<uint8_t> mirroredX;
    };
    TOutputRows output[MAX_COMPONENTS];
    bool transformed = false;  // a transform other than "none": the handles stand in for the source
    bool ready = false;        // JTransformExecuteTransformation ran: the handles may be read
    j_decompress_ptr source = nullptr;
    jvirt_barray_ptr* sourceArrays = nullptr;
    // The compressor whose array access goes through the handles, and the
    // library's own access, which every other array still uses.
    j_compress_ptr hooked = nullptr;
    decltype(jpeg_memory_mgr::access_virt_barray) libraryAccess = nullptr;
    // What the compressor is given as the output's coefficient arrays: the
    // addresses of output[], which it only hands back to the access.
    jvirt_barray_ptr handles[MAX_COMPONENTS] = {};

    // The source's coefficients, in memory of our own instead of the
    // library's pool: fresh anonymous pages are zero already (the library
    // would clear them once more) and are mapped in one call instead of one
    // fault per page, which the first touch of a large pool otherwise costs.
    struct TSourceArray {
      JDIMENSION blocksPerRow = 0, rows = 0, maxAccess = 0;
      void* memory = nullptr;
      size_t bytes = 0;
      JBLOCKROW* rowPointers = nullptr;  // at the start of memory
    };
    TSourceArray sourceStore[MAX_COMPONENTS];
    int sourceStoreCount = 0;
    // The decompressor whose arrays are ours, and the library's own methods.
    j_decompress_ptr hookedSource = nullptr;
    decltype(jpeg_memory_mgr::request_virt_barray) libraryRequest = nullptr;
    decltype(jpeg_memory_mgr::realize_virt_arrays) libraryRealize = nullptr;
    decltype(jpeg_memory_mgr::access_virt_barray) librarySourceAccess = nullptr;

    TTransform() = default;
    TTransform(const TTransform&) = delete;
    TTransform& operator=(const TTransform&) = delete;
    ~TTransform() {
      for (TSourceArray& a : sourceStore)
        if (a.memory != nullptr) ::munmap(a.memory, a.bytes);
    }
  };
  std::unique_ptr<TTransform> transformoption;
  int32_t copyOption = 0;

  TErrorManager* Err() {
    if (!jerr) throw EIEException("JPEG error manager missing");
    return jerr.get();
  }
  j_decompress_ptr D() {
    if (!dinfo || !dinfoCreated) throw EIEException("JPEG decompressor missing");
    return dinfo.get();
  }
  j_compress_ptr C() {
    if (!cinfo || !cinfoCreated) throw EIEException("JPEG compressor missing");
    return cinfo.get();
  }
};

namespace {

// Runs f under the error manager's jump buffer; a library error raises.
template <class F>
auto Guard(TErrorManager* err, F f) -> decltype(f()) {
  if (setjmp(err->jump) != 0) throw EIEException(String::fromLatin1(err->message));
  err->armed = true;
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    err->armed = false;
  } else {
    auto r = f();
    err->armed = false;
    return r;
  }
}

}  // namespace

TIELibJPEG::TIELibJPEG() : fContext(std::make_unique<TContext>()) {}

TIELibJPEG::~TIELibJPEG() {
  // Whatever the caller did not release goes now.
  if (fContext->dinfoCreated) {
    IEJpegReleaseSource(fContext->dinfo.get());
    jpeg_destroy_decompress(fContext->dinfo.get());
  }
  if (fContext->cinfoCreated) {
    IEJpegReleaseDest(fContext->cinfo.get());
    jpeg_destroy_compress(fContext->cinfo.get());
  }
}

// ---- Structures and error manager ----

void TIELibJPEG::Decomp_AllocDecompStruct() {
  IECodecLibraryAvailable(true);
  Decomp_DestroyDecompress();
  fContext->dinfo = std::make_unique<jpeg_decompress_struct>();
  std::memset(fContext->dinfo.get(), 0, sizeof(jpeg_decompress_struct));
}

void TIELibJPEG::Decomp_FreeDecompStruct() {
  Decomp_DestroyDecompress();
  fContext->markers = nullptr;
  fContext->dinfo.reset();
}

void TIELibJPEG::CreateErrorManager(bool*) {
  IECodecLibraryAvailable(true);
  auto e = std::make_unique<TErrorManager>();
  std::memset(e.get(), 0, sizeof(TErrorManager));
  jpeg_std_error(&e->pub);
  e->pub.error_exit = ErrorExit;
  e->pub.emit_message = EmitMessage;
  e->pub.output_message = OutputMessage;
  fContext->jerr = std::move(e);
  if (fContext->dinfo) fContext->dinfo->err = &fContext->jerr->pub;
  if (fContext->cinfo) fContext->cinfo->err = &fContext->jerr->pub;
}

void TIELibJPEG::FreeErrorManager() {
  // The structures keep using the manager until they are destroyed.
  if (fContext->dinfoCreated || fContext->cinfoCreated) return;
  if (fContext->dinfo) fContext->dinfo->err = nullptr;
  if (fContext->cinfo) fContext->cinfo->err = nullptr;
  fContext->jerr.reset();
}

void TIELibJPEG::Decomp_SetErrorManager() {
  if (!fContext->dinfo) throw EIEException("JPEG decompressor missing");
  fContext->dinfo->err = &fContext->Err()->pub;
}

void TIELibJPEG::DisableAbortings() {}

int32_t TIELibJPEG::GetNumWarnings() { return fContext->jerr ? int32_t(fContext->jerr->pub.num_warnings) : 0; }

int32_t TIELibJPEG::GetErrMsgCode() { return fContext->jerr ? fContext->jerr->lastWarningCode : 0; }

// ---- Decompression set-up ----

void TIELibJPEG::Decomp_CreateDecompress() {
  if (!fContext->dinfo) throw EIEException("JPEG decompressor missing");
  TErrorManager* err = fContext->Err();
  fContext->dinfo->err = &err->pub;
  j_decompress_ptr d = fContext->dinfo.get();
  Guard(err, [d] { jpeg_create_decompress(d); });
  fContext->dinfoCreated = true;
  d->mem->max_memory_to_use = long(kJpegLibraryMaxMemory);
  fContext->progress.progress_monitor = ProgressMonitor;
  d->progress = &fContext->progress;
}

void TIELibJPEG::Decomp_DestroyDecompress() {
  if (!fContext->dinfoCreated) return;
  fContext->markers = nullptr;
  IEJpegReleaseSource(fContext->dinfo.get());
  jpeg_destroy_decompress(fContext->dinfo.get());
  fContext->dinfoCreated = false;
}

void TIELibJPEG::Decomp_SetupReadStream(TStream* stream, bool*) {
  j_decompress_ptr d = fContext->D();
  TErrorManager* err = fContext->Err();
  if (stream == nullptr) throw EIEException("JPEG stream missing");
  // A codec kept from an image that stopped half-way starts clean (its tables stay).
  if (d->global_state != kDecompStateStart) Guard(err, [d] { jpeg_abort_decompress(d); });
  fContext->markers = nullptr;
  IEJpegSetSource(d, std::make_shared<TIEVCLStreamProvider>(stream));
}

void TIELibJPEG::Decomp_CleanupReadStream() {}

void TIELibJPEG::Decomp_ReadHeader(bool requireImage) {
  j_decompress_ptr d = fContext->D();
  Guard(fContext->Err(), [d, requireImage] { jpeg_read_header(d, requireImage ? TRUE : FALSE); });
}

void TIELibJPEG::Decomp_SaveMarkers(int32_t markerCode, uint32_t lengthLimit) {
  j_decompress_ptr d = fContext->D();
  if (markerCode != JPEG_COM && (markerCode < JPEG_APP0 || markerCode > JPEG_APP0 + 15))
    throw EIEException("JPEG marker code out of range");
  Guard(fContext->Err(), [d, markerCode, lengthLimit] { jpeg_save_markers(d, markerCode, lengthLimit); });
}

void TIELibJPEG::Decomp_StartDecompress() {
  j_decompress_ptr d = fContext->D();
  Guard(fContext->Err(), [d] { jpeg_start_decompress(d); });
}

// ---- Output ----

int32_t TIELibJPEG::Decomp_GetOutputWidth() { return int32_t(fContext->D()->output_width); }
int32_t TIELibJPEG::Decomp_GetOutputHeight() { return int32_t(fContext->D()->output_height); }
int32_t TIELibJPEG::Decomp_GetOutputComponents() { return fContext->D()->output_components; }
int32_t TIELibJPEG::Decomp_GetOutputScanline() { return int32_t(fContext->D()->output_scanline); }

uint32_t TIELibJPEG::Decomp_ReadScanlines(uint8_t** scanlines, uint32_t max_lines) {
  j_decompress_ptr d = fContext->D();
  return Guard(fContext->Err(), [d, scanlines, max_lines] {
    return uint32_t(jpeg_read_scanlines(d, reinterpret_cast<JSAMPARRAY>(scanlines), max_lines));
  });
}

void TIELibJPEG::Decomp_FinishDecompress() {
  j_decompress_ptr d = fContext->D();
  fContext->markers = nullptr;
  Guard(fContext->Err(), [d] { jpeg_finish_decompress(d); });
}

// ---- Header values and decoding choices ----

void TIELibJPEG::Decomp_SetOutColorSpace(IEJ_COLOR_SPACE Value) {
  J_COLOR_SPACE cs = ToLib(Value);
  if (cs == JCS_RGB) cs = JCS_EXT_BGR;
  fContext->D()->out_color_space = cs;
}
IEJ_COLOR_SPACE TIELibJPEG::Decomp_GetOutColorSpace() {
  const J_COLOR_SPACE cs = fContext->D()->out_color_space;
  return cs == JCS_EXT_BGR ? IEJCS_RGB : FromLib(cs);
}
IEJ_COLOR_SPACE TIELibJPEG::Decomp_GetJpegColorSpace() { return FromLib(fContext->D()->jpeg_color_space); }
bool TIELibJPEG::Decomp_ColorSpaceMarked() {
  const j_decompress_ptr d = fContext->D();
  return d->saw_JFIF_marker || d->saw_Adobe_marker;
}
void TIELibJPEG::Decomp_SetJpegColorSpace(IEJ_COLOR_SPACE Value) { fContext->D()->jpeg_color_space = ToLib(Value); }
void TIELibJPEG::Decomp_SetDCTMethod(IEJ_DCT_METHOD Value) { fContext->D()->dct_method = ToLib(Value); }
uint8_t TIELibJPEG::Decomp_GetDensityUnit() { return fContext->D()->density_unit; }
uint16_t TIELibJPEG::Decomp_GetXDensity() { return fContext->D()->X_density; }
uint16_t TIELibJPEG::Decomp_GetYDensity() { return fContext->D()->Y_density; }
bool TIELibJPEG::Decomp_GetProgressiveMode() { return fContext->D()->progressive_mode != 0; }
uint32_t TIELibJPEG::Decomp_GetImageWidth() { return fContext->D()->image_width; }
uint32_t TIELibJPEG::Decomp_GetImageHeight() { return fContext->D()->image_height; }

void TIELibJPEG::Decomp_SetScale(uint32_t num, uint32_t den) {
  j_decompress_ptr d = fContext->D();
  if (num == 0 || den == 0) throw EIEException("JPEG scale out of range");
  d->scale_num = num;
  d->scale_denom = den;
}

// ---- Saved markers ----

void TIELibJPEG::Decomp_GetMarkerList() { fContext->markers = fContext->D()->marker_list; }
uint8_t TIELibJPEG::GetMarkerID() { return fContext->markers ? fContext->markers->marker : 0; }
const uint8_t* TIELibJPEG::GetMarkerData() { return fContext->markers ? fContext->markers->data : nullptr; }
uint32_t TIELibJPEG::GetMarkerLength() { return fContext->markers ? fContext->markers->data_length : 0; }
void TIELibJPEG::GetMarkerNext() {
  if (fContext->markers) fContext->markers = fContext->markers->next;
}
bool TIELibJPEG::HasMarkers() { return fContext->markers != nullptr; }

// ---- Compression set-up ----

void TIELibJPEG::Comp_AllocCompStruct() {
  IECodecLibraryAvailable(true);
  Comp_DestroyCompress();
  fContext->cinfo = std::make_unique<jpeg_compress_struct>();
  std::memset(fContext->cinfo.get(), 0, sizeof(jpeg_compress_struct));
}

void TIELibJPEG::Comp_FreeCompStruct() {
  Comp_DestroyCompress();
  fContext->cinfo.reset();
}

void TIELibJPEG::Comp_SetErrorManager() {
  if (!fContext->cinfo) throw EIEException("JPEG compressor missing");
  fContext->cinfo->err = &fContext->Err()->pub;
}

void TIELibJPEG::Comp_CreateCompress() {
  if (!fContext->cinfo) throw EIEException("JPEG compressor missing");
  TErrorManager* err = fContext->Err();
  fContext->cinfo->err = &err->pub;
  j_compress_ptr c = fContext->cinfo.get();
  Guard(err, [c] { jpeg_create_compress(c); });
  fContext->cinfoCreated = true;
}

void TIELibJPEG::Comp_DestroyCompress() {
  if (!fContext->cinfoCreated) return;
  // An unfinished compression leaves what it produced in the stream.
  IEJpegFlushDest(fContext->cinfo.get());
  IEJpegReleaseDest(fContext->cinfo.get());
  jpeg_destroy_compress(fContext->cinfo.get());
  fContext->cinfoCreated = false;
}

void TIELibJPEG::Comp_SetupWriteStream(TStream* stream, bool*) {
  j_compress_ptr c = fContext->C();
  if (stream == nullptr) throw EIEException("JPEG stream missing");
  IEJpegSetDest(c, std::make_shared<TIEVCLStreamProvider>(stream));
}

void TIELibJPEG::Comp_CleanupWriteStream() {}

// ---- Compression parameters ----

void TIELibJPEG::Comp_SetImageWidth(int32_t Value) {
  if (Value < 0) throw EIEException("JPEG image width out of range");
  fContext->C()->image_width = JDIMENSION(Value);
}
void TIELibJPEG::Comp_SetImageHeight(int32_t Value) {
  if (Value < 0) throw EIEException("JPEG image height out of range");
  fContext->C()->image_height = JDIMENSION(Value);
}
void TIELibJPEG::Comp_SetInputComponents(int32_t Value) { fContext->C()->input_components = Value; }
void TIELibJPEG::Comp_SetInColorSpace(IEJ_COLOR_SPACE Value) {
  J_COLOR_SPACE cs = ToLib(Value);
  if (cs == JCS_RGB && fContext->blueFirstInput) cs = JCS_EXT_BGR;
  fContext->C()->in_color_space = cs;
}

void TIELibJPEG::Comp_SetBlueFirstInput(bool Value) { fContext->blueFirstInput = Value; }

void TIELibJPEG::Comp_SetColorSpace(IEJ_COLOR_SPACE Value) {
  j_compress_ptr c = fContext->C();
  const J_COLOR_SPACE cs = ToLib(Value);
  Guard(fContext->Err(), [c, cs] { jpeg_set_colorspace(c, cs); });
}

void TIELibJPEG::Comp_SetDefaults() {
  j_compress_ptr c = fContext->C();
  Guard(fContext->Err(), [c] { jpeg_set_defaults(c); });
}

void TIELibJPEG::Comp_SetDensityUnit(uint8_t Value) { fContext->C()->density_unit = Value; }
void TIELibJPEG::Comp_SetXDensity(uint16_t Value) { fContext->C()->X_density = Value; }
void TIELibJPEG::Comp_SetYDensity(uint16_t Value) { fContext->C()->Y_density = Value; }
void TIELibJPEG::Comp_SetDCTMethod(IEJ_DCT_METHOD Value) { fContext->C()->dct_method = ToLib(Value); }
void TIELibJPEG::Comp_SetOptimizeCoding(bool Value) { fContext->C()->optimize_coding = Value ? TRUE : FALSE; }

void TIELibJPEG::Comp_SetSmoothingFactor(int32_t Value) {
  // The library computes with the factor unchecked; outside 0..100 its
  // arithmetic overflows, so the value is held to that range.
  fContext->C()->smoothing_factor = Value < 0 ? 0 : (Value > 100 ? 100 : Value);
}

// ---- Compressing ----

void TIELibJPEG::Comp_SetQuality(int32_t quality, bool baseline) {
  j_compress_ptr c = fContext->C();
  Guard(fContext->Err(), [c, quality, baseline] { jpeg_set_quality(c, quality, baseline ? TRUE : FALSE); });
}

void TIELibJPEG::Comp_SetSampleFactor(int32_t componentIndex, int32_t H, int32_t V) {
  j_compress_ptr c = fContext->C();
  if (c->comp_info == nullptr || componentIndex < 0 || componentIndex >= c->num_components)
    throw EIEException("JPEG component index out of range");
  c->comp_info[componentIndex].h_samp_factor = H;
  c->comp_info[componentIndex].v_samp_factor = V;
}

void TIELibJPEG::Comp_SetWriteJFIFHeader(bool Value) { fContext->C()->write_JFIF_header = Value ? TRUE : FALSE; }

void TIELibJPEG::Comp_SimpleProgression() {
  j_compress_ptr c = fContext->C();
  Guard(fContext->Err(), [c] { jpeg_simple_progression(c); });
}

void TIELibJPEG::Comp_StartCompress(bool writeAllTables) {
  j_compress_ptr c = fContext->C();
  Guard(fContext->Err(), [c, writeAllTables] { jpeg_start_compress(c, writeAllTables ? TRUE : FALSE); });
}

void TIELibJPEG::Comp_WriteMarker(int32_t markerID, const void* markerPtr, uint32_t markerLength) {
  j_compress_ptr c = fContext->C();
  if (markerLength > 65533u) throw EIEException("JPEG marker too long");
  if (markerLength > 0 && markerPtr == nullptr) throw EIEException("JPEG marker data missing");
  const auto* data = static_cast<const JOCTET*>(markerPtr);
  Guard(fContext->Err(), [c, markerID, data, markerLength] { jpeg_write_marker(c, markerID, data, markerLength); });
}

uint32_t TIELibJPEG::Comp_GetNextScanlineIndex() { return fContext->C()->next_scanline; }

uint32_t TIELibJPEG::Comp_WriteScanlines(uint8_t** scanlines, uint32_t maxLines) {
  j_compress_ptr c = fContext->C();
  return Guard(fContext->Err(), [c, scanlines, maxLines] {
    return uint32_t(jpeg_write_scanlines(c, reinterpret_cast<JSAMPARRAY>(scanlines), maxLines));
  });
}

void TIELibJPEG::Comp_FinishCompress() {
  j_compress_ptr c = fContext->C();
  Guard(fContext->Err(), [c] { jpeg_finish_compress(c); });
}

// ---- Lossless transform ----
// The coefficients are rearranged block by block: every output block comes
// from one source block, transposed and with odd frequencies negated as the
// mirror asks, as the compressor reads the output. Partial blocks at the
// edges cannot be mirrored; trimming drops them, otherwise they are copied
// unmirrored.

namespace {

enum : int32_t { kXfNone = 0, kXfCrop = 1, kXfFlipH = 2, kXfFlipV = 3, kXfTranspose = 4, kXfTransverse = 5,
                 kXfRot90 = 6, kXfRot180 = 7, kXfRot270 = 8 };

bool Transposes(int32_t t) { return t == kXfTranspose || t == kXfTransverse || t == kXfRot90 || t == kXfRot270; }
// Mirrors along the output's x or y axis.
bool MirrorsX(int32_t t) { return t == kXfFlipH || t == kXfRot180 || t == kXfRot90 || t == kXfTransverse; }
bool MirrorsY(int32_t t) { return t == kXfFlipV || t == kXfRot180 || t == kXfRot270 || t == kXfTransverse; }

uint32_t DivUp(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

using TTransformState = TIELibJPEG::TContext::TTransform;

// The decompressor's whole-image coefficient arrays while a transform reads
// the source: ours (TSourceArray) for the image's pool, the library's for
// anything else.
jvirt_barray_ptr RequestSourceArray(j_common_ptr cinfo, int Pool, boolean PreZero, JDIMENSION BlocksPerRow,
                                    JDIMENSION Rows, JDIMENSION MaxAccess) {
  auto* t = static_cast<TTransformState*>(cinfo->client_data);
  if (Pool != JPOOL_IMAGE || t->sourceStoreCount >= MAX_COMPONENTS)
    return t->libraryRequest(cinfo, Pool, PreZero, BlocksPerRow, Rows, MaxAccess);
  // Zeroed whether asked or not: the pages are fresh.
  TTransformState::TSourceArray& a = t->sourceStore[t->sourceStoreCount++];
  a.blocksPerRow = BlocksPerRow;
  a.rows = Rows;
  a.maxAccess = MaxAccess;
  return reinterpret_cast<jvirt_barray_ptr>(&a);
}

void RealizeSourceArrays(j_common_ptr cinfo) {
  auto* t = static_cast<TTransformState*>(cinfo->client_data);
  t->libraryRealize(cinfo);
  // The library's limit holds for ours too: beyond it the library would
  // need a backing store, which it has not.
  uint64_t total = 0;
  for (int i = 0; i < t->sourceStoreCount; i++) {
    TTransformState::TSourceArray& a = t->sourceStore[i];
    if (a.memory != nullptr) continue;
    const uint64_t pointers = (uint64_t(a.rows) * sizeof(JBLOCKROW) + sizeof(JBLOCK) - 1) / sizeof(JBLOCK) * sizeof(JBLOCK);
    a.bytes = size_t(pointers + uint64_t(a.rows) * a.blocksPerRow * sizeof(JBLOCK));
    total += a.bytes;
  }
  if (total > uint64_t(std::max(0L, cinfo->mem->max_memory_to_use))) ERREXIT(cinfo, JERR_NO_BACKING_STORE);
  for (int i = 0; i < t->sourceStoreCount; i++) {
    TTransformState::TSourceArray& a = t->sourceStore[i];
    if (a.memory != nullptr || a.bytes == 0) continue;
    void* memory = ::mmap(nullptr, a.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 4);
    a.memory = memory;
    a.rowPointers = static_cast<JBLOCKROW*>(memory);
    auto* blocks = reinterpret_cast<JBLOCKROW>(static_cast<uint8_t*>(memory) + (a.bytes - size_t(a.rows) * a.blocksPerRow * sizeof(JBLOCK)));
    for (JDIMENSION r = 0; r < a.rows; r++) a.rowPointers[r] = blocks + size_t(r) * a.blocksPerRow;
  }
}

JBLOCKARRAY AccessSourceArray(j_common_ptr cinfo, jvirt_barray_ptr Array, JDIMENSION StartRow, JDIMENSION NumRows,
                              boolean Writable) {
  auto* t = static_cast<TTransformState*>(cinfo->client_data);
  for (int i = 0; i < t->sourceStoreCount; i++) {
    TTransformState::TSourceArray& a = t->sourceStore[i];
    if (Array != reinterpret_cast<jvirt_barray_ptr>(&a)) continue;
    if (a.memory == nullptr || NumRows > a.maxAccess || StartRow > a.rows || NumRows > a.rows - StartRow)
      ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    return a.rowPointers + StartRow;
  }
  return t->librarySourceAccess(cinfo, Array, StartRow, NumRows, Writable);
}

// After the source header: output size, trimming, crop, and the size of each
// output component in blocks.
void RequestWorkspace(j_decompress_ptr src, TTransformState& t) {
  const int32_t xf = t.transform;
  if (xf < kXfNone || xf > kXfRot270) FailWith(reinterpret_cast<j_common_ptr>(src), "Unknown JPEG transform");
  const bool grey = t.forceGrayscale && ((src->jpeg_color_space == JCS_YCbCr && src->num_components == 3) ||
                                         (src->jpeg_color_space == JCS_GRAYSCALE && src->num_components == 1));
  if (t.forceGrayscale && !grey) ERREXIT(src, JERR_CONVERSION_NOTIMPL);
  t.numComponents = grey ? 1 : src->num_components;
  const uint32_t w = src->image_width, h = src->image_height;
  if (Transposes(xf)) {
    t.outWidth = h;
    t.outHeight = w;
    t.iMCUWidth = t.numComponents == 1 ? 8 : uint32_t(src->max_v_samp_factor) * 8;
    t.iMCUHeight = t.numComponents == 1 ? 8 : uint32_t(src->max_h_samp_factor) * 8;
  } else {
    t.outWidth = w;
    t.outHeight = h;
    t.iMCUWidth = t.numComponents == 1 ? 8 : uint32_t(src->max_h_samp_factor) * 8;
    t.iMCUHeight = t.numComponents == 1 ? 8 : uint32_t(src->max_v_samp_factor) * 8;
  }
  t.xCropIMCUs = t.yCropIMCUs = 0;
  if (xf == kXfCrop) {
    // The region grows left and up to the block grid; it must lie inside.
    if (t.newWidth == 0 || t.newHeight == 0 || t.xoffs >= w || t.yoffs >= h || t.newWidth > w - t.xoffs ||
        t.newHeight > h - t.yoffs)
      ERREXIT(src, JERR_BAD_CROP_SPEC);
    t.outWidth = t.newWidth + t.xoffs % t.iMCUWidth;
    t.outHeight = t.newHeight + t.yoffs % t.iMCUHeight;
    t.xCropIMCUs = t.xoffs / t.iMCUWidth;
    t.yCropIMCUs = t.yoffs / t.iMCUHeight;
  }
  if (t.trim) {
    if (MirrorsX(xf) && t.outWidth >= t.iMCUWidth) t.outWidth = t.outWidth / t.iMCUWidth * t.iMCUWidth;
    if (MirrorsY(xf) && t.outHeight >= t.iMCUHeight) t.outHeight = t.outHeight / t.iMCUHeight * t.iMCUHeight;
  }
  t.transformed = xf != kXfNone;
  if (!t.transformed) return;
  for (int ci = 0; ci < t.numComponents; ci++) {
    const jpeg_component_info* c = src->comp_info + ci;
    int hs = c->h_samp_factor, vs = c->v_samp_factor;
    if (t.numComponents == 1) hs = vs = 1;
    else if (Transposes(xf)) std::swap(hs, vs);
    t.output[ci].cols = DivUp(t.outWidth, t.iMCUWidth) * JDIMENSION(hs);
    t.output[ci].rows = DivUp(t.outHeight, t.iMCUHeight) * JDIMENSION(vs);
    t.output[ci].accessRows = JDIMENSION(vs);
  }
  // The source's arrays, which jpeg_read_coefficients asks for next. (Left
  // to the library without a transform: the compressor then reads them
  // through its own memory manager.)
  if (t.hookedSource == nullptr) {
    t.hookedSource = src;
    t.libraryRequest = src->mem->request_virt_barray;
    t.libraryRealize = src->mem->realize_virt_arrays;
    t.librarySourceAccess = src->mem->access_virt_barray;
    src->mem->request_virt_barray = RequestSourceArray;
    src->mem->realize_virt_arrays = RealizeSourceArrays;
    src->mem->access_virt_barray = AccessSourceArray;
    src->client_data = &t;
  }
}

// The sign each output coefficient takes: odd horizontal frequencies flip
// with a mirror along x, odd vertical ones with a mirror along y.
struct TBlockSigns {
  JCOEF Sign[4][DCTSIZE2];
  TBlockSigns() {
    for (int k = 0; k < 4; k++)
      for (int r = 0; r < DCTSIZE; r++)
        for (int c = 0; c < DCTSIZE; c++)
          Sign[k][r * DCTSIZE + c] = (((k & 1) != 0 && (c & 1) != 0) != ((k & 2) != 0 && (r & 1) != 0)) ? -1 : 1;
  }
};

// One output block from one source block. The sign is applied as a product
// over the whole block, which vectorises, where a test per coefficient does
// not.
inline void PlaceBlock(const JCOEF* __restrict In, JCOEF* __restrict Out, bool Transpose, const JCOEF* __restrict Sign) {
  if (Transpose) {
    JCOEF turned[DCTSIZE2];
    for (int r = 0; r < DCTSIZE; r++)
      for (int c = 0; c < DCTSIZE; c++) turned[r * DCTSIZE + c] = In[c * DCTSIZE + r];
    for (int i = 0; i < DCTSIZE2; i++) Out[i] = JCOEF(turned[i] * Sign[i]);
  } else {
    for (int i = 0; i < DCTSIZE2; i++) Out[i] = JCOEF(In[i] * Sign[i]);
  }
}

// How many iMCU rows of an output component are made at once. The compressor
// asks for one at a time; making several per visit of the source reads
// neighbouring blocks of a source row together where a turn would otherwise
// touch every source row for each output row.
constexpr JDIMENSION kIMCURowsMadeAtOnce = 8;

// Output rows First .. First + Count - 1 of component ci into t.output[ci]:
// every block of the image from its source block, zeros in the padding of
// the last iMCU row and column (the compressor reads whole iMCU rows).
void MakeOutputRows(j_compress_ptr dst, TTransformState& t, int ci, JDIMENSION First, JDIMENSION Count) {
  static const TBlockSigns signs;
  j_decompress_ptr src = t.source;
  j_common_ptr common = reinterpret_cast<j_common_ptr>(src);
  const int32_t xf = t.transform;
  const bool transpose = Transposes(xf);
  const jpeg_component_info* d = dst->comp_info + ci;
  const jpeg_component_info* s = src->comp_info + ci;
  TTransformState::TOutputRows& o = t.output[ci];
  // Blocks of the mirrorable (whole-iMCU) part along the output axes.
  const uint32_t spanX = (transpose ? src->image_height : src->image_width) / (uint32_t(dst->max_h_samp_factor) * 8) *
                         uint32_t(d->h_samp_factor);
  const uint32_t spanY = (transpose ? src->image_width : src->image_height) / (uint32_t(dst->max_v_samp_factor) * 8) *
                         uint32_t(d->v_samp_factor);
  const uint32_t xCrop = t.xCropIMCUs * uint32_t(d->h_samp_factor);
  const uint32_t yCrop = t.yCropIMCUs * uint32_t(d->v_samp_factor);
  const JDIMENSION cols = o.cols;
  const JDIMENSION filledCols = std::min<JDIMENSION>(d->width_in_blocks, cols);
  const JDIMENSION filledRows = First >= d->height_in_blocks ? 0 : std::min(Count, d->height_in_blocks - First);
  o.first = First;
  o.count = Count;
  for (JDIMENSION r = 0; r < Count; r++) {
    JBLOCKROW out = o.rowPointers[r];
    if (r >= filledRows) std::memset(out, 0, sizeof(JBLOCK) * cols);
    else if (cols > filledCols) std::memset(out + filledCols, 0, sizeof(JBLOCK) * (cols - filledCols));
  }
  if (filledRows == 0) return;
  // Where each output row and column comes from: its source line (turned:
  // source column) and column (turned: source row), and its mirror flag.
  const auto mapAxis = [&](JDIMENSION Count, uint32_t Offset, bool Mirrors, uint32_t Span, uint32_t Limit,
                           uint8_t Flag, uint32_t* Source, uint8_t* Mirrored) {
    for (JDIMENSION i = 0; i < Count; i++) {
      uint32_t at = i + Offset;
      Mirrored[i] = 0;
      if (Mirrors && at < Span) {
        at = Span - 1 - at;
        Mirrored[i] = Flag;
      }
      if (at >= Limit) ERREXIT(src, JERR_BAD_CROP_SPEC);
      Source[i] = at;
    }
  };
  uint32_t* sourceLine = o.sourceLine.data();
  uint8_t* mirroredY = o.mirroredY.data();
  mapAxis(filledRows, First + yCrop, MirrorsY(xf), spanY, transpose ? s->width_in_blocks : s->height_in_blocks, 2,
          sourceLine, mirroredY);
  uint32_t* sourceColumn = o.sourceColumn.data();
  uint8_t* mirroredX = o.mirroredX.data();
  mapAxis(filledCols, xCrop, MirrorsX(xf), spanX, transpose ? s->height_in_blocks : s->width_in_blocks, 1,
          sourceColumn, mirroredX);
  if (!transpose) {
    for (JDIMENSION r = 0; r < filledRows; r++) {
      const JBLOCKROW in = src->mem->access_virt_barray(common, t.sourceArrays[ci], sourceLine[r], 1, FALSE)[0];
      const JBLOCKROW out = o.rowPointers[r];
      for (JDIMENSION dx = 0; dx < filledCols; dx++)
        PlaceBlock(in[sourceColumn[dx]], out[dx], false, signs.Sign[mirroredX[dx] | mirroredY[r]]);
    }
    return;
  }
  // Turned, output column dx is source row sourceColumn[dx], of which the
  // rows made need one run of neighbouring blocks. Each run lies in another
  // source row, far from the last, so the next one is fetched ahead: waiting
  // for memory is what a turn otherwise spends most of its time on.
  const uint32_t runStart = std::min(sourceLine[0], sourceLine[filledRows - 1]);
  const size_t runBytes = size_t(std::max(sourceLine[0], sourceLine[filledRows - 1]) - runStart + 1) * sizeof(JBLOCK);
  auto sourceRun = [&](JDIMENSION dx) {
    return reinterpret_cast<const char*>(
        src->mem->access_virt_barray(common, t.sourceArrays[ci], sourceColumn[dx], 1, FALSE)[0] + runStart);
  };
  constexpr JDIMENSION kAhead = 2;
  for (JDIMENSION dx = 0; dx < filledCols; dx++) {
    if (dx + kAhead < filledCols) {
      const char* next = sourceRun(dx + kAhead);
      for (size_t b = 0; b < runBytes; b += 64) __builtin_prefetch(next + b);
    }
    const JBLOCKROW in = src->mem->access_virt_barray(common, t.sourceArrays[ci], sourceColumn[dx], 1, FALSE)[0];
    for (JDIMENSION r = 0; r < filledRows; r++)
      PlaceBlock(in[sourceLine[r]], o.rowPointers[r][dx], true, signs.Sign[mirroredX[dx] | mirroredY[r]]);
  }
}

// The compressor's access to its coefficient arrays: a handle of ours gets
// output rows, made when they are not the ones made last; any other array is
// the library's.
JBLOCKARRAY AccessOutputRows(j_common_ptr cinfo, jvirt_barray_ptr Array, JDIMENSION StartRow, JDIMENSION NumRows,
                             boolean Writable) {
  auto* t = static_cast<TTransformState*>(cinfo->client_data);
  for (int ci = 0; ci < t->numComponents; ci++) {
    if (Array != t->handles[ci]) continue;
    TTransformState::TOutputRows& o = t->output[ci];
    if (!t->ready || Writable || NumRows == 0 || NumRows > o.accessRows || StartRow >= o.rows ||
        NumRows > o.rows - StartRow)
      ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    if (StartRow < o.first || StartRow + NumRows > o.first + o.count)
      MakeOutputRows(reinterpret_cast<j_compress_ptr>(cinfo), *t, ci, StartRow,
                     std::min<JDIMENSION>(JDIMENSION(o.rowPointers.size()), o.rows - StartRow));
    return o.rowPointers.data() + (StartRow - o.first);
  }
  return t->libraryAccess(cinfo, Array, StartRow, NumRows, Writable);
}

// The destination's header for the transformed image.
jvirt_barray_ptr* AdjustParameters(j_decompress_ptr src, j_compress_ptr dst, jvirt_barray_ptr* srcArrays,
                                   TTransformState& t) {
  if (t.numComponents == 1 && dst->num_components != 1) {
    const int table = dst->comp_info[0].quant_tbl_no;
    jpeg_set_colorspace(dst, JCS_GRAYSCALE);
    dst->comp_info[0].quant_tbl_no = table;
  } else if (t.numComponents == 1) {
    dst->comp_info[0].h_samp_factor = dst->comp_info[0].v_samp_factor = 1;
  }
  dst->image_width = t.outWidth;
  dst->image_height = t.outHeight;
  if (Transposes(t.transform)) {
    for (int ci = 0; ci < dst->num_components; ci++)
      std::swap(dst->comp_info[ci].h_samp_factor, dst->comp_info[ci].v_samp_factor);
    for (JQUANT_TBL* q : dst->quant_tbl_ptrs) {
      if (q == nullptr) continue;
      for (int r = 0; r < 8; r++)
        for (int c = r + 1; c < 8; c++) std::swap(q->quantval[r * 8 + c], q->quantval[c * 8 + r]);
    }
  }
  if (!t.transformed) return srcArrays;
  t.source = src;
  t.sourceArrays = srcArrays;
  for (int ci = 0; ci < t.numComponents; ci++) t.handles[ci] = reinterpret_cast<jvirt_barray_ptr>(&t.output[ci]);
  // From here on the compressor's array access knows the handles, so that
  // they never reach the library's own.
  if (t.hooked == nullptr) {
    t.hooked = dst;
    t.libraryAccess = dst->mem->access_virt_barray;
    dst->mem->access_virt_barray = AccessOutputRows;
    dst->client_data = &t;
  }
  return t.handles;
}

}  // namespace

void TIELibJPEG::JCopyMarkersSetup(int32_t option) {
  j_decompress_ptr d = fContext->D();
  fContext->copyOption = option;
  if (option <= 0) return;
  Guard(fContext->Err(), [d, option] {
    jpeg_save_markers(d, JPEG_COM, 0xFFFF);
    if (option >= 2)
      for (int m = 0; m < 16; m++) jpeg_save_markers(d, JPEG_APP0 + m, 0xFFFF);
  });
}

void TIELibJPEG::CreateTransformOption(int32_t transform, bool trim, bool forceGrayscale, uint32_t xoffs,
                                       uint32_t yoffs, uint32_t newWidth, uint32_t newHeight) {
  auto t = std::make_unique<TContext::TTransform>();
  t->transform = transform;
  t->trim = trim;
  t->forceGrayscale = forceGrayscale;
  t->xoffs = xoffs;
  t->yoffs = yoffs;
  t->newWidth = newWidth;
  t->newHeight = newHeight;
  fContext->transformoption = std::move(t);
}

void TIELibJPEG::FreeTransformOption() {
  TContext::TTransform* t = fContext->transformoption.get();
  // The compressor, while it lives, goes back to the library's own access.
  if (t != nullptr && t->hooked != nullptr && fContext->cinfoCreated && t->hooked == fContext->cinfo.get()) {
    t->hooked->mem->access_virt_barray = t->libraryAccess;
    t->hooked->client_data = nullptr;
  }
  if (t != nullptr && t->hookedSource != nullptr && fContext->dinfoCreated && t->hookedSource == fContext->dinfo.get()) {
    t->hookedSource->mem->request_virt_barray = t->libraryRequest;
    t->hookedSource->mem->realize_virt_arrays = t->libraryRealize;
    t->hookedSource->mem->access_virt_barray = t->librarySourceAccess;
    t->hookedSource->client_data = nullptr;
  }
  fContext->transformoption.reset();
}

static TIELibJPEG::TContext::TTransform& TransformOf(TIELibJPEG::TContext& C) {
  if (!C.transformoption) throw EIEException("JPEG transform settings missing");
  return *C.transformoption;
}

void TIELibJPEG::JTransformRequestWorkspace() {
  j_decompress_ptr d = fContext->D();
  TContext::TTransform* t = &TransformOf(*fContext);
  Guard(fContext->Err(), [d, t] { RequestWorkspace(d, *t); });
}

void* TIELibJPEG::ReadCoefficients() {
  j_decompress_ptr d = fContext->D();
  return Guard(fContext->Err(), [d] { return static_cast<void*>(jpeg_read_coefficients(d)); });
}

void TIELibJPEG::CopyCritialParameters() {
  j_decompress_ptr d = fContext->D();
  j_compress_ptr c = fContext->C();
  Guard(fContext->Err(), [d, c] {
    jpeg_copy_critical_parameters(d, c);
    // A transformed file has a JFIF header where the source had one: a
    // camera's file (EXIF first, no JFIF) does not gain one.
    c->write_JFIF_header = d->saw_JFIF_marker;
  });
}

void* TIELibJPEG::JTransformAdjustParameters(void* sourceCoefArrays) {
  j_decompress_ptr d = fContext->D();
  j_compress_ptr c = fContext->C();
  TContext::TTransform* t = &TransformOf(*fContext);
  auto* arrays = static_cast<jvirt_barray_ptr*>(sourceCoefArrays);
  if (arrays == nullptr) throw EIEException("JPEG coefficients missing");
  return Guard(fContext->Err(), [d, c, arrays, t] { return static_cast<void*>(AdjustParameters(d, c, arrays, *t)); });
}

void TIELibJPEG::WriteCoefficients(void* destCoefArrays) {
  j_compress_ptr c = fContext->C();
  auto* arrays = static_cast<jvirt_barray_ptr*>(destCoefArrays);
  if (arrays == nullptr) throw EIEException("JPEG coefficients missing");
  Guard(fContext->Err(), [c, arrays] { jpeg_write_coefficients(c, arrays); });
}

void TIELibJPEG::JCopyMarkersExecute(int32_t copyOption) {
  j_decompress_ptr d = fContext->D();
  j_compress_ptr c = fContext->C();
  if (copyOption <= 0) return;
  Guard(fContext->Err(), [d, c, copyOption] {
    for (jpeg_saved_marker_ptr m = d->marker_list; m != nullptr; m = m->next) {
      if (copyOption < 2 && m->marker != JPEG_COM) continue;
      // The compressor writes its own JFIF and Adobe headers.
      if (c->write_JFIF_header && m->marker == JPEG_APP0 && m->data_length >= 5 &&
          std::memcmp(m->data, "JFIF", 5) == 0)
        continue;
      if (c->write_Adobe_marker && m->marker == JPEG_APP0 + 14 && m->data_length >= 5 &&
          std::memcmp(m->data, "Adobe", 5) == 0)
        continue;
      jpeg_write_marker(c, m->marker, m->data, m->data_length);
    }
  });
}

void TIELibJPEG::JTransformExecuteTransformation(void* sourceCoefArrays) {
  TContext::TTransform* t = &TransformOf(*fContext);
  auto* arrays = static_cast<jvirt_barray_ptr*>(sourceCoefArrays);
  if (arrays == nullptr) throw EIEException("JPEG coefficients missing");
  if (!t->transformed) return;
  if (t->hooked == nullptr || arrays != t->sourceArrays) throw EIEException("JPEG transform parameters missing");
  // The rearranging itself happens as the compressor reads the rows
  // (Comp_FinishCompress); here only the room for the rows made at once.
  for (int ci = 0; ci < t->numComponents; ci++) {
    TContext::TTransform::TOutputRows& o = t->output[ci];
    const JDIMENSION rows = std::min(o.rows, o.accessRows * kIMCURowsMadeAtOnce);
    o.blocks = std::make_unique<JBLOCK[]>(size_t(rows) * o.cols);
    o.rowPointers.resize(rows);
    for (JDIMENSION r = 0; r < rows; r++) o.rowPointers[r] = o.blocks.get() + size_t(r) * o.cols;
    o.sourceLine.resize(rows);
    o.mirroredY.resize(rows);
    o.sourceColumn.resize(o.cols);
    o.mirroredX.resize(o.cols);
    o.first = o.count = 0;
  }
  t->ready = true;
}

bool NativeJPEGAvailable() { return false; }
