// Tag reader facade over one TIFF directory, and the tag-name table.
#include "imaging/tiff/tiff_tag_names.h"

#include "imaging/tiff/tiff_probes.h"

#include <algorithm>
#include <array>
#include <utility>

TIETIFTagsReader::TIETIFTagsReader() : fIFD(std::make_unique<TIETIFFIFDReader>()) {}

TIETIFTagsReader::~TIETIFTagsReader() = default;

std::unique_ptr<TIETIFTagsReader> TIETIFTagsReader::CreateFromFile(const String& FileName, int32_t ImageIndex) {
  std::unique_ptr<TIETIFTagsReader> r(new TIETIFTagsReader());
  r->fFileStream = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
  r->fStream = r->fFileStream.get();
  OpenTIFFDirectory(r->fStream, r->fNumi, ImageIndex, *r->fIFD);
  return r;
}

std::unique_ptr<TIETIFTagsReader> TIETIFTagsReader::CreateFromStream(TStream* Stream, int32_t ImageIndex) {
  std::unique_ptr<TIETIFTagsReader> r(new TIETIFTagsReader());
  r->fStream = Stream;
  OpenTIFFDirectory(r->fStream, r->fNumi, ImageIndex, *r->fIFD);
  return r;
}

std::unique_ptr<TIETIFTagsReader> TIETIFTagsReader::CreateFromIFD(TIETIFTagsReader* tagReader, uint16_t IFDTag) {
  std::unique_ptr<TIETIFTagsReader> r(new TIETIFTagsReader());
  if (tagReader == nullptr) return r;
  r->fStream = tagReader->fStream;
  r->fIFD->Stream = r->fStream;
  r->fIFD->LittleEndian = tagReader->fIFD->LittleEndian;
  r->fIFD->StreamBase = tagReader->fIFD->StreamBase;
  const int64_t offset = tagReader->GetInteger(IFDTag);
  // A missing pointer (offset 0) or one into the header names no directory;
  // reading there would take the header for entries.
  if (r->fStream != nullptr && offset >= 8) r->fIFD->ReadIFD(0, offset, r->fNumi);
  return r;
}

bool TIETIFTagsReader::TagExists(uint16_t Tag) const { return fIFD->FindTAG(Tag) >= 0; }

int64_t TIETIFTagsReader::TagLength(uint16_t Tag) const {
  const int32_t t = fIFD->FindTAG(Tag);
  return t < 0 ? 0 : fIFD->GetDataLengthInBytes(t);
}

int64_t TIETIFTagsReader::GetInteger(uint16_t Tag) { return fIFD->ReadInteger(Tag, 0, 0); }

int32_t TIETIFTagsReader::GetIntegerIndexed(uint16_t Tag, int32_t index) {
  // Keeps the low 32 bits, as a 32-bit result does.
  return static_cast<int32_t>(static_cast<uint32_t>(fIFD->ReadInteger(Tag, index, 0)));
}

double TIETIFTagsReader::GetRational(uint16_t Tag, double defaultValue) { return fIFD->ReadRational(Tag, 0, defaultValue); }

double TIETIFTagsReader::GetRationalIndexed(uint16_t Tag, int32_t index, double defVal) {
  return fIFD->ReadRational(Tag, index, defVal);
}

int32_t TIETIFTagsReader::GetIntegerArray(uint16_t Tag, std::vector<int64_t>& ar) {
  ar.clear();
  return fIFD->ReadArrayIntegers(ar, Tag);
}

std::vector<uint8_t> TIETIFTagsReader::GetRawData(uint16_t Tag) {
  const int32_t t = fIFD->FindTAG(Tag);
  if (t < 0) return {};
  return fIFD->ReadValueBytes(t);
}

AnsiString TIETIFTagsReader::GetString(uint16_t Tag) { return fIFD->ReadString(Tag, false); }

