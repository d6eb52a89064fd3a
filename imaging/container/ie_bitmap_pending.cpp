// Members of TIEBitmap whose topic is built in other files of this folder and
// has not landed yet. Each one raises EIEException naming itself, so a call
// that arrives too early fails loudly instead of pretending to work.
//
// They are weak definitions: the real member, defined (strongly) in its own
// file, takes their place at link time. Delete a member here once its real
// definition exists, so that the archive can never pick the stand-in.
#include "imaging/container/ie_bitmap.h"

#include "imaging/pixel/image_memory.h"

namespace {

[[noreturn]] void NotYet(const char* Member) {
  throw EIEException(String::fromLatin1("Not implemented yet: TIEBitmap::%1").arg(String::fromLatin1(Member)));
}

}  // namespace

#define IE_PENDING [[gnu::weak]]

// ---- Geometry and format check ----
IE_PENDING void TIEBitmap::SetWidth(int32_t) { NotYet("SetWidth"); }
IE_PENDING void TIEBitmap::SetHeight(int32_t) { NotYet("SetHeight"); }
IE_PENDING void TIEBitmap::Resize(int32_t, int32_t, double, int32_t, TIEHAlign, TIEVAlign) { NotYet("Resize"); }
IE_PENDING void TIEBitmap::Resize(int32_t, int32_t, int32_t, int32_t, double, int32_t) { NotYet("Resize"); }
IE_PENDING void TIEBitmap::Flip(TFlipDir) { NotYet("Flip"); }
IE_PENDING void TIEBitmap::Rotate(double, TIEAntialiasMode, TColor) { NotYet("Rotate"); }
IE_PENDING void TIEBitmap::RotateEx(double, TIEAntialiasMode, TColor, TIEProgressEvent&, TObject*) { NotYet("RotateEx"); }
IE_PENDING void TIEBitmap::Resample(int32_t, int32_t, TResampleFilter, bool, bool) { NotYet("Resample"); }
IE_PENDING void TIEBitmap::Resample(double, TResampleFilter) { NotYet("Resample"); }
IE_PENDING void TIEBitmap::Crop(int32_t, int32_t, int32_t, int32_t, TColor) { NotYet("Crop"); }
IE_PENDING void TIEBitmap::Crop(const TRect&, TColor) { NotYet("Crop"); }
IE_PENDING void TIEBitmap::Crop(const TRect&, double, TIEAntialiasMode) { NotYet("Crop"); }
IE_PENDING void TIEBitmap::Crop(const std::vector<TDPoint>&) { NotYet("Crop"); }
IE_PENDING bool TIEBitmap::CropAlpha(TRect&, int32_t) { NotYet("CropAlpha"); }
IE_PENDING bool TIEBitmap::CropAlpha(int32_t) { NotYet("CropAlpha"); }
IE_PENDING TRect TIEBitmap::AutoCrop(int32_t, TColor, double) { NotYet("AutoCrop"); }
IE_PENDING void TIEBitmap::MoveRegion(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, double, bool) {
  NotYet("MoveRegion");
}
IE_PENDING bool TIEBitmap::CheckFormat(TIEPixelFormats, bool) { NotYet("CheckFormat"); }
IE_PENDING TIEBitmap* TIEBitmap::GetAtSize(int32_t, int32_t, TIEPixelFormat, bool, bool) { NotYet("GetAtSize"); }

// ---- Alpha channel (processing routines) ----
IE_PENDING void TIEBitmap::FeatherAlphaEdges(int32_t, bool) { NotYet("FeatherAlphaEdges"); }

