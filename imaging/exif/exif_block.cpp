// The EXIF block reader and writer, the copy of the EXIF fields between two
// parameter records, and the EXIF search of camera raw files. The block's
// TIFF of tags is read and written as the parameter record's own
// (tiff_params.h); only a thumbnail to encode needs the TIFF codec, which
// the start-up hands down with the record's thumbnail images.
#include "imaging/exif/exif_block.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/io_params_bitmaps.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/metadata/tags_handler.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_ifd_writer.h"
#include "imaging/metadata/tiff_params.h"
#include "imaging/metadata/tiff_tags.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr int64_t kExifHeaderSize = 6;

// The resolution an EXIF thumbnail is written with: what cameras and phones
// give theirs.
constexpr int32_t kExifThumbnailDpi = 72;

// The values of the block's TIFF into Values; the directories of its chain.
// A block the reader cannot follow is an expected outcome of outside bytes:
// what was read stays.
int32_t ReadValues(TReadOnlyMemoryStream& Stream, TIOParams& Values) {
  try {
    return IEReadTIFFParams(&Stream, &Values, /*TranslateBase=*/true, /*IsEXIFData=*/true);
  } catch (const Exception&) {
    return 0;
  }
}

void EnsureEmptyThumbnail(TIOParams* Params) {
  // A thumbnail still pending is replaced, not decoded.
  Params->SetEXIF_PendingThumbnail(nullptr);
  if (Params->EXIF_Bitmap() == nullptr) Params->SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
  Params->EXIF_Bitmap()->FreeImage(true);
}

// ---- TIFF header search --------------------------------------------------------

constexpr int32_t kHeaderScanPositions = 128;
constexpr int64_t kSearchWindow = 131072;
constexpr int64_t kWindowOverlap = 5;
constexpr uint16_t kMagicTIFF = 42, kMagicRO = 0x4F52, kMagicRS = 0x5352;

bool IsTIFFMagic(uint16_t Magic) { return Magic == kMagicTIFF || Magic == kMagicRO || Magic == kMagicRS; }

// Reads up to Count bytes at Pos; returns how many arrived.
int64_t ReadAt(TStream* Stream, int64_t Pos, void* Buffer, int64_t Count) {
  if (Pos < 0) return 0;
  Stream->SetPosition(Pos);
  return Stream->Read(Buffer, Count);
}

// A directory whose entry count lies between 1 and 8191 at Pos.
bool PlausibleDirectory(TStream* Stream, int64_t Pos, int64_t Size, bool LittleEndian) {
  if (Pos < 0 || Pos + 2 > Size) return false;
  uint8_t b[2];
  if (ReadAt(Stream, Pos, b, 2) != 2) return false;
  const uint16_t n = TByteReader(b, sizeof b, LittleEndian).U16At(0);
  return n >= 1 && n <= 8191;
}

// Whether the 8 bytes at p (stream position i) make a TIFF header whose first
// directory is plausible, counted either from 0 or from the header.
bool QualifyingHeader(TStream* Stream, const uint8_t* p, int64_t i, int64_t Size) {
  bool le;
  if (p[0] == 'I' && p[1] == 'I')
    le = true;
  else if (p[0] == 'M' && p[1] == 'M')
    le = false;
  else
    return false;
  const TByteReader header(p, 8, le);
  if (!IsTIFFMagic(header.U16At(2))) return false;
  const int64_t offset = header.U32At(4);
  if (offset >= Size) return false;
  return PlausibleDirectory(Stream, offset, Size, le) || PlausibleDirectory(Stream, i + offset, Size, le);
}

// The first of the 128 positions from Q that holds a qualifying header, or -1.
int64_t HeaderScan(TStream* Stream, int64_t Q, int64_t Size) {
  if (Q < 0 || Q >= Size) return -1;
  std::array<uint8_t, kHeaderScanPositions + 7> window{};
  const int64_t got = ReadAt(Stream, Q, window.data(), int64_t(window.size()));
  for (int64_t k = 0; k < kHeaderScanPositions && k + 8 <= got; ++k) {
    if (QualifyingHeader(Stream, window.data() + k, Q + k, Size)) return Q + k;
  }
  return -1;
}

