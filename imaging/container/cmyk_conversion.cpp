// CMYK <-> RGB by formula or through the built-in CMYK and sRGB profiles.
#include "imaging/container/cmyk_conversion.h"

#include "imaging/settings/ie_global_settings.h"
#include "imaging/metadata/icc_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

// ---- The shared transform pair -------------------------------------------------

enum class PairState : int { Untried, Ready, Unavailable };

std::mutex gPairLock;
std::atomic<PairState> gPairState{PairState::Untried};
// The CMYK object's transform goes to sRGB, the sRGB object's to CMYK.
std::unique_ptr<TIEICC> gCMYKProfile;
std::unique_ptr<TIEICC> gSRGBProfile;

bool UseProfilePath() { return IEGetGlobalSettings()->UseCMYKProfile() && IEPrepareCMYKTransforms(); }

// The engine handle of a profile's prepared transform when it converts the
// given 16-bit layouts, else null. The pair and the render stages prepare
// theirs through TIEICC, whose 16-bit types are these.
cmsHTRANSFORM TransformOf(const TIEICC* Profile, cmsUInt32Number InType, cmsUInt32Number OutType) {
  if (Profile == nullptr || Profile->MSTransform() == nullptr) return nullptr;
  auto* transform = static_cast<cmsHTRANSFORM>(Profile->MSTransform());
  if (cmsGetTransformInputFormat(transform) != InType || cmsGetTransformOutputFormat(transform) != OutType)
    return nullptr;
  return transform;
}

// ---- Per-pixel helpers ---------------------------------------------------------

// Rows pass through the engine in blocks of this many pixels, so the 16-bit
// colour records live on the stack whatever the row's width.
constexpr int32_t kBlock = 256;

uint8_t High(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
uint16_t Expand(uint8_t v) { return static_cast<uint16_t>(v * 257u); }

TRGB FormulaCMYKToRGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k) {
  TRGB out;
  out.r = static_cast<uint8_t>(unsigned(k) * c / 255u);
  out.g = static_cast<uint8_t>(unsigned(k) * m / 255u);
  out.b = static_cast<uint8_t>(unsigned(k) * y / 255u);
  return out;
}

TCMYK FormulaRGBToCMYK(uint8_t r, uint8_t g, uint8_t b) {
  const unsigned k = std::max({r, g, b});
  if (k == 0) return TCMYK{255, 255, 255, 0};
  return TCMYK{static_cast<uint8_t>(r * 255u / k), static_cast<uint8_t>(g * 255u / k),
               static_cast<uint8_t>(b * 255u / k), static_cast<uint8_t>(k)};
}

// One channel moved from d toward t by the weight (at most the full weight).
uint8_t Blend(uint8_t d, uint8_t t, uint32_t w) {
  const int64_t weight = std::min<uint32_t>(w, kIECMYKFullWeight);
  const int64_t step = ((int64_t(t) - int64_t(d)) * weight) >> 18;  // floor: arithmetic shift
  return static_cast<uint8_t>(int64_t(d) + step);
}

// Writes one converted pixel, b, g, r, blended when a weight is given.
void Store(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, const uint32_t* weight) {
  if (weight == nullptr) {
    out[0] = b;
    out[1] = g;
    out[2] = r;
  } else {
    out[0] = Blend(out[0], b, *weight);
    out[1] = Blend(out[1], g, *weight);
    out[2] = Blend(out[2], r, *weight);
  }
}

void FormulaRow(const uint8_t* in, uint8_t* out, int32_t count, const uint32_t* weights) {
  for (int32_t i = 0; i < count; ++i, in += 4, out += 3) {
    const TRGB t = FormulaCMYKToRGB(in[0], in[1], in[2], in[3]);
    Store(out, t.r, t.g, t.b, weights ? weights + i : nullptr);
  }
}

// CMYK ink words in, RGB words out, through a CMYK-to-RGB transform.
void ProfileRow(cmsHTRANSFORM transform, const uint8_t* in, uint8_t* out, int32_t count, const uint32_t* weights) {
  uint16_t ink[kBlock * 4];
  uint16_t rgb[kBlock * 3];
  for (int32_t done = 0; done < count; done += kBlock) {
    const int32_t n = std::min(kBlock, count - done);
    const uint8_t* src = in + size_t(done) * 4;
    for (int32_t i = 0; i < n * 4; ++i) ink[i] = static_cast<uint16_t>(65535u - Expand(src[i]));
    cmsDoTransform(transform, ink, rgb, static_cast<cmsUInt32Number>(n));
    uint8_t* dst = out + size_t(done) * 3;
    for (int32_t i = 0; i < n; ++i)
      Store(dst + 3 * i, High(rgb[3 * i]), High(rgb[3 * i + 1]), High(rgb[3 * i + 2]),
            weights ? weights + done + i : nullptr);
  }
}

void CMYKRow(cmsHTRANSFORM transform, const void* Input, void* Output, int32_t Count, const uint32_t* Weights) {
  if (Input == nullptr || Output == nullptr || Count <= 0) return;
  const auto* in = static_cast<const uint8_t*>(Input);
  auto* out = static_cast<uint8_t*>(Output);
  if (transform != nullptr)
    ProfileRow(transform, in, out, Count, Weights);
  else
    FormulaRow(in, out, Count, Weights);
}

