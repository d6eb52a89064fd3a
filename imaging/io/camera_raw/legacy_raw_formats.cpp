// The command-style camera raw decoder: the options become a dcraw-style
// argument list, which is read back onto a LibRaw processor that reads the
// file through a buffered stream. Numbers are written and read in the
// shortest decimal form with "." whatever the locale.
#include "imaging/io/camera_raw/camera_raw.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/camera_raw/libraw_support.h"
#include "imaging/jpeg/codec_library.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/buffered_streams.h"
#include "platform/rtl/streams.h"

#include <charconv>
#include <cstring>

using namespace ieraw;

namespace {

std::string Number(double Value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, Value);
  return std::string(text, r.ptr);
}

double ToNumber(const std::string& Text, double Default) {
  double v = Default;
  const auto r = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  return r.ec == std::errc() ? v : Default;
}

// What an argument list asks of the decoder.
struct TLegacyRequest {
  bool IdentifyOnly = false;
  bool Thumbnail = false;
  int32_t Bits = 8;
};

// Reads the argument list onto the processor's settings; options it does not
// know, and empty arguments, are passed over.
TLegacyRequest ApplyArguments(const std::vector<std::string>& Args, libraw_output_params_t& O) {
  TLegacyRequest req;
  const size_t n = Args.size();
  auto num = [&](size_t& i, double Default) { return i + 1 < n ? ToNumber(Args[++i], Default) : Default; };
  for (size_t i = 0; i < n; ++i) {
    const std::string& a = Args[i];
    if (a == "-i") req.IdentifyOnly = true;
    else if (a == "-e") req.Thumbnail = true;
    else if (a == "-6") req.Bits = 16;
    else if (a == "-h") O.half_size = 1;
    else if (a == "-q") O.user_qual = int(num(i, 0));
    else if (a == "-a") O.use_auto_wb = 1;
    else if (a == "-w") O.use_camera_wb = 1;
    else if (a == "-b") O.bright = float(num(i, 1));
    else if (a == "-W") O.no_auto_bright = 1;
    else if (a == "-g") {
      const double power = num(i, 2.222);
      if (power != 0) O.gamm[0] = 1.0 / power;
      O.gamm[1] = num(i, 4.5);
    } else if (a == "-C") {
      const double red = num(i, 1), blue = num(i, 1);
      if (red != 0) O.aber[0] = 1.0 / red;
      if (blue != 0) O.aber[2] = 1.0 / blue;
    } else if (a == "-f") O.four_color_rgb = 1;
    else if (a == "-o") O.output_color = int(num(i, 1));
    else if (a == "-r") {
      for (int k = 0; k < 4; ++k) O.user_mul[k] = float(num(i, 0));
    } else if (a == "-t") O.user_flip = int(num(i, 0));
    else if (a == "-H") O.highlight = int(num(i, 0));
    else if (a == "-s") O.shot_select = unsigned(std::max(0.0, num(i, 0)));
    else if (a == "-n") O.threshold = float(num(i, 0));
    else if (a == "-k") O.user_black = int(num(i, -1));
    else if (a == "-S") O.user_sat = int(num(i, -1));
  }
  O.output_bps = req.Bits;
  return req;
}

struct TMemImageDeleter {
  void operator()(libraw_processed_image_t* Image) const { LibRaw::dcraw_clear_mem(Image); }
};