// ---- Assignment, saved states and regions of interest ----
IE_PENDING void TIEBitmap::Assign(TObject*) { NotYet("Assign"); }
IE_PENDING void TIEBitmap::AssignEx(TObject*, bool) { NotYet("AssignEx"); }
IE_PENDING void TIEBitmap::AssignImage(TIEBaseBitmap*) { NotYet("AssignImage"); }
IE_PENDING void TIEBitmap::AssignRect(TObject*, const TRect&, bool) { NotYet("AssignRect"); }
IE_PENDING void TIEBitmap::AssignTo(TObject*, int32_t, int32_t, TResampleFilter) { NotYet("AssignTo"); }
IE_PENDING void TIEBitmap::AssignTo(TObject*, double, TResampleFilter) { NotYet("AssignTo"); }
IE_PENDING void TIEBitmap::SaveState() { NotYet("SaveState"); }
IE_PENDING void TIEBitmap::RestoreState() { NotYet("RestoreState"); }
IE_PENDING std::unique_ptr<TIEBitmap> TIEBitmap::CreateROIBitmap(const TRect&, TIEPixelFormat, bool) {
  NotYet("CreateROIBitmap");
}
IE_PENDING TIECanvas* TIEBitmap::CreateROICanvas(const TRect&, bool, bool, bool) { NotYet("CreateROICanvas"); }
IE_PENDING TIECanvas* TIEBitmap::CreateROICanvas(bool, bool, bool) { NotYet("CreateROICanvas"); }
IE_PENDING TBitmap* TIEBitmap::GetAsTempBitmap(int32_t, int32_t, int32_t, double) { NotYet("GetAsTempBitmap"); }
IE_PENDING void TIEBitmap::CopyImageAttributes(TIEBitmap*, bool) { NotYet("CopyImageAttributes"); }
IE_PENDING void TIEBitmap::ROIWriteBack() { NotYet("ROIWriteBack"); }

// ---- Load and save front door ----
IE_PENDING bool TIEBitmap::Read(const String&, TIOParams*, bool) { NotYet("Read"); }
IE_PENDING bool TIEBitmap::Read(TStream*, TIOFileType, TIOParams*) { NotYet("Read"); }
IE_PENDING bool TIEBitmap::Read(const void*, int32_t, TIOFileType, TIOParams*) { NotYet("Read"); }
IE_PENDING bool TIEBitmap::Write(const String&, TIOFileType, TIOParams*) { NotYet("Write"); }
IE_PENDING bool TIEBitmap::Write(const String&, TIOParams*) { NotYet("Write"); }
IE_PENDING bool TIEBitmap::Write(TStream*, TIOFileType, TIOParams*) { NotYet("Write"); }
IE_PENDING bool TIEBitmap::LoadFromFile(const String&, bool) { NotYet("LoadFromFile"); }
IE_PENDING bool TIEBitmap::LoadFromStream(TStream*, TIOFileType) { NotYet("LoadFromStream"); }
IE_PENDING bool TIEBitmap::LoadFromBuffer(const void*, int32_t, TIOFileType) { NotYet("LoadFromBuffer"); }
IE_PENDING bool TIEBitmap::SaveToFile(const String&, TIOFileType) { NotYet("SaveToFile"); }
IE_PENDING bool TIEBitmap::SaveToStream(TStream*, TIOFileType) { NotYet("SaveToStream"); }

// ---- Platform bitmap, DIB, image list and clipboard exchange ----
IE_PENDING void TIEBitmap::CopyToTBitmap(TBitmap*, bool) { NotYet("CopyToTBitmap"); }
IE_PENDING void TIEBitmap::CopyFromTBitmap(TBitmap*, bool) { NotYet("CopyFromTBitmap"); }
IE_PENDING void TIEBitmap::AddToImageList(TCustomImageList*, bool) { NotYet("AddToImageList"); }
IE_PENDING void TIEBitmap::CopyFromTDibBitmap(TIEDibbitmap*) { NotYet("CopyFromTDibBitmap"); }
IE_PENDING void TIEBitmap::MergeFromTDibBitmap(TIEDibbitmap*, int32_t, int32_t) { NotYet("MergeFromTDibBitmap"); }
IE_PENDING void TIEBitmap::CopyToTDibBitmap(TIEDibbitmap*, int32_t, int32_t, int32_t, int32_t) {
  NotYet("CopyToTDibBitmap");
}
IE_PENDING void TIEBitmap::CopyFromDIB(const TIEGlobalMemory&) { NotYet("CopyFromDIB"); }
IE_PENDING void TIEBitmap::CopyFromDIB(const void*, int64_t, const void*, int64_t) { NotYet("CopyFromDIB"); }
IE_PENDING TIEGlobalMemory TIEBitmap::CreateDIB() { NotYet("CreateDIB"); }
IE_PENDING TIEGlobalMemory TIEBitmap::CreateDIB(int32_t, int32_t, int32_t, int32_t) { NotYet("CreateDIB"); }
IE_PENDING bool TIEBitmap::CopyToClipboard(bool, bool, int32_t, int32_t) { NotYet("CopyToClipboard"); }
IE_PENDING bool TIEBitmap::PasteFromClipboard() { NotYet("PasteFromClipboard"); }