int64_t FindExifTiffHeader(TStream* Stream, int64_t P0, int64_t Size) {
  if (int64_t hit = HeaderScan(Stream, P0, Size); hit >= 0) return hit;
  int64_t fallback = -1;
  std::vector<uint8_t> window(static_cast<size_t>(kSearchWindow));
  int64_t pos = P0;
  while (pos < Size) {
    if (pos > 0) pos = std::max<int64_t>(0, pos - kWindowOverlap);
    const int64_t start = pos;
    const int64_t n = ReadAt(Stream, start, window.data(), kSearchWindow);
    // A stream that reports more than it delivers must not keep us here.
    if (n <= kWindowOverlap && start + n < Size) break;
    if (n <= 0) break;
    const uint8_t* w = window.data();
    for (int64_t k = 0; k + 5 <= n; ++k) {
      if (w[k] == 'E' && std::memcmp(w + k, "Exif", 4) == 0 && w[k + 4] == 0) {
        if (int64_t hit = HeaderScan(Stream, start + k, Size); hit >= 0) return hit;
      } else if (k + 8 <= n && ((w[k] == 'I' && w[k + 1] == 'I') || (w[k] == 'M' && w[k + 1] == 'M'))) {
        const bool le = w[k] == 'I';
        const TByteReader header(w + k, 8, le);
        if (IsTIFFMagic(header.U16At(2)) && int64_t(header.U32At(4)) < Size) {
          if (int64_t hit = HeaderScan(Stream, start + k, Size); hit >= 0) fallback = hit;
        }
      }
    }
    pos = start + n;
  }
  return fallback;
}

