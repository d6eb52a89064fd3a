// Row colour-space conversion: through the image's ICC profile when colour
// management applies, else per pixel by the pair of layouts.
#include "imaging/container/color_rows.h"

#include "imaging/container/cmyk_conversion.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/cielab_conversion.h"
#include "imaging/pixel/color_conversion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {


uint16_t ReadWord(const uint8_t* p) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}

void WriteWord(uint8_t* p, uint16_t w) { std::memcpy(p, &w, 2); }

void Put(uint8_t* out, const TRGB& c) {
  out[0] = c.b;
  out[1] = c.g;
  out[2] = c.r;
}

TRGB Get(const uint8_t* in) { return TRGB{in[0], in[1], in[2]}; }

void PutGray(uint8_t* out, uint8_t v) { out[0] = out[1] = out[2] = v; }

// The grey of one b, g, r pixel with the given percentages. Weights are
// settings anyone may change, so the sum is made in 64 bits; the caller keeps
// the low bits it stores.
int64_t Gray(const uint8_t* bgr, int32_t cR, int32_t cG, int32_t cB) {
  return (int64_t(bgr[2]) * cR + int64_t(bgr[1]) * cG + int64_t(bgr[0]) * cB) / 100;
}

// The profile conversion: true when it converted the row.
bool ConvertThroughProfile(void* in, TIECMSColorSpace inSpace, void* out, TIECMSColorSpace outSpace, int32_t width,
                           const TIEColorRowProfiles& profiles) {
  TIEICC* profile = profiles.InputICCProfile;
  if (profiles.DefaultICCProfile != nullptr && (profile == nullptr || !profile->IsValid()))
    profile = profiles.DefaultICCProfile;
  if (!IEGetGlobalSettings()->EnableCMS()) return false;
  if (profile == nullptr || !profile->IsValid() || profile->IsApplied()) return false;
  TIEICC* output = profiles.OutputICCProfile ? profiles.OutputICCProfile() : nullptr;
  if (output == nullptr || !output->IsValid() || !profile->CheckTransform(inSpace)) return false;
  return profile->Transform(output, inSpace, outSpace, 0, 0, in, out, width);
}

void ConvertFromBGR(const uint8_t* in, uint8_t* out, TIECMSColorSpace outSpace, int32_t width) {
  switch (outSpace) {
    case iecmsBGR:
      std::memmove(out, in, size_t(width) * 3);
      break;
    case iecmsCMYK:
      IERGBRowToCMYK(in, out, width);
      break;
    case iecmsCIELab:
      for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
        const TCIELab lab = RGBToCIELab(Get(in));
        out[0] = lab.l;
        out[1] = static_cast<uint8_t>(lab.a);
        out[2] = static_cast<uint8_t>(lab.b);
      }
      break;
    case iecmsGray8:
    case iecmsGray16: {
      int32_t cR = 0, cG = 0, cB = 0;
      IEGetGlobalSettings()->GetColorToGrayCoefficients(cR, cG, cB);
      if (outSpace == iecmsGray8) {
        for (int32_t x = 0; x < width; ++x, in += 3) out[x] = static_cast<uint8_t>(Gray(in, cR, cG, cB));
      } else {
        for (int32_t x = 0; x < width; ++x, in += 3)
          WriteWord(out + 2 * x, static_cast<uint16_t>(uint64_t(Gray(in, cR, cG, cB)) << 8));
      }
      break;
    }
    default:
      break;
  }
}

// Ink bytes (0 = no ink) become the container's convention in the input row
// itself, then go through the CMYK row conversion in blocks.
void ConvertCMYK6(uint8_t* in, uint8_t* out, int32_t width) {
  constexpr int32_t kBlock = 256;
  uint8_t cmyk[kBlock * 4];
  for (int32_t done = 0; done < width; done += kBlock) {
    const int32_t n = std::min(kBlock, width - done);
    uint8_t* src = in + size_t(done) * 6;
    for (int32_t i = 0; i < n; ++i, src += 6)
      for (int c = 0; c < 4; ++c) {
        src[c] = static_cast<uint8_t>(255 - src[c]);
        cmyk[4 * i + c] = src[c];
      }
    IECMYKRowToRGB(cmyk, out + size_t(done) * 3, n, nullptr);
  }
}

