// AVI sessions: reading through the header reader and the video source,
// writing through FFmpeg's AVI muxer into a safely replaced file.
#include "imaging/mio/avi_file.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/video_source.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/safe_save.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kWriteBufferSize = 256 * 1024;
constexpr int32_t kMaximumFrameSide = 32768;

String AVErrorText(int Code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, text, sizeof text);
  return String::fromUtf8(text);
}

int WriteToStream(void* Opaque, uint8_t* Buffer, int Size) {
  auto* s = static_cast<TStream*>(Opaque);
  try {
    return s->Write(Buffer, Size) == Size ? Size : AVERROR(EIO);
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}

int64_t SeekInStream(void* Opaque, int64_t Offset, int Whence) {
  auto* s = static_cast<TStream*>(Opaque);
  try {
    if (Whence & AVSEEK_SIZE) return s->Size();
    switch (Whence & ~AVSEEK_FORCE) {
      case SEEK_SET: return s->Seek(Offset, soBeginning);
      case SEEK_CUR: return s->Seek(Offset, soCurrent);
      case SEEK_END: return s->Seek(Offset, soEnd);
      default: return AVERROR(EINVAL);
    }
  } catch (const std::exception&) {
    return AVERROR(EIO);
  }
}

// The encoder a four-character code names, null for uncompressed frames.
// Unknown is set when the code names nothing this system can encode.
const AVCodec* EncoderForCode(const AnsiString& Code, bool& Unknown) {
  Unknown = false;
  std::string four = Code.substr(0, 4);
  if (four.empty() || four == "DIB " || four == "RGB " || four == "DIB" || four == "RGB") return nullptr;
  four.resize(4, ' ');
  const uint32_t tag = IEFourCC(four[0], four[1], four[2], four[3]);
  const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
  AVCodecID id = av_codec_get_id(tables, tag);
  if (id == AV_CODEC_ID_NONE) {
    // Codes are matched without regard to case, as the system's codecs do.
    for (char& ch : four) ch = char(std::toupper(uint8_t(ch)));
    id = av_codec_get_id(tables, IEFourCC(four[0], four[1], four[2], four[3]));
  }
  if (id == AV_CODEC_ID_RAWVIDEO) return nullptr;
  const AVCodec* enc = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
  Unknown = enc == nullptr;
  return enc;
}

}  // namespace

struct TIEAVIFile::TWriter {
  std::unique_ptr<TSafeSaveStream> Out;
  AVIOContext* Io = nullptr;
  AVFormatContext* Format = nullptr;
  AVStream* Video = nullptr;
  const AVCodec* Encoder = nullptr;  // null: uncompressed
  AVCodecContext* Codec = nullptr;
  SwsContext* Scaler = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  AVRational Rate{25, 1};
  int32_t Width = 0, Height = 0;
  bool EightBit = false;
  bool Started = false;  // encoder open and header written
  int64_t NextPts = 0;
  // The sound track.
  String WavFilename;
  AVFormatContext* Wav = nullptr;
  int WavStream = -1;
  AVStream* Audio = nullptr;
  String WavError;
  String Target;

  ~TWriter() {
    sws_freeContext(Scaler);
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    avcodec_free_context(&Codec);
    avformat_close_input(&Wav);
    if (Format != nullptr) avformat_free_context(Format);
    if (Io != nullptr) {
      av_freep(&Io->buffer);
      avio_context_free(&Io);
    }
    if (Out) Out->Discard();
  }

