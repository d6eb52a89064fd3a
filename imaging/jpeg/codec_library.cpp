// Codec library binding: the availability check and libjpeg's source and
// destination managers over the codec stream provider.
#include "imaging/jpeg/codec_library.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/imaging_engines.h"
#include "imaging/metadata/codec_stream_provider.h"
#include "imaging/pixel/ie_types.h"
#include "imaging/pixel/progress.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <type_traits>
#include <vector>

bool IECodecLibraryAvailable(bool RaiseError) {
  return IEGetGlobalSettings()->PlugInAvailable({iepiDADar}, RaiseError);
}

String IECodecLibraryJPEGVersion() {
  String text = QStringLiteral("libjpeg");
#ifdef LIBJPEG_TURBO_VERSION
#define IE_JPEG_STR2(x) #x
#define IE_JPEG_STR(x) IE_JPEG_STR2(x)
  text = QStringLiteral("libjpeg-turbo ") + QLatin1String(IE_JPEG_STR(LIBJPEG_TURBO_VERSION));
#undef IE_JPEG_STR
#undef IE_JPEG_STR2
#endif
  return text + QStringLiteral(", IJG %1").arg(JPEG_LIB_VERSION);
}

namespace {

// The managers are ours, not the library's pool, so that the provider's
// reference is released when the manager goes. The library sees only pub; the
// managers are standard-layout so that pub and the manager share an address.
struct TStreamState {
  std::shared_ptr<TRUDeduviCustomStreamProvider> provider;
  std::vector<JOCTET> buffer;
  bool startOfFile = true;
};

struct TSourceManager {
  jpeg_source_mgr pub;
  TStreamState* state;
};

struct TDestManager {
  jpeg_destination_mgr pub;
  TStreamState* state;
};

static_assert(std::is_standard_layout_v<TSourceManager> && std::is_standard_layout_v<TDestManager>);

const JOCTET kFakeEOI[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TSourceManager*>(cinfo->src);
  src->state->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<TSourceManager*>(cinfo->src);
  int64_t got = 0;
  src->state->provider->silent_read(src->state->buffer.data(), int64_t(src->state->buffer.size()), got);
  if (got <= 0) {
    if (src->state->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // End of the data: an end-of-image marker lets the library finish (it
    // warns), and the picture loads with what it had, saying so.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    ProgressWarn("JPEG image data ends early");
    src->pub.next_input_byte = kFakeEOI;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  src->pub.next_input_byte = src->state->buffer.data();
  src->pub.bytes_in_buffer = size_t(got);
  src->state->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long num_bytes) {
  auto* src = reinterpret_cast<TSourceManager*>(cinfo->src);
  if (num_bytes <= 0) return;
  if (size_t(num_bytes) <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += num_bytes;
    src->pub.bytes_in_buffer -= size_t(num_bytes);
    return;
  }
  int64_t rest = int64_t(num_bytes) - int64_t(src->pub.bytes_in_buffer);
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = src->state->buffer.data();
  // Seek past what is not buffered; reading there later ends in the fake EOI.
  if (src->state->provider->seek(rest, 1) != 0) {
    src->pub.next_input_byte = kFakeEOI;
    src->pub.bytes_in_buffer = 2;
  }
}

void TermSource(j_decompress_ptr) {}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TDestManager*>(cinfo->dest);
  dest->pub.next_output_byte = dest->state->buffer.data();
  dest->pub.free_in_buffer = dest->state->buffer.size();
}

void WriteAll(j_compress_ptr cinfo, size_t count) {
  auto* dest = reinterpret_cast<TDestManager*>(cinfo->dest);
  if (count == 0) return;
  int64_t written = 0;
  dest->state->provider->silent_write(dest->state->buffer.data(), int64_t(count), written);
  if (written != int64_t(count)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TDestManager*>(cinfo->dest);
  WriteAll(cinfo, dest->state->buffer.size());
  dest->pub.next_output_byte = dest->state->buffer.data();
  dest->pub.free_in_buffer = dest->state->buffer.size();
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TDestManager*>(cinfo->dest);
  WriteAll(cinfo, dest->state->buffer.size() - dest->pub.free_in_buffer);
  dest->pub.next_output_byte = dest->state->buffer.data();
  dest->pub.free_in_buffer = dest->state->buffer.size();
}

}  // namespace

void IEJpegSetSource(jpeg_decompress_struct* cinfo, std::shared_ptr<TRUDeduviCustomStreamProvider> Provider,
                     int32_t BufferSize) {
  if (cinfo == nullptr || !Provider) throw EIEException("JPEG source missing");
  IEJpegReleaseSource(cinfo);
  auto state = std::make_unique<TStreamState>();
  state->provider = std::move(Provider);
  state->buffer.resize(size_t(BufferSize > 0 ? BufferSize : kIECodecLibraryStreamBuffer));
  auto src = std::make_unique<TSourceManager>();
  src->state = state.release();
  src->pub = jpeg_source_mgr{};
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  cinfo->src = &src.release()->pub;
}

void IEJpegReleaseSource(jpeg_decompress_struct* cinfo) {
  if (cinfo == nullptr || cinfo->src == nullptr) return;
  auto* src = reinterpret_cast<TSourceManager*>(cinfo->src);
  delete src->state;
  delete src;
  cinfo->src = nullptr;
}

void IEJpegSetDest(jpeg_compress_struct* cinfo, std::shared_ptr<TRUDeduviCustomStreamProvider> Provider,
                   int32_t BufferSize) {
  if (cinfo == nullptr || !Provider) throw EIEException("JPEG destination missing");
  IEJpegReleaseDest(cinfo);
  auto state = std::make_unique<TStreamState>();
  state->provider = std::move(Provider);
  state->buffer.resize(size_t(BufferSize > 0 ? BufferSize : kIECodecLibraryStreamBuffer));
  auto dest = std::make_unique<TDestManager>();
  dest->state = state.release();
  dest->pub = jpeg_destination_mgr{};
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  cinfo->dest = &dest.release()->pub;
}

void IEJpegReleaseDest(jpeg_compress_struct* cinfo) {
  if (cinfo == nullptr || cinfo->dest == nullptr) return;
  auto* dest = reinterpret_cast<TDestManager*>(cinfo->dest);
  delete dest->state;
  delete dest;
  cinfo->dest = nullptr;
}

void IEJpegFlushDest(jpeg_compress_struct* cinfo) {
  if (cinfo == nullptr || cinfo->dest == nullptr) return;
  auto* dest = reinterpret_cast<TDestManager*>(cinfo->dest);
  const size_t pending = dest->state->buffer.size() - dest->pub.free_in_buffer;
  if (pending == 0) return;
  int64_t written = 0;
  dest->state->provider->silent_write(dest->state->buffer.data(), int64_t(pending), written);
  dest->pub.next_output_byte = dest->state->buffer.data();
  dest->pub.free_in_buffer = dest->state->buffer.size();
}
