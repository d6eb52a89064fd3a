// The multi-frame container's editing operations: adding, inserting,
// replacing, moving, swapping and deleting frames, per-frame and
// whole-container transforms, and handing one frame out.
#include "imaging/container/multi_bitmap.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/ie_dictionary.h"
#include "imaging/metadata/image_info.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphic.h"

#include <algorithm>

// ---- Replacing a frame's image ----

void TIECustomMultiBitmap::ReplaceImageNoMap(int32_t idx, TIEBaseBitmap* bitmap) {
  if (fIsVirtual || !bitmap || !ValidIndex(idx)) return;
  EnsureFrameRecord(idx);
  TIEImageInfo* info = Info(idx);
  if (!info) {
    // A frame left without record by virtual mode gets one when it is filled.
    fImageInfo[size_t(idx)] = std::make_unique<TIEImageInfo>(this);
    info = Info(idx);
    info->Background = fBackground;
  }
  // The new image is stored before the old one goes, so that a store out of
  // room leaves the frame as it was.
  void* image = fImageList->AddIEBitmapNoMap(bitmap);
  if (!image && bitmap->Width() > 0 && bitmap->Height() > 0) throw EIEException(fImageList->LastError());
  if (info->image) fImageList->Delete(info->image);
  info->image = image;
  info->ImageOriginalWidth = bitmap->Width();
  info->ImageOriginalHeight = bitmap->Height();
  DoChanged(idx);
}

// ---- Inserting ----

void TIECustomMultiBitmap::InsertImage(int32_t Idx) {
  if (fIsVirtual) {
    if (auto* self = dynamic_cast<TIEMultiBitmap*>(this))
      self->SetVirtualCount(fVirtualCount + 1);
    else
      ++fVirtualCount;
    return;
  }
  if (Idx < 0) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Idx));
  auto info = std::make_unique<TIEImageInfo>(this);
  info->Background = fBackground;
  if (Idx < Count())
    fImageInfo.insert(fImageInfo.begin() + Idx, std::move(info));
  else
    fImageInfo.push_back(std::move(info));
  UpdateParamsList(iepuInsert, Idx, 0);
  DoChanged(-1);
}

namespace {

// The index the frame inserted at Idx really has: an index past the end appends.
int32_t InsertedIndex(int32_t Idx, int32_t CountAfter) { return std::min(Idx, CountAfter - 1); }

}  // namespace

void TIECustomMultiBitmap::InsertImage(int32_t Idx, TIEBitmap* Bitmap) {
  if (fIsVirtual) return;
  InsertImage(Idx);
  const int32_t at = InsertedIndex(Idx, Count());
  try {
    ReplaceImageNoMap(at, Bitmap);
  } catch (...) {
    DeleteImage(at);
    throw;
  }
  if (Bitmap && fParamsEnabled && Bitmap->ParamsEnabled())
    if (TIOParams* params = fParamsList->GetParams(at)) params->Assign(Bitmap->Params());
}

void TIECustomMultiBitmap::InsertImage(int32_t Idx, TIEBitmap* Bitmap, const TRect& Rect) {
  if (fIsVirtual || !Bitmap) return;
  TIEBitmap part(Bitmap, Rect);
  InsertImage(Idx, &part);
}

void TIECustomMultiBitmap::InsertImage(int32_t Idx, TIECustomMultiBitmap* MBitmap) {
  if (fIsVirtual || !MBitmap) return;
  if (MBitmap == this) {
    // The frames shift while they are inserted: copy them out first.
    TIEMultiBitmap copy;
    copy.SetParamsEnabled(fParamsEnabled);
    copy.InsertImage(0, this);
    InsertImage(Idx, &copy);
    return;
  }
  const int32_t n = MBitmap->Count();
  for (int32_t i = 0; i < n; ++i) {
    const TIEFrameLease frame(*MBitmap, i);
    const int32_t at = InsertedIndex(Idx + i, Count() + 1);
    if (frame) {
      InsertImage(Idx + i, frame.Bitmap());
    } else {
      // A source frame without image gives an empty frame here.
      InsertImage(Idx + i);
    }
    if (TIEImageInfo* src = MBitmap->Info(i); src && src->userDict) *GetImageDictionary(at) = *src->userDict;
  }
}

