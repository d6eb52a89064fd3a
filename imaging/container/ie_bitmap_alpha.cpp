// The alpha channel of a container: a separate ie8g container of the image's
// size (0 transparent, 255 opaque) owned by the image, or the fourth byte of
// ie32RGB pixels (AlphaLocation iaRGBA). Creation, access, replacement,
// hand-over, removal with optional blending, and moving alpha between the two
// places.
#include "imaging/container/ie_bitmap.h"

#include "imaging/container/color_range_alpha.h"
#include "imaging/pixel/color_packing.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bytes of pixel data in one row (the padding after them excluded).
int64_t PixelBytes(const TIEBitmap* Bitmap) {
  return (int64_t(Bitmap->Width()) * Bitmap->BitCount() + 7) / 8;
}

// The alpha channel at the image's size in ie8g: the channel itself when it
// already is, else the cached resampled copy of GetAtSize.
TIEBitmap* AlphaAtImageSize(TIEBitmap* Channel, int32_t Width, int32_t Height) {
  if (Channel->Width() == Width && Channel->Height() == Height && Channel->PixelFormat() == ie8g) return Channel;
  return Channel->GetAtSize(Width, Height, ie8g, true, true);
}

// Calls Fn(pixel, alpha) for every pixel of the 24-bit Image inside Width x
// Height. The alpha row is copied first: for file images the next
// GetScanline would drop it.
template <class Fn>
void ForEachPixelWithAlpha(TIEBitmap* Image, TIEBitmap* Alpha, int32_t Width, int32_t Height, Fn fn) {
  std::vector<uint8_t> a(size_t(std::max(Width, 0)));
  for (int32_t y = 0; y < Height; ++y) {
    auto* alphaRow = static_cast<const uint8_t*>(Alpha->GetScanline(y));
    if (!alphaRow) continue;
    std::copy(alphaRow, alphaRow + Width, a.begin());
    auto* row = static_cast<TRGB*>(Image->GetScanline(y));
    if (!row) continue;
    for (int32_t x = 0; x < Width; ++x) fn(row[x], a[size_t(x)]);
  }
}

}  // namespace

std::unique_ptr<TIEBitmap> TIEBitmap::CreateAsAlphaChannel(int32_t ImageWidth, int32_t ImageHeight,
                                                           TIELocation ImageLocation) {
  auto channel = std::make_unique<TIEBitmap>();
  channel->fBitmapOwner = TIEStorageOwner::Container;
  channel->fMemoryOwner = TIEStorageOwner::Container;
  channel->fIsAlpha = true;
  channel->fLocation = ImageLocation == ieTBitmap ? ieMemory : ImageLocation;
  channel->Allocate(ImageWidth, ImageHeight, ie8g, 255.0, 255);
  return channel;
}

TIEBitmap* TIEBitmap::EnsureAlphaChannel() {
  if (fIsAlpha) return nullptr;
  if (!fAlphaChannel) {
    auto channel = CreateAsAlphaChannel(Width(), Height(), fLocation);
    // Callers write the channel's rows at once: a channel without storage for
    // an image that has pixels would hand them null rows.
    if (channel->IsEmpty() && !IsEmpty()) throw EIEException("Not enough memory for the alpha channel");
    fAlphaChannel = std::move(channel);
  }
  return fAlphaChannel.get();
}

TIEBitmap* TIEBitmap::AlphaChannel() {
  SetAlphaLocation(iaAlphaChannel);
  return EnsureAlphaChannel();
}

TIEBitmap* TIEBitmap::AlphaChannelOpt() { return fAlphaChannel.get(); }

bool TIEBitmap::HasAlphaChannel(bool Validate) {
  if (Validate && fAlphaChannel && fAlphaChannel->SyncFull()) fAlphaChannel.reset();
  return fAlphaChannel != nullptr;
}

