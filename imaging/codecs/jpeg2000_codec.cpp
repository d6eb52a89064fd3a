// JPEG 2000 reader and writer over OpenJPEG. The file is read into memory
// and handed to the library through a stream of its own over that block;
// the writer collects the library's output in memory and writes it to our
// stream at the end, so a failed encoding leaves nothing half written.
#include "imaging/codecs/jpeg2000_codec.h"

#include "imaging/codecs/jp2_metadata.h"
#include "imaging/codecs/library_codec_support.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/pixel_conversion.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const uint8_t kJP2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kJ2KSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// ---- Library streams over memory ----

struct TMemSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
};

OPJ_SIZE_T SourceRead(void* Buffer, OPJ_SIZE_T Bytes, void* User) {
  auto* s = static_cast<TMemSource*>(User);
  if (s->Pos >= s->Size) return OPJ_SIZE_T(-1);
  const size_t n = std::min<size_t>(Bytes, s->Size - s->Pos);
  std::memcpy(Buffer, s->Data + s->Pos, n);
  s->Pos += n;
  return n;
}

OPJ_OFF_T SourceSkip(OPJ_OFF_T Bytes, void* User) {
  auto* s = static_cast<TMemSource*>(User);
  if (Bytes < 0) {
    const size_t back = std::min<size_t>(size_t(-Bytes), s->Pos);
    s->Pos -= back;
    return -OPJ_OFF_T(back);
  }
  const size_t n = std::min<size_t>(size_t(Bytes), s->Size - std::min(s->Pos, s->Size));
  s->Pos += n;
  return OPJ_OFF_T(n);
}

OPJ_BOOL SourceSeek(OPJ_OFF_T To, void* User) {
  auto* s = static_cast<TMemSource*>(User);
  if (To < 0 || uint64_t(To) > s->Size) return OPJ_FALSE;
  s->Pos = size_t(To);
  return OPJ_TRUE;
}

struct TMemSink {
  std::vector<uint8_t> Data;
  size_t Pos = 0;
};

OPJ_SIZE_T SinkWrite(void* Buffer, OPJ_SIZE_T Bytes, void* User) {
  auto* s = static_cast<TMemSink*>(User);
  if (s->Pos + Bytes > s->Data.size()) s->Data.resize(s->Pos + Bytes);
  std::memcpy(s->Data.data() + s->Pos, Buffer, Bytes);
  s->Pos += Bytes;
  return Bytes;
}

OPJ_OFF_T SinkSkip(OPJ_OFF_T Bytes, void* User) {
  auto* s = static_cast<TMemSink*>(User);
  if (Bytes < 0 && size_t(-Bytes) > s->Pos) return -1;
  s->Pos = size_t(OPJ_OFF_T(s->Pos) + Bytes);
  if (s->Pos > s->Data.size()) s->Data.resize(s->Pos);
  return Bytes;
}

OPJ_BOOL SinkSeek(OPJ_OFF_T To, void* User) {
  auto* s = static_cast<TMemSink*>(User);
  if (To < 0) return OPJ_FALSE;
  s->Pos = size_t(To);
  if (s->Pos > s->Data.size()) s->Data.resize(s->Pos);
  return OPJ_TRUE;
}

struct TStreamDeleter {
  void operator()(opj_stream_t* S) const { opj_stream_destroy(S); }
};
struct TCodecDeleter {
  void operator()(opj_codec_t* C) const { opj_destroy_codec(C); }
};
struct TImageDeleter {
  void operator()(opj_image_t* I) const { opj_image_destroy(I); }
};
using TOpjStream = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TOpjCodec = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TOpjImage = std::unique_ptr<opj_image_t, TImageDeleter>;

void IgnoreMessage(const char*, void*) {}

// ---- Reading ----

// The layout of a decoded image we can hand to the container.
struct TLayout {
  int Colour = 0;     // 1 grey, 3 colour
  bool Alpha = false;
  int Precision = 8;  // of the first component
};