void TIECustomMultiBitmap::InsertImage(int32_t Idx, TBitmap* Bitmap) {
  if (fIsVirtual) return;
  InsertImage(Idx);
  SetImage(InsertedIndex(Idx, Count()), Bitmap);
}

void TIECustomMultiBitmap::InsertImage(int32_t Idx, int32_t Width, int32_t Height, TIEPixelFormat PixelFormat) {
  if (fIsVirtual) return;
  InsertImage(Idx);
  const int32_t at = InsertedIndex(Idx, Count());
  TIEBitmap temp;
  temp.Allocate(Width, Height, PixelFormat, 0.0, 255);
  try {
    ReplaceImageNoMap(at, &temp);
  } catch (...) {
    DeleteImage(at);
    throw;
  }
}

bool TIECustomMultiBitmap::InsertImage(int32_t Idx, const String& FileName) {
  if (fIsVirtual) return false;
  InsertImage(Idx);
  const int32_t at = InsertedIndex(Idx, Count());
  if (!SetImage(at, FileName, 0, 0)) return false;
  SetImageFilename(at, FileName);
  return true;
}

bool TIECustomMultiBitmap::InsertImage(int32_t Idx, const String& FileName, int32_t FrameIndex) {
  return InsertImage(Idx, FileName + QStringLiteral("::") + String::number(FrameIndex));
}

bool TIECustomMultiBitmap::InsertImage(int32_t Idx, TStream* Stream, TIOFileType FileFormat) {
  if (fIsVirtual) return false;
  InsertImage(Idx);
  return SetImage(InsertedIndex(Idx, Count()), Stream, 0, FileFormat);
}

bool TIECustomMultiBitmap::InsertImage(int32_t Idx, const void* Buffer, int32_t BufferSize, TIOFileType FileType,
                                       bool IsResource) {
  TIEBitmap temp;
  if (IsResource) temp.Params()->IsResource = true;
  const bool ok = temp.Read(Buffer, BufferSize, FileType, nullptr);
  if (ok && !fIsVirtual) InsertImage(Idx, &temp);
  return ok;
}

void TIECustomMultiBitmap::InsertImage(int32_t Idx, TGraphic* aGraphic) {
  if (fIsVirtual || !aGraphic) return;
  TIEBitmap temp;
  IEDrawGraphicToBitmap(aGraphic, &temp, -1, -1, false);
  InsertImage(Idx, &temp);
}

// ---- Appending ----

int32_t TIECustomMultiBitmap::AppendImage() {
  const int32_t at = Count();
  InsertImage(at);
  return at;
}

int32_t TIECustomMultiBitmap::AppendImage(TIEBitmap* Bitmap) {
  const int32_t at = Count();
  InsertImage(at, Bitmap);
  return at;
}

int32_t TIECustomMultiBitmap::AppendImage(TIEBitmap* Bitmap, const TRect& Rect) {
  const int32_t at = Count();
  InsertImage(at, Bitmap, Rect);
  return at;
}

int32_t TIECustomMultiBitmap::AppendImage(TIECustomMultiBitmap* MBitmap) {
  const int32_t at = Count();
  InsertImage(at, MBitmap);
  return at;
}

int32_t TIECustomMultiBitmap::AppendImage(TBitmap* Bitmap) {
  const int32_t at = Count();
  InsertImage(at, Bitmap);
  return at;
}

int32_t TIECustomMultiBitmap::AppendImage(int32_t Width, int32_t Height, TIEPixelFormat PixelFormat) {
  const int32_t at = Count();
  InsertImage(at, Width, Height, PixelFormat);
  return at;
}

