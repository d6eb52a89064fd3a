// What the single-image component's video and archive members need of the
// multi-frame layer, which links FFmpeg and libarchive: a video file open
// for single frames, an AVI file read or written frame by frame, and items
// of an archive extracted into a folder. This layer declares them and
// defines the members over them; imaging/mio implements them and the
// start-up installs them. Without them the members raise EIEException
// "Video and archive input and output is not available".
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIEBitmap;
class TIOParams;
class TStream;

// What starting an AVI file for writing gave.
enum TIECreateAVIFileResult { ieaviOK, ieaviNOCOMPRESSOR, ieaviMEMORY, ieaviUNSUPPORTED, ieaviUNKNOWNERROR };

// A video file open for single frames by number.
class TIEMediaFileReader {
 public:
  virtual ~TIEMediaFileReader() = default;
  // Opens FileName and gives its frame count; 0, with LastError, when it
  // cannot be played (the file is then not open).
  virtual int32_t OpenMediaFile(const String& FileName, TIOParams& Params) = 0;
  // Frame FrameIndex into Bitmap; false, with LastError, and Bitmap
  // unchanged, when it cannot be had.
  virtual bool LoadFromMediaFile(int32_t FrameIndex, TIEBitmap& Bitmap, TIOParams& Params) = 0;
  virtual bool IsOpenMediaFile() const = 0;
  virtual String LastError() const = 0;
};

// An AVI file read or written frame by frame; one session at a time.
class TIEAVISession {
 public:
  virtual ~TIEAVISession() = default;
  // The frame count the header states; 0, with LastError, on failure.
  virtual int32_t OpenAVIFile(const String& FileName, TIOParams& Params) = 0;
  virtual bool IsOpenAVI() const = 0;
  virtual bool LoadFromAVI(int32_t FrameIndex, TIEBitmap& Bitmap, TIOParams& Params) = 0;
  virtual TIECreateAVIFileResult CreateAVIFile(const String& FileName, double Rate, const AnsiString& codec,
                                               const String& WavFilename, int32_t Width, int32_t Height,
                                               bool EightBit) = 0;
  virtual bool IsWriting() const = 0;
  // False, with LastError, when the frame cannot be written; the session goes on.
  virtual bool SaveToAVI(TIEBitmap& Bitmap) = 0;
  // Ends the session; finishing a written file may raise EIEException.
  virtual void CloseAVIFile() = 0;
  virtual String LastError() const = 0;
};

// Items of an archive to extract into a folder.
struct TIEArchiveExtraction {
  // The archive on Stream (a ZIP), or, when Stream is null, the archive file
  // FileName names; its path may run into the archive ("photos.zip/a.jpg"),
  // and such an item is the one extracted when Items holds one index.
  TStream* Stream = nullptr;
  String FileName;
  // The item indexes; null extracts every item.
  const std::vector<uint32_t>* Items = nullptr;
  String DestFolder;
  bool UseFullPath = false;
  AnsiString Password;
  // The total (IsMaximum) and then the bytes done; true stops the work.
  std::function<bool(bool IsMaximum, int64_t Value)> OnProgress;
};

class TIEVideoArchiveIO {
 public:
  virtual ~TIEVideoArchiveIO() = default;
  virtual std::shared_ptr<TIEMediaFileReader> NewMediaFile() = 0;
  virtual std::shared_ptr<TIEAVISession> NewAVIFile() = 0;
  // False, with the reason in Error, when the archive cannot be opened, a
  // named item is missing or an item cannot be written.
  virtual bool ExtractArchive(const TIEArchiveExtraction& Request, String& Error) = 0;
};

// Borrowed and must outlive its use; null takes it away again.
void IESetVideoArchiveIO(TIEVideoArchiveIO* VideoArchiveIO);
// The installed one; raises the message above when there is none.
TIEVideoArchiveIO& IEVideoArchiveIO();
