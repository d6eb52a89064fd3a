// The record of DICOM files. A DICOM file holds all its frames in one pixel
// data element, so the frames of a multi-frame save are written on one
// writing context that the first frame opens and the end of the file
// closes; they must share size and pixel format. An image shown with its
// values stretched to black and white is written as a stretched copy, so
// the image and record being saved stay as they are.
#include "imaging/dicom/dicom_format.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/dicom/dicom_writer.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/exceptions.h"

#include <memory>

namespace {

TIOFileType DicomSignature(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&IEIsDicomSignature, In.Stream), ioDICOM);
}

void CheckPixelFormat(const TIEBitmap* Bitmap) {
  switch (Bitmap->PixelFormat()) {
    case ie1g: case ie8g: case ie16g: case ie24RGB: case ie32f: return;
    default: throw EIEException("Unsupported pixel format");
  }
}

bool ShownStretched(const TIOParams& Params) {
  return Params.DICOM_Range == iedrSetBlackWhite && Params.DICOM_ContainsImage;
}

// The record's writer: one image, described by a record of its size and
// bit depth.
void WriteDicomImage(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  CheckPixelFormat(Bitmap);
  TIEBitmap* image = Bitmap;
  TIOParams* params = Params;
  std::unique_ptr<TIEBitmap> stretched;
  TIOParams stretchedParams;
  if (ShownStretched(*Params)) {
    stretched = std::make_unique<TIEBitmap>(Bitmap);
    stretched->StretchValues();
    stretchedParams.Assign(Params);
    stretchedParams.DICOM_Range = iedrAdjust;
    image = stretched.get();
    params = &stretchedParams;
  }
  params->SetBitDepthFromPixelFormat(image->PixelFormat());
  params->SetWidth(image->Width());
  params->SetHeight(image->Height());
  IEWriteDicomStream(Stream, image, params, Progress);
}

// One reading context walks the whole file: the tags are read once, into
// the first frame's record, and each frame is then decoded from where the
// pixel data begins, with the window the tags gave.
struct TDicomWalk : TIEFrameWalk {
  std::unique_ptr<TDicomReadContext> Context;
  double Center = 0, Width = 0;
};

void ReadDicomFrame(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                    std::unique_ptr<TIEMask>&, int32_t& Count, std::unique_ptr<TIEFrameWalk>& Walk) {
  if (!Walk) {
    auto walk = std::make_unique<TDicomWalk>();
    walk->Context = std::make_unique<TDicomReadContext>(Stream, Progress);
    walk->Context->ReadHeader();
    walk->Context->ReadTags(Params);
    walk->Center = walk->Context->GetWindowCenter();
    walk->Width = walk->Context->GetWindowWidth();
    Walk = std::move(walk);
  }
  auto& walk = static_cast<TDicomWalk&>(*Walk);
  // Decoding a frame moves the window; every frame starts from the file's.
  walk.Context->SetWindowCenter(walk.Center);
  walk.Context->SetWindowWidth(walk.Width);
  walk.Context->GetImage(Bitmap, Params, false, nullptr);
  Count = Params->ImageCount();
}

class TDicomFrames : public TIEPageDocument {
 public:
  TDicomFrames(TStream* Stream, int32_t Frames) : fStream(Stream), fFrames(Frames) {
    if (Frames < 0) throw EIEException("A DICOM file must know its frame count before its first frame");
  }

  void AddPage(TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) override {
    CheckPixelFormat(Bitmap);
    TIEBitmap* frame = Bitmap;
    std::unique_ptr<TIEBitmap> stretched;
    if (ShownStretched(*Params)) {
      stretched = std::make_unique<TIEBitmap>(Bitmap);
      stretched->StretchValues();
      frame = stretched.get();
    }
    if (!fContext) {
      fParams.Assign(Params);
      fParams.DICOM_Range = iedrAdjust;
      fParams.SetBitDepthFromPixelFormat(frame->PixelFormat());
      fParams.SetWidth(frame->Width());
      fParams.SetHeight(frame->Height());
      fWidth = frame->Width();
      fHeight = frame->Height();
      fFormat = frame->PixelFormat();
      fContext = IEDicomBeginWrite(fStream, &fParams, fFrames, Progress, true);
    } else if (frame->Width() != fWidth || frame->Height() != fHeight || frame->PixelFormat() != fFormat) {
      throw EIEException("The frames of a DICOM file must share their size and pixel format");
    }
    IEDicomWriteFrame(fContext.get(), frame, nullptr);
  }

  void Finish(TIOParams*, TProgressRec&) override { IEDicomEndWrite(std::move(fContext)); }

 private:
  TStream* fStream;
  int32_t fFrames;
  std::unique_ptr<TIEDicomWriteContext> fContext;
  TIOParams fParams;  // the first frame's, with the tags the file gets
  int32_t fWidth = 0, fHeight = 0;
  TIEPixelFormat fFormat = ieNull;
};

}  // namespace

bool IEIsDicomSignature(TStream* Stream) {
  const TIEStreamHead bytes = IEReadStreamHead(Stream, 1024);
  const TIEProbeHead head(bytes);
  return head.BytesAre(128, "DICM") || IEDicomBareDataSetStart(head.Bytes()) != TDicomBareStart::None;
}

TIEFormatHandler IEDICOMFormat() {
  TIEFormatHandler f;
  f.Code = ioDICOM;
  f.FullName = QStringLiteral("DICOM Medical Image");
  f.Label = QStringLiteral("DICOM");
  f.Extensions = QStringLiteral("DICOM;DCM;DIC;V2");
  f.MultiFrame = true;
  f.Metadata = {ierDicomTags};
  f.Probes = {{iepoDICOM, &DicomSignature}};
  f.Read = &IEReadDicomStream;
  f.ReadFrame = &ReadDicomFrame;
  f.Write = &WriteDicomImage;
  f.Count = &IEDicomStreamImageCount;
  f.BeginDocument = [](TStream* S, TIOParams*, int32_t Pages) -> std::unique_ptr<TIEPageDocument> {
    return std::make_unique<TDicomFrames>(S, Pages);
  };
  f.InjectTags = &IEInjectDicomTags;
  f.Loading.AdjustDPI = false;
  f.Saving.FileOrder = TIESaveOrder::First;
  f.Frames.Walk = true;
  // A file that names no frame count holds the one frame read.
  f.Frames.KeepUncounted = true;
  f.Frames.AdjustDPI = false;
  // The frame time is the file's, told once by its tags.
  f.Frames.DelayTime = [](TIOParams& P) { return P.DICOM_FrameTime(); };
  return f;
}
