// The parameter record's stored form, reading: any version up to the
// current one, every count checked against the bytes left.
//
// The reader runs twice over the record. The first run reads into a scratch
// record and proves that every field and nested block is complete and sound;
// it also builds the two things that cost real work (the fields of the EXIF
// block, read as the TIFF it is, and a Photoshop layer-data stream that may
// live in a temporary file). Only then does the second run read the same
// bytes again into the target, storing fields directly, without the fan-out
// setters. A refused stream therefore leaves the target untouched.
#include "imaging/metadata/io_params_stream.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/metadata/jpeg_marker_list.h"
#include "imaging/metadata/metadata_stream_io.h"
#include "imaging/metadata/tiff_annotations.h"
#include "imaging/metadata/tiff_params.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/pixel/temp_files.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using ie_metadata_io::ReadLE;

// Larger than any palette a format stores (16-bit TIFF palettes hold 65536
// entries): the record itself refuses more.
constexpr int32_t kMaxColorMapCount = 65536;
// DICOM item lists nest at most this deep (the tag list's own limit).
constexpr int kMaxDicomDepth = 128;
constexpr int kDicomTagHeaderSize = 32;
constexpr int kDicomLengthOffset = 16;
constexpr uint16_t kDicomMetaGroup = 0x0002, kDicomTransferSyntax = 0x0010;

[[noreturn]] void RaiseReadError() { throw EReadError(QStringLiteral("Stream read error")); }
[[noreturn]] void RaiseInvalidStream() { throw EIEException(kIOParamsStreamInvalidMessage); }

// ---- Field forms, reading -------------------------------------------------------

// Every read checks the bytes left first and raises EReadError when the
// stream holds fewer, so nothing is allocated for a count the stream cannot
// back.
class TFieldReader {
 public:
  explicit TFieldReader(TStream* Stream) : fStream(Stream) {}

  TStream* Stream() const { return fStream; }
  int64_t Position() const { return fStream->Position(); }
  void SetPosition(int64_t Value) { fStream->SetPosition(Value); }
  int64_t Left() const { return ie_metadata_io::BytesLeft(fStream); }
  void Need(int64_t Count) const {
    if (Count < 0 || Count > Left()) RaiseReadError();
  }
  void Bytes(void* Out, int64_t Count) {
    Need(Count);
    if (Count > 0 && fStream->Read(Out, Count) != Count) RaiseReadError();
  }
  void Skip(int64_t Count) {
    Need(Count);
    if (Count > 0) fStream->Seek(Count, soCurrent);
  }

