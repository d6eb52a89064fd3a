// DICOM reader: the optional 128-byte preamble with "DICM", every data
// element up to the pixel data into the DICOM tag list of the image's
// TIOParams, the elements that describe the image (size, samples, bits,
// photometric interpretation, window, rescale, palettes) into a reading
// context, and where the pixel data begins. Decoding one frame is
// TDicomReadContext::GetImage (dicom_pixels.cpp).
//
// Whether an element is explicit or implicit VR is decided per element from
// its own bytes, so files that mix the two, and files without the preamble,
// read too. Everything read from the file is bounded: a value is read only
// when it lies inside the file (a value that runs past the end ends the tag
// reading and marks the file truncated), sequences nest at most
// kDicomMaxSequenceDepth deep, palette tables hold at most 65,536 entries
// and the indirect segments of a segmented palette nest at most
// kDicomMaxPaletteIndirection deep.
//
// A deflated file (transfer syntax 1.2.840.10008.1.2.1.99) has its data set
// after the file meta group inflated into memory once; every position the
// context reports from there on counts in the inflated data set.
#pragma once

#include "imaging/metadata/dicom_tags.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TStream;
class TMemoryStream;
class TIEBitmap;
class TIOParams;
class TIEBufferedReadStream;

// The unset value of window centre and width.
constexpr double kDicomWindowUnset = 10000000.0;
// An absent smallest or largest image pixel value.
constexpr int32_t kDicomPixelValueAbsent = 2147483647;
// Sequences inside sequences beyond this depth are kept as raw bytes: real
// files nest a handful deep, a hostile one could nest until the stack ends.
constexpr int kDicomMaxSequenceDepth = 32;
// Indirect segments of a segmented palette pointing at further indirect
// segments; the standard needs one level.
constexpr int kDicomMaxPaletteIndirection = 4;

class TDicomReadContext {
 public:
  TDicomReadContext(TStream* Stream, const TProgressRec& Progress);
  ~TDicomReadContext();
  TDicomReadContext(const TDicomReadContext&) = delete;
  TDicomReadContext& operator=(const TDicomReadContext&) = delete;

  // Skips the preamble and checks "DICM"; without it the stream is read from
  // where it stood.
  void ReadHeader();
  // Reads elements into Params->DICOM_Tags() up to the main pixel data or
  // the end of the stream.
  void ReadTags(TIOParams* Params);
  // Decodes frame Params->ImageIndex() into DstBitmap (null only with
  // ParamsOnly); ImageStream, when given, receives the frame's encoded
  // bytes. Failures set the abort flag with a reason.
  void GetImage(TIEBitmap* DstBitmap, TIOParams* Params, bool ParamsOnly, TStream* ImageStream);

  double GetWindowWidth() const { return WindowWidth; }
  double GetWindowCenter() const { return WindowCenter; }
  void SetWindowWidth(double Value) { WindowWidth = Value; }
  void SetWindowCenter(double Value) { WindowCenter = Value; }

  // Where the element read last began (the injector copies from there).
  int64_t LastTagPosition() const { return LastTagPos; }
  // Copies the data set from LastTagPosition to its end into Dest: the
  // source's bytes, or the inflated ones of a deflated file.
  void CopyFromLastTag(TStream* Dest);
  // A value ran past the end of the stream.
  bool Truncated() const { return fTruncated; }
  // The data set was read inflated from a deflated file.
  bool Inflated() const { return fInflated != nullptr; }

  bool Implicit = false;
  bool LittleEndian = true;
  AnsiString TransferSyntax;
  int64_t ThumbPos = -1;
  int64_t ImagePos = -1;

  // The image description, public for the pixel decoder's helpers and tests.
  int32_t SamplesPerPixel = 1;
  AnsiString PhotometricInterpretation;
  int32_t PlanarConfiguration = 0;
  int32_t FrameCount = 1;
  int32_t PixelRepresentation = 0;
  int32_t Width = 0, Height = 0;
  int32_t BitsAllocated = 0, BitsStored = 0;
  int32_t BytesPerChannel = 0;
  std::vector<uint16_t> RMap, GMap, BMap;
  double WindowCenter = kDicomWindowUnset, WindowWidth = kDicomWindowUnset;
  double RescaleIntercept = 0, RescaleSlope = 0;
  int32_t SmallestImagePixelValue = kDicomPixelValueAbsent, LargestImagePixelValue = kDicomPixelValueAbsent;
  int32_t PaletteEntriesCount = 0;
  int32_t PaletteFirstMapped[3] = {0, 0, 0};
  int32_t PaletteDepth = 0;

 private:
  friend struct TDicomPixelDecoder;

  // One element into Tags; true only for the main pixel data.
  bool ReadTag(TIEDicomTags* Tags, int64_t Limit, int Depth);
  // The items of a sequence value starting here; L is the value length
  // (negative: undefined) and becomes the span the sequence took.
  std::unique_ptr<TIEDicomTagItems> ReadSequence(int64_t& L, int64_t Limit, int Depth, bool BigEndian);
  void Interpret(const TIEDicomTag& Tag, uint32_t Number);
  void DecodeSegmentedPalette(const uint8_t* Data, int64_t Length, int Channel, int32_t Start);
  // Puts the inflated data set, from the position on, in place of the
  // source.
  void InflateDataSet();

  uint16_t Read16(bool BigEndian);
  uint32_t Read32(bool BigEndian);
  int64_t Position() const;
  void SeekTo(int64_t Pos);

  TIOParams* IOParams = nullptr;
  TIEBitmap* Bitmap = nullptr;
  TProgressRec Progress;
  // The data set of a deflated file, which Stream then reads; declared
  // first so that it outlives Stream, which positions its source as it ends.
  std::unique_ptr<TMemoryStream> fInflated;
  std::unique_ptr<TIEBufferedReadStream> Stream;
  int64_t StreamSize = 0;
  int64_t LastTagPos = 0;
  bool InsideSharedFunctional = false;
  bool fTruncated = false;
  // Why the tags make the image unreadable (a palette that cannot be
  // built, a data set that does not inflate), or empty; reported when an
  // image is asked for.
  std::string fDamage;
};

// Reads a DICOM stream: tags into Params, then (unless ParamsOnly) frame
// Params->ImageIndex() into Bitmap. Failure sets the abort flag.
void IEReadDicomStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                       bool ParamsOnly);
// "DICM" 128 bytes after the position; position restored.
bool IETryDicom(TStream* Stream);
// A data set stored without the preamble and "DICM" (older archives, some
// modalities' own files) starts right with an element of the file meta or
// the identifying group: little-endian, implicit or explicit VR, or
// big-endian explicit VR (the file meta group is always little-endian, and
// no transfer syntax is implicit big-endian). Its first element must fit
// and be followed by a higher element of the same group: bytes of other
// formats seldom give two such tags in a row.
enum class TDicomBareStart { None, LittleEndian, BigEndian };
TDicomBareStart IEDicomBareDataSetStart(std::span<const uint8_t> Head);
// Frames of the stream (0 without pixel data or when it cannot be read);
// position restored.
int32_t IEDicomStreamImageCount(TStream* Stream);
// The same for a file, opened read-only; 0 when it cannot be opened.
int32_t IEDicomFileImageCount(const String& FileName);
// Turns the numbers of a value of that VR between big-endian and
// little-endian order, in place (the same swap both ways).
void SwapValueToLittleEndian(uint8_t* Data, int64_t Length, TIEDicomTagType VR);
// The number before the first backslash of Text, trying a comma for the
// point (or a point for the comma) once; Default when neither is a number.
double IEDicomFirstValueToFloat(const AnsiString& Text, double Default);