int32_t TIECustomMultiBitmap::AppendImage(const String& FileName) {
  if (fIsVirtual) return -1;
  const int32_t at = Count();
  if (InsertImage(at, FileName)) return at;
  if (at < Count()) DeleteImage(at);
  return -1;
}

int32_t TIECustomMultiBitmap::AppendImage(const String& FileName, int32_t FrameIndex) {
  return AppendImage(FileName + QStringLiteral("::") + String::number(FrameIndex));
}

int32_t TIECustomMultiBitmap::AppendImage(TStream* Stream, TIOFileType FileFormat) {
  if (fIsVirtual) return -1;
  const int32_t at = Count();
  if (InsertImage(at, Stream, FileFormat)) return at;
  if (at < Count()) DeleteImage(at);
  return -1;
}

int32_t TIECustomMultiBitmap::AppendImage(const void* Buffer, int32_t BufferSize, TIOFileType FileType,
                                          bool IsResource) {
  const int32_t at = Count();
  if (!InsertImage(at, Buffer, BufferSize, FileType, IsResource) || fIsVirtual) return -1;
  return at;
}

int32_t TIECustomMultiBitmap::AppendImage(TGraphic* aGraphic) {
  const int32_t at = Count();
  InsertImage(at, aGraphic);
  return at;
}

// ---- Deleting ----

void TIECustomMultiBitmap::DeleteImage(int32_t idx) {
  if (fIsVirtual) {
    if (auto* self = dynamic_cast<TIEMultiBitmap*>(this))
      self->SetVirtualCount(fVirtualCount - 1);
    else
      --fVirtualCount;
    return;
  }
  if (idx < 0 || idx >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(idx));
  if (TIEImageInfo* info = Info(idx); info && info->image) {
    if (fProcBitmap && fProcBitmapIndex == idx) {
      fImageList->ReleaseBitmap(fProcBitmap, false);
      fProcBitmap = nullptr;
      fProcBitmapIndex = -1;
    }
    fImageList->Delete(info->image);
  }
  fImageInfo.erase(fImageInfo.begin() + idx);
  UpdateParamsList(iepuDelete, idx, 0);
  fTempBitmap.reset();
  DoChanged(-1);
}

// ---- The SetImage family ----

void TIECustomMultiBitmap::SetImage(int32_t idx, TBitmap* srcImage) {
  if (!srcImage) return;
  TIEBitmap temp;
  temp.CopyFromTBitmap(srcImage, false);
  ReplaceImageNoMap(idx, &temp);
}

void TIECustomMultiBitmap::SetImage(int32_t idx, TIEBaseBitmap* srcImage) { ReplaceImageNoMap(idx, srcImage); }

void TIECustomMultiBitmap::SetImage(int32_t idx, int32_t width, int32_t height, TIEPixelFormat PixelFormat) {
  TIEBitmap temp(width, height, PixelFormat, 16777215.0, 255);
  ReplaceImageNoMap(idx, &temp);
}

bool TIECustomMultiBitmap::SetImage(int32_t idx, const String& FileName, int32_t SourceImageIndex,
                                    TIOFileType FileFormat) {
  return LoadFrame(idx, nullptr, FileName, SourceImageIndex, FileFormat);
}

bool TIECustomMultiBitmap::SetImage(int32_t idx, TStream* Stream, int32_t SourceImageIndex, TIOFileType FileFormat) {
  if (!Stream) return false;
  return LoadFrame(idx, Stream, String(), SourceImageIndex, FileFormat);
}