  uint8_t U8() { return Integer<uint8_t>(); }
  bool Bool() { return U8() != 0; }
  int32_t I32() { return Integer<int32_t>(); }
  double F64() {
    const uint64_t bits = Integer<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  TRGB RGB() {
    uint8_t bytes[3];
    Bytes(bytes, 3);
    return TRGB{bytes[0], bytes[1], bytes[2]};
  }
  // An enumeration byte; a value beyond the type's last enumerator is refused.
  template <typename E>
  E Enum(E Last) {
    const uint8_t value = U8();
    if (value > uint8_t(Last)) RaiseReadError();
    return static_cast<E>(value);
  }
  // A count or length: never negative.
  int32_t Count() {
    const int32_t value = I32();
    if (value < 0) RaiseReadError();
    return value;
  }

  AnsiString Ansi() {
    const int32_t n = Count();
    Need(n);
    AnsiString text(size_t(n), '\0');
    Bytes(text.data(), n);
    return text;
  }
  // An 8-bit text of an older layout, in the system code page.
  String AnsiAsString() { return AnsiToString(Ansi()); }
  String Wide() {
    const int32_t n = Count();
    Need(int64_t(n) * 2);
    std::vector<uint8_t> bytes(size_t(n) * 2);
    Bytes(bytes.data(), int64_t(bytes.size()));
    const TByteReader units(bytes);
    String text(qsizetype(n), Qt::Uninitialized);
    for (int32_t i = 0; i < n; ++i) text[i] = QChar(char16_t(units.LE16At(2 * size_t(i))));
    return text;
  }
  // The list is replaced only once all its lines are read.
  void Lines(TStrings* Dest) {
    const int32_t n = Count();
    Need(int64_t(n) * 4);  // every line holds at least its count
    QStringList lines;
    lines.reserve(n);
    for (int32_t i = 0; i < n; ++i) lines.append(AnsiAsString());
    Dest->Clear();
    Dest->AddStrings(lines);
  }
  std::vector<uint8_t> Blob() {
    const int32_t n = Count();
    Need(n);
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    Bytes(bytes.data(), n);
    return bytes;
  }

 private:
  template <typename T>
  T Integer() {
    T value{};
    if (!ReadLE(fStream, value)) RaiseReadError();
    return value;
  }

  TStream* fStream;
};

// ---- Nested blocks ----------------------------------------------------------------
//
// The lists and profiles the record owns have stream forms of their own,
// whose readers stop quietly where their data ends. So that a damaged block
// is never half taken, each block is first walked here to prove that it is
// whole, and its object then reads exactly those bytes.

void WalkCountedBytes(TFieldReader& R) { R.Skip(R.Count()); }

void WalkMarkerList(TFieldReader& R) {
  R.U8();  // format
  const int32_t n = R.Count();
  for (int32_t i = 0; i < n; ++i) {
    R.U8();  // marker code
    R.Skip(R.Count());
  }
}

void WalkIPTCList(TFieldReader& R) {
  R.I32();  // reserved
  const int32_t n = R.Count();
  for (int32_t i = 0; i < n; ++i) {
    R.I32();  // record number
    R.I32();  // dataset number
    R.Skip(R.Count());
  }
}

void WalkDicomTags(TFieldReader& R, int Depth) {
  if (Depth > kMaxDicomDepth) RaiseReadError();
  const uint8_t version = R.U8();
  if (version == 0) return;
  const int32_t n = R.Count();
  for (int32_t i = 0; i < n; ++i) {
    uint8_t header[kDicomTagHeaderSize];
    R.Bytes(header, kDicomTagHeaderSize);
    const auto length = static_cast<int32_t>(TByteReader(header, kDicomTagHeaderSize).LE32At(kDicomLengthOffset));
    if (length < 0) RaiseReadError();
    R.Skip(length);
    int32_t items = 0;
    if (version == 2)
      items = R.U8();
    else if (version >= 3)
      items = R.Count();
    R.Need(items);  // every item list holds at least its version byte
    for (int32_t j = 0; j < items; ++j) WalkDicomTags(R, Depth + 1);
  }
}

// The bytes of one nested block, once Walk has shown where it ends.
template <class Walk>
std::vector<uint8_t> TakeBlock(TFieldReader& R, Walk WalkBlock) {
  const int64_t start = R.Position();
  WalkBlock(R);
  const int64_t end = R.Position();
  R.SetPosition(start);
  std::vector<uint8_t> bytes(size_t(end - start));
  R.Bytes(bytes.data(), end - start);
  return bytes;
}

// Hands a block to its object's reader, which must take all of it.
template <class Load>
void LoadBlock(const std::vector<uint8_t>& Bytes, Load LoadObject) {
  TReadOnlyMemoryStream stream(Bytes.data(), int64_t(Bytes.size()));
  LoadObject(&stream);
  if (stream.Position() != stream.Size()) RaiseReadError();
}

// The magic text as the writer puts it down; anything else is not a
// parameter stream. Nothing larger than the magic is read to find out.
void CheckMagic(TStream* Stream) {
  constexpr int32_t kLength = int32_t(sizeof(kIOParamsStreamMagic)) - 1;
  uint8_t head[4 + kLength];
  if (Stream->Read(head, 4) != 4) RaiseInvalidStream();
  const uint32_t count = TByteReader(head, 4).LE32At(0);
  if (count != uint32_t(kLength)) RaiseInvalidStream();
  if (Stream->Read(head + 4, kLength) != kLength || std::memcmp(head + 4, kIOParamsStreamMagic, kLength) != 0)
    RaiseInvalidStream();
}

}  // namespace

// ---- Reader -------------------------------------------------------------------------

// Reads the fields after the version into P. A friend of TIOParams: fields
// are stored directly, the fan-out setters would spread one value over the
// shared index, count and orientation fields that the stream keeps apart.
class TIOParamsStreamReader {
 public:
  // Reads one record whose version has been read already.
  static void Load(TIOParams& Target, TStream* Stream, int32_t Version) {
    const int64_t start = Stream->Position();
    TCarry carry;
    {
      TIOParams scratch;
      TIOParamsStreamReader(scratch, Stream, Version, carry, true).ReadRecord();
    }
    Stream->SetPosition(start);
    TIOParamsStreamReader(Target, Stream, Version, carry, false).ReadRecord();
  }