const char* CheckLayout(const opj_image_t* Image, TLayout& L) {
  const uint32_t n = Image->numcomps;
  if (n < 1) return "JPEG 2000 image without components";
  L.Colour = n >= 3 ? 3 : 1;
  L.Alpha = n == 2 || n >= 4;
  const uint32_t used = uint32_t(L.Colour + (L.Alpha ? 1 : 0));
  const opj_image_comp_t& c0 = Image->comps[0];
  for (uint32_t i = 0; i < used; ++i) {
    const opj_image_comp_t& c = Image->comps[i];
    if (c.prec < 1 || c.prec > 16) return "JPEG 2000 sample precision not supported";
    // Chroma subsampling is only taken with sYCC, where it is upsampled.
    if ((c.w != c0.w || c.h != c0.h) && !(Image->color_space == OPJ_CLRSPC_SYCC && i > 0 && i < 3))
      return "JPEG 2000 components of different sizes are not supported";
  }
  L.Precision = int(c0.prec);
  return nullptr;
}

// One component sample as an unsigned value of its precision.
struct TSampler {
  const OPJ_INT32* Data;
  uint32_t W, H, Dx, Dy;  // Dx, Dy: subsampling against component 0
  int32_t Offset;
  int32_t Max;
  int32_t At(uint32_t X, uint32_t Y) const {
    const uint32_t x = std::min(X / Dx, W - 1), y = std::min(Y / Dy, H - 1);
    return std::clamp(Data[size_t(y) * W + x] + Offset, 0, Max);
  }
};

TSampler SamplerOf(const opj_image_comp_t& C, const opj_image_comp_t& First) {
  TSampler s;
  s.Data = C.data;
  s.W = C.w;
  s.H = C.h;
  s.Dx = std::max<uint32_t>(1, (First.w + C.w - 1) / std::max<uint32_t>(1, C.w));
  s.Dy = std::max<uint32_t>(1, (First.h + C.h - 1) / std::max<uint32_t>(1, C.h));
  if (C.w == First.w) s.Dx = 1;
  if (C.h == First.h) s.Dy = 1;
  s.Offset = C.sgnd ? int32_t(1u << (C.prec - 1)) : 0;
  s.Max = int32_t((1u << C.prec) - 1);
  return s;
}

inline uint8_t To8(int32_t V, int32_t Max) { return Max == 255 ? uint8_t(V) : uint8_t((V * 255 + Max / 2) / Max); }
inline uint16_t To16(int32_t V, int32_t Max) {
  return Max == 65535 ? uint16_t(V) : uint16_t((int64_t(V) * 65535 + Max / 2) / Max);
}

// sYCC to RGB (full-range, ITU-R BT.601 coefficients), at the precision's
// range.
inline void YccToRgb(int32_t Y, int32_t Cb, int32_t Cr, int32_t Max, int32_t RGB[3]) {
  const double half = double(Max + 1) / 2;
  const double cb = Cb - half, cr = Cr - half;
  RGB[0] = std::clamp(int32_t(std::lrint(Y + 1.402 * cr)), 0, Max);
  RGB[1] = std::clamp(int32_t(std::lrint(Y - 0.344136 * cb - 0.714136 * cr)), 0, Max);
  RGB[2] = std::clamp(int32_t(std::lrint(Y + 1.772 * cb)), 0, Max);
}