// Appends the thumbnail directory of the block read (Source, TIFF bytes) to
// the new block in Stream (little-endian, its first directory's link still
// 0) as it was: its entries and its JPEG bytes unchanged. With OnlyJpegTags
// only the compression and resolution entries go with the JPEG stream (the
// strips and page tags of a page the TIFF writer made are dropped). False,
// with Stream as it was, when the source has no JPEG thumbnail of the usual
// form.
bool KeepSourceThumbnail(const std::vector<uint8_t>& Source, TMemoryStream& Stream, bool OnlyJpegTags = false) {
  if (Source.size() < 8 || Stream.Size() < 8) return false;
  const bool little = Source[0] == 'I' && Source[1] == 'I';
  if (!little && !(Source[0] == 'M' && Source[1] == 'M')) return false;
  TReadOnlyMemoryStream in(Source.data(), int64_t(Source.size()));
  TIETIFFIFDReader dir;
  dir.LittleEndian = little;
  dir.Stream = &in;
  const uint32_t first = little ? uint32_t(Source[4]) | uint32_t(Source[5]) << 8 | uint32_t(Source[6]) << 16 |
                                      uint32_t(Source[7]) << 24
                                : uint32_t(Source[7]) | uint32_t(Source[6]) << 8 | uint32_t(Source[5]) << 16 |
                                      uint32_t(Source[4]) << 24;
  int32_t count = 0;
  if (!dir.ReadIFD(1, first, count)) return false;
  const int64_t at = dir.ReadInteger(kTagJPEGInterchangeFormat, 0, -1);
  const int64_t length = dir.ReadInteger(kTagJPEGInterchangeFormatLength, 0, -1);
  if (at <= 0 || length <= 0 || at > int64_t(Source.size()) || length > int64_t(Source.size()) - at) return false;

  const std::vector<uint8_t> before = Stream.Bytes();
  bool aborting = false;
  try {
    TIETIFFIFDWriter w;
    Stream.Seek(0, soEnd);
    IEAlignStreamWord(&Stream, aborting);
    const int64_t jpegAt = Stream.Position();
    if (jpegAt > int64_t(UINT32_MAX)) return false;
    Stream.WriteBuffer(Source.data() + at, length);
    w.AddTag(kTagJPEGInterchangeFormat, ttLong, 1, uint32_t(jpegAt));
    w.AddTag(kTagJPEGInterchangeFormatLength, ttLong, 1, uint32_t(length));
    for (int32_t i = 0; i < dir.NumTags; ++i) {
      const uint16_t tag = dir.GetIdTag(i);
      const uint16_t type = dir.GetDataType(i);
      if (tag == kTagJPEGInterchangeFormat || tag == kTagJPEGInterchangeFormatLength) continue;
      if (OnlyJpegTags && tag != kTagCompression && tag != kTagXResolution && tag != kTagYResolution &&
          tag != kTagResolutionUnit)
        continue;
      // Strips, pointers and unknown types would need their data moved: not
      // the usual JPEG thumbnail, which is re-encoded instead.
      if (type == ttUnknown || type > ttDouble || type == ttLongOffset || tag == kTagStripOffsets ||
          tag == kTagStripByteCounts || tag == kTagSubIFDs || tag == kTagExifIFD || tag == kTagGpsIFD) {
        Stream.Bytes() = before;
        return false;
      }
      TIEArrayOfByte bytes = dir.ReadValueBytes(i);
      const int32_t unit = IETiffSwapUnit(type);
      if (bytes.empty() || bytes.size() % size_t(unit) != 0) continue;
      if (!little && unit > 1)
        for (size_t k = 0; k < bytes.size(); k += size_t(unit)) std::reverse(bytes.begin() + k, bytes.begin() + k + unit);
      const int32_t values = int32_t(dir.GetDataNum(i));
      if (bytes.size() <= 4) {
        uint32_t value = 0;
        for (size_t k = 0; k < bytes.size(); ++k) value |= uint32_t(bytes[k]) << (8 * k);
        w.AddTag(tag, type, values, value);
      } else {
        w.WriteArrayOfByte(&Stream, tag, type, bytes, aborting);
        w.Items.back().DataNum = values;  // values, not bytes
      }
    }
    const int64_t ifd = w.WriteIFD(&Stream, 0, aborting);
    // The first directory's link: after its count and its entries.
    const std::vector<uint8_t>& out = Stream.Bytes();
    const uint32_t ifd0 = uint32_t(out[4]) | uint32_t(out[5]) << 8 | uint32_t(out[6]) << 16 | uint32_t(out[7]) << 24;
    if (out[0] != 'I' || int64_t(ifd0) + 2 > Stream.Size()) throw EIEException("EXIF block of another form");
    const uint32_t entries = uint32_t(out[ifd0]) | uint32_t(out[ifd0 + 1]) << 8;
    const int64_t link = int64_t(ifd0) + 2 + 12 * int64_t(entries);
    if (link + 4 > Stream.Size() || ifd > int64_t(UINT32_MAX) || aborting) throw EIEException("EXIF block of another form");
    const uint8_t bytes[4] = {uint8_t(ifd), uint8_t(ifd >> 8), uint8_t(ifd >> 16), uint8_t(ifd >> 24)};
    Stream.SetPosition(link);
    Stream.WriteBuffer(bytes, 4);
    Stream.Seek(0, soEnd);
    return true;
  } catch (const std::exception&) {
    Stream.Bytes() = before;
    return false;
  }
}

}  // namespace

