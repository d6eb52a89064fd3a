// A TIFF page's parameters without its pixels: reading them from a page's
// directories, and writing a record's tags alone as a TIFF.
#include "imaging/metadata/tiff_params.h"

#include "imaging/metadata/exif_dir_writer.h"
#include "imaging/metadata/exif_source_entries.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/metadata/tiff_ifd_writer.h"
#include "imaging/metadata/tiff_metadata.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/pixel/buffered_streams.h"
#include "imaging/pixel/number_format.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr uint16_t kII = 0x4949;
constexpr uint16_t kMM = 0x4D4D;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

int32_t ToInt32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Reads a sub-directory (EXIF, GPS, interoperability) at Offset with the
// classic entry layout, the stream and byte order of From.
void ReadSubIFD(const TIETIFFIFDReader& From, TIETIFFIFDReader& To, int64_t Offset) {
  To.LittleEndian = From.LittleEndian;
  To.Stream = From.Stream;
  To.StreamBase = From.StreamBase;
  To.IsBigTIFF = false;
  To.DataPosSize = 4;
  int32_t scratch = 0;
  To.ReadIFD(0, Offset, scratch);
}

}  // namespace

bool ReadTIFFHeader(TStream* Stream, const TTIFFHeader* Header, bool& LittleEndian, bool& IsBigTIFF,
                    int32_t& OffsetSize, int64_t& FirstIFD) {
  LittleEndian = true;
  IsBigTIFF = false;
  OffsetSize = 4;
  FirstIFD = 0;
  if (Stream == nullptr) return false;
  uint16_t id = 0;
  if (Header != nullptr) {
    id = Header->Id;
    LittleEndian = id == kII;
    uint32_t pos = Header->PosIFD;
    // The record holds the file's bytes as read little-endian.
    if (!LittleEndian) pos = (pos >> 24) | ((pos >> 8) & 0xFF00u) | ((pos << 8) & 0xFF0000u) | (pos << 24);
    FirstIFD = pos;
  } else {
    uint8_t b[2] = {};
    if (Stream->Read(b, 2) != 2) return false;
    id = Le16(b);
    LittleEndian = id == kII;
    if (id != kII && id != kMM) return false;
    const bool swap = !LittleEndian;
    const int64_t headerStart = Stream->Position() - 2;
    const uint16_t version = IEReadWord(Stream, swap);
    if (version == 43) {
      IsBigTIFF = true;
      OffsetSize = 8;
      if (IEReadWord(Stream, swap) != 8) return false;
      if (IEReadWord(Stream, swap) != 0) return false;
      FirstIFD = IEReadInt64(Stream, swap);
      if (Stream->Position() - headerStart < 16) return false;  // header cut off
    } else {
      FirstIFD = IEReadDWord(Stream, swap);
      if (Stream->Position() - headerStart < 8) return false;
    }
  }
  if (id != kII && id != kMM) return false;
  if (FirstIFD <= 0 && Header == nullptr) return false;
  return FirstIFD < Stream->Size();
}

int32_t ReadTIFFArray(TIETIFFIFDReader& IFD, std::vector<int64_t>& Values, uint16_t Tag) {
  Values.clear();
  const int32_t t = IFD.FindTAG(Tag);
  if (t < 0) return 0;
  const int64_t streamSize = IFD.Stream != nullptr ? IFD.Stream->Size() : 0;
  if (IFD.GetDataLengthInBytes(t) <= 0 || IFD.GetDataNum(t) > std::max<int64_t>(streamSize, 8)) return 0;
  return IFD.ReadArrayIntegers(Values, Tag);
}