void FillBitmap(const opj_image_t* Image, const TLayout& L, TIEBitmap* Bitmap, TProgressRec& Progress) {
  const opj_image_comp_t& c0 = Image->comps[0];
  const uint32_t W = c0.w, H = c0.h;
  TSampler s[4];
  const int used = L.Colour + (L.Alpha ? 1 : 0);
  for (int i = 0; i < used; ++i) s[i] = SamplerOf(Image->comps[i], c0);
  const bool ycc = Image->color_space == OPJ_CLRSPC_SYCC && L.Colour == 3;
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  TIEBitmap* alpha = L.Alpha ? Bitmap->AlphaChannel() : nullptr;
  if (alpha) alpha->SetFull(false);
  Progress.per1 = 100.0 / H;
  int32_t last = kProgressNoLast;
  // The common case, 8-bit unsigned full-size components into 8-bit rows,
  // goes without the general sampler.
  bool plain = !ycc && (pf == ie8g || pf == ie24RGB);
  for (int i = 0; i < used; ++i) plain = plain && s[i].Dx == 1 && s[i].Dy == 1 && s[i].Offset == 0 && s[i].Max == 255;
  for (uint32_t y = 0; y < H; ++y) {
    auto* d = static_cast<uint8_t*>(Bitmap->Scanline(int32_t(y)));
    const size_t row = size_t(y) * W;
    if (plain && L.Colour == 3) {
      const OPJ_INT32 *r = s[0].Data + row, *g = s[1].Data + row, *b = s[2].Data + row;
      for (uint32_t x = 0; x < W; ++x, d += 3)
        d[0] = uint8_t(std::clamp(b[x], 0, 255)), d[1] = uint8_t(std::clamp(g[x], 0, 255)),
        d[2] = uint8_t(std::clamp(r[x], 0, 255));
    } else if (plain) {
      const OPJ_INT32* v = s[0].Data + row;
      for (uint32_t x = 0; x < W; ++x) d[x] = uint8_t(std::clamp(v[x], 0, 255));
    }
    for (uint32_t x = 0; x < W && !plain; ++x) {
      int32_t v[3];
      if (L.Colour == 3) {
        v[0] = s[0].At(x, y), v[1] = s[1].At(x, y), v[2] = s[2].At(x, y);
        if (ycc) {
          int32_t rgb[3];
          YccToRgb(v[0], v[1], v[2], s[0].Max, rgb);
          v[0] = rgb[0], v[1] = rgb[1], v[2] = rgb[2];
        }
      } else {
        v[0] = v[1] = v[2] = s[0].At(x, y);
      }
      switch (pf) {
        case ie8g: d[x] = To8(v[0], s[0].Max); break;
        case ie16g: {
          const uint16_t g = To16(v[0], s[0].Max);
          std::memcpy(d + 2 * x, &g, 2);
          break;
        }
        case ie48RGB: {
          const uint16_t p[3] = {To16(v[0], s[0].Max), To16(v[1], s[1].Max), To16(v[2], s[2].Max)};
          std::memcpy(d + 6 * x, p, 6);
          break;
        }
        default:
          d[3 * x] = To8(v[2], s[2].Max), d[3 * x + 1] = To8(v[1], s[1].Max), d[3 * x + 2] = To8(v[0], s[0].Max);
          break;
      }
    }
    if (alpha) {
      auto* a = static_cast<uint8_t*>(alpha->Scanline(int32_t(y)));
      const TSampler& sa = s[used - 1];
      for (uint32_t x = 0; x < W; ++x) a[x] = To8(sa.At(x, y), sa.Max);
    }
    ++Progress.val;
    if (!ProgressReportChanged(Progress, int32_t(std::trunc(Progress.per1 * Progress.val)), last)) return;
  }
}

struct TErrorText {
  char Text[160] = {};
};

void KeepError(const char* Msg, void* User) {
  auto* e = static_cast<TErrorText*>(User);
  if (e->Text[0]) return;
  std::snprintf(e->Text, sizeof e->Text, "JPEG 2000 decoding failed: %s", Msg ? Msg : "");
  // The library ends its messages with a line break.
  for (char* p = e->Text; *p; ++p)
    if (*p == '\n' || *p == '\r') *p = 0;
}

// One decoding of a code stream or JP2 file held in memory: the library's
// stream and codec over it, the header, then the samples.
struct TJ2000Decoding {
  TMemSource Src{nullptr, 0};
  TOpjStream Stream;
  TOpjCodec Codec;
  TOpjImage Image;
  TErrorText Error;

  const char* Reason(const char* Fallback) const { return Error.Text[0] ? Error.Text : Fallback; }

