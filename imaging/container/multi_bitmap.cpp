// The multi-frame container's frame list: construction, per-frame accessors,
// lending frames as bitmaps, on-demand and virtual frames, change
// notification and update locking.
#include "imaging/container/multi_bitmap.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap_services.h"
#include "imaging/metadata/image_info.h"
#include "imaging/metadata/io_params.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr uint16_t kHashMD5 = 32771;

}  // namespace

void IEParseIndexedFileName(const String& Value, String& Name, int32_t& Index) {
  const qsizetype p = Value.indexOf(QStringLiteral("::"));
  if (p < 0) {
    Name = Value;
    Index = 0;
    return;
  }
  Name = Value.left(p);
  Index = StrToIntDef(Value.mid(p + 2), 0);
}

// ---- Construction and settings ----

TIECustomMultiBitmap::TIECustomMultiBitmap() : fParamsList(std::make_unique<TIOMultiParams>()), fBackground(clWindow) {
  NewImageList();
}

TIECustomMultiBitmap::TIECustomMultiBitmap(bool bCacheToDisk) : TIECustomMultiBitmap() {
  SetImageCacheUseDisk(bCacheToDisk);
}

TIECustomMultiBitmap::~TIECustomMultiBitmap() {
  if (fProcBitmap && fImageList) fImageList->ReleaseBitmap(fProcBitmap, true);
  fProcBitmap = nullptr;
  FreeFrameRecords();
  fImageList.reset();
  fParamsList.reset();
  fVirtualImage.reset();
  fVirtualParams.reset();
  fTempBitmap.reset();
  fVazuzAdMIO.reset();
  fVazuzAdProc.reset();
}

void TIECustomMultiBitmap::NewImageList() {
  fImageList = std::make_unique<TIEVirtualImageList>(QStringLiteral("ILIST"), fImageCacheUseDisk);
  fImageList->SetMaxImagesInMemory(fImageCacheSize);
}

void TIECustomMultiBitmap::FreeFrameRecords() {
  while (!fImageInfo.empty()) fImageInfo.pop_back();
}

void TIECustomMultiBitmap::SetImageCacheSize(int32_t Value) {
  fImageCacheSize = Value;
  fImageList->SetMaxImagesInMemory(Value);
}

void TIECustomMultiBitmap::SetImageCacheUseDisk(bool Value) {
  if (Value == fImageCacheUseDisk) return;
  fImageCacheUseDisk = Value;
  Clear();
}

void TIECustomMultiBitmap::PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount) {
  fImageList->PrepareSpaceFor(Width, Height, Bitcount, ImageCount);
}

int32_t TIECustomMultiBitmap::Count() const { return fIsVirtual ? fVirtualCount : int32_t(fImageInfo.size()); }

void TIECustomMultiBitmap::SetModified(bool Value) {
  if (Value)
    DoChanged(-1);
  else
    fModified = false;
}

TIEImageInfo* TIECustomMultiBitmap::Info(int32_t idx) const {
  if (idx < 0 || idx >= int32_t(fImageInfo.size())) return nullptr;
  return fImageInfo[size_t(idx)].get();
}

// ---- Change notification and progress ----

void TIECustomMultiBitmap::DoChanged(int32_t idx) {
  fModified = true;
  try {
    if (ValidIndex(idx))
      if (TIEImageInfo* info = Info(idx)) info->Hash.clear();
    if (fOnChanged) fOnChanged(this, idx);
    if (fOwner && !fOwner->IsDestroying()) {
      TIEUpdateParamsOp op;
      int32_t index, extra;
      fParamsList->GetLastOperation(op, index, extra, true);
      if (op != iepuNone) fOwner->ImageChangeHook(op, index, extra);
    }
  } catch (const std::exception& e) {
    // The change is made; a failing handler is reported without undoing it
    // or stopping the bookkeeping of the caller that made it.
    fLastError = String::fromUtf8(e.what());
  }
}

void TIECustomMultiBitmap::DoProgress(int32_t i, int32_t n) {
  if (fOnProgress && n > 0) fOnProgress(this, int32_t(double(i) / n * 100));
}

void TIECustomMultiBitmap::UpdateParamsList(TIEUpdateParamsOp Operation, int32_t idx, int32_t ParamEx) {
  if (!fIsVirtual)
    fParamsList->UpdateEx(Operation, idx, ParamEx);
  else
    fParamsList->Clear();
}

// ---- Update control ----

void TIECustomMultiBitmap::LockUpdate() { ++fLockUpdate; }