void TIEBitmap::ReplaceAlphaChannel(std::unique_ptr<TIEBitmap> Value) {
  if (Value && Value.get() == fAlphaChannel.get()) {
    // The caller handed back the channel this image already owns.
    (void)Value.release();
    return;
  }
  if (Value) Value->fIsAlpha = true;
  fAlphaChannel = std::move(Value);
  Changed();
}

std::unique_ptr<TIEBitmap> TIEBitmap::DetachAlphaChannel(bool CreateIfNotExists) {
  if (CreateIfNotExists) AlphaChannel();
  std::unique_ptr<TIEBitmap> channel = std::move(fAlphaChannel);
  if (channel) Changed();
  return channel;
}

void TIEBitmap::RemoveAlphaChannel(bool Merge, TColor BackgroundColor) {
  if (fIsAlpha || !fAlphaChannel) return;
  if (Merge) BlendOverBackground(BackgroundColor);
  fAlphaChannel.reset();
  Changed();
}

void TIEBitmap::BlendOverBackground(TColor Color) {
  if (PixelFormat() != ie24RGB || !fAlphaChannel) return;
  const TRGB background = TColorToRGB(Color);
  // The channel itself when it has the image's size, else a resampled copy.
  TIEBitmap* alpha = AlphaAtImageSize(fAlphaChannel.get(), Width(), Height());
  // c + floor(a (c - k) / 256): the established blend, kept so that merged
  // images match what earlier versions produced (an opaque pixel brighter
  // than the background loses one level: 100 over black gives 99).
  auto blend = [](int32_t c, int32_t k, int32_t a) {
    const int32_t d = a * (c - k);
    return uint8_t(k + (d >= 0 ? d / 256 : -((-d + 255) / 256)));
  };
  ForEachPixelWithAlpha(this, alpha, Width(), Height(), [&](TRGB& p, uint8_t a) {
    p.r = blend(p.r, background.r, a);
    p.g = blend(p.g, background.g, a);
    p.b = blend(p.b, background.b, a);
  });
}

void TIEBitmap::SyncAlphaChannel(bool AntiAlias, bool ClearHiddenContent) {
  if (fAlphaChannel || AlphaLocation() == iaRGBA) {
    TIEBitmap* alpha = AlphaChannel();
    if (!alpha) return;
    alpha->SetPixelFormat(ie8g);
    if (alpha->Width() != Width() || alpha->Height() != Height())
      alpha->Resample(Width(), Height(), AntiAlias ? rfBicubic : rfNone, false, false);
    alpha->SyncFull();
    if (ClearHiddenContent && PixelFormat() == ie24RGB) {
      ForEachPixelWithAlpha(this, alpha, std::min(Width(), alpha->Width()), std::min(Height(), alpha->Height()),
                            [](TRGB& p, uint8_t a) {
                              if (a == 0) p = TRGB{0, 0, 0};
                            });
    }
  } else if (!ClearHiddenContent) {
    AlphaChannel();
  }
}

TIEAlphaLocation TIEBitmap::AlphaLocation() {
  if (fAlphaLocation == iaRGBA && PixelFormat() != ie32RGB) fAlphaLocation = iaAlphaChannel;
  return fAlphaLocation;
}

void TIEBitmap::SetAlphaLocation(TIEAlphaLocation Value) {
  if (fIsAlpha || Value == fAlphaLocation) return;
  if (Value == iaAlphaChannel) {
    if (PixelFormat() == ie32RGB) SynchronizeRGBA(true, false);
  } else if (Width() > 0 && Height() > 0) {
    SetPixelFormat(ie32RGB);
    if (fAlphaChannel && !fAlphaChannel->SyncFull()) SynchronizeRGBA(false, true);
  }
  fAlphaLocation = Value;
}

void TIEBitmap::SetColorFromAlpha(int32_t MinAlpha, int32_t MaxAlpha, const TRGB& RGB) {
  if (PixelFormat() != ie24RGB || !fAlphaChannel) return;
  // A channel of another size is not read past its own rows.
  ForEachPixelWithAlpha(this, fAlphaChannel.get(), std::min(Width(), fAlphaChannel->Width()),
                        std::min(Height(), fAlphaChannel->Height()), [&](TRGB& p, uint8_t a) {
                          if (a >= MinAlpha && a <= MaxAlpha) p = RGB;
                        });
}