void IEWriteExifBlock(TIOParams* Params, std::vector<uint8_t>& Block, bool WithHeader) {
  Block.clear();
  if (Params == nullptr) return;
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  TMemoryStream stream;
  IEWriteTIFFParams(&stream, *Params, aborting);
  if (aborting) return;

  // A thumbnail never decoded since the read is the one read: kept byte for
  // byte rather than encoded again (which would change its bytes and its
  // resolution).
  const std::shared_ptr<const TIEPendingExifThumbnail> pending = Params->EXIF_PendingThumbnail();
  const bool kept = pending != nullptr && KeepSourceThumbnail(pending->Block, stream);
  TIEBitmap* thumb = kept ? nullptr : Params->EXIF_Bitmap();
  if (thumb != nullptr && !thumb->IsEmpty()) {
    // Encoding it is the TIFF codec's; without the start-up the block is
    // not written at all rather than written without its thumbnail.
    const TIEExifThumbnailImages& images = IEExifThumbnailImages();
    // A thumbnail that cannot be written must not cost the EXIF data: keep the
    // block as it was before the insertion then.
    const std::vector<uint8_t> withoutThumbnail = stream.Bytes();
    stream.SetPosition(0);
    TIOParams thumbParams;
    thumbParams.SetImageIndex(1);
    thumbParams.TIFF_Compression = ioTIFF_OLDJPEG;
    // A thumbnail made anew has no resolution of its own: the 72 dpi EXIF
    // thumbnails carry, not the default for files without one (300).
    thumbParams.SetDpi(kExifThumbnailDpi);
    bool ok = true;
    try {
      images.AppendPage(&stream, thumb, &thumbParams, progress);
      ok = !aborting;
    } catch (const EIEException&) {
      ok = false;
    }
    // The TIFF writer gives the thumbnail a page of its own (strips, size,
    // samples, subfile type 0, "the full image"); an EXIF thumbnail
    // directory holds the JPEG stream and its resolution alone.
    if (ok) {
      std::vector<uint8_t> page = stream.Bytes();
      page.resize(size_t(stream.Size()));
      stream.Bytes() = withoutThumbnail;
      stream.SetSize(int64_t(withoutThumbnail.size()));
      ok = KeepSourceThumbnail(page, stream, /*OnlyJpegTags=*/true);
    }
    if (!ok) {
      stream.Bytes() = withoutThumbnail;
      stream.SetSize(int64_t(withoutThumbnail.size()));
      aborting = false;
    }
  }

  const std::vector<uint8_t>& tiff = stream.Bytes();
  std::vector<uint8_t> result;
  result.reserve(tiff.size() + (WithHeader ? kExifHeaderSize : 0));
  if (WithHeader) result.insert(result.end(), kExifHeader, kExifHeader + kExifHeaderSize);
  result.insert(result.end(), tiff.begin(), tiff.end());
  Block = std::move(result);
}

bool IEReadExifBlock(const void* Block, int64_t Size, TIOParams* Params, bool WithHeader) {
  if (Params == nullptr) return false;
  const auto* bytes = static_cast<const uint8_t*>(Block);
  if (bytes == nullptr || Size < 0) Size = 0;
  if (WithHeader && !IEIsExifHeader(bytes, Size)) return false;
  const int64_t skip = WithHeader ? std::min(Size, kExifHeaderSize) : 0;
  const uint8_t* tiff = Size - skip > 0 ? bytes + skip : nullptr;
  const int64_t tiffSize = Size - skip;

  // The values are read now, from the caller's bytes (no copy); the
  // thumbnail only when EXIF_Bitmap is asked for, from a copy of the block.
  // The thumbnail pass reads into a record of its own: it changes nothing
  // in Params but the thumbnail.
  TReadOnlyMemoryStream stream(tiff, tiffSize);
  TIOParams temp{TIOParams::TScratch{}};
  const int32_t numi = ReadValues(stream, temp);
  IECopyExifData(&temp, Params, false);
  Params->EXIF_HasEXIFData = true;

  if (numi > 0) {
    auto pending = std::make_shared<TIEPendingExifThumbnail>();
    pending->Block.assign(tiff, tiff + tiffSize);
    pending->Orientation = Params->TIFF_Orientation();
    Params->SetEXIF_PendingThumbnail(std::move(pending));
  } else {
    // No directory: no thumbnail, as a decode would find.
    EnsureEmptyThumbnail(Params);
  }
  return true;
}

