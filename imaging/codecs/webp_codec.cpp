// WebP reader and writer over libwebp. Still images decode straight into the
// bitmap's rows (alpha images through one RGBA block, split afterwards);
// animations through the library's animation decoder, which composes the
// frames onto its canvas. EXIF, XMP and ICC chunks are read by our own
// walk of the container (webp_metadata.h).
#include "imaging/codecs/webp_codec.h"

#include "imaging/codecs/library_codec_support.h"
#include "imaging/codecs/webp_metadata.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "platform/rtl/streams.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Copies RGBA rows (blue first, as decoded) into the bitmap and its alpha.
void SplitBGRA(const uint8_t* Src, size_t Stride, int32_t W, int32_t H, TIEBitmap* Bitmap) {
  TIEBitmap* alpha = Bitmap->AlphaChannel();
  alpha->SetFull(false);
  for (int32_t y = 0; y < H; ++y) {
    const uint8_t* s = Src + size_t(y) * Stride;
    auto* d = static_cast<uint8_t*>(Bitmap->Scanline(y));
    auto* a = static_cast<uint8_t*>(alpha->Scanline(y));
    for (int32_t x = 0; x < W; ++x, s += 4, d += 3) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
      a[x] = s[3];
    }
  }
}

// The row step of the bitmap's storage when its rows lie evenly in one
// block (top row at Scanline(0)), else 0.
int64_t EvenStride(TIEBitmap* Bitmap) {
  const int32_t H = Bitmap->Height();
  if (H < 2) return Bitmap->RowLen();
  auto* r0 = static_cast<uint8_t*>(Bitmap->Scanline(0));
  auto* r1 = static_cast<uint8_t*>(Bitmap->Scanline(1));
  auto* rl = static_cast<uint8_t*>(Bitmap->Scanline(H - 1));
  if (!r0 || !r1 || !rl) return 0;
  const int64_t step = r1 - r0;
  if (std::llabs(step) != Bitmap->RowLen() || rl - r0 != step * (H - 1)) return 0;
  return step;
}

// An animation decoder allocates its whole canvas as it is made, and each
// frame asked of it composes that canvas again. Canvases up to this size
// need no justification; a larger one must be the size the frames reach.
constexpr int64_t kFreeCanvasPixels = int64_t(1) << 22;

// Whether the frames reach the canvas's size (or the canvas is small): the
// frames' rectangles are read from the container, no pixel is decoded.
bool CanvasHeldByFrames(const WebPData& Data) {
  std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&Data), WebPDemuxDelete);
  if (!demux) return true;  // the decoder reports the damage
  const int64_t W = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const int64_t H = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  if (W * H <= kFreeCanvasPixels) return true;
  int64_t right = 0, bottom = 0;
  WebPIterator frame;
  if (WebPDemuxGetFrame(demux.get(), 1, &frame)) {
    do {
      right = std::max<int64_t>(right, int64_t(frame.x_offset) + frame.width);
      bottom = std::max<int64_t>(bottom, int64_t(frame.y_offset) + frame.height);
    } while (WebPDemuxNextFrame(&frame));
    WebPDemuxReleaseIterator(&frame);
  }
  return std::min(right, W) * std::min(bottom, H) >= W * H;
}

const char* DecodeAnimation(const uint8_t* Data, size_t Size, TIEBitmap* Bitmap, TIOParams* Params, bool ParamsOnly) {
  WebPData data{Data, Size};
  if (!CanvasHeldByFrames(data)) return "WebP animation canvas larger than its frames";
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return "WebP decoder could not be created";
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> dec(WebPAnimDecoderNew(&data, &options),
                                                                    WebPAnimDecoderDelete);
  if (!dec) return "WebP animation is damaged or truncated";
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(dec.get(), &info)) return "WebP animation is damaged or truncated";
  if (!LibraryCodecSizeAllowed(info.canvas_width, info.canvas_height) || info.frame_count < 1)
    return "WebP image size out of range";
  const int32_t W = int32_t(info.canvas_width), H = int32_t(info.canvas_height);
  SetSingleImageParams(Params, W, H, 8, 4);
  Params->SetImageCount(int32_t(info.frame_count));
  if (ParamsOnly) return nullptr;
  const int32_t index = std::clamp<int32_t>(Params->ImageIndex(), 0, int32_t(info.frame_count) - 1);
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  for (int32_t i = 0; i <= index; ++i)
    if (!WebPAnimDecoderHasMoreFrames(dec.get()) || !WebPAnimDecoderGetNext(dec.get(), &canvas, &timestamp))
      return "WebP animation is damaged or truncated";
  if (!Bitmap->Allocate(W, H, ie24RGB)) return "WebP image too large to load";
  SplitBGRA(canvas, size_t(W) * 4, W, H, Bitmap);
  return nullptr;
}