int32_t TIECustomMultiBitmap::UnlockUpdate() {
  if (fLockUpdate > 0) --fLockUpdate;
  if (fLockUpdate == 0 && fUpdatePending) UpdateEx(false);
  return fLockUpdate;
}

void TIECustomMultiBitmap::Update() { UpdateEx(true); }

void TIECustomMultiBitmap::UpdateEx(bool bFullUpdate) {
  (void)bFullUpdate;
  if (fLockUpdate > 0) {
    fUpdatePending = true;
    return;
  }
  if (fProcBitmap) {
    fImageList->ReleaseBitmap(fProcBitmap, true);
    fProcBitmap = nullptr;
    fProcBitmapIndex = -1;
  }
  if (fOwner) fOwner->Update();
}

void TIECustomMultiBitmap::Clear() {
  fVirtualCount = 0;
  if (fProcBitmap) {
    fImageList->ReleaseBitmap(fProcBitmap, true);
    fProcBitmap = nullptr;
  }
  FreeFrameRecords();
  fParamsList->UpdateEx(iepuClear, 0, 0);
  fTempBitmap.reset();
  fImageList.reset();
  NewImageList();
  DoChanged(-1);
}

// ---- Hooks of derived containers ----

void TIECustomMultiBitmap::EnsureFrameRecord(int32_t idx) {
  if (!fIsVirtual || idx < 0 || idx >= int32_t(fImageInfo.size())) return;
  auto& entry = fImageInfo[size_t(idx)];
  if (!entry) {
    entry = std::make_unique<TIEImageInfo>(this);
    entry->Background = fBackground;
  }
}

void TIECustomMultiBitmap::SelectedFrameChanged(int32_t idx) { (void)idx; }

bool TIECustomMultiBitmap::CanFetchByID() { return false; }

void TIECustomMultiBitmap::FetchByID(TObject* Sender, int32_t idx, int32_t ID, TIEBitmap*& Bitmap,
                                     TIOParams* Params) {
  (void)Sender;
  (void)idx;
  (void)ID;
  (void)Bitmap;
  (void)Params;
}

// ---- Per-frame accessors ----

TIEImageInfo* TIECustomMultiBitmap::GetImageInfo(int32_t idx) {
  if (!ValidIndex(idx)) return nullptr;
  EnsureFrameRecord(idx);
  return Info(idx);
}

int32_t TIECustomMultiBitmap::GetImageWidth(int32_t idx) {
  if (!ValidIndex(idx)) return 0;
  LoadFrameOnDemand(idx);
  if (fIsVirtual) {
    int32_t w = 0, h = 0;
    if (fOnGetVirtual) fOnGetVirtual(this, idx, w, h, nullptr, nullptr);
    return w;
  }
  TIEImageInfo* info = Info(idx);
  return info && info->image ? fImageList->GetImageWidth(info->image) : 0;
}

int32_t TIECustomMultiBitmap::GetImageHeight(int32_t idx) {
  if (!ValidIndex(idx)) return 0;
  LoadFrameOnDemand(idx);
  if (fIsVirtual) {
    int32_t w = 0, h = 0;
    if (fOnGetVirtual) fOnGetVirtual(this, idx, w, h, nullptr, nullptr);
    return h;
  }
  TIEImageInfo* info = Info(idx);
  return info && info->image ? fImageList->GetImageHeight(info->image) : 0;
}

int32_t TIECustomMultiBitmap::GetImageOriginalWidth(int32_t idx) {
  if (!ValidIndex(idx)) return 0;
  LoadFrameOnDemand(idx);
  TIEImageInfo* info = GetImageInfo(idx);
  const int32_t v = info ? info->ImageOriginalWidth : 0;
  return v != 0 ? v : GetImageWidth(idx);
}

int32_t TIECustomMultiBitmap::GetImageOriginalHeight(int32_t idx) {
  if (!ValidIndex(idx)) return 0;
  LoadFrameOnDemand(idx);
  TIEImageInfo* info = GetImageInfo(idx);
  const int32_t v = info ? info->ImageOriginalHeight : 0;
  return v != 0 ? v : GetImageHeight(idx);
}

void TIECustomMultiBitmap::SetImageOriginalWidth(int32_t idx, int32_t Value) {
  if (TIEImageInfo* info = GetImageInfo(idx)) info->ImageOriginalWidth = Value;
}

void TIECustomMultiBitmap::SetImageOriginalHeight(int32_t idx, int32_t Value) {
  if (TIEImageInfo* info = GetImageInfo(idx)) info->ImageOriginalHeight = Value;
}