void ConvertToBGR(uint8_t* in, TIECMSColorSpace inSpace, uint8_t* out, int32_t width) {
  switch (inSpace) {
    case iecmsRGB:
      for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
        const uint8_t r = in[0], g = in[1], b = in[2];
        out[0] = b;
        out[1] = g;
        out[2] = r;
      }
      break;
    case iecmsCMYK:
      IECMYKRowToRGB(in, out, width, nullptr);
      break;
    case iecmsCMYK6:
      ConvertCMYK6(in, out, width);
      break;
    case iecmsCIELab:
      for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
        const TCIELab lab{in[0], static_cast<int8_t>(in[1]), static_cast<int8_t>(in[2])};
        Put(out, CIELabToRGB(lab));
      }
      break;
    case iecmsGray8:
      for (int32_t x = 0; x < width; ++x, out += 3) PutGray(out, in[x]);
      break;
    case iecmsGray16:
      for (int32_t x = 0; x < width; ++x, out += 3) PutGray(out, static_cast<uint8_t>(ReadWord(in + 2 * x) >> 8));
      break;
    case iecmsRGB48:
      for (int32_t x = 0; x < width; ++x, in += 6, out += 3) {
        const TRGB c{static_cast<uint8_t>(ReadWord(in + 4) >> 8), static_cast<uint8_t>(ReadWord(in + 2) >> 8),
                     static_cast<uint8_t>(ReadWord(in) >> 8)};
        Put(out, c);
      }
      break;
    case iecmsRGB48_SE:
      for (int32_t x = 0; x < width; ++x, in += 6, out += 3) Put(out, TRGB{in[4], in[2], in[0]});
      break;
    case iecmsYCBCR:
      for (int32_t x = 0; x < width; ++x, in += 3, out += 3) Put(out, YCbCrToRGB(in[0], in[1], in[2]));
      break;
    case iecmsBGR:
      ConvertFromBGR(in, out, iecmsBGR, width);
      break;
  }
}

}  // namespace

void IEConvertColorRowWithProfiles(void* InputScanline, TIECMSColorSpace InputColorSpace, void* OutputScanline,
                                   TIECMSColorSpace OutputColorSpace, int32_t ImageWidth,
                                   const TIEColorRowProfiles* Profiles) {
  if (InputScanline == nullptr || OutputScanline == nullptr || ImageWidth <= 0) return;
  if (Profiles != nullptr &&
      ConvertThroughProfile(InputScanline, InputColorSpace, OutputScanline, OutputColorSpace, ImageWidth, *Profiles))
    return;
  auto* in = static_cast<uint8_t*>(InputScanline);
  auto* out = static_cast<uint8_t*>(OutputScanline);
  if (OutputColorSpace == iecmsBGR)
    ConvertToBGR(in, InputColorSpace, out, ImageWidth);
  else if (InputColorSpace == iecmsBGR)
    ConvertFromBGR(in, out, OutputColorSpace, ImageWidth);
}

void IEConvertColorRow(void* InputScanline, TIECMSColorSpace InputColorSpace, void* OutputScanline,
                       TIECMSColorSpace OutputColorSpace, int32_t ImageWidth, TIOParams* IOParams) {
  if (IOParams != nullptr) {
    TIEColorRowProfiles profiles;
    profiles.InputICCProfile = IOParams->InputICCProfileOrNull();
    profiles.DefaultICCProfile = IOParams->DefaultICCProfileOrNull();
    profiles.OutputICCProfile = [IOParams] { return IOParams->OutputICCProfile(); };
    IEConvertColorRowWithProfiles(InputScanline, InputColorSpace, OutputScanline, OutputColorSpace, ImageWidth,
                                  &profiles);
  } else {
    IEConvertColorRowWithProfiles(InputScanline, InputColorSpace, OutputScanline, OutputColorSpace, ImageWidth,
                                  nullptr);
  }
}