void TIEBitmap::SetColorFromAlpha(int32_t MinAlpha, int32_t MaxAlpha, TColor Color) {
  SetColorFromAlpha(MinAlpha, MaxAlpha, TColorToRGB(Color));
}

bool TIEBitmap::SyncFull() {
  fFull = true;
  const int64_t bytes = PixelBytes(this);
  const int32_t height = Height();
  const TIEDataAccess access = fAccess;
  fAccess = iedRead;
  for (int32_t y = 0; y < height && fFull; ++y) {
    auto* row = static_cast<const uint8_t*>(GetScanline(y));
    if (!row) continue;
    for (int64_t i = 0; i < bytes; ++i)
      if (row[i] != 255) {
        fFull = false;
        break;
      }
  }
  UnmapAllRows();
  fAccess = access;
  return fFull;
}

void TIEBitmap::SynchronizeRGBA(bool RGBAtoAlpha, bool UpdatePixelFormat) {
  if (RGBAtoAlpha) {
    fAlphaLocation = iaAlphaChannel;
    TIEBitmap* alpha = AlphaChannel();
    if (!alpha) return;
    if (alpha->Width() != Width() || alpha->Height() != Height()) SyncAlphaChannel(true, false);
    if (PixelFormat() == ie32RGB) {
      alpha->fFull = true;
      const int32_t width = std::min(Width(), alpha->Width());
      const int32_t height = std::min(Height(), alpha->Height());
      for (int32_t y = 0; y < height; ++y) {
        auto* src = static_cast<const TRGBA*>(GetScanline(y));
        if (!src) continue;
        std::vector<uint8_t> a(static_cast<size_t>(width));
        for (int32_t x = 0; x < width; ++x) a[size_t(x)] = src[x].a;
        auto* dst = static_cast<uint8_t*>(alpha->GetScanline(y));
        if (!dst) continue;
        std::memcpy(dst, a.data(), a.size());
        if (alpha->fFull && std::any_of(a.begin(), a.end(), [](uint8_t v) { return v != 255; }))
          alpha->fFull = false;
      }
      alpha->UnmapAllRows();
      if (UpdatePixelFormat) SetPixelFormat(ie24RGB);
    }
  } else {
    if (UpdatePixelFormat) SetPixelFormat(ie32RGB);
    if (PixelFormat() == ie32RGB) {
      TIEBitmap* channel = EnsureAlphaChannel();
      if (!channel) return;
      TIEBitmap* alpha = AlphaAtImageSize(channel, Width(), Height());
      const int32_t width = Width();
      const int32_t height = Height();
      for (int32_t y = 0; y < height; ++y) {
        auto* src = static_cast<const uint8_t*>(alpha->GetScanline(y));
        if (!src) continue;
        std::vector<uint8_t> a(src, src + width);
        auto* dst = static_cast<TRGBA*>(GetScanline(y));
        if (!dst) continue;
        for (int32_t x = 0; x < width; ++x) dst[x].a = a[size_t(x)];
      }
      alpha->UnmapAllRows();
    }
  }
  UnmapAllRows();
  Changed();
}

void TIEBitmap::SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha) {
  // One worker for the container and the processing object's command.
  SetAlphaOfColorRange(this, 0, 0, Width(), Height(), MinColor, MaxColor, Alpha, TIEProgressEvent(), nullptr);
  Changed();
}

void TIEBitmap::SetTransparentColors(TColor MinColor, TColor MaxColor, int32_t Alpha) {
  SetTransparentColors(TColorToRGB(MinColor), TColorToRGB(MaxColor), Alpha);
}

void TIEBitmap::SetTransparentColors(const TRGB& Color, int32_t Tolerance, int32_t Alpha) {
  SetTransparentColors(OffsetRGB(Color, -Tolerance), OffsetRGB(Color, Tolerance), Alpha);
}
