// Reading and writing a whole multi-frame container, and the parameters of
// every frame of a file, through the multi-frame loader and saver of
// imaging/mio (the functions of multi_bitmap_services.h that it defines).
#include "imaging/container/multi_bitmap.h"

#include "imaging/container/multi_bitmap_services.h"

namespace {

bool LoadInto(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request, TIOMultiParams* IOParams) {
  if (IOParams) MBitmap->ParamsList()->Assign(IOParams);
  const bool ok = IEMultiFrameLoad(MBitmap, Request);
  if (IOParams) IOParams->Assign(MBitmap->ParamsList());
  MBitmap->Update();
  return ok;
}

bool SaveFrom(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request, TIOMultiParams* IOParams) {
  if (IOParams) MBitmap->ParamsList()->Assign(IOParams);
  return IEMultiFrameSave(MBitmap, Request);
}

}  // namespace

bool TIECustomMultiBitmap::Read(const String& FileName, TIOMultiParams* IOParams, bool bCheckUnknown, bool OnDemand) {
  if (fIsVirtual) throw EIEException("Unsupported operation for virtual multi-bitmap");
  if (OnDemand) {
    const int32_t n = InsertOnDemandFrames(FileName);
    Update();
    return n > 0;
  }
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioFile;
  request.FileName = FileName;
  request.CheckUnknown = bCheckUnknown;
  return LoadInto(this, request, IOParams);
}

bool TIECustomMultiBitmap::Read(TStream* Stream, TIOFileType FileType, TIOMultiParams* IOParams) {
  if (fIsVirtual) throw EIEException("Unsupported operation for virtual multi-bitmap");
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioStream;
  request.Stream = Stream;
  request.FileType = FileType;
  return LoadInto(this, request, IOParams);
}

bool TIECustomMultiBitmap::Read(const void* Buffer, int32_t BufferSize, TIOFileType FileType,
                                TIOMultiParams* IOParams) {
  if (fIsVirtual) throw EIEException("Unsupported operation for virtual multi-bitmap");
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioBuffer;
  request.Buffer = Buffer;
  request.BufferSize = BufferSize;
  request.FileType = FileType;
  return LoadInto(this, request, IOParams);
}

TIEMultiBitmap::TIEMultiBitmap(const String& FileName) { Read(FileName, nullptr, false, false); }

bool TIECustomMultiBitmap::LoadFromFile(const String& FileName, bool bCheckUnknown, bool OnDemand) {
  return Read(FileName, nullptr, bCheckUnknown, OnDemand);
}

bool TIECustomMultiBitmap::LoadFromStream(TStream* Stream, TIOFileType ImageFormat) {
  return Read(Stream, ImageFormat, nullptr);
}

bool TIECustomMultiBitmap::LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType ImageFormat) {
  return Read(Buffer, BufferSize, ImageFormat, nullptr);
}

bool TIECustomMultiBitmap::Write(const String& FileName, TIOFileType FileType, TIOMultiParams* IOParams) {
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioFile;
  request.FileName = FileName;
  request.FileType = FileType;
  return SaveFrom(this, request, IOParams);
}

bool TIECustomMultiBitmap::Write(const String& FileName, TIOMultiParams* IOParams) {
  return Write(FileName, 0, IOParams);
}

bool TIECustomMultiBitmap::Write(TStream* Stream, TIOFileType FileType, TIOMultiParams* IOParams) {
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioStream;
  request.Stream = Stream;
  request.FileType = FileType;
  return SaveFrom(this, request, IOParams);
}

bool TIECustomMultiBitmap::SaveToFile(const String& FileName, TIOFileType ImageFormat) {
  return Write(FileName, ImageFormat, nullptr);
}

bool TIECustomMultiBitmap::SaveToStream(TStream* Stream, TIOFileType ImageFormat) {
  return Write(Stream, ImageFormat, nullptr);
}

// ---- The parameters of every frame of a file ----

bool TIOMultiParams::Read(const String& FileName, TIOFileType Format) {
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioFile;
  request.FileName = FileName;
  request.FileType = Format;
  return IEMultiFrameReadParams(this, request);
}

bool TIOMultiParams::Read(const String& FileName, bool bUseExtension) {
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioFile;
  request.FileName = FileName;
  request.UseExtension = bUseExtension;
  return IEMultiFrameReadParams(this, request);
}

bool TIOMultiParams::Read(TStream* Stream, TIOFileType Format) {
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioStream;
  request.Stream = Stream;
  request.FileType = Format;
  return IEMultiFrameReadParams(this, request);
}

bool TIOMultiParams::Read(const void* Buffer, int32_t BufferSize, TIOFileType Format) {
  TIEMultiFrameIORequest request;
  request.Kind = TIEMultiFrameIORequest::ioBuffer;
  request.Buffer = Buffer;
  request.BufferSize = BufferSize;
  request.FileType = Format;
  return IEMultiFrameReadParams(this, request);
}