// ---- Rectangle copy, merge, join and mask exchange ----
IE_PENDING void TIEBitmap::CopyRectTo(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) {
  NotYet("CopyRectTo");
}
IE_PENDING void TIEBitmap::CopyToEx(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool,
                                    TIEMergeMethod, bool) {
  NotYet("CopyToEx");
}
IE_PENDING void TIEBitmap::MergeRectTo(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       TIEMergeMethod, double, bool) {
  NotYet("MergeRectTo");
}
IE_PENDING void TIEBitmap::MergeAlphaRectTo(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                            TIEMergeMethod, double) {
  NotYet("MergeAlphaRectTo");
}
IE_PENDING int32_t TIEBitmap::JoinBitmaps(TIEBitmap*, TIEBitmap*, bool, TColor, bool, double, bool, double) {
  NotYet("JoinBitmaps");
}

// ---- Fills, gradients and shapes ----
IE_PENDING void TIEBitmap::FillRect(int32_t, int32_t, int32_t, int32_t, double) { NotYet("FillRect"); }
IE_PENDING void TIEBitmap::GradientFill(double, double, TIEGradientDir) { NotYet("GradientFill"); }
IE_PENDING void TIEBitmap::GradientFillRect(int32_t, int32_t, int32_t, int32_t, double, double, TIEGradientDir) {
  NotYet("GradientFillRect");
}
IE_PENDING void TIEBitmap::AlphaFill(uint8_t, bool) { NotYet("AlphaFill"); }
IE_PENDING void TIEBitmap::AlphaFill(uint8_t, uint8_t, TIEGradientDir) { NotYet("AlphaFill"); }
IE_PENDING void TIEBitmap::AlphaFillRect(int32_t, int32_t, int32_t, int32_t, uint8_t, bool) { NotYet("AlphaFillRect"); }
IE_PENDING void TIEBitmap::AlphaFillRect(int32_t, int32_t, int32_t, int32_t, uint8_t, uint8_t, TIEGradientDir) {
  NotYet("AlphaFillRect");
}
IE_PENDING void TIEBitmap::FillWithShape(TIEShape, int32_t, int32_t, TColor, int32_t, TColor, bool, bool, int32_t,
                                         double) {
  NotYet("FillWithShape");
}
IE_PENDING void TIEBitmap::ScaleRectValues(int32_t, int32_t, int32_t, int32_t, double) { NotYet("ScaleRectValues"); }

// ---- Drawing onto platform canvases and platform bitmaps ----
IE_PENDING TCanvas* TIEBitmap::Canvas() { NotYet("Canvas"); }
IE_PENDING TIECanvas* TIEBitmap::IECanvas() { NotYet("IECanvas"); }
IE_PENDING void TIEBitmap::RenderToCanvas(TCanvas*, int32_t, int32_t, int32_t, int32_t, TResampleFilter, double,
                                          TColor, bool) {
  NotYet("RenderToCanvas");
}
IE_PENDING void TIEBitmap::RenderToCanvas(TCanvas*, const TRect&, TResampleFilter, double, TColor, bool) {
  NotYet("RenderToCanvas");
}
IE_PENDING void TIEBitmap::DrawToCanvas(TCanvas*, int32_t, int32_t) { NotYet("DrawToCanvas"); }
IE_PENDING void TIEBitmap::RenderToCanvasWithAlpha(TCanvas*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                   int32_t, int32_t, int32_t, TResampleFilter, TIERenderOperation,
                                                   double) {
  NotYet("RenderToCanvasWithAlpha");
}
IE_PENDING void TIEBitmap::DrawToCanvasWithAlpha(TCanvas*, int32_t, int32_t, int32_t, double) {
  NotYet("DrawToCanvasWithAlpha");
}
IE_PENDING void TIEBitmap::RenderToTBitmap(TBitmap*, TIEArrayOfInteger*, TIEArrayOfInteger*, const TRect*, int32_t,
                                           int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool, bool,
                                           int32_t, TResampleFilter, bool, TIERenderOperation, double) {
  NotYet("RenderToTBitmap");
}
IE_PENDING void TIEBitmap::RenderToTBitmapEx(TBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                             int32_t, int32_t, TResampleFilter, TIERenderOperation, double) {
  NotYet("RenderToTBitmapEx");
}

