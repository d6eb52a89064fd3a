// Read-only access to the tags of one TIFF page (or one sub-directory of it)
// without decoding the image, and the English names of the common tags.
#pragma once

#include "imaging/metadata/tiff_ifd_reader.h"
#include "platform/rtl/rtl_types.h"
#include "platform/rtl/streams.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIETIFTagsReader {
 public:
  // Opens FileName for reading (others may read it too) and the directory of
  // page ImageIndex. Raises the platform's file error when the file cannot
  // be opened; a file that is not TIFF just holds no tags.
  static std::unique_ptr<TIETIFTagsReader> CreateFromFile(const String& FileName, int32_t ImageIndex);
  // The same on Stream, positioned at the TIFF header; Stream must outlive
  // the reader, whose queries move its position.
  static std::unique_ptr<TIETIFTagsReader> CreateFromStream(TStream* Stream, int32_t ImageIndex);
  // A sub-directory of tagReader's page: the offset is tagReader's value of
  // IFDTag (34665 EXIF, 34853 GPS, ...); shares its stream and byte order.
  static std::unique_ptr<TIETIFTagsReader> CreateFromIFD(TIETIFTagsReader* tagReader, uint16_t IFDTag);

  ~TIETIFTagsReader();
  TIETIFTagsReader(const TIETIFTagsReader&) = delete;
  TIETIFTagsReader& operator=(const TIETIFTagsReader&) = delete;

  // Directories in the chain that was read.
  int32_t ImageCount() const { return fNumi; }

  bool TagExists(uint16_t Tag) const;
  // Count x type size; 0 when absent.
  int64_t TagLength(uint16_t Tag) const;
  int64_t GetInteger(uint16_t Tag);
  int32_t GetIntegerIndexed(uint16_t Tag, int32_t index);
  double GetRational(uint16_t Tag, double defaultValue = 0);
  double GetRationalIndexed(uint16_t Tag, int32_t index, double defVal = 0);
  // Number of values, and the values in ar.
  int32_t GetIntegerArray(uint16_t Tag, std::vector<int64_t>& ar);
  // The value's out-of-line bytes (TagLength of them); empty when absent.
  std::vector<uint8_t> GetRawData(uint16_t Tag);
  // The value as 8-bit text, terminating NUL kept.
  AnsiString GetString(uint16_t Tag);
  AnsiString GetMiniString(uint16_t Tag) { return GetString(Tag); }

  // The directory reader, for callers that need more than the queries.
  TIETIFFIFDReader& IFDReader() { return *fIFD; }

 private:
  TIETIFTagsReader();

  std::unique_ptr<TStream> fFileStream;  // opened by CreateFromFile
  TStream* fStream = nullptr;
  std::unique_ptr<TIETIFFIFDReader> fIFD;
  int32_t fNumi = 0;
};

// The English name of a TIFF tag code; "Unknown" for codes without one.
AnsiString IETIFFTagName(int32_t TagCode);
