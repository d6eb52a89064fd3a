// Frames of a video by index: a packet list read at opening, key-frame
// seeks and forward decoding, conversion to ie24RGB rows.
#include "imaging/mio/video_source.h"

#include "imaging/container/ie_bitmap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bigger pictures than this are refused before anything is allocated.
constexpr int32_t kMaximumFrameSide = 32768;
constexpr int kReadBufferSize = 64 * 1024;

String AVErrorText(int Code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, text, sizeof text);
  return String::fromUtf8(text);
}

// One packet of the video stream as the opening scan saw it.
struct TPacketEntry {
  int64_t Ts;      // presentation time (decode time where none is given)
  int64_t SeekTs;  // decode time, what demuxers' indexes seek by
  bool Key;
};

// The demuxer reads through this: our own descriptor, no protocol layer.
int ReadPacket(void* Opaque, uint8_t* Buffer, int Size) {
  const int fd = *static_cast<int*>(Opaque);
  for (;;) {
    const ssize_t n = ::read(fd, Buffer, size_t(Size));
    if (n > 0) return int(n);
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t SeekPacket(void* Opaque, int64_t Offset, int Whence) {
  const int fd = *static_cast<int*>(Opaque);
  if (Whence & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  const off_t r = ::lseek(fd, off_t(Offset), Whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : int64_t(r);
}

// A file's content must never make the demuxer open another file or address.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

void IEQuietVideoLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

struct TIEVideoSource::TContext {
  int Fd = -1;
  AVIOContext* Io = nullptr;
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  SwsContext* Scaler = nullptr;
  AVPacket* Packet = nullptr;
  AVFrame* Frame = nullptr;
  int Stream = -1;
  std::vector<TPacketEntry> Packets;  // decode order
  std::vector<int64_t> FrameTs;       // presentation order
  double DelayMs = 0;
  int64_t Duration100ns = 0;
  int32_t Width = 0, Height = 0;
  // Decoder state: the time of the last picture it gave (none after a seek)
  // and whether the demuxer ran out and the decoder is draining.
  bool HaveLast = false;
  int64_t LastTs = 0;
  bool Draining = false;
  std::vector<uint8_t> Rgb;  // one converted picture

  ~TContext() {
    sws_freeContext(Scaler);
    av_frame_free(&Frame);
    av_packet_free(&Packet);
    avcodec_free_context(&Codec);
    avformat_close_input(&Format);
    if (Io != nullptr) av_freep(&Io->buffer);
    avio_context_free(&Io);
    if (Fd >= 0) ::close(Fd);
  }

  String Name;
};

TIEVideoSource::TIEVideoSource() = default;
TIEVideoSource::~TIEVideoSource() = default;

bool TIEVideoSource::Fail(const String& Message) {
  fLastError = Message;
  return false;
}

String TIEVideoSource::LastError() const {
  std::lock_guard<std::mutex> guard(fLock);
  return fLastError;
}

void TIEVideoSource::Close() {
  std::lock_guard<std::mutex> guard(fLock);
  f.reset();
}

bool TIEVideoSource::IsOpen() const {
  std::lock_guard<std::mutex> guard(fLock);
  return f != nullptr;
}

int32_t TIEVideoSource::FrameCount() const {
  std::lock_guard<std::mutex> guard(fLock);
  return f ? int32_t(f->FrameTs.size()) : 0;
}

double TIEVideoSource::FrameDelayMs() const {
  std::lock_guard<std::mutex> guard(fLock);
  return f ? f->DelayMs : 0;
}

int64_t TIEVideoSource::Duration100ns() const {
  std::lock_guard<std::mutex> guard(fLock);
  return f ? f->Duration100ns : 0;
}

int32_t TIEVideoSource::Width() const {
  std::lock_guard<std::mutex> guard(fLock);
  return f ? f->Width : 0;
}

int32_t TIEVideoSource::Height() const {
  std::lock_guard<std::mutex> guard(fLock);
  return f ? f->Height : 0;
}

int32_t TIEVideoSource::StreamIndex() const {
  std::lock_guard<std::mutex> guard(fLock);
  return f ? f->Stream : -1;
}

bool TIEVideoSource::Open(const String& FileName, int32_t StreamIndex) {
  std::lock_guard<std::mutex> guard(fLock);
  IEQuietVideoLibraryLog();
  f.reset();
  fLastError.clear();
  auto c = std::make_unique<TContext>();
  c->Name = FileName;
  const String quoted = QStringLiteral("\"%1\"").arg(FileName);

  c->Fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
  if (c->Fd < 0) return Fail(QStringLiteral("Cannot open the video file %1: %2").arg(quoted, String::fromLocal8Bit(std::strerror(errno))));
  struct stat st {};
  if (::fstat(c->Fd, &st) != 0 || !S_ISREG(st.st_mode))
    return Fail(QStringLiteral("Cannot open the video file %1: not a regular file").arg(quoted));

  auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
  if (buffer == nullptr) return Fail(QStringLiteral("Out of memory opening the video file %1").arg(quoted));
  c->Io = avio_alloc_context(buffer, kReadBufferSize, 0, &c->Fd, &ReadPacket, nullptr, &SeekPacket);
  if (c->Io == nullptr) {
    av_free(buffer);
    return Fail(QStringLiteral("Out of memory opening the video file %1").arg(quoted));
  }
  c->Format = avformat_alloc_context();
  if (c->Format == nullptr) return Fail(QStringLiteral("Out of memory opening the video file %1").arg(quoted));
  c->Format->pb = c->Io;
  c->Format->flags |= AVFMT_FLAG_CUSTOM_IO;
  c->Format->io_open = &RefuseNestedOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  int r = avformat_open_input(&c->Format, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    // avformat_open_input frees the context on failure.
    c->Format = nullptr;
    return Fail(QStringLiteral("The file %1 is not a video that can be read: %2").arg(quoted, AVErrorText(r)));
  }
  r = avformat_find_stream_info(c->Format, nullptr);
  if (r < 0) return Fail(QStringLiteral("The video file %1 is damaged: %2").arg(quoted, AVErrorText(r)));

  if (StreamIndex >= 0) {
    if (unsigned(StreamIndex) >= c->Format->nb_streams ||
        c->Format->streams[StreamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
      return Fail(QStringLiteral("The file %1 has no video stream %2").arg(quoted).arg(StreamIndex));
    c->Stream = StreamIndex;
  } else {
    c->Stream = av_find_best_stream(c->Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (c->Stream < 0) return Fail(QStringLiteral("The file %1 holds no video stream").arg(quoted));
  }
  AVStream* stream = c->Format->streams[c->Stream];
  const AVCodecParameters* par = stream->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (decoder == nullptr)
    return Fail(QStringLiteral("The video file %1 uses the codec \"%2\", which cannot be decoded")
                    .arg(quoted, String::fromLatin1(avcodec_get_name(par->codec_id))));
  if (par->width <= 0 || par->height <= 0 || par->width > kMaximumFrameSide || par->height > kMaximumFrameSide)
    return Fail(QStringLiteral("The video file %1 gives an unusable frame size of %2 x %3")
                    .arg(quoted)
                    .arg(par->width)
                    .arg(par->height));
  c->Codec = avcodec_alloc_context3(decoder);
  c->Packet = av_packet_alloc();
  c->Frame = av_frame_alloc();
  if (c->Codec == nullptr || c->Packet == nullptr || c->Frame == nullptr)
    return Fail(QStringLiteral("Out of memory opening the video file %1").arg(quoted));
  r = avcodec_parameters_to_context(c->Codec, par);
  if (r >= 0) {
    // One thread: a picture is wanted as soon as its packet is in, and the
    // lock already keeps one decode per source.
    c->Codec->thread_count = 1;
    c->Codec->pkt_timebase = stream->time_base;
    r = avcodec_open2(c->Codec, decoder, nullptr);
  }
  if (r < 0)
    return Fail(QStringLiteral("The video decoder for %1 cannot start: %2").arg(quoted, AVErrorText(r)));

  // The packet list: every packet of the stream in decode order. A read
  // error ends the list where it is, so a cut file keeps the frames before
  // the cut.
  // Other streams' packets are passed over unread.
  for (unsigned i = 0; i < c->Format->nb_streams; ++i)
    if (int(i) != c->Stream) c->Format->streams[i]->discard = AVDISCARD_ALL;
  bool anyWithoutPts = false;
  int64_t next = 0;
  for (;;) {
    r = av_read_frame(c->Format, c->Packet);
    if (r < 0) break;
    if (c->Packet->stream_index == c->Stream && c->Packet->size > 0 && !(c->Packet->flags & AV_PKT_FLAG_DISCARD)) {
      TPacketEntry e;
      int64_t dts = c->Packet->dts, pts = c->Packet->pts;
      if (pts == AV_NOPTS_VALUE) anyWithoutPts = true;
      if (dts == AV_NOPTS_VALUE) dts = pts;
      if (dts == AV_NOPTS_VALUE) dts = next;
      e.SeekTs = dts;
      e.Ts = pts;
      e.Key = (c->Packet->flags & AV_PKT_FLAG_KEY) != 0;
      next = dts + std::max<int64_t>(c->Packet->duration, 1);
      c->Packets.push_back(e);
    }
    av_packet_unref(c->Packet);
  }
  if (c->Packets.empty()) return Fail(QStringLiteral("The video file %1 holds no frame").arg(quoted));
  // Without presentation times (AVI), a picture comes out at its decode time.
  for (TPacketEntry& e : c->Packets)
    if (anyWithoutPts || e.Ts == AV_NOPTS_VALUE) e.Ts = e.SeekTs;
  // A stream whose first packet is no key frame still starts there.
  c->Packets.front().Key = true;
  c->FrameTs.reserve(c->Packets.size());
  for (const TPacketEntry& e : c->Packets) c->FrameTs.push_back(e.Ts);
  std::sort(c->FrameTs.begin(), c->FrameTs.end());

  c->Width = par->width;
  c->Height = par->height;
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    c->Duration100ns = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 10000000});
  else if (c->Format->duration != AV_NOPTS_VALUE && c->Format->duration > 0)
    c->Duration100ns = c->Format->duration * 10;
  if (rate.num > 0 && rate.den > 0)
    c->DelayMs = 1000.0 * double(rate.den) / double(rate.num);
  else if (c->Duration100ns > 0)
    c->DelayMs = double(c->Duration100ns) / 10000.0 / double(c->FrameTs.size());
  if (c->Duration100ns == 0 && c->DelayMs > 0)
    c->Duration100ns = int64_t(c->DelayMs * 10000.0 * double(c->FrameTs.size()));

  // Back to the start for the first read.
  r = av_seek_frame(c->Format, c->Stream, c->Packets.front().SeekTs, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = avformat_seek_file(c->Format, -1, std::numeric_limits<int64_t>::min(), 0, 0, 0);
  if (r < 0) return Fail(QStringLiteral("The video file %1 cannot be positioned: %2").arg(quoted, AVErrorText(r)));
  f = std::move(c);
  return true;
}

bool TIEVideoSource::ReadFrame(int32_t FrameIndex, TIEBitmap& Bitmap) {
  std::lock_guard<std::mutex> guard(fLock);
  if (!f) return Fail(QStringLiteral("No video file is open"));
  TContext& c = *f;
  const String quoted = QStringLiteral("\"%1\"").arg(c.Name);
  if (FrameIndex < 0 || size_t(FrameIndex) >= c.FrameTs.size())
    return Fail(QStringLiteral("Frame %1 is outside the video %2, which has %3 frames")
                    .arg(FrameIndex)
                    .arg(quoted)
                    .arg(c.FrameTs.size()));
  const int64_t target = c.FrameTs[size_t(FrameIndex)];

  // The key frame to start from: the latest one shown at or before the target.
  const TPacketEntry* key = &c.Packets.front();
  for (const TPacketEntry& e : c.Packets)
    if (e.Key && e.Ts <= target && e.Ts >= key->Ts) key = &e;

  auto seekTo = [&](const TPacketEntry& From) -> bool {
    avcodec_flush_buffers(c.Codec);
    c.HaveLast = false;
    c.Draining = false;
    int r = av_seek_frame(c.Format, c.Stream, From.SeekTs, AVSEEK_FLAG_BACKWARD);
    if (r < 0) r = avformat_seek_file(c.Format, -1, std::numeric_limits<int64_t>::min(), 0, 0, 0);
    return r >= 0;
  };
  // Going on from where the decoder is costs less than a seek when the
  // target lies ahead and no key frame stands between.
  const bool goOn = c.HaveLast && c.LastTs < target && key->Ts <= c.LastTs;
  if (!goOn && !seekTo(*key)) return Fail(QStringLiteral("The video file %1 cannot be positioned").arg(quoted));

  bool retried = false;
  bool found = false;
  int decodeErrors = 0;
  while (!found) {
    int r = avcodec_receive_frame(c.Codec, c.Frame);
    if (r == 0) {
      int64_t ts = c.Frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = c.Frame->pts;
      if (ts == AV_NOPTS_VALUE) ts = c.HaveLast ? c.LastTs + 1 : target;
      const bool first = !c.HaveLast;
      c.HaveLast = true;
      c.LastTs = ts;
      if (ts >= target) {
        if (ts > target && first && !retried && key != &c.Packets.front()) {
          // The seek landed past the key frame; start over from the beginning.
          av_frame_unref(c.Frame);
          retried = true;
          key = &c.Packets.front();
          if (!seekTo(*key)) return Fail(QStringLiteral("The video file %1 cannot be positioned").arg(quoted));
          continue;
        }
        found = true;
        break;
      }
      av_frame_unref(c.Frame);
      continue;
    }
    if (r == AVERROR_EOF) break;
    if (r != AVERROR(EAGAIN)) {
      // A damaged picture: the next one may still come.
      if (++decodeErrors > 64) break;
      continue;
    }
    if (c.Draining) break;
    r = av_read_frame(c.Format, c.Packet);
    if (r < 0) {
      c.Draining = true;
      avcodec_send_packet(c.Codec, nullptr);
      continue;
    }
    if (c.Packet->stream_index == c.Stream && c.Packet->size > 0) {
      r = avcodec_send_packet(c.Codec, c.Packet);
      if (r < 0 && r != AVERROR(EAGAIN) && ++decodeErrors > 64) {
        av_packet_unref(c.Packet);
        break;
      }
    }
    av_packet_unref(c.Packet);
  }
  if (!found) {
    // The decoder is at its end; the next read seeks afresh.
    c.HaveLast = false;
    return Fail(QStringLiteral("Frame %1 of the video %2 cannot be decoded: the file is damaged or cut short")
                    .arg(FrameIndex)
                    .arg(quoted));
  }

  const int w = c.Frame->width, h = c.Frame->height;
  if (w <= 0 || h <= 0 || w > kMaximumFrameSide || h > kMaximumFrameSide || c.Frame->format < 0) {
    av_frame_unref(c.Frame);
    return Fail(QStringLiteral("Frame %1 of the video %2 has an unusable size").arg(FrameIndex).arg(quoted));
  }
  c.Scaler = sws_getCachedContext(c.Scaler, w, h, AVPixelFormat(c.Frame->format), w, h, AV_PIX_FMT_BGR24,
                                  SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (c.Scaler == nullptr) {
    av_frame_unref(c.Frame);
    return Fail(QStringLiteral("Frame %1 of the video %2 has a pixel layout that cannot be converted")
                    .arg(FrameIndex)
                    .arg(quoted));
  }
  // The converter's vector code writes whole blocks of pixels, past the end
  // of a row that is not a multiple of its block: rows run on into the next
  // one (written after), and the last one into a tail kept for it, which
  // the library's own buffers carry too but a plain vector does not.
  constexpr size_t kConverterTail = 256;
  const size_t stride = (size_t(w) * 3 + 63) & ~size_t(63);
  c.Rgb.resize(stride * size_t(h) + kConverterTail);
  uint8_t* dst[4] = {c.Rgb.data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {int(stride), 0, 0, 0};
  sws_scale(c.Scaler, c.Frame->data, c.Frame->linesize, 0, h, dst, dstStride);
  av_frame_unref(c.Frame);

  if (!Bitmap.Allocate(w, h, ie24RGB))
    return Fail(QStringLiteral("Not enough memory for a frame of %1 x %2").arg(w).arg(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(Bitmap.Scanline(y), c.Rgb.data() + size_t(y) * stride, size_t(w) * 3);
  fLastError.clear();
  return true;
}
