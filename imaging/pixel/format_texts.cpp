// Rectangle and pixel-format texts, sample layouts, an 8-bit string from
// bytes.
#include "imaging/pixel/format_texts.h"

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
