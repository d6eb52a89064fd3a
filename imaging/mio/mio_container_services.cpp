// What the multi-frame container asks of this layer: reading and writing a
// whole container, and the parameters of every frame of a source, each
// through a TVazuzAdMIO made for the call (file_io_services.h).
#include "imaging/mio/mio_container_services.h"

#include "imaging/container/file_io_services.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/settings/ie_global_settings.h"

namespace {

class TMIOMultiFrameFileIO final : public TIEMultiFrameFileIO {
 public:
  bool Load(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) override;
  bool Save(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) override;
  bool ReadParams(TIOMultiParams* Dest, const TIEMultiFrameIORequest& Request) override;
};

bool TMIOMultiFrameFileIO::Load(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) {
  std::unique_ptr<TVazuzAdMIO> mio = TVazuzAdMIO::CreateFromIEMBitmap(MBitmap);
  mio->SetAutoAdjustDPI(IEGetGlobalSettings()->AutoAdjustDPI());
  mio->OnProgress = MBitmap->OnProgress();
  switch (Request.Kind) {
    case TIEMultiFrameIORequest::ioFile:
      mio->LoadFromFile(Request.FileName, Request.CheckUnknown);
      break;
    case TIEMultiFrameIORequest::ioStream:
      mio->LoadFromStream(Request.Stream, Request.FileType);
      break;
    case TIEMultiFrameIORequest::ioBuffer:
      mio->LoadFromBuffer(Request.Buffer, Request.BufferSize, Request.FileType);
      break;
  }
  return !mio->Aborting();
}

bool TMIOMultiFrameFileIO::Save(TIECustomMultiBitmap* MBitmap, const TIEMultiFrameIORequest& Request) {
  std::unique_ptr<TVazuzAdMIO> mio = TVazuzAdMIO::CreateFromIEMBitmap(MBitmap);
  mio->OnProgress = MBitmap->OnProgress();
  if (Request.Kind == TIEMultiFrameIORequest::ioStream)
    mio->SaveToStream(Request.Stream, Request.FileType, false);
  else
    mio->SaveToFile(Request.FileName, Request.FileType, false);
  return !mio->Aborting();
}

bool TMIOMultiFrameFileIO::ReadParams(TIOMultiParams* Dest, const TIEMultiFrameIORequest& Request) {
  TVazuzAdMIO mio;
  bool result = false;
  switch (Request.Kind) {
    case TIEMultiFrameIORequest::ioFile:
      result = Request.UseExtension ? mio.ParamsFromFile(Request.FileName, true)
                                    : mio.ParamsFromFile(Request.FileName, Request.FileType);
      break;
    case TIEMultiFrameIORequest::ioStream:
      result = mio.ParamsFromStream(Request.Stream, Request.FileType);
      break;
    case TIEMultiFrameIORequest::ioBuffer:
      result = mio.ParamsFromBuffer(Request.Buffer, Request.BufferSize, Request.FileType);
      break;
  }
  if (Dest && mio.ParamsList()) Dest->Assign(mio.ParamsList());
  return result;
}

}  // namespace

TIEMultiFrameFileIO& IEMIOMultiFrameFileIO() {
  static TMIOMultiFrameFileIO fileIO;
  return fileIO;
}
