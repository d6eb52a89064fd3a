// Lifecycle of the image container: construction with its defaults,
// allocation, the change marks and the notification of an owning view.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/ie_file_buffer.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/pixel/pixel_format_tables.h"
#include "platform/graphics/bitmap.h"
#include "platform/os/system_info.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The value of clNone as a fill: white pixels over a transparent alpha channel.
constexpr double kFillNone = 536870911.0;
constexpr double kFillWhite = 16777215.0;
constexpr int64_t kMinFileSizeFallback = 0x2000000;

std::atomic<int64_t> gImageBlockLimit{0};
// One image may take a quarter of the machine: its view's back buffer, an
// undo copy and a processed copy must fit beside it, and so must the other
// programs. A 24000 x 24000 photograph (1.7 GB) still loads on 8 GB.
constexpr uint64_t kImageShareOfMemory = 4;
// Loads running on this thread: while one runs, no image may outgrow the
// block limit, not even in fragments or on disk.
thread_local int gLoadDepth = 0;

// The machine's memory does not change while the process runs.
uint64_t PhysicalMemory() {
  static const uint64_t memory = GetPhysicalMemorySize();
  return memory;
}

// The bounds of an inclusive rectangle as a size, 0 when it does not fit in
// 32 bits (the allocation then fails as for any other impossible size).
int32_t InclusiveExtent(int32_t From, int32_t To) {
  const int64_t n = int64_t(To) - From + 1;
  return n > 0 && n <= INT32_MAX ? int32_t(n) : 0;
}

}  // namespace

int64_t IEMinFileSizeFor(int64_t DefMinFileSize, uint64_t PhysicalMemorySize) {
  if (DefMinFileSize >= 0) return DefMinFileSize;
  if (PhysicalMemorySize == 0) return kMinFileSizeFallback;
  return int64_t(std::trunc(double(PhysicalMemorySize) / 1.1));
}

int64_t IEImageBlockLimit() {
  const int64_t limit = gImageBlockLimit.load(std::memory_order_relaxed);
  if (limit > 0) return limit;
  return int64_t(std::min<uint64_t>(PhysicalMemory() / kImageShareOfMemory, uint64_t(INT64_MAX)));
}

TIELoadScope::TIELoadScope() { ++gLoadDepth; }
TIELoadScope::~TIELoadScope() { --gLoadDepth; }
bool TIELoadScope::Active() { return gLoadDepth > 0; }

void IESetImageBlockLimit(int64_t Limit) { gImageBlockLimit.store(Limit > 0 ? Limit : 0, std::memory_order_relaxed); }

// ---- Construction ------------------------------------------------------------

TIEBitmap::TIEBitmap() : fColorProfile(std::make_unique<TIEICC>(true)) {
  fMinFileSize = IEMinFileSizeFor(IEGetGlobalSettings()->DefMinFileSize(), PhysicalMemory());
}

// Delegating constructors: once the plain constructor has run, a failure of
// the work below destroys the half-built container before it propagates.
TIEBitmap::TIEBitmap(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, double FillValue,
                     int32_t Alpha)
    : TIEBitmap() {
  Allocate(ImageWidth, ImageHeight, ImagePixelFormat, FillValue, Alpha);
  SetModified(false);
}

TIEBitmap::TIEBitmap(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) : TIEBitmap() {
  Allocate(ImageWidth, ImageHeight, FillColor, Alpha);
  SetModified(false);
}

TIEBitmap::TIEBitmap(const String& FileName, TIOParams* IOParams) : TIEBitmap() {
  Read(FileName, IOParams, true);
  SetModified(false);
}

TIEBitmap::TIEBitmap(TIEBitmap* image) : TIEBitmap() {
  Assign(image);
  SetModified(false);
}

void TIEBitmap::ParamsImageSize(int32_t& ImageWidth, int32_t& ImageHeight) const {
  ImageWidth = Width();
  ImageHeight = Height();
}

std::unique_ptr<TIEParamsImage> TIEBitmap::ParamsImageCopy() { return std::make_unique<TIEBitmap>(this); }

void TIEBitmap::ParamsImageClear() { FreeImage(true); }

void TIEBitmap::ParamsImageAssignResampled(TIEParamsImage& Source, int32_t ImageWidth, int32_t ImageHeight,
                                           TResampleFilter ResampleFilter, bool MaintainAspectRatio) {
  AssignImage(Source.ParamsImageBitmap());
  Resample(ImageWidth, ImageHeight, ResampleFilter, MaintainAspectRatio, false);
}

std::unique_ptr<TIEParamsImage> TIEBitmap::NewParamsImage() { return std::make_unique<TIEBitmap>(); }

TIEBitmap::TIEBitmap(TIEBitmap* image, const TRect& Rect) : TIEBitmap() {
  if (image) {
    Allocate(InclusiveExtent(Rect.Left, Rect.Right), InclusiveExtent(Rect.Top, Rect.Bottom), image->PixelFormat(), -1,
             255);
    image->CopyRectTo(this, Rect.Left, Rect.Top, 0, 0, Width(), Height(), true);
  }
  SetModified(false);
}

TIEBitmap::TIEBitmap(TBitmap* image, const TRect& Rect) : TIEBitmap() {
  if (image) {
    Allocate(InclusiveExtent(Rect.Left, Rect.Right), InclusiveExtent(Rect.Top, Rect.Bottom),
             VclPixelFormatToIE(image->PixelFormat()), -1, 255);
    TIEBitmap source;
    if (image->PixelFormat() == pfDevice)
      source.CopyFromTBitmap(image, false);
    else
      source.EncapsulateTBitmap(image, false);
    source.CopyRectTo(this, Rect.Left, Rect.Top, 0, 0, Width(), Height(), false);
  }
  SetModified(false);
}

