// The parameters of every frame of a file, stream or buffer into the
// container's parameter list, without reading pixels or creating frames:
// frame after frame through a single-image component's parameters-only
// reader, until the count the first frame reported.
#include "imaging/mio/vazuzad_mio.h"

#include "imaging/container/multi_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/file_name_helpers.h"
#include "platform/rtl/streams.h"

namespace {

// A source that claims more frames than this is not believed: each frame
// costs a record, and a hostile header may claim billions.
constexpr int32_t kMaxParamFrames = 1 << 16;

}  // namespace

namespace iemio {

// Shared by the file and stream forms (Stream null: the file).
bool ReadAllFrameParams(TVazuzAdMIO& IO, const String& FileName, TStream* Stream, TIOFileType Format) {
  IO.SetAborting(false);
  IO.SetLastError(String());
  TIOMultiParams* list = IO.ParamsList();
  if (!list) {
    IO.SetAborting(true);
    IO.SetLastError(QStringLiteral("No multi-frame container to read the parameters into"));
    return false;
  }
  TVazuzAdIO reader;
  int32_t count = 1;
  for (int32_t i = 0; i < count; ++i) {
    reader.Params()->SetImageIndex(i);
    bool ok = false;
    if (Stream) {
      Stream->SetPosition(0);
      ok = reader.ParamsFromStream(Stream, Format);
    } else {
      ok = reader.ParamsFromFile(FileName, Format);
    }
    if (!ok) {
      IO.SetAborting(true);
      IO.SetLastError(reader.LastError().isEmpty() ? QStringLiteral("Could not read the parameters of frame %1").arg(i)
                                                   : reader.LastError());
      return false;
    }
    if (i == 0) {
      count = reader.Params()->ImageCount();
      if (count < 1) count = 1;
      if (count > kMaxParamFrames) {
        IO.SetAborting(true);
        IO.SetLastError(QStringLiteral("The file claims too many frames (%1)").arg(count));
        return false;
      }
      list->Allocate(count);
    }
    list->GetParams(i)->Assign(reader.Params());
  }
  IO.DoFinishWork();
  return true;
}

}  // namespace iemio

bool TVazuzAdMIO::ParamsFromFile(const String& FileName, TIOFileType Format) {
  return iemio::ReadAllFrameParams(*this, FileName, nullptr, Format);
}

bool TVazuzAdMIO::ParamsFromFile(const String& FileName, bool bUseExtension) {
  return ParamsFromFile(FileName, bUseExtension ? IEFileNameToFileType(FileName, true, false) : ioUnknown);
}

bool TVazuzAdMIO::ParamsFromStream(TStream* Stream, TIOFileType Format) {
  return iemio::ReadAllFrameParams(*this, String(), Stream, Format);
}

bool TVazuzAdMIO::ParamsFromBuffer(const void* Buffer, int32_t BufferSize, TIOFileType Format) {
  if (Buffer == nullptr || BufferSize <= 0) {
    fAborting = true;
    fLastError = QStringLiteral("No data to read");
    return false;
  }
  TReadOnlyMemoryStream stream(Buffer, BufferSize);
  return ParamsFromStream(&stream, Format);
}
