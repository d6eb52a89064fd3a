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

// ---- The shared transforms, one per direction -------------------------------------

// Each direction is made on its first use, apart from the other: building
// one from the CMYK profile's tables costs far more than decoding a
// typical image, and a CMYK JPEG only ever needs the way to RGB.
enum class TransformState : int { Untried, Ready, Unavailable };

struct TSharedTransform {
  std::mutex Lock;
  std::atomic<TransformState> State{TransformState::Untried};
  // Source holds the prepared transform; it keeps a pointer to Target.
  std::unique_ptr<TIEICC> Source;
  std::unique_ptr<TIEICC> Target;
};

TSharedTransform gCMYKToRGB;
TSharedTransform gRGBToCMYK;

// The engine handle of a profile's prepared transform when it converts the
// given 16-bit layouts, else null. The shared transforms and the render stages prepare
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

// Loads a built-in profile into a new object; null when it is not usable.
std::unique_ptr<TIEICC> BuiltInProfile(bool CMYK) {
  auto profile = std::make_unique<TIEICC>(false);
  if (CMYK)
    profile->Assign_CMYKProfile();
  else
    profile->Assign_sRGBProfile();
  if (!profile->IsValid()) return nullptr;
  return profile;
}

// The engine handle of Shared, made on the first call; null when it cannot
// be made (no built-in CMYK profile installed, or the engine refuses it),
// and from then on until it is freed.
cmsHTRANSFORM SharedTransform(TSharedTransform& Shared, bool FromCMYK) {
  const cmsUInt32Number inType = FromCMYK ? TYPE_CMYK_16 : TYPE_RGB_16;
  const cmsUInt32Number outType = FromCMYK ? TYPE_RGB_16 : TYPE_CMYK_16;
  TransformState state = Shared.State.load(std::memory_order_acquire);
  if (state == TransformState::Untried) {
    std::lock_guard<std::mutex> lock(Shared.Lock);
    state = Shared.State.load(std::memory_order_relaxed);
    if (state == TransformState::Untried) {
      std::unique_ptr<TIEICC> source = BuiltInProfile(FromCMYK);
      std::unique_ptr<TIEICC> target = source ? BuiltInProfile(!FromCMYK) : nullptr;
      bool ready = target && source->InitTransform(target.get(), FromCMYK ? iecmsCMYK : iecmsBGR,
                                                   FromCMYK ? iecmsBGR : iecmsCMYK, 0, 0);
      // The row code drives the engine handle directly: it must be of the
      // 16-bit layouts the rows are unpacked into.
      ready = ready && TransformOf(source.get(), inType, outType) != nullptr;
      if (ready) {
        Shared.Source = std::move(source);
        Shared.Target = std::move(target);
      }
      state = ready ? TransformState::Ready : TransformState::Unavailable;
      Shared.State.store(state, std::memory_order_release);
    }
  }
  return state == TransformState::Ready ? TransformOf(Shared.Source.get(), inType, outType) : nullptr;
}

void FreeShared(TSharedTransform& Shared) {
  std::lock_guard<std::mutex> lock(Shared.Lock);
  Shared.Source.reset();
  Shared.Target.reset();
  Shared.State.store(TransformState::Untried, std::memory_order_release);
}

// The transform a row takes: the shared one of its direction when the
// setting asks for profiles and it can be made, else none (the formula).
cmsHTRANSFORM ProfileCMYKToRGB() {
  return IEGetGlobalSettings()->UseCMYKProfile() ? SharedTransform(gCMYKToRGB, true) : nullptr;
}
cmsHTRANSFORM ProfileRGBToCMYK() {
  return IEGetGlobalSettings()->UseCMYKProfile() ? SharedTransform(gRGBToCMYK, false) : nullptr;
}

}  // namespace

bool IEPrepareCMYKTransforms() {
  const bool toRGB = SharedTransform(gCMYKToRGB, true) != nullptr;
  const bool toCMYK = SharedTransform(gRGBToCMYK, false) != nullptr;
  return toRGB && toCMYK;
}

bool IECMYKTransformMade(bool FromCMYK) {
  const TSharedTransform& shared = FromCMYK ? gCMYKToRGB : gRGBToCMYK;
  return shared.State.load(std::memory_order_acquire) == TransformState::Ready;
}

void IEFreeCMYKTransforms() {
  FreeShared(gCMYKToRGB);
  FreeShared(gRGBToCMYK);
}

TRGB IECMYKToRGB(const TCMYK& Value) {
  const cmsHTRANSFORM transform = ProfileCMYKToRGB();
  if (transform == nullptr) return FormulaCMYKToRGB(Value.c, Value.m, Value.y, Value.k);
  const uint8_t in[4] = {Value.c, Value.m, Value.y, Value.k};
  uint8_t out[3];
  ProfileRow(transform, in, out, 1, nullptr);
  return TRGB{out[0], out[1], out[2]};
}

TCMYK IERGBToCMYK(const TRGB& Value) {
  if (ProfileRGBToCMYK() == nullptr) return FormulaRGBToCMYK(Value.r, Value.g, Value.b);
  TCMYK out;
  IERGBRowToCMYK(&Value, &out, 1);
  return out;
}

void IECMYKRowToRGB(const void* Input, void* Output, int32_t Count, const uint32_t* Weights) {
  CMYKRow(ProfileCMYKToRGB(), Input, Output, Count, Weights);
}

void IECMYKRowToRGBWithProfile(const void* Input, void* Output, int32_t Count, const uint32_t* Weights,
                               TIEICC* Profile) {
  CMYKRow(TransformOf(Profile, TYPE_CMYK_16, TYPE_RGB_16), Input, Output, Count, Weights);
}

void IERGBRowToCMYK(const void* Input, void* Output, int32_t Count) {
  if (Input == nullptr || Output == nullptr || Count <= 0) return;
  const auto* in = static_cast<const uint8_t*>(Input);
  auto* out = static_cast<uint8_t*>(Output);
  const cmsHTRANSFORM transform = ProfileRGBToCMYK();
  if (transform == nullptr) {
    for (int32_t i = 0; i < Count; ++i, in += 3, out += 4) {
      const TCMYK c = FormulaRGBToCMYK(in[2], in[1], in[0]);
      out[0] = c.c;
      out[1] = c.m;
      out[2] = c.y;
      out[3] = c.k;
    }
    return;
  }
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
