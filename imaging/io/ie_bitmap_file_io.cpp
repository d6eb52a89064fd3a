// The container's load and save front door: Read and Write of files, streams
// and memory buffers. The container owns no codec; each call builds a
// short-lived I/O component bound to this container, hands it the caller's
// parameters and progress event, runs the request and takes back the
// outcome (not Aborting). A given parameter record goes in and, for reads,
// comes back filled with what the reader found.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/ie_bitmap_identity.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

namespace {

// The component of one read: bound to Bitmap, with the global AutoAdjustDPI,
// the caller's parameters and the container's progress event.
std::unique_ptr<TVazuzAdIO> MakeReader(TIEBitmap* Bitmap, TIOParams* IOParams, bool WithWicFastLoading) {
  // The readers start from ie24RGB, never from an empty format.
  if (Bitmap->PixelFormat() == ieNull) Bitmap->SetPixelFormat(ie24RGB);
  auto io = TVazuzAdIO::CreateFromBitmap(Bitmap);
  io->SetAutoAdjustDPI(IEGetGlobalSettings()->AutoAdjustDPI());
  if (IOParams) io->Params()->Assign(IOParams);
  if (WithWicFastLoading) io->SetWicFastLoading(Bitmap->WicFastLoading());
  io->OnProgress = Bitmap->OnProgress();
  return io;
}

std::unique_ptr<TVazuzAdIO> MakeWriter(TIEBitmap* Bitmap, TIOParams* IOParams) {
  auto io = TVazuzAdIO::CreateFromBitmap(Bitmap);
  if (IOParams)
    io->Params()->Assign(IOParams);
  else
    io->Params()->SetBitDepthFromPixelFormat(Bitmap->PixelFormat());
  io->OnProgress = Bitmap->OnProgress();
  return io;
}

// After the component is gone: the owner view refreshes and OnChanged fires.
void FinishRead(TIEBitmap* Bitmap) {
  Bitmap->UpdateOwner(ieurIO);
  if (Bitmap->OnChanged()) Bitmap->OnChanged()(Bitmap);
}

}  // namespace

bool TIEBitmap::Read(const String& FileName, TIOParams* IOParams, bool bCheckUnknown) {
  auto io = MakeReader(this, IOParams, true);
  io->LoadFromFile(FileName, bCheckUnknown);
  const bool result = !io->Aborting();
  SetFilename(FileName);
  SetFileType(io->Params()->FileType);
  if (IOParams) IOParams->Assign(io->Params());
  io.reset();
  FinishRead(this);
  return result;
}

bool TIEBitmap::Read(TStream* Stream, TIOFileType FileType, TIOParams* IOParams) {
  auto io = MakeReader(this, IOParams, true);
  const bool resource = IsResource();
  if (resource) io->Params()->IsResource = true;
  io->LoadFromStream(Stream, FileType);
  const bool result = !io->Aborting();
  if (resource) io->Params()->IsResource = false;
  if (IOParams) IOParams->Assign(io->Params());
  io.reset();
  FinishRead(this);
  return result;
}

bool TIEBitmap::Read(const void* Buffer, int32_t BufferSize, TIOFileType FileType, TIOParams* IOParams) {
  auto io = MakeReader(this, IOParams, false);
  io->LoadFromBuffer(Buffer, BufferSize, FileType);
  const bool result = !io->Aborting();
  if (IOParams) IOParams->Assign(io->Params());
  io.reset();
  FinishRead(this);
  return result;
}

bool TIEBitmap::Write(const String& FileName, TIOFileType FileType, TIOParams* IOParams) {
  auto io = MakeWriter(this, IOParams);
  io->SaveToFile(FileName, FileType);
  const bool result = !io->Aborting();
  SetFilename(FileName);
  SetFileType(io->Params()->FileType);
  return result;
}

bool TIEBitmap::Write(const String& FileName, TIOParams* IOParams) { return Write(FileName, -1, IOParams); }

bool TIEBitmap::Write(TStream* Stream, TIOFileType FileType, TIOParams* IOParams) {
  auto io = MakeWriter(this, IOParams);
  io->SaveToStream(Stream, FileType);
  return !io->Aborting();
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
  {
    auto io = MakeWriter(this, nullptr);
    io->SaveToText(&text, FileType(), ietfBase64);
  }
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
    auto io = MakeReader(this, nullptr, false);
    if (!io->LoadFromText(&text, ietfBase64)) throw EIEException("Read Error");
    SetFileType(io->Params()->FileType);
  }
  UpdateOwner(ieurIO);
}