// ---- Scaled rendering into an image container ----
IE_PENDING void TIEBitmap::RenderToTIEBitmap(TIEBitmap*, TIEArrayOfInteger*, TIEArrayOfInteger*, const TRect*,
                                             int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                             bool, bool, int32_t, TResampleFilter, bool, TIERenderOperation,
                                             double) {
  NotYet("RenderToTIEBitmap");
}
IE_PENDING void TIEBitmap::RenderToTIEBitmapEx(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                               int32_t, int32_t, bool, int32_t, TResampleFilter, TIERenderOperation,
                                               double) {
  NotYet("RenderToTIEBitmapEx");
}
IE_PENDING void TIEBitmap::DrawToTIEBitmap(TIEBitmap*, int32_t, int32_t) { NotYet("DrawToTIEBitmap"); }
IE_PENDING void TIEBitmap::DrawToTIEBitmap(TIEBitmap*, int32_t, int32_t, const TIERectangle&) {
  NotYet("DrawToTIEBitmap");
}
IE_PENDING void TIEBitmap::DrawToTIEBitmap(TIEBitmap*, const TIERectangle&, const TIERectangle&, TResampleFilter) {
  NotYet("DrawToTIEBitmap");
}
IE_PENDING void TIEBitmap::DrawToTIEBitmap(TIEBitmap*, int32_t, int32_t, int32_t, TIERenderOperation) {
  NotYet("DrawToTIEBitmap");
}