void TIEMultiBitmap::SetImageRect(int32_t idx, TBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (idx < 0 || idx >= Count() || fIsVirtual || !srcImage) return;
  EnsureFrameRecord(idx);
  TIEImageInfo* info = Info(idx);
  if (!info) return;
  x1 = std::min(srcImage->Width() - 1, x1);
  y1 = std::min(srcImage->Height() - 1, y1);
  x2 = std::min(srcImage->Width() - 1, x2);
  y2 = std::min(srcImage->Height() - 1, y2);
  void* image = fImageList->AddBitmapRect(srcImage, x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  if (!image && x2 >= x1 && y2 >= y1) throw EIEException(fImageList->LastError());
  if (info->image) fImageList->Delete(info->image);
  info->image = image;
  info->ImageOriginalWidth = srcImage->Width();
  info->ImageOriginalHeight = srcImage->Height();
  DoChanged(idx);
}

void TIEMultiBitmap::SetImageRect(int32_t idx, TIEBitmap* srcImage, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!srcImage || x2 < x1 || y2 < y1) return;
  TIEBitmap temp;
  temp.Allocate(x2 - x1 + 1, y2 - y1 + 1, srcImage->PixelFormat(), -1.0, 255);
  srcImage->CopyPaletteTo(&temp);
  srcImage->CopyRectTo(&temp, x1, y1, 0, 0, temp.Width(), temp.Height(), true);
  ReplaceImageNoMap(idx, &temp);
}

// ---- Moving and swapping ----

void TIEMultiBitmap::MoveImage(int32_t idx, int32_t destination) {
  if (fIsVirtual) throw EIEException("Not available for virtual multi-bitmaps");
  if (idx < 0 || idx >= Count() || destination < 0 || idx == destination) return;
  const int32_t n = Count();
  auto rec = std::move(fImageInfo[size_t(idx)]);
  fImageInfo.erase(fImageInfo.begin() + idx);
  if (destination < n)
    fImageInfo.insert(fImageInfo.begin() + destination, std::move(rec));
  else
    fImageInfo.push_back(std::move(rec));
  UpdateParamsList(iepuMove, idx, destination);
  fTempBitmap.reset();
  DoChanged(-1);
}

void TIEMultiBitmap::SwapImages(int32_t idx1, int32_t idx2) {
  const int32_t n = int32_t(fImageInfo.size());
  if (idx1 < 0 || idx1 >= n) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(idx1));
  if (idx2 < 0 || idx2 >= n) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(idx2));
  std::swap(fImageInfo[size_t(idx1)], fImageInfo[size_t(idx2)]);
  UpdateParamsList(iepuSwap, idx1, idx2);
  fTempBitmap.reset();
  DoChanged(-1);
}

// ---- Per-frame transforms ----

namespace {

// Lends frame idx for a transform and gives it back with its changes.
template <class Op>
void TransformFrame(TIECustomMultiBitmap* MBitmap, int32_t idx, bool WithProgress, Op op) {
  TIEFrameLease frame(*MBitmap, idx);
  TIEBitmap* bmp = frame.Bitmap();
  if (!bmp) throw EIEException("Bitmap is unavailable");
  try {
    if (WithProgress) bmp->SetOnProgress(MBitmap->OnProgress());
    op(bmp);
  } catch (...) {
    bmp->SetOnProgress(nullptr);
    throw;
  }
  bmp->SetOnProgress(nullptr);
  frame.Release(true);
  MBitmap->Update();
}

}  // namespace

void TIECustomMultiBitmap::Flip(int32_t idx, TFlipDir Dir) {
  TransformFrame(this, idx, false, [&](TIEBitmap* b) { b->Flip(Dir); });
}

void TIECustomMultiBitmap::Rotate(int32_t idx, double Angle, TIEAntialiasMode AntialiasMode, TColor BackgroundColor) {
  TransformFrame(this, idx, true, [&](TIEBitmap* b) { b->Rotate(Angle, AntialiasMode, BackgroundColor); });
}

void TIECustomMultiBitmap::Resample(int32_t idx, double ScaleBy, TResampleFilter FilterType) {
  TransformFrame(this, idx, true, [&](TIEBitmap* b) { b->Resample(ScaleBy, FilterType); });
}