 private:
  // What the checking run builds once for the storing run.
  struct TCarry {
    std::unique_ptr<TIOParams> ExifBlock;  // what the TIFF codec read from the EXIF block; null: not read
    std::unique_ptr<TStream> PhotoshopData;
  };

  TIOParamsStreamReader(TIOParams& Params, TStream* Stream, int32_t Version, TCarry& Carry, bool Checking)
      : P(Params), R(Stream), v(Version), carry(Carry), checking(Checking) {}

  void ReadRecord() {
    P.fPendingXMPMerge = false;
    P.fDict->Clear();
    // Text that the dictionary cannot parse leaves it empty: the rest of the
    // record is still worth having.
    if (v > 50) {
      const String json = R.Wide();
      if (!json.isEmpty()) P.fDict->ParseJSON(json);
    }
    if (v > 42) ReadExifBlock();
    ReadGeneral();
    ReadTIFF();
    ReadGIF();
    ReadJPEG();
    ReadJ2000();
    ReadPCXAndBMP();
    ReadICOAndCUR();
    ReadPNG();
    ReadDICOM();
    ReadPSD();
    ReadQualityAndTGA();
    ReadIPTCAndFrames();
    ReadPSAndPDF();
    ReadAnnotationAndProfiles();
    ReadRAW();
    ReadMediaAndBMPRAW();
    ReadIENSVGAndWIC();
  }

  // The block is read into a fresh record, at its first page whatever page
  // the target names; what it found of the EXIF group (and the imaging
  // annotations, which travel only there) then replaces the target's. A
  // block that ends early keeps what was read of it.
  void ReadExifBlock() {
    const int32_t count = R.I32();
    if (count <= 0) return;
    if (!checking) {
      R.Skip(count);
      if (carry.ExifBlock != nullptr) TakeExifFields(*carry.ExifBlock);
      return;
    }
    R.Need(count);
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    R.Bytes(bytes.data(), count);
    TReadOnlyMemoryStream block(bytes.data(), count);
    auto exif = std::make_unique<TIOParams>();
    IEReadTIFFParams(&block, exif.get(), /*TranslateBase=*/false, /*IsEXIFData=*/false);
    carry.ExifBlock = std::move(exif);
  }

  void TakeExifFields(const TIOParams& Source) {
    static_cast<TIOEXIFFields&>(P) = static_cast<const TIOEXIFFields&>(Source);
    P.fEXIF = Source.fEXIF;
    P.CopyTagsHandler(Source.fEXIF_MakerNote.get());
    if (Source.fImagingAnnot != nullptr && Source.fImagingAnnot->ObjectsCount() > 0)
      P.ImagingAnnot()->Assign(Source.fImagingAnnot.get());
  }

  void ReadGeneral() {
    P.Filename = v < 13200 ? R.AnsiAsString() : R.Wide();
    P.FileType = v > 1 ? R.I32() : R.U8();
    P.BitsPerSample = R.I32();
    P.SamplesPerPixel = R.I32();
    P.fWidth = R.I32();
    P.fHeight = R.I32();
    if (v > 99) {
      P.LoadToWidth = R.I32();
      P.LoadToHeight = R.I32();
      P.AutoScaleImport = R.Bool();
    }
    P.fDpiX = R.I32();
    P.fDpiY = R.I32();
    ReadColorMap();
    if (v > 24) {
      P.fImageIndex = R.I32();
      P.fImageCount = R.I32();
      P.fGetThumbnail = R.Bool();
    }
    if (v > 79) P.GetMetaData = R.Bool();
    if (v > 37) P.fEnableAdjustOrientation = R.Bool();
    if (v > 43) P.IsResource = R.Bool();
  }

  // A count of 0 or less means no palette.
  void ReadColorMap() {
    P.FreeColorMap();
    const int32_t count = R.I32();
    if (count <= 0) return;
    if (count > kMaxColorMapCount) RaiseReadError();
    R.Need(int64_t(count) * 3);
    std::vector<TRGB> palette(static_cast<size_t>(count));
    for (TRGB& entry : palette) entry = R.RGB();
    P.fColorMap = std::move(palette);
  }