// Runs the decoder over Stream. Identification only fills Proc; otherwise
// the image (or, with -e, the embedded thumbnail) goes into Bitmap. Returns
// whether the decoder produced what was asked; Why tells otherwise.
bool RunDecoder(TStream* Stream, const std::vector<std::string>& Args, LibRaw& Proc, TProgressRec* Progress,
                TIEBitmap* Bitmap, TLegacyRequest& Req, std::string& Why) {
  Req = ApplyArguments(Args, Proc.imgdata.params);
  TIEBufferedReadStream buffered(Stream, IEGetGlobalSettings()->BufferedReadStreamSize(), true);
  TStreamDatastream source(&buffered);
  TRawProgress hook;
  hook.Progress = Progress;
  if (Progress != nullptr) Proc.set_progress_handler(&ProgressHook, &hook);
  int status = Proc.open_datastream(&source);
  if (status != LIBRAW_SUCCESS) {
    Why = StatusText("Camera raw file could not be opened", status);
    return false;
  }
  if (Req.IdentifyOnly) return true;
  if (Req.Thumbnail) {
    status = Proc.unpack_thumb();
    if (status != LIBRAW_SUCCESS) {
      Why = StatusText("Camera raw preview could not be read", status);
      return false;
    }
    const libraw_thumbnail_t& t = Proc.imgdata.thumbnail;
    if (t.tformat == LIBRAW_THUMBNAIL_JPEG && t.thumb != nullptr) {
      TReadOnlyMemoryStream jpeg(t.thumb, t.tlength);
      TIOParams scratch{TIOParams::TScratch{}};
      bool aborting = false;
      TProgressRec inner = ProgressInitAbortOnly(aborting, true);
      IEReadJpegStream(&jpeg, Bitmap, &scratch, inner, false);
      if (aborting || Bitmap->IsEmpty()) Why = "Camera raw preview could not be decoded: " + ProgressTakeFailure();
      return !aborting && !Bitmap->IsEmpty();
    }
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, TMemImageDeleter> image(Proc.dcraw_make_mem_thumb(&error));
    if (!CopyProcessedImage(image.get(), Bitmap)) {
      Why = "Camera raw preview has a layout the reader does not know";
      return false;
    }
    return true;
  }
  status = Proc.unpack();
  if (status == LIBRAW_SUCCESS) status = Proc.dcraw_process();
  if (status != LIBRAW_SUCCESS) {
    Why = StatusText("Camera raw data could not be decoded", status);
    return false;
  }
  int error = 0;
  std::unique_ptr<libraw_processed_image_t, TMemImageDeleter> image(Proc.dcraw_make_mem_image(&error));
  if (!CopyProcessedImage(image.get(), Bitmap)) {
    Why = error != 0 ? StatusText("Camera raw image could not be made", error) : "Camera raw decoder returned no image";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> IERAWLegacyArguments(const TIOParams* P, bool ParamsOnly) {
  std::vector<std::string> args{"par.000"};
  if (ParamsOnly) {
    args.push_back("-i");
  } else {
    if (P->NativePixelFormat) args.push_back("-6");
    if (P->RAW_HalfSize) args.push_back("-h");
    if (P->RAW_QuickInterpolate) args.insert(args.end(), {"-q", "0"});
    if (P->RAW_UseAutoWB) args.push_back("-a");
    if (P->RAW_UseCameraWB) args.push_back("-w");
    if (P->RAW_Bright != 1) args.insert(args.end(), {"-b", Number(P->RAW_Bright)});
    if (P->RAW_Gamma != 2.222) args.insert(args.end(), {"-g", Number(P->RAW_Gamma), "4.5"});
    if (P->RAW_RedScale != 1 || P->RAW_BlueScale != 1)
      args.insert(args.end(), {"-C", Number(P->RAW_RedScale), Number(P->RAW_BlueScale)});
    if (P->RAW_FourColorRGB) args.push_back("-f");
    if (P->RAW_OutputColorSpace != iercsSRGB) args.insert(args.end(), {"-o", std::to_string(int(P->RAW_OutputColorSpace))});
    bool anyMul = false;
    for (int i = 0; i < 4; ++i) anyMul = anyMul || P->RAW_UserWhiteBalance(i) != 0;
    if (anyMul) {
      args.push_back("-r");
      for (int i = 0; i < 4; ++i) args.push_back(Number(P->RAW_UserWhiteBalance(i)));
    }
    if (!P->EnableAdjustOrientation()) args.insert(args.end(), {"-t", "0"});
    // Split at every blank: two blanks in a row give an empty argument.
    const std::string& extra = P->RAW_ExtraParams;
    if (!extra.empty()) {
      size_t from = 0;
      while (true) {
        const size_t blank = extra.find(' ', from);
        args.push_back(extra.substr(from, blank == std::string::npos ? std::string::npos : blank - from));
        if (blank == std::string::npos) break;
        from = blank + 1;
      }
    }
  }
  args.push_back("par.111");
  return args;
}

void LoadRAWStreamLegacy(TStream* Stream, TIEBitmap* Bitmap, TIOParams* P, TProgressRec& Progress, bool ParamsOnly) {
  const int64_t start = Stream->Position();
  if (P->RAW_GetExifThumbnail) {
    if (P->EXIF_Bitmap() == nullptr) P->SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
    P->EXIF_Bitmap()->FreeImage(true);
    P->RAW_GetExifThumbnail = false;
    LoadRAWStream(Stream, Bitmap, P, Progress, true);
    Stream->SetPosition(start);
    TIEBitmap* exif = P->EXIF_Bitmap();
    if (exif != nullptr && !exif->IsEmpty()) {
      // This path hands the thumbnail over as it is stored.
      Bitmap->Assign(exif);
      P->RAW_GetExifThumbnail = true;
      return;
    }
    const AnsiString extra = P->RAW_ExtraParams;
    P->RAW_ExtraParams = "-e";
    LoadRAWStream(Stream, Bitmap, P, Progress, false);
    P->RAW_ExtraParams = extra;
    P->RAW_GetExifThumbnail = true;
    if (!ProgressAborted(Progress)) return;
    ProgressTakeFailure();
    Stream->SetPosition(start);
  }

  {
    TIEBufferedReadStream buffered(Stream, IEGetGlobalSettings()->BufferedReadStreamSize(), true);
    MetadataStep(&buffered, P, Progress);
  }
  Stream->SetPosition(start);

  std::unique_ptr<LibRaw> proc = NewProcessor();
  if (!proc) return ProgressFail(Progress, "Camera raw file could not be read: out of memory");
  TLegacyRequest req;
  std::string why;
  TIEBitmap decoded;
  const bool ok = RunDecoder(Stream, IERAWLegacyArguments(P, ParamsOnly), *proc, &Progress, &decoded, req, why);
  Stream->SetPosition(start);
  if (!ok && req.IdentifyOnly) return ProgressFail(Progress, why.c_str());
  if (ok || proc->imgdata.sizes.width != 0) {
    P->SetWidth(proc->imgdata.sizes.width);
    P->SetHeight(proc->imgdata.sizes.height);
    P->OriginalWidth = proc->imgdata.sizes.raw_width;
    P->OriginalHeight = proc->imgdata.sizes.raw_height;
    P->RAW_Camera = CameraName(proc->imgdata.idata);
    P->SetImageCount(1);
    P->BitsPerSample = req.Bits;
    P->SamplesPerPixel = 3;
  }
  if (ParamsOnly) return;
  if (!ok) return ProgressFail(Progress, why.c_str());
  Bitmap->Assign(&decoded);
  P->SetWidth(Bitmap->Width());
  P->SetHeight(Bitmap->Height());
  TIEBitmap* exif = P->EXIF_Bitmap();
  if (P->RAW_AutoAdjustColors && Bitmap->PixelFormat() == ie24RGB && exif != nullptr && !exif->IsEmpty())
    IERAWMatchColors(exif, Bitmap);
}

bool ProbeRAWStreamLegacy(TStream* Stream) {
  IECodecLibraryAvailable(true);
  TStreamPositionGuard guard(Stream);
  std::unique_ptr<LibRaw> proc = NewProcessor();
  if (!proc) return false;
  TLegacyRequest req;
  std::string why;
  TIEBitmap none;
  RunDecoder(Stream, {"par.000", "-i", "par.111"}, *proc, nullptr, &none, req, why);
  return proc->imgdata.sizes.width != 0 && proc->imgdata.sizes.height != 0;
}