int32_t TIECustomMultiBitmap::GetImageBitCount(int32_t idx) {
  if (!ValidIndex(idx) || fIsVirtual) return 0;
  LoadFrameOnDemand(idx);
  TIEImageInfo* info = Info(idx);
  return info && info->image ? fImageList->GetImageBitCount(info->image) : 0;
}

int64_t TIECustomMultiBitmap::GetImageTag(int32_t idx) {
  TIEImageInfo* info = GetImageInfo(idx);
  return info ? info->Tag : -1;
}

void TIECustomMultiBitmap::SetImageTag(int32_t idx, int64_t Value) {
  if (TIEImageInfo* info = GetImageInfo(idx)) info->Tag = Value;
}

String TIECustomMultiBitmap::GetImageFilename(int32_t idx) {
  TIEImageInfo* info = GetImageInfo(idx);
  return info ? info->Filename : String();
}

void TIECustomMultiBitmap::SetImageFilename(int32_t idx, const String& Value) {
  TIEImageInfo* info = GetImageInfo(idx);
  if (!info) return;
  info->Filename = Value;
  info->ID = -1;
  if (Value.contains(QStringLiteral("::"))) info->OnDemand = true;
}

TIEDictionary* TIECustomMultiBitmap::GetImageDictionary(int32_t idx) {
  TIEImageInfo* info = GetImageInfo(idx);
  if (!info) return nullptr;
  if (!info->userDict) info->userDict = std::make_unique<TIEDictionary>();
  return info->userDict.get();
}

void* TIECustomMultiBitmap::GetImageUserPointer(int32_t idx) {
  TIEImageInfo* info = GetImageInfo(idx);
  return info ? info->userPointer : nullptr;
}

void TIECustomMultiBitmap::SetImageUserPointer(int32_t idx, void* Value) {
  if (TIEImageInfo* info = GetImageInfo(idx)) info->userPointer = Value;
}

TColor TIECustomMultiBitmap::GetImageBackground(int32_t idx) {
  TIEImageInfo* info = GetImageInfo(idx);
  return info ? info->Background : TColor(0);
}

void TIECustomMultiBitmap::SetImageBackground(int32_t idx, TColor Value) {
  if (TIEImageInfo* info = GetImageInfo(idx)) info->Background = Value;
  DoChanged(idx);
}

double TIECustomMultiBitmap::GetImageDelayTime(int32_t idx) {
  TIEImageInfo* info = GetImageInfo(idx);
  if (!info) return 0;
  if (!fIsVirtual)
    if (TIOParams* params = fParamsList->GetParams(idx))
      if (params->ImageDelayTime() != 0) return params->ImageDelayTime();
  return info->DTime;
}

void TIECustomMultiBitmap::SetImageDelayTime(int32_t idx, double Value) {
  TIEImageInfo* info = GetImageInfo(idx);
  if (!info) return;
  info->DTime = Value;
  if (!fIsVirtual)
    if (TIOParams* params = fParamsList->GetParams(idx)) params->SetImageDelayTime(int32_t(std::nearbyint(Value)));
  DoChanged(idx);
}

AnsiString TIECustomMultiBitmap::GetImageHash(int32_t idx) {
  if (!ValidIndex(idx) || fIsVirtual) return AnsiString();
  LoadFrameOnDemand(idx);
  TIEImageInfo* info = Info(idx);
  if (!info || !info->image) return AnsiString();
  if (info->Hash.empty()) {
    // Given back however the hashing ends, or the store would keep the
    // image lent out for good.
    auto giveBack = [this](TIEBitmap* Bitmap) { fImageList->ReleaseBitmap(Bitmap, false); };
    if (const std::unique_ptr<TIEBitmap, decltype(giveBack)> bmp{fImageList->GetBitmap(info->image), giveBack})
      info->Hash = bmp->GetHash(kHashMD5, 0, false);
  }
  return info->Hash;
}

TIOParams* TIECustomMultiBitmap::GetParams(int32_t idx) {
  if (!ValidIndex(idx)) return nullptr;
  if (!fIsVirtual) return fParamsList->GetParams(idx);
  fVirtualParams = std::make_unique<TIOParams>(this);
  if (fOnGetVirtual) {
    int32_t w = 0, h = 0;
    fOnGetVirtual(this, idx, w, h, nullptr, fVirtualParams.get());
  }
  return fVirtualParams.get();
}

// ---- Bitmap access ----

void TIECustomMultiBitmap::FetchVirtualImage(int32_t idx) {
  fVirtualImage = std::make_unique<TIEBitmap>();
  if (fOnGetVirtual) {
    int32_t w = 0, h = 0;
    fOnGetVirtual(this, idx, w, h, fVirtualImage.get(), nullptr);
  }
}