  void ReadTIFF() {
    P.TIFF_Compression = R.Enum(ioTIFF_UNKNOWN);
    P.fTIFF_ImageIndex = R.I32();
    P.TIFF_PhotometInterpret = R.Enum(ioTIFF_CIELAB);
    P.TIFF_PlanarConf = R.I32();
    if (v > 46) P.TIFF_NewSubfileType = R.I32();
    P.TIFF_XPos = R.I32();
    P.TIFF_YPos = R.I32();
    P.TIFF_DocumentName = R.Ansi();
    P.TIFF_ImageDescription = R.Ansi();
    P.TIFF_PageName = R.Ansi();
    P.TIFF_PageNumber = R.I32();
    P.TIFF_PageCount = R.I32();
    if (v > 3) P.fTIFF_ImageCount = R.I32();
    if (v > 5) P.fTIFF_Orientation = R.I32();
    if (v > 9) P.TIFF_JPEGQuality = R.I32();
    if (v > 15) P.TIFF_JPEGColorSpace = R.Enum(ioJPEG_YCbCrK);
    if (v > 25) P.TIFF_FillOrder = R.I32();
    if (v > 29) P.TIFF_ZIPCompression = R.I32();
    if (v > 30) P.TIFF_SubIndex = R.I32();
    if (v > 31) P.TIFF_ByteOrder = R.Enum(ioLittleEndian);
    if (v > 39) P.TIFF_GetTile = R.I32();
    if (v > 45) P.TIFF_StripCount = R.I32();
    if (v > 50) P.TIFF_BigTIFF = R.Bool();
    if (v > 89) P.TIFF_Normalize32fImages = R.Bool();
    if (v > 49) {
      P.TIFF_PhotoshopImageResources = R.Blob();
      ReadPhotoshopSourceData();
    }
  }

  // Built in the checking run (in memory, or in a temporary file when large)
  // and handed over in the storing run, at position 0.
  void ReadPhotoshopSourceData() {
    const int32_t count = R.I32();
    if (!checking) {
      if (count > 0) R.Skip(count);
      P.fTIFF_PhotoshopImageSourceData = std::move(carry.PhotoshopData);
      return;
    }
    carry.PhotoshopData.reset();
    if (count <= 0) return;
    R.Need(count);
    std::unique_ptr<TStream> data;
    if (count > kIOParamsPhotoshopDataInMemory)
      data = TIETemporaryFileStream::CreateUnique(QStringLiteral("TREA"));
    else
      data = std::make_unique<TMemoryStream>();
    data->CopyFrom(R.Stream(), count);
    data->SetPosition(0);
    carry.PhotoshopData = std::move(data);
  }

  void ReadGIF() {
    P.GIF_Version = R.Ansi();
    P.fGIF_ImageIndex = R.I32();
    P.GIF_XPos = R.I32();
    P.GIF_YPos = R.I32();
    P.GIF_DelayTime = R.I32();
    P.GIF_FlagTranspColor = R.Bool();
    P.GIF_TranspColor = R.RGB();
    P.GIF_Interlaced = R.Bool();
    P.GIF_WinWidth = R.I32();
    P.GIF_WinHeight = R.I32();
    P.GIF_Background = R.RGB();
    P.GIF_Ratio = R.I32();
    if (v > 3) P.fGIF_ImageCount = R.I32();
    if (v > 8) R.Lines(P.fGIF_Comments.get());
    if (v > 11) P.GIF_Action = R.Enum(ioGIF_RestorePrev);
    if (v > 48) P.GIF_RAWLoad = R.Bool();
  }

  void ReadJPEG() {
    P.JPEG_ColorSpace = R.Enum(ioJPEG_YCbCrK);
    P.JPEG_Quality = R.I32();
    P.JPEG_DCTMethod = R.Enum(ioJPEG_FLOAT);
    P.JPEG_OptimalHuffman = R.Bool();
    P.JPEG_Smooth = R.I32();
    P.JPEG_Progressive = R.Bool();
    if (v > 0) P.JPEG_Scale = R.Enum(ioJPEG_EIGHTH);
    if (v > 3) {
      const std::vector<uint8_t> block = TakeBlock(R, WalkMarkerList);
      LoadBlock(block, [this](TStream* S) { P.fJPEG_MarkerList->LoadFromStream(S); });
    }
    if (v > 6) {
      P.OriginalWidth = R.I32();
      P.OriginalHeight = R.I32();
    }
    if (v > 19) {
      P.JPEG_EnableAdjustOrientation = R.Bool();
      P.fJPEG_GetExifThumbnail = R.Bool();
    }
    if (v > 38) P.JPEG_CromaSubsampling = R.Enum(ioJPEG_NONE);
  }