  // Opens the encoder for frames of pixel format Pixels and writes the
  // file header; the first frame decides, as its format goes into the header.
  int Start(AVPixelFormat Pixels) {
    const AVCodec* enc = Encoder != nullptr ? Encoder : avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    if (enc == nullptr) return AVERROR_ENCODER_NOT_FOUND;
    Codec = avcodec_alloc_context3(enc);
    if (Codec == nullptr) return AVERROR(ENOMEM);
    if (Encoder != nullptr) {
      // The encoder's first pixel format that keeps the most colour.
      AVPixelFormat best = AV_PIX_FMT_NONE;
      if (enc->pix_fmts != nullptr) {
        for (const AVPixelFormat* p = enc->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
          if (*p == AV_PIX_FMT_BGR24 || *p == AV_PIX_FMT_YUV420P || *p == AV_PIX_FMT_YUVJ420P) {
            best = *p;
            break;
          }
        if (best == AV_PIX_FMT_NONE) best = enc->pix_fmts[0];
      }
      Pixels = best == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : best;
      if (Pixels == AV_PIX_FMT_YUVJ420P) Codec->color_range = AVCOL_RANGE_JPEG;
      Codec->bit_rate = 0;
      Codec->gop_size = 12;
    }
    Codec->width = Width;
    Codec->height = Height;
    Codec->pix_fmt = Pixels;
    Codec->time_base = av_inv_q(Rate);
    Codec->framerate = Rate;
    Codec->thread_count = 1;
    if (Format->oformat->flags & AVFMT_GLOBALHEADER) Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(Codec, enc, nullptr);
    if (r < 0) return r;
    r = avcodec_parameters_from_context(Video->codecpar, Codec);
    if (r < 0) return r;
    Video->time_base = Codec->time_base;
    Video->avg_frame_rate = Rate;
    Frame = av_frame_alloc();
    Packet = av_packet_alloc();
    if (Frame == nullptr || Packet == nullptr) return AVERROR(ENOMEM);
    Frame->format = Pixels;
    Frame->width = Width;
    Frame->height = Height;
    r = av_frame_get_buffer(Frame, 0);
    if (r < 0) return r;
    AVDictionary* options = nullptr;
    // Uncompressed rows go bottom-up with a positive height, as bitmaps do.
    av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    r = avformat_write_header(Format, &options);
    av_dict_free(&options);
    if (r < 0) return r;
    Started = true;
    return 0;
  }

  int Drain(bool Flush) {
    int r = avcodec_send_frame(Codec, Flush ? nullptr : Frame);
    if (r < 0 && !(Flush && r == AVERROR_EOF)) return r;
    for (;;) {
      r = avcodec_receive_packet(Codec, Packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      av_packet_rescale_ts(Packet, Codec->time_base, Video->time_base);
      Packet->stream_index = Video->index;
      r = av_interleaved_write_frame(Format, Packet);
      if (r < 0) return r;
    }
  }
};

String IEAVICutShortText(const String& FileName, int32_t Present, int32_t Stated) {
  return QStringLiteral("The AVI file \"%1\" is cut short: it holds %2 of its %3 frames")
      .arg(FileName)
      .arg(Present)
      .arg(Stated);
}

TIEAVIFile::TIEAVIFile() = default;

TIEAVIFile::~TIEAVIFile() {
  fWriter.reset();  // an unfinished file never reaches its target
  fReader.reset();
}

bool TIEAVIFile::Fail(const String& Message) {
  fLastError = Message;
  return false;
}

// ---- Reading ----

int32_t TIEAVIFile::OpenAVIFile(const String& FileName, TIOParams& Params) {
  if (fReader || fWriter) CloseAVIFile();
  fLastError.clear();
  Params.SetImageCount(0);
  Params.Filename = FileName;
  Params.FileType = 0;
  TIEAVIHeader header;
  String error;
  if (!ReadAVIHeaderFromFile(FileName, header, error)) {
    Fail(error);
    return 0;
  }
  const int32_t video = header.FirstVideoStream();
  if (video < 0) {
    Fail(QStringLiteral("The AVI file \"%1\" holds no video stream").arg(FileName));
    return 0;
  }
  auto reader = std::make_unique<TIEVideoSource>();
  if (!reader->Open(FileName, video)) {
    Fail(reader->LastError());
    return 0;
  }
  const TIEAVIStreamHeader& s = header.StreamList[size_t(video)];
  if (s.Length == 0 || s.Length > uint32_t(std::numeric_limits<int32_t>::max())) {
    Fail(QStringLiteral("The AVI file \"%1\" holds no frame").arg(FileName));
    return 0;
  }
  fStreamInfo = s;
  fFrameCount = int32_t(s.Length);
  fDelayMs = s.Rate != 0 && s.Scale != 0 ? 1000.0 / (double(s.Rate) / double(s.Scale)) : 0;
  fReader = std::move(reader);
  fFileName = FileName;
  Params.SetImageCount(fFrameCount);
  Params.AVI_FrameDelayTime = fDelayMs;
  return fFrameCount;
}

bool TIEAVIFile::IsOpenAVI() const { return fReader != nullptr; }

bool TIEAVIFile::LoadFromAVI(int32_t FrameIndex, TIEBitmap& Bitmap, TIOParams& Params) {
  if (!fReader) return Fail(QStringLiteral("No AVI file is open"));
  if (uint32_t(FrameIndex) >= uint32_t(fFrameCount))
    return Fail(QStringLiteral("Frame %1 is outside the AVI file, which has %2 frames").arg(FrameIndex).arg(fFrameCount));
  Params.SetImageCount(fFrameCount);
  Params.AVI_FrameDelayTime = fDelayMs;
  if (!fReader->ReadFrame(FrameIndex, Bitmap))
    return Fail(FrameIndex >= fReader->FrameCount()
                    ? IEAVICutShortText(fFileName, fReader->FrameCount(), fFrameCount)
                    : fReader->LastError());
  // Frames come as 24-bit pictures whatever the file stores.
  Params.BitsPerSample = 8;
  Params.SamplesPerPixel = 3;
  Params.UpdateDpi(dpiResetToDefault);
  Params.SetWidth(Bitmap.Width());
  Params.SetHeight(Bitmap.Height());
  Params.OriginalWidth = Bitmap.Width();
  Params.OriginalHeight = Bitmap.Height();
  Params.FreeColorMap();
  return true;
}

// ---- Writing ----

TIECreateAVIFileResult TIEAVIFile::CreateAVIFile(const String& FileName, double Rate, const AnsiString& codec,
                                                 const String& WavFilename, int32_t Width, int32_t Height,
                                                 bool EightBit) {
  if (!WavFilename.isEmpty() && QFileInfo(WavFilename).suffix().compare(QStringLiteral("wav"), Qt::CaseInsensitive) != 0)
    throw EIEException("Only WAV supported for AVI audio");
  fLastError.clear();
  IEQuietVideoLibraryLog();
  if (!(Rate > 0) || !std::isfinite(Rate)) {
    Fail(QStringLiteral("The frame rate %1 cannot be written").arg(Rate));
    return ieaviUNSUPPORTED;
  }
  if (Width <= 0 || Height <= 0 || Width > kMaximumFrameSide || Height > kMaximumFrameSide) {
    Fail(QStringLiteral("Frames of %1 x %2 cannot be written").arg(Width).arg(Height));
    return ieaviUNSUPPORTED;
  }
  bool unknown = false;
  const AVCodec* encoder = EncoderForCode(codec, unknown);
  if (unknown) {
    Fail(QStringLiteral("No encoder for the video code \"%1\"").arg(String::fromLatin1(codec.c_str())));
    return ieaviNOCOMPRESSOR;
  }

  auto w = std::make_unique<TWriter>();
  w->Target = FileName;
  w->Encoder = encoder;
  w->Width = Width;
  w->Height = Height;
  w->EightBit = EightBit && encoder == nullptr;
  // rate / scale equal Rate within 5e-9 for any rate a video uses.
  w->Rate = av_d2q(Rate, 1 << 30);
  if (w->Rate.num <= 0 || w->Rate.den <= 0) {
    Fail(QStringLiteral("The frame rate %1 cannot be written").arg(Rate));
    return ieaviUNSUPPORTED;
  }
  try {
    w->Out = std::make_unique<TSafeSaveStream>(FileName);
  } catch (const std::exception& e) {
    Fail(String::fromUtf8(e.what()));
    return ieaviUNKNOWNERROR;
  }
  auto* buffer = static_cast<uint8_t*>(av_malloc(kWriteBufferSize));
  if (buffer != nullptr) w->Io = avio_alloc_context(buffer, kWriteBufferSize, 1, w->Out.get(), nullptr, &WriteToStream, &SeekInStream);
  if (w->Io == nullptr) av_free(buffer);
  const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
  if (w->Io == nullptr || avi == nullptr || avformat_alloc_output_context2(&w->Format, avi, nullptr, nullptr) < 0) {
    Fail(QStringLiteral("Out of memory starting the AVI file \"%1\"").arg(FileName));
    return ieaviMEMORY;
  }
  w->Format->pb = w->Io;
  w->Format->flags |= AVFMT_FLAG_CUSTOM_IO;
  w->Video = avformat_new_stream(w->Format, nullptr);
  if (w->Video == nullptr) {
    Fail(QStringLiteral("Out of memory starting the AVI file \"%1\"").arg(FileName));
    return ieaviMEMORY;
  }

  if (!WavFilename.isEmpty()) {
    // Read as WAV whatever the content claims, and from that file only.
    w->WavFilename = WavFilename;
    const AVInputFormat* wav = av_find_input_format("wav");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + QFile::encodeName(WavFilename);
    if (wav == nullptr || avformat_open_input(&w->Wav, url.constData(), wav, &options) < 0) {
      w->Wav = nullptr;
      w->WavError = QStringLiteral("Unable to open WAV file");
    } else if (avformat_find_stream_info(w->Wav, nullptr) < 0 || w->Wav->nb_streams == 0) {
      w->WavError = QStringLiteral("Unable to get audio stream");
    } else {
      w->WavStream = 0;
      w->Audio = avformat_new_stream(w->Format, nullptr);
      if (w->Audio == nullptr || avcodec_parameters_copy(w->Audio->codecpar, w->Wav->streams[0]->codecpar) < 0) {
        Fail(QStringLiteral("Out of memory starting the AVI file \"%1\"").arg(FileName));
        return ieaviMEMORY;
      }
      w->Audio->codecpar->codec_tag = 0;
      w->Audio->time_base = w->Wav->streams[0]->time_base;
    }
    av_dict_free(&options);
  }
  fReader.reset();
  fWriter = std::move(w);
  fWritten = 0;
  fCloseFailed = false;
  return ieaviOK;
}

bool TIEAVIFile::IsWriting() const { return fWriter != nullptr; }

bool TIEAVIFile::SaveToAVI(TIEBitmap& Bitmap) {
  if (!fWriter) return Fail(QStringLiteral("No AVI file is being written"));
  TWriter& w = *fWriter;
  if (Bitmap.Width() <= 0 || Bitmap.Height() <= 0) return Fail(QStringLiteral("An empty image cannot be a frame"));
  // The picture as 8-bit palette, 32-bit with alpha or 24-bit rows.
  TIEBitmap copy;
  copy.AssignEx(&Bitmap, false);
  const bool alpha = !w.EightBit && w.Encoder == nullptr && copy.HasAlphaChannel(true);
  AVPixelFormat source;
  if (w.EightBit) {
    if (copy.PixelFormat() != ie8p) copy.SetPixelFormat(ie8p);
    source = AV_PIX_FMT_PAL8;
  } else if (alpha) {
    if (copy.PixelFormat() != ie24RGB) copy.SetPixelFormat(ie24RGB);
    source = AV_PIX_FMT_BGRA;
  } else {
    if (copy.PixelFormat() != ie24RGB) copy.SetPixelFormat(ie24RGB);
    source = AV_PIX_FMT_BGR24;
  }
  if (!w.Started) {
    const int r = w.Start(source);
    if (r < 0) return Fail(QStringLiteral("The AVI file \"%1\" cannot be started: %2").arg(w.Target, AVErrorText(r)));
  }
  int r = av_frame_make_writable(w.Frame);
  if (r < 0) return Fail(QStringLiteral("Out of memory writing a frame"));

  const int cw = copy.Width(), ch = copy.Height();
  // The rows of the picture in the frame's order: bottom-up for the
  // uncompressed layout (written with a positive height), top-down else.
  const bool bottomUp = w.Encoder == nullptr;
  if (w.EightBit) {
    // Same size only: a palette picture is not resampled.
    auto* pal = reinterpret_cast<uint32_t*>(w.Frame->data[1]);
    for (int i = 0; i < 256; ++i) {
      const TRGB c = i < copy.PaletteLength() ? copy.Palette(i) : TRGB{0, 0, 0};
      pal[i] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
    }
    for (int y = 0; y < w.Height; ++y) {
      uint8_t* dst = w.Frame->data[0] + size_t(y) * size_t(w.Frame->linesize[0]);
      const int sy = bottomUp ? w.Height - 1 - y : y;
      std::memset(dst, 0, size_t(w.Width));
      if (sy < ch) std::memcpy(dst, copy.Scanline(sy), size_t(std::min(cw, w.Width)));
    }
  } else {
    // Gather the rows, with alpha in the fourth byte where there is one.
    const int bpp = alpha ? 4 : 3;
    const size_t stride = size_t(cw) * size_t(bpp);
    // The converter reads whole vector blocks, past the end of the last row.
    std::vector<uint8_t> rows(stride * size_t(ch) + 64);
    TIEBitmap* a = alpha ? copy.AlphaChannel() : nullptr;
    for (int y = 0; y < ch; ++y) {
      const auto* src = static_cast<const uint8_t*>(copy.Scanline(y));
      uint8_t* dst = rows.data() + size_t(y) * stride;
      if (!alpha) {
        std::memcpy(dst, src, stride);
        continue;
      }
      const auto* as = static_cast<const uint8_t*>(a->Scanline(y));
      for (int x = 0; x < cw; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        dst[4 * x + 3] = as[x];
      }
    }
    const uint8_t* srcData[4] = {rows.data(), nullptr, nullptr, nullptr};
    int srcStride[4] = {int(stride), 0, 0, 0};
    if (bottomUp) {
      srcData[0] = rows.data() + stride * size_t(ch - 1);
      srcStride[0] = -int(stride);
    }
    w.Scaler = sws_getCachedContext(w.Scaler, cw, ch, source, w.Width, w.Height, AVPixelFormat(w.Frame->format),
                                    SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (w.Scaler == nullptr) return Fail(QStringLiteral("The frame cannot be converted for the AVI encoder"));
    sws_scale(w.Scaler, srcData, srcStride, 0, ch, w.Frame->data, w.Frame->linesize);
  }
  w.Frame->pts = w.NextPts++;
  r = w.Drain(false);
  if (r < 0) return Fail(QStringLiteral("A frame of \"%1\" cannot be written: %2").arg(w.Target, AVErrorText(r)));
  ++fWritten;
  return true;
}

void TIEAVIFile::CloseAVIFile() {
  fReader.reset();
  fStreamInfo = TIEAVIStreamHeader();
  fFrameCount = 0;
  fDelayMs = 0;
  if (!fWriter) return;
  TWriter& w = *fWriter;
  if (fCloseFailed) {
    // Closed once and failed: the file is given up.
    fWriter.reset();
    fCloseFailed = false;
    return;
  }
  if (!w.WavError.isEmpty()) {
    fCloseFailed = true;
    throw EIEException(w.WavError);
  }
  auto fail = [&](const String& Reason) {
    fCloseFailed = true;
    throw EIEException(QStringLiteral("Unable to write output file: ") + Reason);
  };
  int r = 0;
  if (!w.Started) r = w.Start(w.EightBit ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24);
  if (r >= 0) r = w.Drain(true);
  if (r >= 0 && w.Wav != nullptr && w.Audio != nullptr) {
    AVPacket* p = av_packet_alloc();
    if (p == nullptr) r = AVERROR(ENOMEM);
    while (r >= 0 && av_read_frame(w.Wav, p) >= 0) {
      if (p->stream_index == w.WavStream) {
        av_packet_rescale_ts(p, w.Wav->streams[w.WavStream]->time_base, w.Audio->time_base);
        p->stream_index = w.Audio->index;
        p->pos = -1;
        r = av_interleaved_write_frame(w.Format, p);
      }
      av_packet_unref(p);
    }
    av_packet_free(&p);
  }
  if (r >= 0) r = av_write_trailer(w.Format);
  if (r >= 0) {
    avio_flush(w.Io);
    if (w.Io->error < 0) r = w.Io->error;
  }
  if (r < 0) {
    const String reason = w.Out->WriteFailure();
    fail(reason.isEmpty() ? AVErrorText(r) : reason);
  }
  String error;
  if (!w.Out->Commit(&error)) fail(error);
  w.Out.reset();
  fWriter.reset();
}