// Whether the coding header of a still image holds together. A header can
// claim any size (a lossless picture of one colour takes a few bytes however
// large it is), so the size alone says nothing; libwebp reads the whole
// coding header (the lossy partitions, the lossless transforms and codes)
// before it asks for its output, and an output of no memory stops it right
// there. Damage in the header is so found before the picture is sized.
const char* StillHeaderDamage(const uint8_t* Data, size_t Size) {
  WebPDecoderConfig probe;
  if (!WebPInitDecoderConfig(&probe)) return "WebP decoder could not be created";
  probe.options.use_threads = 0;
  probe.output.colorspace = MODE_BGR;
  probe.output.is_external_memory = 1;  // and no memory: nothing is decoded
  const VP8StatusCode status = WebPDecode(Data, Size, &probe);
  WebPFreeDecBuffer(&probe.output);
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "WebP file is truncated";
    case VP8_STATUS_BITSTREAM_ERROR:
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "WebP image data is damaged";
    default:  // the output was refused: the header is whole
      return nullptr;
  }
}

}  // namespace

const char* DecodeWebPMemory(const uint8_t* Data, size_t Size, TIEBitmap* Bitmap, TIOParams* Params,
                             TProgressRec& Progress, bool ParamsOnly) {
  // A RIFF container that announces more than there is was cut short.
  if (Size >= 12 && std::memcmp(Data, "RIFF", 4) == 0 && std::memcmp(Data + 8, "WEBP", 4) == 0) {
    const uint64_t riff = uint64_t(Data[4]) | uint64_t(Data[5]) << 8 | uint64_t(Data[6]) << 16 | uint64_t(Data[7]) << 24;
    if (riff + 8 > Size) return "WebP file is truncated";
  }
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(Data, Size, &features);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA) return "WebP file is truncated";
  if (status != VP8_STATUS_OK) return "Not a WebP file, or its header is damaged";
  // The size is checked before any decoder is made: an animation decoder
  // allocates its whole canvas from the header alone.
  if (!LibraryCodecSizeAllowed(features.width, features.height)) return "WebP image size out of range";
  ReadWebPMetadata(Data, Size, Params);
  if (features.has_animation) return DecodeAnimation(Data, Size, Bitmap, Params, ParamsOnly);
  const int32_t W = features.width, H = features.height;
  SetSingleImageParams(Params, W, H, 8, features.has_alpha ? 4 : 3);
  if (ParamsOnly) return nullptr;
  if (const char* why = StillHeaderDamage(Data, Size)) return why;
  if (!Bitmap->Allocate(W, H, ie24RGB)) return "WebP image too large to load";

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return "WebP decoder could not be created";
  config.options.use_threads = 0;
  std::vector<uint8_t> block;
  WebPRGBABuffer& out = config.output.u.RGBA;
  config.output.is_external_memory = 1;
  const int64_t stride = features.has_alpha ? 0 : EvenStride(Bitmap);
  if (stride != 0) {
    // Straight into the bitmap: the top row and the (possibly negative) step.
    config.output.colorspace = MODE_BGR;
    out.rgba = static_cast<uint8_t*>(Bitmap->Scanline(0));
    out.stride = int(stride);
    out.size = size_t(std::llabs(stride)) * size_t(H);
  } else {
    const int bpp = features.has_alpha ? 4 : 3;
    block.resize(size_t(W) * size_t(H) * size_t(bpp));
    config.output.colorspace = features.has_alpha ? MODE_BGRA : MODE_BGR;
    out.rgba = block.data();
    out.stride = W * bpp;
    out.size = block.size();
  }
  const VP8StatusCode decoded = WebPDecode(Data, Size, &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded == VP8_STATUS_NOT_ENOUGH_DATA) return "WebP file is truncated";
  if (decoded != VP8_STATUS_OK) return "WebP image data is damaged";
  if (features.has_alpha) {
    SplitBGRA(block.data(), size_t(W) * 4, W, H, Bitmap);
  } else if (stride == 0) {
    for (int32_t y = 0; y < H; ++y) std::memcpy(Bitmap->Scanline(y), block.data() + size_t(y) * size_t(W) * 3, size_t(W) * 3);
  }
  ProgressReport(Progress, 100);
  return nullptr;
}

void LoadWebPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the WebP image into");
  std::vector<uint8_t> bytes;
  if (!ReadRemainingBytes(Stream, bytes)) return ProgressFail(Progress, "WebP file too large to load");
  if (const char* why = DecodeWebPMemory(bytes.data(), bytes.size(), Bitmap, Params, Progress, ParamsOnly))
    ProgressFail(Progress, why);
}

