// What the camera raw paths share about LibRaw (internal to imaging/io): a
// LibRaw data stream over one of our streams, the progress hook, the
// readable text of a LibRaw status and the copy of the camera information
// LibRaw reports into the parameter record.
#pragma once

#include "imaging/pixel/progress.h"

#include <libraw/libraw.h>

#include <cstdint>
#include <memory>
#include <string>

class TStream;
class TIEBitmap;
class TIOParams;

namespace ieraw {

// LibRaw reads a TStream through this; offsets count from the position the
// stream had when the adapter was made. The stream is borrowed.
class TStreamDatastream : public LibRaw_abstract_datastream {
 public:
  explicit TStreamDatastream(TStream* Stream);
  int valid() override { return fStream != nullptr; }
  int read(void* Buffer, size_t Size, size_t Count) override;
  int seek(INT64 Offset, int Whence) override;
  INT64 tell() override;
  INT64 size() override { return fSize; }
  int get_char() override;
  char* gets(char* Buffer, int Size) override;
  int scanf_one(const char* Format, void* Value) override;
  int eof() override;
  void* make_jas_stream() override { return nullptr; }

 private:
  TStream* fStream;
  int64_t fBase;
  int64_t fSize;
};

// A processor with LibRaw's own defaults; nullptr when memory ran out.
std::unique_ptr<LibRaw> NewProcessor();

// "<What>: <LibRaw's text for Status>", the reason a failed call reports.
std::string StatusText(const char* What, int Status);

// LibRaw's progress hook: Context is a TRawProgress.
struct TRawProgress {
  TProgressRec* Progress = nullptr;
  int32_t Counter = 0;
};
int ProgressHook(void* Context, enum LibRaw_progress Stage, int Iteration, int Expected);

// The camera information of an opened processor into the record: make,
// model, software, lens, shooting and exposure values, date and GPS, each
// only where the rules for that field allow (see the .cpp).
void ApplyCameraInfo(LibRaw& Processor, TIOParams* IOParams);

// The metadata step of both paths: the EXIF directory of a TIFF-built raw
// file (or the CRW heaps when there is none), then IPTC and, when the record
// has no EXIF yet, the EXIF of a parameters-only TIFF read; finally the
// library check. Stream stands at the file's start and is left there.
void MetadataStep(TStream* Stream, TIOParams* IOParams, TProgressRec& Progress);

// Make, model and software joined by single blanks.
std::string CameraName(const libraw_iparams_t& Identity);

// Lays a processed LibRaw image (8 or 16 bits, 1 or 3 colours) into the
// bitmap; false for a layout it does not know.
bool CopyProcessedImage(const libraw_processed_image_t* Image, TIEBitmap* Bitmap);
// The processed image of Processor written by LibRaw straight into the
// bitmap's rows; false (bitmap untouched or reallocated, nothing copied)
// when the rows are not one contiguous block or the layout is unknown.
bool CopyProcessedRows(LibRaw& Processor, TIEBitmap* Bitmap);

}  // namespace ieraw
