// DICOM writer: a file meta header, every tag of the parameter record's
// DICOM tag list, and the pixel data of one or more frames, native or
// encapsulated as the transfer syntax (0002,0010) says (uncompressed little
// or big endian, baseline JPEG, JPEG 2000, run-length). And the tag
// injector, which rewrites a DICOM stream with a new tag set while copying
// its pixel data unchanged.
//
// What is written is valid for other readers: values are padded to even
// lengths, numbers follow the file's byte order, 16-bit pixel data is OW,
// one-bit rows are packed as the standard packs them (lowest bit first,
// without row ends), and float images are written as 16-bit grey.
#pragma once

#include "imaging/pixel/progress.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>

class TStream;
class TIEBitmap;
class TIOParams;
class TIEDicomTags;
class TIEBufferedWriteStream;

struct TIEDicomWriteContext {
  std::unique_ptr<TIEBufferedWriteStream> Stream;
  TProgressRec Progress;
  int32_t LProgress = -1;
  TIOParams* Params = nullptr;
  int32_t ImagesCount = 0;
  int32_t AddedImages = 0;
  bool LittleEndian = true;
  AnsiString TransferSyntax;
  bool IsCompressed = false;
  int64_t ImageTagLengthPos = 0;
  int64_t FrameIndexPos = 0;
  int64_t FirstImagePos = 0;
  int64_t GroupLengthPos = 0;
  // Whether the pixel data was opened (the first frame was written).
  bool PixelDataOpen = false;

  ~TIEDicomWriteContext();
};

// Writes the preamble, the marker and every tag (with PrepareTags the tags
// are first made to describe ImagesCount frames like Params); returns the
// context the frames are written on. Raises EIEException for an image the
// format cannot hold.
std::unique_ptr<TIEDicomWriteContext> IEDicomBeginWrite(TStream* Stream, TIOParams* Params, int32_t ImagesCount,
                                                        const TProgressRec& Progress, bool PrepareTags);
// Appends one frame: EncodedStream's whole content when given, else Bitmap
// coded by the transfer syntax. Frames beyond ImagesCount are ignored.
void IEDicomWriteFrame(TIEDicomWriteContext* Context, TIEBitmap* Bitmap, TStream* EncodedStream);
// Closes the pixel data and flushes; nothing for a null context. Raises
// EWriteError when the destination did not take every byte.
void IEDicomEndWrite(std::unique_ptr<TIEDicomWriteContext> Context);

// The tags of Params made to describe ImagesCount frames of Params's size
// and bit depth.
void IEDicomPrepareTags(TIOParams* Params, int32_t ImagesCount, AnsiString& TransferSyntax);

// Rewrites Source into Destination with Tags (the file's own when null),
// keeping the image description and the pixel data of Source. False when
// Source could not be read.
bool IEInjectDicomTags(TStream* Source, const TIEDicomTags* Tags, TStream* Destination);

// The format registry's writer: one frame.
void IEWriteDicomStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress);