TIEBitmap* TIECustomMultiBitmap::GetTIEBitmap(int32_t idx) {
  if (!ValidIndex(idx)) return nullptr;
  LoadFrameOnDemand(idx);
  TIEBitmap* result = nullptr;
  if (fIsVirtual) {
    FetchVirtualImage(idx);
    result = fVirtualImage.get();
  } else {
    TIEImageInfo* info = Info(idx);
    if (info && info->image) result = fImageList->GetBitmap(info->image);
  }
  if (result && fParamsEnabled) {
    if (TIOParams* params = GetParams(idx)) result->Params()->Assign(params);
  }
  return result;
}

void TIECustomMultiBitmap::ReleaseBitmap(int32_t idx, bool SaveChanges) {
  if (fIsVirtual) {
    fVirtualImage.reset();
    return;
  }
  TIEImageInfo* info = Info(idx);
  if (!info || !info->image) return;
  fImageList->ReleaseBitmapByImage(info->image, SaveChanges);
  if (SaveChanges) DoChanged(idx);
}

TIEFrameLease::TIEFrameLease(TIECustomMultiBitmap& Owner, int32_t idx)
    : fOwner(&Owner), fIndex(idx), fBitmap(Owner.GetTIEBitmap(idx)) {}

TIEFrameLease::~TIEFrameLease() {
  if (fBitmap) fOwner->ReleaseBitmap(fIndex, false);
}

void TIEFrameLease::Release(bool SaveChanges) {
  if (!fBitmap) return;
  // Marked given back first: a failing write-back must not release twice.
  fBitmap = nullptr;
  fOwner->ReleaseBitmap(fIndex, SaveChanges);
}

TBitmap* TIECustomMultiBitmap::GetBitmap(int32_t idx) {
  if (!ValidIndex(idx)) return nullptr;
  LoadFrameOnDemand(idx);
  TIEBitmap* bmp = nullptr;
  if (fIsVirtual) {
    FetchVirtualImage(idx);
    bmp = fVirtualImage.get();
  } else if (TIEImageInfo* info = Info(idx); info && info->image) {
    bmp = fImageList->GetBitmap(info->image);
  }
  return bmp ? bmp->VclBitmap() : nullptr;
}

void TIECustomMultiBitmap::CopyToIEBitmap(int32_t idx, TIEBitmap* bmp) {
  if (!ValidIndex(idx)) throw EIEException(QStringLiteral("Index out of bounds (%1)").arg(idx));
  if (fIsVirtual) {
    FetchVirtualImage(idx);
    bmp->Assign(fVirtualImage.get());
    return;
  }
  LoadFrameOnDemand(idx);
  TIEImageInfo* info = Info(idx);
  if (!info || !info->image) throw EIEException("Bitmap is unavailable");
  fImageList->CopyToIEBitmap(info->image, bmp);
}