void ReadTIFFPageLayout(TIETIFFIFDReader& Main, int32_t RequestedTile, TTIFFPageLayout& L) {
  TIETIFFIFDReader& m = Main;
  L.TileWidth = ToInt32(m.ReadInteger(kTagTileWidth, 0, -1));
  L.TileLength = ToInt32(m.ReadInteger(kTagTileLength, 0, -1));
  L.GetTile = RequestedTile;
  if (L.GetTile == -1 || L.TileWidth == -1 || L.TileLength == -1) {
    L.ImageWidth = ToInt32(m.ReadInteger(kTagImageWidth, 0, 0));
    L.ImageHeight = ToInt32(m.ReadInteger(kTagImageLength, 0, 0));
    if (L.GetTile < -1 || L.TileWidth == -1 || L.TileLength == -1) L.GetTile = -1;
  } else {
    L.ImageWidth = L.TileWidth;
    L.ImageHeight = L.TileLength;
  }
  L.SamplesPerPixel = ToInt32(m.ReadInteger(kTagSamplesPerPixel, 0, 1));
  // Bits per sample: one value for all samples.
  L.BitsDiffer = false;
  std::vector<int64_t> bits;
  const int32_t nb = ReadTIFFArray(m, bits, kTagBitsPerSample);
  L.BitsPerSample = 1;
  if (nb > 0 && !bits.empty()) {
    L.BitsPerSample = ToInt32(bits.back());
    for (size_t i = 1; i < bits.size(); ++i)
      if (bits[i] != bits[i - 1]) L.BitsDiffer = true;
  } else if (m.FindTAG(kTagBitsPerSample) >= 0) {
    L.BitsPerSample = ToInt32(m.ReadInteger(kTagBitsPerSample, 0, 1));
  }
  L.PhotometricInterpretation = uint16_t(m.ReadInteger(kTagPhotometric, 0, 2));
  L.PlanarConfiguration = uint16_t(m.ReadInteger(kTagPlanarConfiguration, 0, 1));
  L.Orientation = uint16_t(m.ReadInteger(kTagOrientation, 0, 1));
  L.Compression = uint16_t(m.ReadInteger(kTagCompression, 0, 1));
  L.T4Options = ToInt32(m.ReadInteger(kTagT4Options, 0, 0));
  L.FillOrder = ToInt32(m.ReadInteger(kTagFillOrder, 0, 1));
  if (L.FillOrder != 1 && L.FillOrder != 2) L.FillOrder = 1;
  L.Software = m.ReadString(kTagSoftware, true);
  if (L.SamplesPerPixel == 1 && L.BitsPerSample == 1 && L.Compression >= 1 && L.Compression <= 4 &&
      L.PhotometricInterpretation == 2)
    L.PhotometricInterpretation = 0;
  // Palette: 2^BitsPerSample entries of red, green, blue planes.
  L.ColorMap.clear();
  if (m.FindTAG(kTagColorMap) >= 0 && L.BitsPerSample >= 1 && L.BitsPerSample <= 16) {
    const int32_t n = 1 << L.BitsPerSample;
    std::vector<int64_t> v;
    ReadTIFFArray(m, v, kTagColorMap);
    v.resize(size_t(3 * n), 0);
    const bool bytes = std::all_of(v.begin(), v.end(), [](int64_t x) { return x >= 0 && x < 256; });
    auto val = [&](int32_t i) { return uint8_t(bytes ? v[size_t(i)] : (uint64_t(v[size_t(i)]) >> 8) & 0xFF); };
    L.ColorMap.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) L.ColorMap[size_t(i)] = TRGB{val(2 * n + i), val(n + i), val(i)};
  }
}

TTIFFPageRead ReadTIFFPageParams(const TTIFFPageDirectories& Dirs, TIOParams* IOParams,
                                 const TTIFFPageRequest& Request, int32_t& numi, TTIFFPageLayout& Layout) {
  numi = 0;
  TIETIFFIFDReader& m = Dirs.Main;
  bool le = true, big = false;
  int32_t offsetSize = 4;
  int64_t first = 0;
  if (!ReadTIFFHeader(m.Stream, Request.ProvidedHeader, le, big, offsetSize, first)) return TTIFFPageRead::NoHeader;
  m.LittleEndian = le;
  m.IsBigTIFF = big;
  m.DataPosSize = offsetSize;
  if (!m.ReadIFD(IOParams->TIFF_ImageIndex(), first, numi)) return TTIFFPageRead::NoPage;
  if (IOParams->TIFF_SubIndex >= 0) {
    const int64_t sub = m.ReadInteger(kTagSubIFDs, IOParams->TIFF_SubIndex, 0);
    if (sub > 0) {
      int32_t scratch = 0;
      m.ReadIFD(0, sub, scratch);
    }
  }
  const int64_t exif = m.ReadInteger(kTagExifIFD, 0, 0);
  if (exif > 0) {
    ReadSubIFD(m, Dirs.Exif, exif);
    IOParams->EXIF_HasEXIFData = true;
  } else if (Request.IsEXIFData) {
    Dirs.Exif.Assign(m);
  }
  const int64_t gps = m.ReadInteger(kTagGpsIFD, 0, 0);
  if (gps > 0) ReadSubIFD(m, Dirs.Gps, gps);
  const int64_t interop = Dirs.Exif.ReadInteger(kTagInteropIFD, 0, 0);
  if (interop > 0) ReadSubIFD(Dirs.Exif, Dirs.Interop, interop);

  ReadTIFFPageLayout(m, IOParams->TIFF_GetTile, Layout);
  if (Layout.BitsDiffer) return TTIFFPageRead::BitsDiffer;

  TTIFFMetadataSource src;
  src.MainIFD = &m;
  src.ExifIFD = &Dirs.Exif;
  src.GpsIFD = &Dirs.Gps;
  src.InteropIFD = &Dirs.Interop;
  src.ImageWidth = Layout.ImageWidth;
  src.ImageHeight = Layout.ImageHeight;
  src.BitsPerSample = Layout.BitsPerSample;
  src.SamplesPerPixel = Layout.SamplesPerPixel;
  src.LittleEndian = le;
  src.numi = numi;
  src.Orientation = Layout.Orientation;
  src.Compression = Layout.Compression;
  src.T4Options = Layout.T4Options;
  src.PhotometricInterpretation = Layout.PhotometricInterpretation;
  src.PlanarConfiguration = Layout.PlanarConfiguration;
  src.FillOrder = Layout.FillOrder;
  src.Software = Layout.Software;
  src.ColorMap = Layout.ColorMap.empty() ? nullptr : Layout.ColorMap.data();
  src.ColorMap_Num = int32_t(Layout.ColorMap.size());
  ReadTIFFMetadata(src, IOParams);
  // The thumbnail's pass reads a directory without EXIF: it keeps what the
  // image's pass found.
  if (!Request.IsExifThumb) {
    IOParams->EXIF_Unmodelled.clear();
    IOParams->EXIF_SourceForms.clear();
  }
  using TEntry = TIOEXIFFields::TUnmodelledEntry;
  // The first directory of an EXIF block holds the photo's own tags; that
  // of a TIFF page describes the page, whose pixels a save replaces.
  if (Request.IsEXIFData) IECollectExifEntries(m, TEntry::Image, le, *IOParams);
  if (exif > 0) IECollectExifEntries(Dirs.Exif, TEntry::Exif, le, *IOParams);
  if (gps > 0) IECollectExifEntries(Dirs.Gps, TEntry::Gps, le, *IOParams);

  if ((IOParams->Width() == 0 || IOParams->Height() == 0) && !Request.IsExifThumb) return TTIFFPageRead::NoSize;
  return TTIFFPageRead::Done;
}