namespace {

// The EXIF, XMP and ICC chunks of Params around an encoded image, as the
// reader takes them back; empty when Params has none of them (the plain
// encoder output is written then). Failure to build the EXIF block leaves
// the other chunks.
std::vector<uint8_t> WebPWithMetadata(const uint8_t* Image, size_t Size, TIOParams* Params) {
  std::vector<uint8_t> exif;
  if (Params->EXIF_HasEXIFData) {
    try {
      IEWriteExifBlock(Params, exif, false);
    } catch (const std::exception&) {
      exif.clear();
    }
  }
  const AnsiString& xmp = Params->XMP_Info();
  const TIEICC* icc = Params->InputICCProfileOrNull();
  const bool withIcc = icc && icc->RawLength() > 0;
  if (exif.empty() && xmp.empty() && !withIcc) return {};
  std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
  if (!mux) return {};
  const WebPData image{Image, Size};
  if (WebPMuxSetImage(mux.get(), &image, 1) != WEBP_MUX_OK) return {};
  const auto put = [&mux](const char* FourCC, const uint8_t* Data, size_t Len) {
    const WebPData chunk{Data, Len};
    return WebPMuxSetChunk(mux.get(), FourCC, &chunk, 1) == WEBP_MUX_OK;
  };
  if (!exif.empty() && !put("EXIF", exif.data(), exif.size())) return {};
  if (!xmp.empty() && !put("XMP ", reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size())) return {};
  if (withIcc && !put("ICCP", icc->Raw(), size_t(icc->RawLength()))) return {};
  WebPData assembled{nullptr, 0};
  if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) return {};
  std::vector<uint8_t> out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return out;
}

}  // namespace

void SaveWebPStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as WebP");
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  if (W > WEBP_MAX_DIMENSION || H > WEBP_MAX_DIMENSION)
    return ProgressFail(Progress, "WebP images can be at most 16383 pixels wide and high");
  std::unique_ptr<TIEBitmap> copy;
  TIEBitmap* src = IEBitmapInFormat(Bitmap, ie24RGB, copy);
  TIEBitmap* alpha = Bitmap->HasAlphaChannel(true) ? Bitmap->AlphaChannel() : nullptr;
  const int bpp = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t(W) * size_t(H) * size_t(bpp));
  for (int32_t y = 0; y < H; ++y) {
    const auto* s = static_cast<const uint8_t*>(src->Scanline(y));
    uint8_t* d = pixels.data() + size_t(y) * size_t(W) * size_t(bpp);
    if (!alpha) {
      std::memcpy(d, s, size_t(W) * 3);
      continue;
    }
    const auto* a = static_cast<const uint8_t*>(alpha->Scanline(y));
    for (int32_t x = 0; x < W; ++x, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = a[x];
  }
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return ProgressFail(Progress, "WebP encoder could not be created");
  config.lossless = Params->Lossless ? 1 : 0;
  config.quality = float(std::clamp(Params->ImageQuality(), 0.0, 1.0) * 100);
  // Lossless means every sample: colours under transparent pixels too.
  config.exact = config.lossless;
  picture.use_argb = config.lossless;
  picture.width = W;
  picture.height = H;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const int stride = W * bpp;
  const bool imported = alpha ? WebPPictureImportBGRA(&picture, pixels.data(), stride) != 0
                              : WebPPictureImportBGR(&picture, pixels.data(), stride) != 0;
  const bool encoded = imported && WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> owned(&writer, WebPMemoryWriterClear);
  if (!encoded || writer.size == 0) return ProgressFail(Progress, "WebP encoding failed");
  bool& aborting = *Progress.Aborting;
  const std::vector<uint8_t> withMetadata = WebPWithMetadata(writer.mem, writer.size, Params);
  if (withMetadata.empty())
    SafeStreamWrite(Stream, aborting, writer.mem, int64_t(writer.size));
  else
    SafeStreamWrite(Stream, aborting, withMetadata.data(), int64_t(withMetadata.size()));
  if (aborting) return ProgressFail(Progress, "Could not write the whole WebP file");
  ProgressReport(Progress, 100);
}

int32_t WebPFrameCount(TStream* Stream) {
  if (!Stream) return 0;
  const int64_t at = Stream->Position();
  std::vector<uint8_t> bytes;
  const bool read = ReadRemainingBytes(Stream, bytes);
  Stream->SetPosition(at);
  if (!read) return 0;
  WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(WebPDemux(&data), WebPDemuxDelete);
  if (!demux) return 0;
  return int32_t(std::max<uint32_t>(1, WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT)));
}