int32_t TIECustomMultiBitmap::IndexOf(const AnsiString& Hash) {
  if (Hash.empty() || fIsVirtual) return -1;
  const String wanted = String::fromLatin1(Hash.data(), qsizetype(Hash.size()));
  for (int32_t i = 0; i < Count(); ++i) {
    const AnsiString h = GetImageHash(i);
    if (!h.empty() && String::fromLatin1(h.data(), qsizetype(h.size())).compare(wanted, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

int32_t TIECustomMultiBitmap::IndexOf(TIEBitmap* Bitmap) {
  if (!Bitmap) return -1;
  return IndexOf(Bitmap->GetHash(kHashMD5, 0, false));
}

// ---- On-demand frames ----

void TIECustomMultiBitmap::TakeExifCreationDate(int32_t idx, TIOParams* Params) {
  if (!Params || !IEGetGlobalSettings()->UseEXIFDateTime()) return;
  TIEImageInfo* info = Info(idx);
  if (info && Params->EXIF_DateTimeOriginal2() > 0) info->CreateDate = Params->EXIF_DateTimeOriginal2();
}

void TIECustomMultiBitmap::LoadFrameOnDemand(int32_t idx) {
  if (fIsVirtual) return;
  TIEImageInfo* info = Info(idx);
  if (!info || info->image) return;
  try {
    if (fOwner) {
      fOwner->ObtainFrame(idx);
      return;
    }
    if (info->ID >= 0 && CanFetchByID()) {
      std::unique_ptr<TIOParams> params;
      if (fParamsEnabled) params = std::make_unique<TIOParams>(nullptr);
      TIEBitmap* bitmap = nullptr;
      FetchByID(this, idx, info->ID, bitmap, params.get());
      if (!bitmap) throw EIEException("Read Error");
      if (params)
        if (TIOParams* own = fParamsList->GetParams(idx)) own->Assign(params.get());
      void* image = fImageList->AddIEBitmapNoMap(bitmap);
      if (!image) throw EIEException(fImageList->LastError());
      info->image = image;
      info->ImageOriginalWidth = bitmap->Width();
      info->ImageOriginalHeight = bitmap->Height();
      TakeExifCreationDate(idx, params.get());
      return;
    }
    if (info->Filename.isEmpty()) return;
    TIEBitmap bitmap;
    TIOParams params(nullptr);
    TIEFrameLoadRequest request;
    String name;
    IEParseIndexedFileName(info->Filename, name, request.ImageIndex);
    // The "::n" suffix is dropped once the frame is read.
    if (name != info->Filename) info->Filename = name;
    request.FileName = name;
    request.Auto = true;
    request.Background = info->Background;
    if (!IELoadFrameImage(&bitmap, &params, request)) {
      fLastError = request.Error;
      return;
    }
    if (bitmap.Width() < 2 && bitmap.Height() < 2) {
      fLastError = QStringLiteral("Read Error");
      return;
    }
    fLastError.clear();
    if (fParamsEnabled)
      if (TIOParams* own = fParamsList->GetParams(idx)) own->Assign(&params);
    info->Background = request.Background;
    info->SourceType = iestDefault;
    void* image = fImageList->AddIEBitmapNoMap(&bitmap);
    if (!image) throw EIEException(fImageList->LastError());
    info->image = image;
    info->ImageOriginalWidth = bitmap.Width();
    info->ImageOriginalHeight = bitmap.Height();
    TakeExifCreationDate(idx, &params);
  } catch (const std::exception& e) {
    // A frame that cannot be read stays without image; the reason is kept.
    fLastError = String::fromUtf8(e.what());
  }
}

bool TIECustomMultiBitmap::LoadFrame(int32_t idx, TStream* Stream, const String& FileName, int32_t SourceImageIndex,
                                     TIOFileType FileFormat) {
  if (fIsVirtual || idx < 0 || idx >= Count()) return false;
  TIEImageInfo* info = Info(idx);
  if (!info) return false;
  const TIESourceType sourceType = info->SourceType;
  TIEBitmap bitmap;
  TIOParams params(nullptr);
  TIEFrameLoadRequest request;
  request.Stream = Stream;
  request.FileName = FileName;
  request.ImageIndex = SourceImageIndex;
  request.FileFormat = FileFormat;
  request.Background = info->Background;
  if (!IELoadFrameImage(&bitmap, &params, request)) {
    fLastError = request.Error;
    return false;
  }
  fLastError.clear();
  if (!Stream && info->Filename.isEmpty()) SetImageFilename(idx, FileName);
  if (fParamsEnabled)
    if (TIOParams* own = fParamsList->GetParams(idx)) own->Assign(&params);
  info->Background = request.Background;
  info->SourceType = sourceType;
  ReplaceImageNoMap(idx, &bitmap);
  info->ImageOriginalWidth = params.OriginalWidth;
  info->ImageOriginalHeight = params.OriginalHeight;
  TakeExifCreationDate(idx, &params);
  DoChanged(idx);
  return true;
}

// ---- Virtual mode ----

void TIEMultiBitmap::SetIsVirtual(bool Value) {
  if (Value == fIsVirtual) return;
  fIsVirtual = Value;
  const int32_t count = fVirtualCount;
  fVirtualCount = -1;
  SetVirtualCount(count);
}

void TIEMultiBitmap::SetVirtualCount(int32_t Value) {
  if (Value == fVirtualCount) return;
  if (fIsVirtual) {
    Clear();
    fImageInfo.resize(size_t(std::max(Value, 0)));
    UpdateParamsList(iepuAllocate, 0, Value);
  }
  fVirtualCount = Value;
  if (fIsVirtual && fOwner) fOwner->Update();
}

// ---- The concrete container's constructors ----

TIEMultiBitmap::TIEMultiBitmap() = default;

TIEMultiBitmap::TIEMultiBitmap(bool bCacheToDisk) : TIECustomMultiBitmap(bCacheToDisk) {}

TIEMultiBitmap::TIEMultiBitmap(int32_t ImageWidth, int32_t ImageHeight, int32_t PageCount,
                               TIEPixelFormat ImagePixelFormat) {
  for (int32_t i = 0; i < PageCount; ++i) AppendImage(ImageWidth, ImageHeight, ImagePixelFormat);
  SetModified(false);
}