void IECopyExifData(const TIOParams* Source, TIOParams* Dest, bool CopyBitmap) {
  if (Source == nullptr || Dest == nullptr || Source == Dest) return;

  // The plain fields, the tag list and EXIF_HasEXIFData in one go.
  static_cast<TIOEXIFFields&>(*Dest) = static_cast<const TIOEXIFFields&>(*Source);

  if (CopyBitmap) {
    Dest->SetEXIF_Bitmap(nullptr);
    if (Source->EXIF_PendingThumbnail() != nullptr) {
      // Still to decode: Dest shares the source's block and decodes its own.
      Dest->SetEXIF_PendingThumbnail(Source->EXIF_PendingThumbnail());
    } else if (TIEBitmap* src = Source->EXIF_Bitmap(); src != nullptr) {
      auto copy = std::make_unique<TIEBitmap>();
      copy->Assign(src);
      Dest->SetEXIF_Bitmap(std::move(copy));
    }
  }

  // The resolutions are copied as plain values: Dest's own DPI stays.
  const TIOEXIFTrackedValues& s = Source->EXIF_TrackedValues();
  TIOEXIFTrackedValues plain = Dest->EXIF_TrackedValues();
  plain.EXIF_XResolution = s.EXIF_XResolution;
  plain.EXIF_YResolution = s.EXIF_YResolution;
  // An absent orientation (0) says nothing about the image: Dest's
  // TIFF_Orientation stays, so no 0 reaches a TIFF tag or a turn.
  plain.EXIF_Orientation = 0;
  Dest->SetEXIF_TrackedValues(plain);
  if (s.EXIF_Orientation != 0) Dest->SetEXIF_Orientation(s.EXIF_Orientation);

  // The tracked values through their setters, which keep EXIF_Tags in step.
  Dest->SetEXIF_ExposureTime(s.EXIF_ExposureTime);
  Dest->SetEXIF_FNumber(s.EXIF_FNumber);
  Dest->SetEXIF_ExposureProgram(s.EXIF_ExposureProgram);
  Dest->SetEXIF_CompressedBitsPerPixel(s.EXIF_CompressedBitsPerPixel);
  Dest->SetEXIF_ShutterSpeedValue(s.EXIF_ShutterSpeedValue);
  Dest->SetEXIF_ApertureValue(s.EXIF_ApertureValue);
  Dest->SetEXIF_BrightnessValue(s.EXIF_BrightnessValue);
  Dest->SetEXIF_ExposureBiasValue(s.EXIF_ExposureBiasValue);
  Dest->SetEXIF_MaxApertureValue(s.EXIF_MaxApertureValue);
  Dest->SetEXIF_SubjectDistance(s.EXIF_SubjectDistance);
  Dest->SetEXIF_MeteringMode(s.EXIF_MeteringMode);
  Dest->SetEXIF_LightSource(s.EXIF_LightSource);
  Dest->SetEXIF_Flash(s.EXIF_Flash);
  Dest->SetEXIF_FocalLength(s.EXIF_FocalLength);
  Dest->SetEXIF_ColorSpace(s.EXIF_ColorSpace);
  Dest->SetEXIF_ExifImageWidth(s.EXIF_ExifImageWidth);
  Dest->SetEXIF_ExifImageHeight(s.EXIF_ExifImageHeight);
  Dest->SetEXIF_FocalPlaneXResolution(s.EXIF_FocalPlaneXResolution);
  Dest->SetEXIF_FocalPlaneYResolution(s.EXIF_FocalPlaneYResolution);
  Dest->SetEXIF_FocalPlaneResolutionUnit(s.EXIF_FocalPlaneResolutionUnit);
  Dest->SetEXIF_ExposureIndex(s.EXIF_ExposureIndex);
  Dest->SetEXIF_SensingMethod(s.EXIF_SensingMethod);
  Dest->SetEXIF_FileSource(s.EXIF_FileSource);
  Dest->SetEXIF_SceneType(s.EXIF_SceneType);

  if (Dest->EXIF_MakerNote() != nullptr) Dest->EXIF_MakerNote()->Assign(Source->EXIF_MakerNote());
}

int64_t IEFindExifTiffHeader(TStream* Stream) {
  if (Stream == nullptr) return -1;
  TStreamPositionGuard guard(Stream);
  return FindExifTiffHeader(Stream, guard.Start(), Stream->Size());
}