  // Reads the header, dropping Reduce resolution levels; the reason when it
  // cannot.
  const char* Open(const uint8_t* Data, size_t Size, uint32_t Reduce) {
    OPJ_CODEC_FORMAT format;
    if (Size >= 12 && std::memcmp(Data, kJP2Signature, 12) == 0) format = OPJ_CODEC_JP2;
    else if (Size >= 4 && std::memcmp(Data, kJ2KSignature, 4) == 0) format = OPJ_CODEC_J2K;
    else return "Not a JPEG 2000 file";
    Src = TMemSource{Data, Size};
    Stream.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    Codec.reset(opj_create_decompress(format));
    if (!Stream || !Codec) return "JPEG 2000 decoder could not be created";
    opj_stream_set_user_data(Stream.get(), &Src, nullptr);
    opj_stream_set_user_data_length(Stream.get(), Size);
    opj_stream_set_read_function(Stream.get(), SourceRead);
    opj_stream_set_skip_function(Stream.get(), SourceSkip);
    opj_stream_set_seek_function(Stream.get(), SourceSeek);
    opj_set_error_handler(Codec.get(), KeepError, &Error);
    opj_set_warning_handler(Codec.get(), IgnoreMessage, nullptr);
    opj_set_info_handler(Codec.get(), IgnoreMessage, nullptr);
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    dp.cp_reduce = Reduce;
    if (!opj_setup_decoder(Codec.get(), &dp)) return Reason("JPEG 2000 decoder could not be set up");
    opj_image_t* raw = nullptr;
    if (!opj_read_header(Stream.get(), Codec.get(), &raw)) {
      opj_image_destroy(raw);
      return Reason("JPEG 2000 header could not be read");
    }
    Image.reset(raw);
    if (!LibraryCodecSizeAllowed(int64_t(Image->x1) - Image->x0, int64_t(Image->y1) - Image->y0))
      return "JPEG 2000 image size out of range";
    return nullptr;
  }

  // Decodes the samples of every component; the reason when they are not
  // all there.
  const char* Decode() {
    if (!opj_decode(Codec.get(), Stream.get(), Image.get()) || !opj_end_decompress(Codec.get(), Stream.get()))
      return Reason("JPEG 2000 image data is damaged or truncated");
    for (uint32_t i = 0; i < Image->numcomps; ++i)
      if (!Image->comps[i].data) return "JPEG 2000 image data is damaged or truncated";
    return nullptr;
  }
};

}  // namespace

void LoadJ2000Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress, bool ParamsOnly) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Params || (!Bitmap && !ParamsOnly)) return ProgressFail(Progress, "Nothing to load the JPEG 2000 image into");
  std::vector<uint8_t> bytes;
  if (!ReadRemainingBytes(Stream, bytes)) return ProgressFail(Progress, "JPEG 2000 file too large to load");
  TJ2000Decoding j2k;
  const uint32_t reduce = Params->J2000_Reduce > 0 && !ParamsOnly ? OPJ_UINT32(Params->J2000_Reduce) : 0;
  if (const char* why = j2k.Open(bytes.data(), bytes.size(), reduce)) return ProgressFail(Progress, why);
  opj_image_t* image = j2k.Image.get();
  const int64_t fullW = int64_t(image->x1) - image->x0, fullH = int64_t(image->y1) - image->y0;
  TLayout layout;
  if (const char* why = CheckLayout(image, layout)) return ProgressFail(Progress, why);
  SetSingleImageParams(Params, int32_t(fullW), int32_t(fullH), layout.Precision > 8 ? 16 : (layout.Precision == 1 && layout.Colour == 1 ? 1 : 8),
                       layout.Colour + (layout.Alpha ? 1 : 0));
  Params->J2000_ColorSpace = layout.Colour == 1 ? ioJ2000_GRAYLEV
                             : image->color_space == OPJ_CLRSPC_SYCC ? ioJ2000_YCbCr
                                                                     : ioJ2000_RGB;
  Params->UpdateDpi(dpiResetToDefault);
  ReadJP2Metadata(bytes.data(), bytes.size(), Params);
  if (ParamsOnly) return;

  if (const char* why = j2k.Decode()) return ProgressFail(Progress, why);
  // After decoding the components carry the (possibly reduced) size.
  if (const char* why = CheckLayout(image, layout)) return ProgressFail(Progress, why);
  const uint32_t W = image->comps[0].w, H = image->comps[0].h;
  if (!LibraryCodecSizeAllowed(W, H)) return ProgressFail(Progress, "JPEG 2000 image size out of range");
  const bool deep = layout.Precision > 8 && Params->NativePixelFormat;
  const TIEPixelFormat pf = layout.Colour == 1 ? (deep ? ie16g : ie8g) : (deep ? ie48RGB : ie24RGB);
  if (!Bitmap->Allocate(int32_t(W), int32_t(H), pf)) return ProgressFail(Progress, "JPEG 2000 image too large to load");
  Params->SetWidth(int32_t(W));
  Params->SetHeight(int32_t(H));
  Progress.val = 0;
  FillBitmap(image, layout, Bitmap, Progress);
}