TIEBitmap::TIEBitmap(TBitmap* image) : TIEBitmap() {
  Assign(image);
  SetModified(false);
}

TIEBitmap::TIEBitmap(const void* Buffer, int32_t BufferSize, TIOFileType Format) : TIEBitmap() {
  Read(Buffer, BufferSize, Format, nullptr);
  SetModified(false);
}

TIEBitmap::~TIEBitmap() {
  if (fROIOriginalBitmap) {
    // A destructor cannot report; a failed write-back leaves the image as it was.
    try {
      ROIWriteBack();
    } catch (...) {
    }
  }
  fIECanvas.reset();
  FreeImage(true);
  fMemMap.reset();
  fScanlinesToUnMapPtr.reset();
  fScanlinesToUnMapRow.reset();
  fVirtualBitmapProvider.reset();
  fColorProfile.reset();
  fRenderColorProfile.reset();
  fAdjustmentsMask.reset();
  fSavedBitmaps.reset();
  fIOParams.reset();
  fVazuzAdIO.reset();
  fVazuzAdProc.reset();
  fEffectsChain.reset();
  fTempIEBitmap.reset();
  fTempBitmap.reset();
}

TIEICC* TIEBitmap::RenderColorProfile() {
  if (!fRenderColorProfile) {
    fRenderColorProfile = std::make_unique<TIEICC>(true);
    fRenderColorProfile->Assign_sRGBProfile();
  }
  return fRenderColorProfile.get();
}

// ---- Allocation --------------------------------------------------------------

bool TIEBitmap::Allocate(int32_t ImageWidth, int32_t ImageHeight, TIEPixelFormat ImagePixelFormat, double FillValue,
                         int32_t Alpha) {
  if (!fFullReallocate && !IsEmpty() && ImageWidth == Width() && ImageHeight == Height() &&
      ImagePixelFormat == PixelFormat() && FillValue == -1 && Alpha == 255) {
    Changed();
    return true;
  }
  // A caller's platform bitmap is resized in place rather than let go.
  if (fBitmapOwner == TIEStorageOwner::Caller)
    fAlphaChannel.reset();
  else
    FreeImage(true);
  fWidth = ImageWidth;
  fHeight = ImageHeight;
  fPixelFormat = ImagePixelFormat;
  if (!AllocateStorage()) {
    // Whatever was placed before the failure goes; the format is remembered.
    const TIEPixelFormat format = fPixelFormat;
    FreeImage(true);
    fPixelFormat = format;
    fFullReallocate = true;
    return false;
  }
  fFullReallocate = false;
  if (!fIsVirtual) {
    if (FillValue == kFillNone) {
      Fill(kFillWhite);
      if (TIEBitmap* alpha = EnsureAlphaChannel()) alpha->Fill(0.0);
    } else if (FillValue != -1) {
      Fill(FillValue);
    }
    if (Alpha < 255)
      if (TIEBitmap* alpha = EnsureAlphaChannel()) alpha->Fill(double(Alpha));
  }
  Changed();
  return true;
}

bool TIEBitmap::Allocate(int32_t ImageWidth, int32_t ImageHeight, TColor FillColor, int32_t Alpha) {
  return Allocate(ImageWidth, ImageHeight, ie24RGB, double(FillColor), Alpha);
}

// ---- Size and format ---------------------------------------------------------

void TIEBitmap::RefreshFromTBitmap() const {
  // The caller may have changed the platform bitmap behind the container's back.
  if (fLocation == ieTBitmap && fBitmap && !fIsVirtual) const_cast<TIEBitmap*>(this)->UpdateFromTBitmap();
}

int32_t TIEBitmap::Width() const {
  RefreshFromTBitmap();
  return fWidth;
}

int32_t TIEBitmap::Height() const {
  RefreshFromTBitmap();
  return fHeight;
}

int32_t TIEBitmap::BitCount() const {
  RefreshFromTBitmap();
  return fBitCount;
}

int32_t TIEBitmap::ChannelCount() const {
  RefreshFromTBitmap();
  return fChannelCount;
}

int64_t TIEBitmap::RowLen() const {
  RefreshFromTBitmap();
  return fRowLen;
}

TIEPixelFormat TIEBitmap::PixelFormat() const {
  RefreshFromTBitmap();
  return fPixelFormat;
}

void TIEBitmap::SetPixelFormat(TIEPixelFormat Value) {
  if (Value == PixelFormat()) return;
  if (fIsVirtual) {
    fPixelFormat = Value;
    return;
  }
  ConvertPixelFormat(Value);
}

bool TIEBitmap::IsEmpty() const {
  RefreshFromTBitmap();
  return fWidth == 0 || fHeight == 0 || fRowLen == 0 || fBitCount == 0;
}

void TIEBitmap::Clear() {
  SetWidth(0);
  SetHeight(0);
}

// ---- Change marks and the owner ----------------------------------------------

void TIEBitmap::Changed() {
  fModified = true;
  fModified_UpdateLayer = true;
  if (fOnChanged) fOnChanged(this);
}

void TIEBitmap::SetModified(bool Value) {
  if (Value)
    Changed();
  else
    fModified = false;
}

void TIEBitmap::UpdateOwner(TIEUpdateReason aUpdateReason) {
  auto* owner = dynamic_cast<TIEBitmapOwner*>(fOwner);
  if (!owner) return;
  // The view's refresh is a repaint request on the caller's behalf: a view
  // that fails to repaint must not fail the operation that changed the image,
  // which is done and has nowhere else to report it.
  try {
    owner->SetUpdateReason(aUpdateReason);
    owner->Update();
    owner->ImageChange(2);
  } catch (...) {  // see above
  }
}
