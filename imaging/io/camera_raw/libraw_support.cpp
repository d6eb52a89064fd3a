// LibRaw glue shared by the camera raw paths: the data stream over our
// streams, the progress hook, status texts, the camera information copied
// into the parameter record and the processed image laid into a bitmap.
#include "imaging/io/camera_raw/libraw_support.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/crw_heap.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace ieraw {

// ---- Data stream ----------------------------------------------------------------

TStreamDatastream::TStreamDatastream(TStream* Stream)
    : fStream(Stream), fBase(Stream->Position()), fSize(std::max<int64_t>(0, Stream->Size() - fBase)) {}

int TStreamDatastream::read(void* Buffer, size_t Size, size_t Count) {
  if (Size == 0 || Count == 0) return 0;
  const int64_t pos = tell();
  const int64_t left = std::max<int64_t>(0, fSize - pos);
  // Size * Count may not fit; what remains of the stream always does.
  const int64_t want = Count > size_t(left) / Size ? left : int64_t(Size * Count);
  const int64_t got = want > 0 ? fStream->Read(Buffer, want) : 0;
  return int((got + int64_t(Size) - 1) / int64_t(Size));
}

int TStreamDatastream::seek(INT64 Offset, int Whence) {
  int64_t target = 0;
  switch (Whence) {
    case SEEK_SET: target = Offset; break;
    case SEEK_CUR: target = tell() + Offset; break;
    case SEEK_END: target = fSize + Offset; break;
    default: return -1;
  }
  target = std::clamp<int64_t>(target, 0, fSize);
  fStream->SetPosition(fBase + target);
  return 0;
}

INT64 TStreamDatastream::tell() { return fStream->Position() - fBase; }

int TStreamDatastream::get_char() {
  uint8_t c = 0;
  if (tell() >= fSize || fStream->Read(&c, 1) != 1) return -1;
  return c;
}

char* TStreamDatastream::gets(char* Buffer, int Size) {
  if (Size < 1) return nullptr;
  int n = 0;
  while (n < Size - 1) {
    const int c = get_char();
    if (c < 0) break;
    Buffer[n++] = char(c);
    if (c == '\n') break;
  }
  Buffer[n] = 0;
  return n > 0 ? Buffer : nullptr;
}

int TStreamDatastream::scanf_one(const char* Format, void* Value) {
  // As LibRaw's buffer stream: one blank-delimited token of at most 23
  // characters, read with sscanf.
  char token[24] = {};
  int n = 0;
  int c = get_char();
  while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0) c = get_char();
  while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != 0 && n < 23) {
    token[n++] = char(c);
    c = get_char();
  }
  if (n == 0) return 0;
  return std::sscanf(token, Format, Value);
}

int TStreamDatastream::eof() { return tell() >= fSize; }

// ---- Processor, status and progress ---------------------------------------------

namespace {
// LibRaw prints data errors on stderr by default; ours are reported through
// the status of the call that met them.
void QuietDataError(void*, const char*, const int) {}
}  // namespace