void TIECustomMultiBitmap::Resample(int32_t idx, int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType,
                                    bool MaintainAspectRatio, bool ShrinkOnly) {
  TransformFrame(this, idx, true,
                 [&](TIEBitmap* b) { b->Resample(NewWidth, NewHeight, FilterType, MaintainAspectRatio, ShrinkOnly); });
}

namespace {

template <class Op>
void TransformAll(TIECustomMultiBitmap* MBitmap, Op op) {
  MBitmap->LockUpdate();
  try {
    const int32_t n = MBitmap->Count();
    for (int32_t i = 0; i < n; ++i) {
      if (MBitmap->OnProgress() && MBitmap->Count() > 0)
        MBitmap->OnProgress()(MBitmap, int32_t(double(i) / MBitmap->Count() * 100));
      op(i);
    }
  } catch (...) {
    MBitmap->UnlockUpdate();
    throw;
  }
  MBitmap->UnlockUpdate();
}

}  // namespace

void TIEMultiBitmap::FlipAll(TFlipDir Dir) {
  TransformAll(this, [&](int32_t i) { Flip(i, Dir); });
}

void TIEMultiBitmap::RotateAll(double Angle, TIEAntialiasMode AntialiasMode, TColor BackgroundColor) {
  TransformAll(this, [&](int32_t i) { Rotate(i, Angle, AntialiasMode, BackgroundColor); });
}

void TIEMultiBitmap::ResampleAll(double ScaleBy, TResampleFilter FilterType) {
  TransformAll(this, [&](int32_t i) { Resample(i, ScaleBy, FilterType); });
}

void TIEMultiBitmap::ResampleAll(int32_t NewWidth, int32_t NewHeight, TResampleFilter FilterType,
                                 bool MaintainAspectRatio, bool ShrinkOnly) {
  TransformAll(this, [&](int32_t i) { Resample(i, NewWidth, NewHeight, FilterType, MaintainAspectRatio, ShrinkOnly); });
}

// ---- Handing one frame out ----

void TIECustomMultiBitmap::WriteFrameWith(int32_t idx, TIOParams* IOParams,
                                          const std::function<bool(TIEBitmap*, TIOParams*)>& Write) {
  const TIEFrameLease frame(*this, idx);
  TIEBitmap* bmp = frame.Bitmap();
  if (!bmp) throw EIEException("Bitmap is unavailable");
  TIOParams params(nullptr);
  if (IOParams)
    params.Assign(IOParams);
  else if (fParamsEnabled && GetParams(idx))
    params.Assign(GetParams(idx));
  bmp->SetOnProgress(fOnProgress);
  bool written = false;
  try {
    written = Write(bmp, &params);
  } catch (...) {
    bmp->SetOnProgress(nullptr);
    throw;
  }
  bmp->SetOnProgress(nullptr);
  if (!written) throw EIEException("The frame could not be saved");
}

void TIECustomMultiBitmap::GetImageToFile(int32_t idx, const String& FileName, TIOParams* IOParams) {
  WriteFrameWith(idx, IOParams, [&](TIEBitmap* B, TIOParams* P) { return B->Write(FileName, P); });
}

void TIECustomMultiBitmap::GetImageToStream(int32_t idx, TStream* Stream, TIOFileType ImageFormat,
                                            TIOParams* IOParams) {
  WriteFrameWith(idx, IOParams, [&](TIEBitmap* B, TIOParams* P) { return B->Write(Stream, ImageFormat, P); });
}

bool TIECustomMultiBitmap::CopyToClipboard(int32_t idx, bool IncludePNGFormat, int32_t DpiX, int32_t DpiY) {
  const TIEFrameLease frame(*this, idx);
  return frame && frame->CopyToClipboard(false, IncludePNGFormat, DpiX, DpiY);
}
