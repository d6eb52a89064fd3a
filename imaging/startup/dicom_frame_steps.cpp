// DICOM files hold all their frames in one pixel data element, so the
// frames are written on one writing context that the first frame opens and
// the end of the walk closes. Frames must share size and pixel format; an
// image shown with its values stretched to black and white is written as a
// stretched copy.
#include "imaging/startup/dicom_frame_steps.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/dicom/dicom_writer.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/mio_frame_loop.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/exceptions.h"

#include <memory>

namespace {

struct TFramesState {
  std::unique_ptr<TIEDicomWriteContext> Context;
  TIOParams Params;  // the first frame's, with the tags the file gets
  int32_t Width = 0, Height = 0;
  TIEPixelFormat Format = ieNull;
};

void SaveFrames(TVazuzAdMIO& MIO, TStream* Stream, bool SelectedOnly) {
  TFramesState state;
  iemio::TFrameWriter writer;
  writer.Code = ioDICOM;
  writer.Rewind = false;
  writer.Write = [&state](TStream* S, int32_t i, int32_t Count, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
    switch (B->PixelFormat()) {
      case ie1g: case ie8g: case ie16g: case ie24RGB: case ie32f: break;
      default: throw EIEException("Unsupported pixel format");
    }
    TIEBitmap* frame = B;
    std::unique_ptr<TIEBitmap> stretched;
    if (P->DICOM_Range == iedrSetBlackWhite && P->DICOM_ContainsImage) {
      stretched = std::make_unique<TIEBitmap>(B);
      stretched->StretchValues();
      frame = stretched.get();
    }
    if (i == 0) {
      state.Params.Assign(P);
      state.Params.DICOM_Range = iedrAdjust;
      state.Params.SetBitDepthFromPixelFormat(frame->PixelFormat());
      state.Params.SetWidth(frame->Width());
      state.Params.SetHeight(frame->Height());
      state.Width = frame->Width();
      state.Height = frame->Height();
      state.Format = frame->PixelFormat();
      state.Context = IEDicomBeginWrite(S, &state.Params, Count, R, true);
    } else if (frame->Width() != state.Width || frame->Height() != state.Height || frame->PixelFormat() != state.Format) {
      throw EIEException("The frames of a DICOM file must share their size and pixel format");
    }
    IEDicomWriteFrame(state.Context.get(), frame, nullptr);
  };
  writer.Close = [&state](TStream*, int32_t, TProgressRec&) { IEDicomEndWrite(std::move(state.Context)); };
  try {
    iemio::RunFrameSaver(MIO, Stream, SelectedOnly, writer);
  } catch (...) {
    // What was written stays flushed; the context goes with the failure.
    state.Context.reset();
    throw;
  }
}

}  // namespace

void IEAddDicomFrameSaveSteps(TIEFormatHandler& Handler) {
  Handler.MultiSaveStream = &SaveFrames;
  Handler.MultiSaveFile = [](TVazuzAdMIO& MIO, const String& FileName, bool SelectedOnly) {
    iemio::RunFileSaver(MIO, FileName, [&](TStream* S) { SaveFrames(MIO, S, SelectedOnly); });
  };
}