std::unique_ptr<LibRaw> NewProcessor() {
  try {
    auto proc = std::make_unique<LibRaw>(0);
    proc->set_dataerror_handler(&QuietDataError, nullptr);
    return proc;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::string StatusText(const char* What, int Status) {
  return std::string(What) + ": " + libraw_strerror(Status);
}

int ProgressHook(void* Context, enum LibRaw_progress, int, int) {
  auto* ctx = static_cast<TRawProgress*>(Context);
  if (ctx == nullptr || ctx->Progress == nullptr) return 0;
  TProgressRec& p = *ctx->Progress;
  if (p.OnProgress) {
    const int32_t per = std::clamp(int32_t(double(ctx->Counter) / 15.0 * 100.0), 0, 100);
    ProgressReport(p, per);
    ++ctx->Counter;
  }
  return ProgressAborted(p) ? -1 : 0;
}

// ---- Camera information ---------------------------------------------------------

namespace {

// A character field up to its first NUL or its full width.
AnsiString Field(const char* Text, size_t Width) {
  return AnsiString(Text, strnlen(Text, Width));
}

}  // namespace

std::string CameraName(const libraw_iparams_t& Identity) {
  return Field(Identity.make, sizeof Identity.make) + " " + Field(Identity.model, sizeof Identity.model) + " " +
         Field(Identity.software, sizeof Identity.software);
}

void ApplyCameraInfo(LibRaw& Processor, TIOParams* P) {
  const libraw_iparams_t& id = Processor.imgdata.idata;
  const libraw_lensinfo_t& lens = Processor.imgdata.lens;
  const libraw_shootinginfo_t& shot = Processor.imgdata.shootinginfo;
  const libraw_imgother_t& other = Processor.imgdata.other;

  if (P->EXIF_Make.empty()) P->EXIF_Make = Field(id.make, sizeof id.make);
  if (P->EXIF_Model.empty()) P->EXIF_Model = Field(id.model, sizeof id.model);
  if (P->EXIF_Software.empty()) P->EXIF_Software = Field(id.software, sizeof id.software);

  if (lens.EXIF_MaxAp != 0) P->SetEXIF_MaxApertureValue(lens.EXIF_MaxAp);
  P->EXIF_LensMake = Field(lens.LensMake, sizeof lens.LensMake);
  P->EXIF_LensModel = Field(lens.Lens, sizeof lens.Lens);
  P->EXIF_LensSerialNumber = Field(lens.LensSerial, sizeof lens.LensSerial);
  P->EXIF_FocalLengthIn35mmFilm = lens.FocalLengthIn35mmFormat;

  P->SetEXIF_MeteringMode(shot.MeteringMode);
  P->EXIF_ExposureMode = shot.ExposureMode;
  if (shot.ExposureProgram != -1) P->SetEXIF_ExposureProgram(shot.ExposureProgram);

  P->EXIF_ISOSpeedRatings[0] = int32_t(std::nearbyint(other.iso_speed));
  if (other.shutter != 0) P->SetEXIF_ShutterSpeedValue(std::log2(1.0 / double(other.shutter)));
  if (other.aperture != 0) P->SetEXIF_ApertureValue(other.aperture);
  P->SetEXIF_FocalLength(other.focal_len);
  P->EXIF_DateTime = IEExifDateFromUnixTime(int64_t(other.timestamp));
  P->EXIF_DateTimeOriginal = P->EXIF_DateTime;
  P->EXIF_DateTimeDigitized = P->EXIF_DateTime;

  if (P->EXIF_GPSLatitude() == 0) {
    const libraw_gps_info_t& gps = other.parsed_gps;
    P->EXIF_GPSLatitudeDegrees = gps.latitude[0];
    P->EXIF_GPSLatitudeMinutes = gps.latitude[1];
    P->EXIF_GPSLatitudeSeconds = gps.latitude[2];
    P->EXIF_GPSLongitudeDegrees = gps.longitude[0];
    P->EXIF_GPSLongitudeMinutes = gps.longitude[1];
    P->EXIF_GPSLongitudeSeconds = gps.longitude[2];
    P->EXIF_GPSTimeStampHour = gps.gpstimestamp[0];
    P->EXIF_GPSTimeStampMinute = gps.gpstimestamp[1];
    P->EXIF_GPSTimeStampSecond = gps.gpstimestamp[2];
    P->EXIF_GPSAltitude = gps.altitude;
    P->EXIF_GPSAltitudeRef = AnsiString(1, gps.altref);
    P->EXIF_GPSLatitudeRef = AnsiString(1, gps.latref);
    P->EXIF_GPSLongitudeRef = AnsiString(1, gps.longref);
    if (P->EXIF_GPSLatitude() != 0) P->EXIF_GPSVersionID = "2.2.0.0";
  }
  P->EXIF_Artist = Field(other.artist, sizeof other.artist);
}

// ---- Processed image -------------------------------------------------------------

namespace {

bool FormatOf(int Bits, int Colors, TIEPixelFormat& Format) {
  if (Bits == 8 && Colors == 3)
    Format = ie24RGB;
  else if (Bits == 8 && Colors == 1)
    Format = ie8g;
  else if (Bits == 16 && Colors == 3)
    Format = ie48RGB;
  else
    return false;
  return true;
}

}  // namespace

bool CopyProcessedRows(LibRaw& Processor, TIEBitmap* Bitmap) {
  int w = 0, h = 0, colors = 0, bits = 0;
  Processor.get_mem_image_format(&w, &h, &colors, &bits);
  TIEPixelFormat format;
  if (w <= 0 || h <= 0 || !FormatOf(bits, colors, format)) return false;
  if (!Bitmap->Allocate(w, h, format)) return false;
  // Only memory storage keeps every row addressable at once (a file-backed
  // image maps a window of rows at a time).
  if (Bitmap->Location() != ieMemory) return false;
  // Rows may be stored top first or bottom first; LibRaw takes a signed
  // stride from row 0.
  const auto* first = static_cast<uint8_t*>(Bitmap->Scanline(0));
  const auto* last = static_cast<uint8_t*>(Bitmap->Scanline(h - 1));
  if (first == nullptr || last == nullptr) return false;
  const int64_t rowLen = Bitmap->RowLen();
  const int64_t stride = h > 1 ? static_cast<uint8_t*>(Bitmap->Scanline(1)) - first : rowLen;
  if (rowLen < int64_t(w) * colors * (bits / 8) || rowLen > INT32_MAX || (stride != rowLen && stride != -rowLen) ||
      last - first != stride * (h - 1))
    return false;
  // LibRaw writes blue first on request, as the container keeps 24-bit rows.
  return Processor.copy_mem_image(Bitmap->Scanline(0), int(stride), format == ie24RGB ? 1 : 0) == LIBRAW_SUCCESS;
}

bool CopyProcessedImage(const libraw_processed_image_t* Image, TIEBitmap* Bitmap) {
  if (Image == nullptr || Image->type != LIBRAW_IMAGE_BITMAP) return false;
  const int32_t w = Image->width, h = Image->height;
  TIEPixelFormat format;
  if (!FormatOf(Image->bits, Image->colors, format)) return false;
  if (w <= 0 || h <= 0 || !Bitmap->Allocate(w, h, format)) return false;
  const size_t rowBytes = size_t(w) * Image->colors * (Image->bits / 8);
  if (size_t(Image->data_size) < rowBytes * size_t(h)) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = Image->data + rowBytes * size_t(y);
    auto* dst = static_cast<uint8_t*>(Bitmap->Scanline(y));
    if (format == ie24RGB) {
      // LibRaw gives red first; the container keeps blue first.
      for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
    } else {
      std::memcpy(dst, src, rowBytes);
    }
  }
  return true;
}

}  // namespace ieraw