// ---- Per-format render stages and display adjustments ----
#define IE_PENDING_STAGE(Format)                                                                                   \
  IE_PENDING void TIEBitmap::Render_##Format(TIEBitmap*, const int32_t*, const int32_t*, int32_t, int32_t, int32_t, \
                                             int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) { \
    NotYet("Render_" #Format);                                                                                     \
  }                                                                                                                \
  IE_PENDING void TIEBitmap::RenderAlpha_##Format(TIEBitmap*, int32_t, bool, const uint8_t*, const int32_t*,        \
                                                  const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t,      \
                                                  int32_t, int32_t, int32_t, int32_t, int32_t, bool, double) {      \
    NotYet("RenderAlpha_" #Format);                                                                                \
  }
#define IE_PENDING_STAGE_OP(Format)                                                                                \
  IE_PENDING void TIEBitmap::Render_##Format(TIEBitmap*, const int32_t*, const int32_t*, int32_t, int32_t, int32_t, \
                                             int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool,   \
                                             TIERenderOperation) {                                                  \
    NotYet("Render_" #Format);                                                                                     \
  }                                                                                                                \
  IE_PENDING void TIEBitmap::RenderAlpha_##Format(TIEBitmap*, int32_t, bool, const uint8_t*, const int32_t*,        \
                                                  const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t,      \
                                                  int32_t, int32_t, int32_t, int32_t, int32_t, bool,                \
                                                  TIERenderOperation, double) {                                     \
    NotYet("RenderAlpha_" #Format);                                                                                \
  }
IE_PENDING_STAGE_OP(ie24RGB)
IE_PENDING_STAGE_OP(ie32RGB)
IE_PENDING_STAGE(ie1g)
IE_PENDING_STAGE(ie8g)
IE_PENDING_STAGE(ie8p)
IE_PENDING_STAGE(ie16g)
IE_PENDING_STAGE(ie32f)
IE_PENDING_STAGE(ieCMYK)
IE_PENDING_STAGE(ieCIELab)
IE_PENDING_STAGE_OP(ie48RGB)
IE_PENDING_STAGE_OP(Virtual)
#undef IE_PENDING_STAGE
#undef IE_PENDING_STAGE_OP

IE_PENDING void TIEBitmap::SetChannelOffset(TIEChannel, int32_t) { NotYet("SetChannelOffset"); }
IE_PENDING TIEMask* TIEBitmap::AdjustmentsMask() { NotYet("AdjustmentsMask"); }
IE_PENDING void TIEBitmap::AssignColorMap(const TIEArrayOfTRGB&) { NotYet("AssignColorMap"); }
IE_PENDING void TIEBitmap::ApplyColorMap(TRGB&, const TIEArrayOfTRGB&, int32_t, int32_t, int32_t) {
  NotYet("ApplyColorMap");
}

// ---- Stretched copy with destination alpha ----
IE_PENDING void TIEBitmap::StretchRectTo(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                         int32_t, TResampleFilter, int32_t, double) {
  NotYet("StretchRectTo");
}

// ---- Raw container stream ----
IE_PENDING int32_t TIEBitmap::CalcRawSize() { NotYet("CalcRawSize"); }
IE_PENDING int64_t TIEBitmap::SaveRawToBufferOrStream(void*, int64_t, TStream*, bool) {
  NotYet("SaveRawToBufferOrStream");
}
IE_PENDING bool TIEBitmap::LoadRawFromBufferOrStream(const void*, int64_t, TStream*) {
  NotYet("LoadRawFromBufferOrStream");
}
IE_PENDING void TIEBitmap::LoadFromResource(uint64_t, const String&, const String&, TIOFileType) {
  NotYet("LoadFromResource");
}
IE_PENDING void TIEBitmap::LoadFromResource(uint64_t, int32_t, const String&, TIOFileType) {
  NotYet("LoadFromResource");
}

// ---- Pixel value tests and adjustments ----
IE_PENDING bool TIEBitmap::IsAllBlack() { NotYet("IsAllBlack"); }
IE_PENDING bool TIEBitmap::IsBlank() { NotYet("IsBlank"); }
IE_PENDING bool TIEBitmap::IsGrayScale(int32_t) { NotYet("IsGrayScale"); }
IE_PENDING void TIEBitmap::ConvertToGray() { NotYet("ConvertToGray"); }
IE_PENDING void TIEBitmap::AutoCalcBWValues() { NotYet("AutoCalcBWValues"); }
IE_PENDING void TIEBitmap::Negative() { NotYet("Negative"); }
IE_PENDING void TIEBitmap::Negative(TIEChannels) { NotYet("Negative"); }
IE_PENDING void TIEBitmap::StretchValues() { NotYet("StretchValues"); }
IE_PENDING void TIEBitmap::Normalize() { NotYet("Normalize"); }
IE_PENDING void TIEBitmap::FixContrast() { NotYet("FixContrast"); }
IE_PENDING void TIEBitmap::FixChannelOffset() { NotYet("FixChannelOffset"); }
IE_PENDING void TIEBitmap::SetOrigin(TIEBitmapOrigin) { NotYet("SetOrigin"); }
IE_PENDING void* TIEBitmap::Memory() { NotYet("Memory"); }
IE_PENDING void TIEBitmap::CopyWithMask1(TIEBitmap*, TIEMask*, TColor) { NotYet("CopyWithMask1"); }
IE_PENDING void TIEBitmap::CopyWithMask1(TIEBitmap*, TIEMask*) { NotYet("CopyWithMask1"); }
IE_PENDING void TIEBitmap::CopyWithMask2(TIEBitmap*, TIEMask*) { NotYet("CopyWithMask2"); }

// ---- Merging with alpha ----
IE_PENDING void TIEBitmap::MergeWithAlpha(TIEBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, TResampleFilter,
                                          TIERenderOperation, bool, int32_t, int32_t, double) {
  NotYet("MergeWithAlpha");
}

// ---- Image identity, Base64 text and hand-offs ----
IE_PENDING AnsiString TIEBitmap::GetHash(uint16_t, int32_t, bool) { NotYet("GetHash"); }
IE_PENDING bool TIEBitmap::Equals(TIEBitmap*) { NotYet("Equals"); }
IE_PENDING bool TIEBitmap::IsSize(int32_t, int32_t, TIEPixelFormat) { NotYet("IsSize"); }
IE_PENDING AnsiString TIEBitmap::AsBase64() { NotYet("AsBase64"); }
IE_PENDING void TIEBitmap::SetAsBase64(const AnsiString&) { NotYet("SetAsBase64"); }
IE_PENDING TIEImageEffectsList* TIEBitmap::EffectsChain() { NotYet("EffectsChain"); }
IE_PENDING bool TIEBitmap::EffectsChain_Enabled() { NotYet("EffectsChain_Enabled"); }
IE_PENDING void TIEBitmap::SetEffectsChain_Enabled(bool) { NotYet("SetEffectsChain_Enabled"); }
IE_PENDING TRUDeduviImage* TIEBitmap::GetRUDeduviImage(bool) { NotYet("GetRUDeduviImage"); }
IE_PENDING void TIEBitmap::AssignRUDeduviImage(TRUDeduviImage*) { NotYet("AssignRUDeduviImage"); }