cmsHTRANSFORM SharedCMYKToRGB() { return TransformOf(gCMYKProfile.get(), TYPE_CMYK_16, TYPE_RGB_16); }
cmsHTRANSFORM SharedRGBToCMYK() { return TransformOf(gSRGBProfile.get(), TYPE_RGB_16, TYPE_CMYK_16); }

}  // namespace

bool IEPrepareCMYKTransforms() {
  const PairState state = gPairState.load(std::memory_order_acquire);
  if (state != PairState::Untried) return state == PairState::Ready;
  std::lock_guard<std::mutex> lock(gPairLock);
  if (gPairState.load(std::memory_order_relaxed) != PairState::Untried)
    return gPairState.load(std::memory_order_relaxed) == PairState::Ready;

  auto cmyk = std::make_unique<TIEICC>(false);
  cmyk->Assign_CMYKProfile();
  bool ready = false;
  if (cmyk->IsValid()) {
    auto srgb = std::make_unique<TIEICC>(false);
    srgb->Assign_sRGBProfile();
    ready = srgb->IsValid() && cmyk->InitTransform(srgb.get(), iecmsCMYK, iecmsBGR, 0, 0) &&
            srgb->InitTransform(cmyk.get(), iecmsBGR, iecmsCMYK, 0, 0);
    if (ready) {
      gCMYKProfile = std::move(cmyk);
      gSRGBProfile = std::move(srgb);
      // The row code uses the engine handles directly; both must be of the
      // 16-bit layouts it fills.
      if (SharedCMYKToRGB() == nullptr || SharedRGBToCMYK() == nullptr) {
        gCMYKProfile.reset();
        gSRGBProfile.reset();
        ready = false;
      }
    }
  }
  gPairState.store(ready ? PairState::Ready : PairState::Unavailable, std::memory_order_release);
  return ready;
}

void IEFreeCMYKTransforms() {
  std::lock_guard<std::mutex> lock(gPairLock);
  gCMYKProfile.reset();
  gSRGBProfile.reset();
  gPairState.store(PairState::Untried, std::memory_order_release);
}

TRGB IECMYKToRGB(const TCMYK& Value) {
  if (!UseProfilePath()) return FormulaCMYKToRGB(Value.c, Value.m, Value.y, Value.k);
  const uint8_t in[4] = {Value.c, Value.m, Value.y, Value.k};
  uint8_t out[3];
  ProfileRow(SharedCMYKToRGB(), in, out, 1, nullptr);
  return TRGB{out[0], out[1], out[2]};
}

TCMYK IERGBToCMYK(const TRGB& Value) {
  if (!UseProfilePath()) return FormulaRGBToCMYK(Value.r, Value.g, Value.b);
  TCMYK out;
  IERGBRowToCMYK(&Value, &out, 1);
  return out;
}

void IECMYKRowToRGB(const void* Input, void* Output, int32_t Count, const uint32_t* Weights) {
  CMYKRow(UseProfilePath() ? SharedCMYKToRGB() : nullptr, Input, Output, Count, Weights);
}

void IECMYKRowToRGBWithProfile(const void* Input, void* Output, int32_t Count, const uint32_t* Weights,
                               TIEICC* Profile) {
  CMYKRow(TransformOf(Profile, TYPE_CMYK_16, TYPE_RGB_16), Input, Output, Count, Weights);
}

void IERGBRowToCMYK(const void* Input, void* Output, int32_t Count) {
  if (Input == nullptr || Output == nullptr || Count <= 0) return;
  const auto* in = static_cast<const uint8_t*>(Input);
  auto* out = static_cast<uint8_t*>(Output);
  if (!UseProfilePath()) {
    for (int32_t i = 0; i < Count; ++i, in += 3, out += 4) {
      const TCMYK c = FormulaRGBToCMYK(in[2], in[1], in[0]);
      out[0] = c.c;
      out[1] = c.m;
      out[2] = c.y;
      out[3] = c.k;
    }
    return;
  }
  const cmsHTRANSFORM transform = SharedRGBToCMYK();
  uint16_t rgb[kBlock * 3];
  uint16_t ink[kBlock * 4];
  for (int32_t done = 0; done < Count; done += kBlock) {
    const int32_t n = std::min(kBlock, Count - done);
    const uint8_t* src = in + size_t(done) * 3;
    for (int32_t i = 0; i < n; ++i) {
      rgb[3 * i] = Expand(src[3 * i + 2]);
      rgb[3 * i + 1] = Expand(src[3 * i + 1]);
      rgb[3 * i + 2] = Expand(src[3 * i]);
    }
    cmsDoTransform(transform, rgb, ink, static_cast<cmsUInt32Number>(n));
    uint8_t* dst = out + size_t(done) * 4;
    for (int32_t i = 0; i < n * 4; ++i) dst[i] = static_cast<uint8_t>(255u - High(ink[i]));
  }
}