  void ReadJ2000() {
    if (v > 7) {
      P.J2000_ColorSpace = R.Enum(ioJ2000_YCbCr);
      P.J2000_Rate = R.F64();
      P.J2000_ScalableBy = R.Enum(ioJ2000_Resolution);
    }
    if (v > 82) {
      P.J2000_SubSamplingH = R.I32();
      P.J2000_SubSamplingV = R.I32();
      P.J2000_Reduce = R.I32();
      P.J2000_Quality = R.F64();
    }
  }

  void ReadPCXAndBMP() {
    P.PCX_Version = R.I32();
    P.PCX_Compression = R.Enum(ioPCX_RLE);
    P.BMP_Version = R.Enum(ioBMP_V5);
    P.BMP_Compression = R.Enum(ioBMP_RLE);
    if (v > 27) P.BMP_HandleTransparency = R.Bool();
  }

  void ReadICOAndCUR() {
    if (v == 0) {
      R.I32();
      R.I32();
      P.fICO_ImageIndex = 0;
      R.I32();
      R.I32();
      P.fCUR_ImageIndex = 0;
      P.CUR_XHotSpot = 0;
      P.CUR_YHotSpot = 0;
      return;
    }
    P.fICO_ImageIndex = R.I32();
    if (v > 2) P.ICO_Background = R.RGB();
    if (v > 10) {
      for (TIOICOSize& size : P.ICO_Sizes) {
        size.Width = R.I32();
        size.Height = R.I32();
      }
      for (int32_t& bits : P.ICO_BitCount) bits = R.I32();
    }
    if (v > 86) P.ICO_Format = R.Enum(ieifPNG);
    P.fCUR_ImageIndex = R.I32();
    P.CUR_XHotSpot = R.I32();
    P.CUR_YHotSpot = R.I32();
    if (v > 2) P.CUR_Background = R.RGB();
  }

  void ReadPNG() {
    P.PNG_Interlaced = R.Bool();
    P.PNG_Background = R.RGB();
    P.PNG_Filter = R.Enum(ioPNG_FILTER_ALL);
    P.PNG_Compression = R.I32();
    if (v > 22) {
      R.Lines(P.fPNG_TextKeys.get());
      R.Lines(P.fPNG_TextValues.get());
    }
  }

  bool ListNamesSyntax() const {
    return P.fDICOM_Tags != nullptr &&
           !P.fDICOM_Tags->GetTagString(kDicomMetaGroup, kDicomTransferSyntax).trimmed().isEmpty();
  }

  // True when the tag list names a transfer syntax (0002,0010) outside the
  // record's table: only then does the computed compression follow the
  // stored field.
  bool ListNamesUnknownSyntax() {
    if (!ListNamesSyntax()) return false;
    const TIEDicomCompression stored = P.fDICOM_Compression;
    P.fDICOM_Compression = iedcUncompressed_Implicit;
    const TIEDicomCompression first = P.DICOM_Compression();
    P.fDICOM_Compression = iedcMPEG;
    const TIEDicomCompression second = P.DICOM_Compression();
    P.fDICOM_Compression = stored;
    return first != second;
  }

