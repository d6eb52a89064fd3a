// The container's load and save front door: Read and Write of files, streams
// and memory buffers, and the image as base64 text. The container owns no
// codec: the file front end the start-up installs (file_io_services.h) runs
// each request; here the container names itself after what it read or
// wrote and tells its owner.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/file_io_services.h"
#include "imaging/container/ie_bitmap_identity.h"
#include "platform/rtl/streams.h"

namespace {

// After the front end is done: the owner view refreshes and OnChanged fires.
void FinishRead(TIEBitmap* Bitmap) {
  Bitmap->UpdateOwner(ieurIO);
  if (Bitmap->OnChanged()) Bitmap->OnChanged()(Bitmap);
}

}  // namespace

bool TIEBitmap::Read(const String& FileName, TIOParams* IOParams, bool bCheckUnknown) {
  TIOFileType type = 0;
  const bool result = IEImageFileIO().ReadFile(this, FileName, IOParams, bCheckUnknown, type);
  SetFilename(FileName);
  SetFileType(type);
  FinishRead(this);
  return result;
}

bool TIEBitmap::Read(TStream* Stream, TIOFileType FileType, TIOParams* IOParams) {
  const bool result = IEImageFileIO().ReadStream(this, Stream, FileType, IOParams);
  FinishRead(this);
  return result;
}

bool TIEBitmap::Read(const void* Buffer, int32_t BufferSize, TIOFileType FileType, TIOParams* IOParams) {
  const bool result = IEImageFileIO().ReadBuffer(this, Buffer, BufferSize, FileType, IOParams);
  FinishRead(this);
  return result;
}

bool TIEBitmap::Write(const String& FileName, TIOFileType FileType, TIOParams* IOParams) {
  TIOFileType written = FileType;
  const bool result = IEImageFileIO().WriteFile(this, FileName, written, IOParams);
  SetFilename(FileName);
  SetFileType(written);
  return result;
}

bool TIEBitmap::Write(const String& FileName, TIOParams* IOParams) { return Write(FileName, -1, IOParams); }

bool TIEBitmap::Write(TStream* Stream, TIOFileType FileType, TIOParams* IOParams) {
  return IEImageFileIO().WriteStream(this, Stream, FileType, IOParams);
}

bool TIEBitmap::LoadFromFile(const String& FileName, bool bCheckUnknown) {
  return Read(FileName, nullptr, bCheckUnknown);
}

bool TIEBitmap::LoadFromStream(TStream* Stream, TIOFileType ImageFormat) { return Read(Stream, ImageFormat, nullptr); }

bool TIEBitmap::LoadFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType ImageFormat) {
  return Read(Buffer, BufferSize, ImageFormat, nullptr);
}

bool TIEBitmap::SaveToFile(const String& FileName, TIOFileType ImageFormat) {
  return Write(FileName, ImageFormat, nullptr);
}

bool TIEBitmap::SaveToStream(TStream* Stream, TIOFileType ImageFormat) { return Write(Stream, ImageFormat, nullptr); }

// ---- Base64 text ---------------------------------------------------------------

AnsiString TIEBitmap::AsBase64() {
  TMemoryStream text;
  IEImageFileIO().WriteBase64(this, &text, FileType());
  TIOFileType type = FileType();
  AnsiString result = IEBase64ImageText(type, text.Bytes());
  SetFileType(type);
  return result;
}

void TIEBitmap::SetAsBase64(const AnsiString& Value) {
  if (!Value.empty()) {
    TMemoryStream text;
    text.WriteBuffer(Value.data(), int64_t(Value.size()));
    text.SetPosition(0);
    TIOFileType type = 0;
    if (!IEImageFileIO().ReadBase64(this, &text, type)) throw EIEException("Read Error");
    SetFileType(type);
  }
  UpdateOwner(ieurIO);
}
