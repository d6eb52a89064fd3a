// Optional system interfaces, texts and sample layouts.
#include "imaging/pixel/system_features.h"

#include "imaging/pixel/color_packing.h"

#include <atomic>

namespace {

// Written only by the start-up and shut-down sequence.
std::atomic<bool> gGestureApiLoaded{false};
std::atomic<bool> gGradientFillLoaded{false};

}  // namespace

void LoadGestureApi() {
  // No window library of this desktop exports the gesture functions.
  gGestureApiLoaded = false;
}

void UnloadGestureApi() { gGestureApiLoaded = false; }

bool GestureApiAvailable() { return gGestureApiLoaded; }

bool LoadGradientFillApi() {
  gGradientFillLoaded = true;
  return true;
}

void UnloadGradientFillApi() { gGradientFillLoaded = false; }

TIEGradientVertices GradientFillVertices(const TRect& Rect, TColor Color1, TColor Color2) {
  auto vertex = [](int32_t x, int32_t y, TColor c) {
    const TRGB rgb = TColorToRGB(c);  // resolves system colours
    return TIEGradientVertex{x, y, uint16_t(rgb.r << 8), uint16_t(rgb.g << 8), uint16_t(rgb.b << 8), 0};
  };
  return {vertex(Rect.Left, Rect.Top, Color1), vertex(Rect.Right, Rect.Bottom, Color2)};
}

String RectToText(const TRect& R) {
  return QStringLiteral("(%1, %2, %3, %4)").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom);
}

String PixelFormatToText(TIEPixelFormat PixelFormat) {
  switch (PixelFormat) {
    case ie1g: return QStringLiteral("ie1g");
    case ie8p: return QStringLiteral("ie8p");
    case ie8g: return QStringLiteral("ie8g");
    case ie16g: return QStringLiteral("ie16g");
    case ie24RGB: return QStringLiteral("ie24RGB");
    case ie32f: return QStringLiteral("ie32f");
    case ieCMYK: return QStringLiteral("ieCMYK");
    case ie48RGB: return QStringLiteral("ie48RGB");
    case ieCIELab: return QStringLiteral("ieCIELab");
    case ie32RGB: return QStringLiteral("ie32RGB");
    default: return QStringLiteral("ieNull");
  }
}

void PixelFormatToSampleLayout(TIEPixelFormat PixelFormat, int32_t& BitsPerSample, int32_t& SamplesPerPixel) {
  switch (PixelFormat) {
    case ie1g: BitsPerSample = 1; SamplesPerPixel = 1; break;
    case ie8p:
    case ie8g: BitsPerSample = 8; SamplesPerPixel = 1; break;
    case ie16g: BitsPerSample = 16; SamplesPerPixel = 1; break;
    case ie32f: BitsPerSample = 32; SamplesPerPixel = 1; break;
    case ie32RGB: BitsPerSample = 8; SamplesPerPixel = 4; break;
    default: BitsPerSample = 8; SamplesPerPixel = 3; break;
  }
}

void BitCountToSampleLayout(int32_t BitCount, bool HasAlpha, int32_t& BitsPerSample, int32_t& SamplesPerPixel) {
  switch (BitCount) {
    case 1: BitsPerSample = 1; SamplesPerPixel = 1; break;
    case 4: BitsPerSample = 4; SamplesPerPixel = 1; break;
    case 8: BitsPerSample = 8; SamplesPerPixel = 1; break;
    case 15: BitsPerSample = 5; SamplesPerPixel = 3; break;
    case 32: BitsPerSample = 8; SamplesPerPixel = HasAlpha ? 4 : 3; break;
    default: BitsPerSample = 8; SamplesPerPixel = 3; break;
  }
}

void SetAnsiStringFromBuffer(AnsiString& S, const void* Source, int32_t Length) {
  if (!Source || Length <= 0) {
    S.clear();
    return;
  }
  S.assign(static_cast<const char*>(Source), size_t(Length));
}