  // The stored tags replace the list (it is not added to), so a record
  // loaded twice does not gather a second transfer syntax.
  void ReadDICOM() {
    if (v > 36) {
      const std::vector<uint8_t> block = TakeBlock(R, [](TFieldReader& Reader) { WalkDicomTags(Reader, 0); });
      auto tags = std::make_unique<TIEDicomTags>();
      LoadBlock(block, [&tags](TStream* S) { tags->LoadFromStream(S); });
      P.fDICOM_Tags = std::move(tags);
      // A list that names no transfer syntax gets the record's, as a new list does.
      if (!ListNamesSyntax()) P.SetDICOM_Compression(P.fDICOM_Compression);
    }
    if (v > 47) {
      P.DICOM_WindowCenterOffset = R.F64();
      P.DICOM_Range = R.Enum(iedrSetBlackWhite);
    }
    if (v > 49) {
      // Through the setter, so that it reaches the transfer syntax just read;
      // but a syntax the record has no name for stays in the list, since it
      // still tells how the file's pixels are coded.
      const TIEDicomCompression compression = R.Enum(iedcMPEG);
      if (ListNamesUnknownSyntax())
        P.fDICOM_Compression = compression;
      else
        P.SetDICOM_Compression(compression);
      P.DICOM_JPEGQuality = R.I32();
      P.DICOM_J2000Rate = R.F64();
    }
    if (v > 51) {
      P.DICOM_RescaleIntercept = R.F64();
      P.DICOM_RescaleSlope = R.F64();
    }
    if (v > 61) {
      P.DICOM_WindowCenter = R.F64();
      P.DICOM_WindowWidth = R.F64();
    }
    if (v > 90) P.DICOM_ContainsImage = R.Bool();
  }

  void ReadPSD() {
    if (v > 26) P.PSD_LoadLayers = R.Bool();
    if (v > 33) P.PSD_ReplaceLayers = R.Bool();
    if (v > 35) P.PSD_HasPremultipliedAlpha = R.Bool();
    if (v > 50) {
      P.PSD_LargeDocumentFormat = R.Bool();
      P.PSD_SelectLayer = R.Ansi();
    }
    if (v > 75) P.PSD_HasMergedImage = R.Bool();
  }

  void ReadQualityAndTGA() {
    if (v > 40) {
      P.fImageQuality = R.F64();
      P.Lossless = R.Bool();
    }
    if (v > 2) {
      P.TGA_XPos = R.I32();
      P.TGA_YPos = R.I32();
      P.TGA_Compressed = R.Bool();
      P.TGA_Descriptor = R.Ansi();
      P.TGA_Author = R.Ansi();
      P.TGA_Date = R.F64();
      P.TGA_ImageName = R.Ansi();
      P.TGA_Background = R.RGB();
      P.TGA_AspectRatio = R.F64();
      P.TGA_Gamma = R.F64();
      P.TGA_GrayLevel = R.Bool();
    }
  }

  void ReadIPTCAndFrames() {
    if (v > 3) {
      const std::vector<uint8_t> block = TakeBlock(R, WalkIPTCList);
      LoadBlock(block, [this](TStream* S) { P.fIPTC_Info->LoadFromStream(S); });
    }
    if (v > 4 && v < 13200) R.Lines(P.fPXM_Comments.get());
    if (v > 5) {
      P.fAVI_FrameCount = R.I32();
      P.AVI_FrameDelayTime = v < 45 ? double(R.I32()) : R.F64();
    }
  }

  void ReadPSAndPDF() {
    if (v > 13) {
      P.PS_PaperWidth = R.I32();
      P.PS_PaperHeight = R.I32();
      P.PS_Compression = R.Enum(ioPS_JPEG);
      P.PS_Title = R.Ansi();
      P.PDF_PaperWidth = R.I32();
      P.PDF_PaperHeight = R.I32();
    }
    if (v > 75) P.PDF_PageMargin = R.I32();
    if (v > 13) P.PDF_Compression = R.Enum(ioPDF_LZW);
    if (v > 100) {
      for (String* text : {&P.PDF_Title, &P.PDF_Author, &P.PDF_Subject, &P.PDF_Keywords, &P.PDF_Creator,
                           &P.PDF_Producer, &P.PDF_CreateDate, &P.PDF_ModifyDate})
        *text = R.Wide();
    } else if (v > 14) {
      for (String* text : {&P.PDF_Title, &P.PDF_Author, &P.PDF_Subject, &P.PDF_Keywords, &P.PDF_Creator,
                           &P.PDF_Producer})
        *text = R.AnsiAsString();
    }
    if (v > 17 && v < 115) R.I32();  // a retired value
  }

  std::unique_ptr<TIEICC> ReadProfile() {
    const std::vector<uint8_t> block = TakeBlock(R, WalkCountedBytes);
    auto profile = std::make_unique<TIEICC>(true);
    LoadBlock(block, [&profile](TStream* S) { profile->LoadFromStream(S, false); });
    return profile;
  }