namespace {

struct TTagName {
  int32_t Code;
  const char* Name;
};

// Sorted by code for the binary search below.
constexpr std::array<TTagName, 89> kTagNames = {{
    {254, "NewSubfileType"}, {255, "SubfileType"}, {256, "ImageWidth"}, {257, "ImageHeight"},
    {258, "BitsPerSample"}, {259, "Compression"}, {262, "PhotometricInterpretation"}, {263, "Thresholding"},
    {264, "CellWidth"}, {265, "CellHeight"}, {266, "FillOrder"}, {269, "DocumentName"},
    {270, "ImageDescription"}, {271, "Manufacturer"}, {272, "Model"}, {273, "StripOffsets"},
    {274, "Orientation"}, {277, "SamplesPerPixel"}, {278, "RowsPerStrip"}, {279, "StripByteCounts"},
    {280, "MinSampleValue"}, {281, "MaxSampleValue"}, {282, "XResolution"}, {283, "YResolution"},
    {284, "PlanarConfiguration"}, {285, "PageName"}, {286, "XPosition"}, {287, "YPosition"},
    {288, "FreeOffsets"}, {289, "FreeByteCounts"}, {290, "GrayResponseUnit"}, {291, "GrayResponseCurve"},
    {292, "T4Options"}, {293, "T6Options"}, {296, "ResolutionUnit"}, {297, "PageNumber"},
    {301, "TransferFunc"}, {305, "Software"}, {306, "DateTime"}, {315, "Artist"},
    {316, "HostComputer"}, {317, "Predictor"}, {318, "WhitePoint"}, {319, "PrimaryChromaticities"},
    {320, "ColorMap"}, {321, "HalftoneHints"}, {322, "TileWidth"}, {323, "TileLength"},
    {324, "TileOffsets"}, {325, "TileByteCounts"}, {326, "BadFaxLines"}, {327, "CleanFaxData"},
    {328, "ConsecutiveBadFaxLines"}, {330, "SubIFDs"}, {332, "InkSet"}, {333, "InkNames"},
    {334, "NumberOfInks"}, {336, "DotRange"}, {337, "TargetPrinter"}, {338, "ExtraSamples"},
    {339, "SampleFormat"}, {340, "SMinSampleValue"}, {341, "SMaxSampleValue"}, {342, "TransferRange"},
    {347, "JPEGTables"}, {512, "JPEGProc"}, {513, "JPEGInterchangeFormat"}, {514, "JPEGInterchangeFormatLength"},
    {515, "JPEGRestartInterval"}, {517, "JPEGLosslessPredictors"}, {518, "JPEGPointTransforms"},
    {519, "JPEGQTables"}, {520, "JPEGDCTables"}, {521, "JPEGACTables"}, {529, "YCbCrCoefficients"},
    {530, "YCbCrSubSampling"}, {531, "YCbCrPositioning"}, {532, "ReferenceBlackWhite"}, {700, "XMP"},
    {32932, "Wang Imaging Annot."}, {33432, "Copyright"}, {33723, "IPTC Info"}, {34377, "PhotoshopTags"},
    {34665, "Sub EXIF"}, {34675, "ICC Color Profile"}, {34853, "EXIF GPS IFD"}, {37398, "EP Standard"},
    {40965, "Interoperability IFD"}, {50706, "DNGVersion"},
}};

static_assert(
    [] {
      for (size_t i = 1; i < kTagNames.size(); ++i)
        if (kTagNames[i - 1].Code >= kTagNames[i].Code) return false;
      return true;
    }(),
    "tag names must be sorted by code");

}  // namespace

AnsiString IETIFFTagName(int32_t TagCode) {
  const auto it = std::lower_bound(kTagNames.begin(), kTagNames.end(), TagCode,
                                   [](const TTagName& e, int32_t code) { return e.Code < code; });
  if (it != kTagNames.end() && it->Code == TagCode) return it->Name;
  return "Unknown";
}