bool LoadJ2000Samples(const uint8_t* Data, size_t Size, TIEJ2000Samples& Out, TProgressRec& Progress) {
  const TProgressLocalAbort localAbort(Progress);
  TJ2000Decoding j2k;
  const char* why = j2k.Open(Data, Size, 0);
  if (!why) why = j2k.Decode();
  if (!why && j2k.Image->numcomps < 1) why = "JPEG 2000 image without components";
  if (!why) {
    const opj_image_t* image = j2k.Image.get();
    const opj_image_comp_t& c = image->comps[0];
    if (c.prec < 1 || c.prec > 16) why = "JPEG 2000 sample precision not supported";
    else if (!LibraryCodecSizeAllowed(c.w, c.h)) why = "JPEG 2000 image size out of range";
    if (!why) {
      Out.Width = int32_t(c.w);
      Out.Height = int32_t(c.h);
      Out.Precision = int32_t(c.prec);
      Out.Signed = c.sgnd != 0;
      Out.Components = int32_t(image->numcomps);
      // As a file of uncoded samples holds them: signed ones in two's
      // complement.
      const int32_t lo = Out.Signed ? -(int32_t(1) << (c.prec - 1)) : 0;
      const int32_t hi = Out.Signed ? (int32_t(1) << (c.prec - 1)) - 1 : (int32_t(1) << c.prec) - 1;
      Out.Samples.resize(size_t(c.w) * c.h);
      for (size_t i = 0; i < Out.Samples.size(); ++i) Out.Samples[i] = uint16_t(std::clamp(c.data[i], lo, hi));
    }
  }
  if (why) {
    ProgressFail(Progress, why);
    return false;
  }
  return true;
}