  void ReadAnnotationAndProfiles() {
    if (v > 50) {
      const std::vector<uint8_t> block = TakeBlock(R, WalkCountedBytes);
      LoadBlock(block, [this](TStream* S) { P.fVazuzAdAnnot->LoadFromStream(S); });
    }
    if (v > 16) {
      P.fInputICCProfile = ReadProfile();
      P.fOutputICCProfile = ReadProfile();
    }
    if (v > 32) P.fDefaultICCProfile = ReadProfile();
  }

  void ReadRAW() {
    if (v > 17) {
      P.RAW_HalfSize = R.Bool();
      P.RAW_Gamma = R.F64();
    }
    if (v > 75) P.RAW_GammaToeSlope = R.F64();
    if (v > 17) P.RAW_Bright = R.F64();
    if (v > 75) {
      P.RAW_AutoBright = R.Bool();
      P.RAW_Highlight = R.Enum(ieRAWHighlightRebuild7);
    }
    if (v > 17) {
      P.RAW_RedScale = R.F64();
      P.RAW_BlueScale = R.F64();
    }
    if (v > 75) P.RAW_Interpolation = R.Enum(ieRAWInterpolationDCB);
    if (v > 17) {
      P.RAW_QuickInterpolate = R.Bool();
      P.RAW_UseAutoWB = R.Bool();
      P.RAW_UseCameraWB = R.Bool();
      P.RAW_FourColorRGB = R.Bool();
    }
    if (v > 79) {
      P.RAW_OutputColorSpace = R.Enum(iercsXYZ);
      P.RAW_GetEmbeddedJpeg = R.Bool();
      for (int32_t i = 0; i < 4; ++i) P.SetRAW_UserWhiteBalance(i, R.F64());
    }
    if (v > 90) {
      P.RAW_EmbeddedJpegMinWidth = R.I32();
      P.RAW_EmbeddedJpegMinHeight = R.I32();
      P.RAW_EmbeddedJpegLoading = R.Enum(ierlWIC);
    }
    if (v > 17) {
      P.RAW_Camera = R.Ansi();
      P.RAW_GetExifThumbnail = R.Bool();
    }
    if (v > 21) P.RAW_AutoAdjustColors = R.Bool();
    if (v > 34 && v < 13200) P.RAW_ExtraParams = R.Ansi();
    if (v > 102) P.RAW_FallbackToEmbeddedJpeg = R.Bool();
  }

  void ReadMediaAndBMPRAW() {
    if (v > 20) {
      P.fMEDIAFILE_FrameCount = R.I32();
      P.MEDIAFILE_FrameDelayTime = v < 45 ? double(R.I32()) : R.F64();
    }
    if (v > 22) {
      P.BMPRAW_ChannelOrder = R.Enum(coBGR);
      P.BMPRAW_Planes = R.Enum(plPlanar);
      P.BMPRAW_RowAlign = R.I32();
      P.BMPRAW_HeaderSize = R.I32();
    }
    if (v > 41) P.BMPRAW_DataFormat = R.Enum(dfTextHex);
  }

  void ReadIENSVGAndWIC() {
    if (v > 69) {
      P.IEN_Compression = R.I32();
      P.IEN_Description = R.Wide();
      const int32_t layerCount = R.I32();
      const int32_t version = R.I32();
      P.SetIENInfo(version, layerCount);
      P.IEN_GetThumbnail = R.Bool();
    }
    if (v > 80) P.IEN_StoreBackground = R.Bool();
    if (v > 13099) P.IEN_SaveAsVersion = R.I32();
    if (v > 69) P.SVG_ImageCompression = R.I32();
    if (v > 81) {
      P.WIC_CodecInfo.Name = R.Wide();
      P.WIC_CodecInfo.Author = R.Wide();
      P.WIC_CodecInfo.Version = R.Wide();
    }
  }

  TIOParams& P;
  TFieldReader R;
  const int32_t v;
  TCarry& carry;
  const bool checking;
};

// ---- The record's members -------------------------------------------------------------

void TIOParams::LoadFromStream(TStream* Stream, bool CheckMagicString) {
  if (CheckMagicString) CheckMagic(Stream);
  int32_t version = 0;
  if (!ReadLE(Stream, version)) RaiseReadError();
  if (version < 0 || version > kIOParamsStreamVersion) RaiseInvalidStream();
  TIOParamsStreamReader::Load(*this, Stream, version);
}

void TIOParams::LoadFromFile(const String& FileName, bool CheckMagicString) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file, CheckMagicString);
}