int32_t IEReadTIFFParams(TStream* Stream, TIOParams* Params, bool TranslateBase, bool IsEXIFData) {
  if (Stream == nullptr || Params == nullptr) return 0;
  TIETIFFIFDReader main, exif, gps, interop;
  main.Stream = Stream;
  main.StreamBase = TranslateBase ? Stream->Position() : 0;
  int32_t numi = 0;
  TTIFFPageLayout layout;
  ReadTIFFPageParams({main, exif, gps, interop}, Params, {.IsEXIFData = IsEXIFData}, numi, layout);
  return numi;
}

void WriteTIFFAscii(TIETIFFIFDWriter& W, TStream* S, uint16_t Tag, const AnsiString& Text, bool& Aborting) {
  if (Text.empty()) return;
  AnsiString z = Text;
  z.push_back('\0');
  if (z.size() <= 4)
    W.WriteMiniString(Tag, z);
  else
    W.WriteArrayOfByte(S, Tag, ttAscii, TIEArrayOfByte(z.begin(), z.end()), Aborting);
}

void WriteTIFFDescriptionTags(TIETIFFIFDWriter& W, TStream* Data, TIOParams& P, bool ExifBlock, bool& Aborting) {
  if (P.EXIF_HasEXIFData) {
    WriteTIFFEXIFDirectories(&W, Data, &P, ExifBlock, Aborting);
  } else {
    WriteTIFFAscii(W, Data, kTagImageDescription, P.TIFF_ImageDescription, Aborting);
    W.WriteSingleRational(Data, kTagXResolution, P.DpiX(), Aborting);
    W.WriteSingleRational(Data, kTagYResolution, P.DpiY(), Aborting);
    W.WriteSingleShort(kTagResolutionUnit, 2);
  }
}

void IEWriteTIFFParams(TStream* Stream, TIOParams& Params, bool& Aborting) {
  const int64_t start = Stream->Position();
  const uint8_t reserved[8] = {};
  SafeStreamWrite(Stream, Aborting, reserved, 8);
  // The values are gathered apart and put behind the directory, whose size
  // is known only once every tag is in.
  TMemoryStream data;
  TIETIFFIFDWriter w;
  WriteTIFFDescriptionTags(w, &data, Params, /*ExifBlock=*/true, Aborting);
  if (Aborting) return;
  Stream->Seek(0, soEnd);
  IEAlignStreamWord(Stream, Aborting);
  const int64_t dirPos = Stream->Position();
  const uint32_t p = Int64ToDWordChecked(dirPos);
  w.WriteIFD(Stream, 0, Aborting);
  const int64_t d = dirPos + 12 * int64_t(w.Count()) + 6;
  RelocateTIFFDirectory(Stream, dirPos, d, &data);
  Stream->SetPosition(d);
  SafeStreamWrite(Stream, Aborting, data.Memory(), data.Size());
  const int64_t end = Stream->Position();
  const uint8_t header[8] = {'I', 'I', 42, 0, uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
  Stream->SetPosition(start);
  SafeStreamWrite(Stream, Aborting, header, 8);
  Stream->SetPosition(end);
}