void SaveJ2000Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                     TIEJ2000Format Format) {
  const TProgressLocalAbort localAbort(Progress);
  if (!Stream || !Bitmap || !Params || Bitmap->Width() < 1 || Bitmap->Height() < 1)
    return ProgressFail(Progress, "Nothing to write as JPEG 2000");
  const uint32_t W = uint32_t(Bitmap->Width()), H = uint32_t(Bitmap->Height());
  const TIEPixelFormat pf = Bitmap->PixelFormat();
  const bool deep = pf == ie16g || pf == ie48RGB;
  const bool grey = pf == ie1g || pf == ie8g || pf == ie16g || Params->J2000_ColorSpace == ioJ2000_GRAYLEV;
  TIEBitmap* alpha = Params->J2000_ColorSpace == ioJ2000_RGB && Bitmap->HasAlphaChannel(true) ? Bitmap->AlphaChannel() : nullptr;
  const uint32_t colours = grey ? 1 : 3, n = colours + (alpha ? 1 : 0);
  const uint32_t prec = deep ? 16 : 8;

  // Rows come from a copy in one of the layouts below when the bitmap differs.
  std::unique_ptr<TIEBitmap> copy;
  TIEPixelFormat want = grey ? (deep ? ie16g : ie8g) : (deep ? ie48RGB : ie24RGB);
  TIEBitmap* src = IEBitmapInFormat(Bitmap, want, copy);

  opj_image_cmptparm_t cp[4];
  std::memset(cp, 0, sizeof cp);
  for (uint32_t i = 0; i < n; ++i) {
    cp[i].dx = cp[i].dy = 1;
    cp[i].w = W, cp[i].h = H;
    cp[i].prec = i < colours ? prec : 8;
    cp[i].sgnd = 0;
  }
  TOpjImage image(opj_image_create(n, cp, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return ProgressFail(Progress, "JPEG 2000 image could not be created");
  image->x0 = image->y0 = 0;
  image->x1 = W, image->y1 = H;
  if (alpha) image->comps[n - 1].alpha = 1;
  for (uint32_t y = 0; y < H; ++y) {
    const auto* s = static_cast<const uint8_t*>(src->Scanline(int32_t(y)));
    const size_t row = size_t(y) * W;
    for (uint32_t x = 0; x < W; ++x) {
      switch (want) {
        case ie8g: image->comps[0].data[row + x] = s[x]; break;
        case ie16g: {
          uint16_t g;
          std::memcpy(&g, s + 2 * x, 2);
          image->comps[0].data[row + x] = g;
          break;
        }
        case ie48RGB: {
          uint16_t p[3];
          std::memcpy(p, s + 6 * x, 6);
          for (int k = 0; k < 3; ++k) image->comps[k].data[row + x] = p[k];
          break;
        }
        default:
          image->comps[0].data[row + x] = s[3 * x + 2];
          image->comps[1].data[row + x] = s[3 * x + 1];
          image->comps[2].data[row + x] = s[3 * x];
          break;
      }
    }
    if (alpha) {
      const auto* a = static_cast<const uint8_t*>(alpha->Scanline(int32_t(y)));
      for (uint32_t x = 0; x < W; ++x) image->comps[n - 1].data[row + x] = a[x];
    }
  }

  opj_cparameters_t ep;
  opj_set_default_encoder_parameters(&ep);
  ep.tcp_numlayers = 1;
  ep.cp_disto_alloc = 1;
  if (Params->J2000_Rate >= 1 || Params->J2000_Rate <= 0) {
    ep.tcp_rates[0] = 0;  // lossless
    ep.irreversible = 0;
  } else {
    ep.tcp_rates[0] = float(1.0 / Params->J2000_Rate);
    ep.irreversible = 1;
  }
  ep.tcp_mct = colours == 3 ? 1 : 0;
  // Fewer resolution levels for small images: each level halves the sides.
  int levels = 6;
  while (levels > 1 && ((W >> (levels - 1)) < 1 || (H >> (levels - 1)) < 1)) --levels;
  ep.numresolution = levels;

  TOpjCodec codec(opj_create_compress(Format == ieJ2000FormatJ2K ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  TOpjStream stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!codec || !stream) return ProgressFail(Progress, "JPEG 2000 encoder could not be created");
  TErrorText error;
  opj_set_error_handler(codec.get(), KeepError, &error);
  opj_set_warning_handler(codec.get(), IgnoreMessage, nullptr);
  opj_set_info_handler(codec.get(), IgnoreMessage, nullptr);
  TMemSink sink;
  opj_stream_set_user_data(stream.get(), &sink, nullptr);
  opj_stream_set_write_function(stream.get(), SinkWrite);
  opj_stream_set_skip_function(stream.get(), SinkSkip);
  opj_stream_set_seek_function(stream.get(), SinkSeek);
  if (!opj_setup_encoder(codec.get(), &ep, image.get()) || !opj_start_compress(codec.get(), image.get(), stream.get()) ||
      !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
    return ProgressFail(Progress, "JPEG 2000 encoding failed");
  stream.reset();
  WriteAllBytes(Stream, sink.Data, Progress, "Could not write the whole JPEG 2000 file");
  if (!ProgressAborted(Progress)) ProgressReport(Progress, 100);
}

void SaveJP2Stream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  SaveJ2000Stream(Stream, Bitmap, Params, Progress, ieJ2000FormatJP2);
}

void SaveJ2KStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  SaveJ2000Stream(Stream, Bitmap, Params, Progress, ieJ2000FormatJ2K);
}
