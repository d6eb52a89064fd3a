// The Fourier transform image: building the centred planes, the radix-2
// transform, the inverse back into a bitmap, the spectrum display and the
// frequency-domain edits.
#include "imaging/processing/filter/fourier_image.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/processing/resample/resample.h"
#include "imaging/processing/engine/row_access.h"
#include "imaging/settings/ie_global_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

// ---- Sizes ----------------------------------------------------------------

void TIEFtImage::CalcSuitableSourceSize(int32_t OrigWidth, int32_t OrigHeight, int32_t& NewWidth,
                                        int32_t& NewHeight) {
  if (OrigWidth > OrigHeight) {
    NewWidth = std::max(OrigWidth / 3, 128);
    NewHeight = int32_t(int64_t(OrigHeight) * NewWidth / OrigWidth);
  } else if (OrigHeight > 0) {
    NewHeight = std::max(OrigHeight / 3, 128);
    NewWidth = int32_t(int64_t(OrigWidth) * NewHeight / OrigHeight);
  } else {
    // Nothing to keep the aspect of.
    NewWidth = 0;
    NewHeight = 0;
  }
}

void TIEFtImage::CalcFFTImageSize(int32_t ImageWidth, int32_t ImageHeight, int32_t& FFTImageWidthHeight) {
  const int64_t side = std::max(ImageWidth, ImageHeight);
  int64_t n = 1;
  while (n < side) n *= 2;
  FFTImageWidthHeight = int32_t(std::min<int64_t>(n, int64_t(1) << 30));
}

// ---- Tables and the one-dimensional transform -----------------------------

void TIEFtImage::BuildTables(int32_t N) {
  numpts = N;
  nn = int32_t(std::trunc(std::log(double(N)) / std::log(2.0) + 0.5));
  scalef = 1.0 / std::sqrt(double(N));
  powers.resize(size_t(nn) + 1);
  for (int32_t k = 0; k <= nn; ++k) powers[size_t(k)] = int32_t(std::trunc(std::pow(2.0, k) + 0.5));
  sintabpt.resize(size_t(N));
  costab.resize(size_t(N));
  bittabpt.resize(size_t(N));
  for (int32_t k = 0; k < N; ++k) sintabpt[size_t(k)] = std::sin(k * 6.283185307179587 / N);
  for (int32_t k = 0; k < N; ++k) {
    // A quarter turn of the sine table is the cosine only when N holds one:
    // for N = 2 it would give a cosine of 0 and a wrong transform.
    costab[size_t(k)] = N >= 4 ? sintabpt[size_t((k + N / 4) % N)] : std::cos(k * 6.283185307179587 / N);
    int32_t r = 0;
    for (int32_t b = 0; b < nn; ++b)
      if (k & (1 << b)) r |= 1 << (nn - 1 - b);
    bittabpt[size_t(k)] = r;
  }
}

void TIEFtImage::Butterflies(float* Row, int32_t Depth, int32_t Offset, float d) {
  const int32_t N = numpts;
  const int32_t span = powers[size_t(nn - Depth)];
  const int32_t t = bittabpt[size_t(Offset / span)];
  const float s = float(sintabpt[size_t(t)]) * d;
  const float c = float(costab[size_t(t)]);
  float* re = Row;
  float* im = Row + N;
  for (int32_t i = Offset; i < Offset + span; ++i) {
    const float ur = re[i], ui = im[i];
    const float vr = re[i + span], vi = im[i + span];
    const float wr = vr * c - vi * s;
    const float wi = vr * s + vi * c;
    re[i] = ur + wr;
    im[i] = ui + wi;
    re[i + span] = ur - wr;
    im[i + span] = ui - wi;
  }
  if (Depth < nn) {
    Butterflies(Row, Depth + 1, Offset, d);
    Butterflies(Row, Depth + 1, Offset + span, d);
  }
}

void TIEFtImage::Transform1D(float* Row, float d) {
  const int32_t N = numpts;
  if (N < 1) return;
  direction = d == 1 ? 1.0f : -1.0f;
  if (nn >= 1) Butterflies(Row, 1, 0, direction);
  for (int32_t i = 0; i < N; ++i) {
    const int32_t j = bittabpt[size_t(i)];
    if (i >= j) continue;
    std::swap(Row[i], Row[j]);
    std::swap(Row[N + i], Row[N + j]);
  }
  const float f = float(scalef);
  for (int32_t i = 0; i < 2 * N; ++i) Row[i] *= f;
}

void TIEFtImage::Transform2D(TIEComplexPlane& Plane, float d, int32_t PlaneIndex, int32_t PlaneCount) {
  const int32_t N = Plane.N;
  if (N != numpts) BuildTables(N);
  for (int32_t y = 0; y < N; ++y) Transform1D(Plane.Row(y), d);
  std::vector<float> work(size_t(2 * N));
  const double f = 100.0 / (double(N) * PlaneCount);
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      const float* r = Plane.Row(y);
      work[size_t(y)] = r[x];
      work[size_t(N + y)] = r[N + x];
    }
    Transform1D(work.data(), d);
    for (int32_t y = 0; y < N; ++y) {
      float* r = Plane.Row(y);
      r[x] = work[size_t(y)];
      r[N + x] = work[size_t(N + y)];
    }
    if (OnProgress) OnProgress(this, int32_t(std::trunc(f * x + f * PlaneIndex * N)));
  }
}

// ---- Building ---------------------------------------------------------------

std::vector<TIEComplexPlane*> TIEFtImage::Planes() const {
  std::vector<TIEComplexPlane*> planes;
  for (TIEComplexPlane* p : {fftr.get(), fftg.get(), fftb.get(), fftgray.get()})
    if (p) planes.push_back(p);
  return planes;
}

void TIEFtImage::FreePlanes() {
  fftr.reset();
  fftg.reset();
  fftb.reset();
  fftgray.reset();
}

std::unique_ptr<TIEComplexPlane> TIEFtImage::BuildPlane(const std::vector<uint8_t>& Square, int32_t Channel,
                                                        int32_t PlaneIndex, int32_t PlaneCount) {
  const int32_t N = FFTN;
  auto plane = std::make_unique<TIEComplexPlane>();
  plane->N = N;
  plane->Values.assign(proc_rows::PlaneSize(N, 2 * int64_t(N), 1), 0.0f);
  int32_t cr = 0, cg = 0, cb = 0;
  if (Channel < 0) IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  float maxValue = 1;
  for (int32_t y = 0; y < N; ++y) {
    const uint8_t* s = Square.data() + size_t(y) * size_t(N) * 3;
    float* re = plane->Row(y);
    for (int32_t x = 0; x < N; ++x) {
      const uint8_t* p = s + size_t(x) * 3;
      const int32_t v = Channel >= 0 ? p[Channel] : (p[2] * cr + p[1] * cg + p[0] * cb) / 100;
      re[x] = float(v);
      maxValue = std::max(maxValue, float(v));
    }
  }
  for (int32_t y = 0; y < N; ++y) {
    float* r = plane->Row(y);
    for (int32_t x = 0; x < N; ++x) {
      if (NORMALIZE) r[x] /= maxValue;
      // (-1)^(x + y) moves the zero frequency to the middle of the square.
      if ((x + y) & 1) {
        r[x] = -r[x];
        r[N + x] = -r[N + x];
      }
    }
  }
  Transform2D(*plane, -1, PlaneIndex, PlaneCount);
  return plane;
}

void TIEFtImage::BuildFT(TIEBitmap* fOrigBitmap, TIEFtImageType ImageType) {
  fImageType = ImageType;
  FreePlanes();
  if (!fOrigBitmap || fOrigBitmap->Width() < 1 || fOrigBitmap->Height() < 1) {
    FFTN = 0;
    fOrigBitmapWidth = fOrigBitmapHeight = fOX = fOY = 0;
    return;
  }
  const int32_t w = fOrigBitmap->Width(), h = fOrigBitmap->Height();
  int32_t N = 0;
  CalcFFTImageSize(w, h, N);
  if (N > kMaxComplexSide) throw EIEException("Image too large for the Fourier transform");
  // The source in 24 bits, placed in the middle of a black N x N square.
  TIEBitmap converted;
  TIEBitmap* source = fOrigBitmap;
  if (source->PixelFormat() != ie24RGB) {
    converted.Assign(fOrigBitmap);
    converted.SetPixelFormat(ie24RGB);
    source = &converted;
  }
  fOrigBitmapWidth = w;
  fOrigBitmapHeight = h;
  fOX = (N - w) / 2;
  fOY = (N - h) / 2;
  std::vector<uint8_t> square(proc_rows::PlaneSize(N, N, 3), 0);
  ForEachRow(source, 0, h, TRowUse::kRead, [&](uint8_t* s, int32_t y) {
    std::memcpy(square.data() + (size_t(y + fOY) * size_t(N) + size_t(fOX)) * 3, s, size_t(w) * 3);
  });
  FFTN = N;
  if (N != numpts) BuildTables(N);
  NORMALIZE = true;
  if (ImageType == ieitRGB) {
    fftr = BuildPlane(square, 2, 0, 3);
    fftg = BuildPlane(square, 1, 1, 3);
    fftb = BuildPlane(square, 0, 2, 3);
  } else if (ImageType == ieitGrayscale) {
    fftgray = BuildPlane(square, -1, 0, 1);
  }
  NORMALIZE = false;
}

// ---- Back to pixels -----------------------------------------------------------

void TIEFtImage::BuildBitmap(TIEBitmap* Bitmap) {
  if (!Bitmap) return;
  std::unique_ptr<TIEBitmap> alpha = Bitmap->DetachAlphaChannel(false);
  Bitmap->Allocate(fOrigBitmapWidth, fOrigBitmapHeight, ie24RGB, -1, 255);
  // The alpha channel follows the new size; one that cannot be resized is dropped.
  if (alpha && fOrigBitmapWidth > 0 && fOrigBitmapHeight > 0 && alpha->Width() > 0 && alpha->Height() > 0) {
    auto resized = TIEBitmap::CreateAsAlphaChannel(fOrigBitmapWidth, fOrigBitmapHeight, ieMemory);
    if (resized->PixelFormat() == alpha->PixelFormat()) {
      IEStretchNearest(alpha.get(), resized.get(), nullptr, nullptr);
      Bitmap->ReplaceAlphaChannel(std::move(resized));
    }
  }
  const int32_t N = FFTN;
  const std::vector<TIEComplexPlane*> planes = Planes();
  if (planes.empty() || N < 1) {
    // No transform: the image stays black.
    ForEachRow(Bitmap, 0, Bitmap->Height(), TRowUse::kWrite,
               [&](uint8_t* d, int32_t) { std::memset(d, 0, size_t(Bitmap->Width()) * 3); });
    return;
  }
  // Per plane: the stretched absolute real parts of the inverse transform.
  std::vector<std::vector<float>> values;
  for (size_t p = 0; p < planes.size(); ++p) {
    TIEComplexPlane copy = *planes[p];
    Transform2D(copy, 1, int32_t(p), int32_t(planes.size()));
    std::vector<float> v(size_t(N) * size_t(N));
    float lo = 0, hi = 0;
    for (int32_t y = 0; y < N; ++y) {
      const float* r = copy.Row(y);
      for (int32_t x = 0; x < N; ++x) {
        const float a = std::fabs(r[x]);
        v[size_t(y) * size_t(N) + size_t(x)] = a;
        if ((x == 0 && y == 0) || a < lo) lo = a;
        if ((x == 0 && y == 0) || a > hi) hi = a;
      }
    }
    const float k = hi > lo ? 255.0f / (hi - lo) : 0.0f;
    for (float& a : v) a = (a - lo) * k;
    values.push_back(std::move(v));
  }
  const bool gray = fImageType == ieitGrayscale || values.size() == 1;
  ForEachRow(Bitmap, 0, Bitmap->Height(), TRowUse::kWrite, [&](uint8_t* d, int32_t y) {
    const size_t base = size_t(y + fOY) * size_t(N) + size_t(fOX);
    for (int32_t x = 0; x < Bitmap->Width(); ++x) {
      uint8_t* px = d + size_t(x) * 3;
      const size_t i = base + size_t(x);
      auto byteOf = [](float v) { return uint8_t(std::clamp(int32_t(std::trunc(v)), 0, 255)); };
      if (gray) {
        px[0] = px[1] = px[2] = byteOf(values[0][i]);
      } else {
        px[2] = byteOf(values[0][i]);
        px[1] = byteOf(values[1][i]);
        px[0] = byteOf(values[2][i]);
      }
    }
  });
}

void TIEFtImage::GetFTImage(TIEBitmap* Bitmap) {
  if (!Bitmap) return;
  const int32_t N = FFTN;
  Bitmap->Allocate(N, N, ie24RGB, 0, 255);
  const std::vector<TIEComplexPlane*> planes = Planes();
  const bool gray = fImageType == ieitGrayscale || planes.size() == 1;
  for (size_t p = 0; p < planes.size(); ++p) {
    std::vector<float> L(size_t(N) * size_t(N));
    float lo = 0, hi = 0;
    for (int32_t y = 0; y < N; ++y) {
      const float* r = planes[p]->Row(y);
      for (int32_t x = 0; x < N; ++x) {
        const float re = r[x], im = r[N + x];
        const float m = std::sqrt(re * re + im * im);
        const float l = m == 0 ? 0.0f : std::log(std::sqrt(m));
        L[size_t(y) * size_t(N) + size_t(x)] = l;
        if ((x == 0 && y == 0) || l < lo) lo = l;
        if ((x == 0 && y == 0) || l > hi) hi = l;
      }
    }
    if (std::fabs(lo) < 1e-5f) lo = 0;
    const int32_t channel = p == 0 ? 2 : p == 1 ? 1 : 0;
    ForEachRow(Bitmap, 0, N, TRowUse::kWrite, [&](uint8_t* d, int32_t y) {
      for (int32_t x = 0; x < N; ++x) {
        const float l = L[size_t(y) * size_t(N) + size_t(x)];
        const int32_t v = hi != lo ? std::clamp(int32_t(std::trunc((l - lo) * 255 / (hi - lo))), 0, 255) : 0;
        uint8_t* px = d + size_t(x) * 3;
        if (gray)
          px[0] = px[1] = px[2] = uint8_t(v);
        else
          px[channel] = uint8_t(v);
      }
    });
  }
}

// ---- Frequency-domain edits -----------------------------------------------------

void TIEFtImage::ClearByDistance(int32_t radius, bool Inside) {
  const int32_t N = FFTN, c = N / 2;
  for (TIEComplexPlane* p : Planes())
    for (int32_t i = 0; i < N; ++i) {
      float* r = p->Row(i);
      for (int32_t j = 0; j < N; ++j) {
        const double dist = std::trunc(std::sqrt(double(i - c) * (i - c) + double(j - c) * (j - c)));
        if ((dist <= radius) == Inside) r[j] = r[N + j] = 0;
      }
    }
}

void TIEFtImage::HiPass(int32_t radius) { ClearByDistance(radius, true); }

void TIEFtImage::LoPass(int32_t radius) { ClearByDistance(radius, false); }

void TIEFtImage::ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float vreal, float vimag) {
  const int32_t N = FFTN;
  // The zone is clipped to the square; one wholly outside changes nothing.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, N - 1);
  y2 = std::min(y2, N - 1);
  if (x2 < x1 || y2 < y1) return;
  for (TIEComplexPlane* p : Planes())
    for (int32_t y = y1; y <= y2; ++y) {
      float* r = p->Row(y);
      for (int32_t x = x1; x <= x2; ++x) {
        r[x] = vreal;
        r[N + x] = vimag;
      }
    }
}

void TIEFtImage::ClearZone(TIEMask* mask, float vreal, float vimag) {
  if (!mask || mask->IsEmpty()) return;
  const int32_t N = FFTN;
  const int32_t x1 = std::max(mask->X1(), 0), y1 = std::max(mask->Y1(), 0);
  const int32_t x2 = std::min({mask->X2(), N - 1, mask->Width() - 1});
  const int32_t y2 = std::min({mask->Y2(), N - 1, mask->Height() - 1});
  for (int32_t y = y1; y <= y2; ++y)
    for (int32_t x = x1; x <= x2; ++x) {
      if (mask->GetPixel(x, y) <= 0) continue;
      for (TIEComplexPlane* p : Planes()) {
        float* r = p->Row(y);
        r[x] = vreal;
        r[N + x] = vimag;
      }
    }
}

TIEComplexColor TIEFtImage::GetComplexImage(int32_t x, int32_t y) {
  TIEComplexColor c;
  if (x < 0 || y < 0 || x >= FFTN || y >= FFTN) return c;
  const int32_t N = FFTN;
  if (fftr) {
    c.real_Red = fftr->Row(y) + x;
    c.imag_Red = fftr->Row(y) + N + x;
  }
  if (fftg) {
    c.real_Green = fftg->Row(y) + x;
    c.imag_Green = fftg->Row(y) + N + x;
  }
  if (fftb) {
    c.real_Blue = fftb->Row(y) + x;
    c.imag_Blue = fftb->Row(y) + N + x;
  }
  if (fftgray) {
    c.real_gray = fftgray->Row(y) + x;
    c.imag_gray = fftgray->Row(y) + N + x;
  }
  return c;
}

void TIEFtImage::Assign(const TIEFtImage& Source) {
  if (&Source == this) return;
  FreePlanes();
  auto copy = [](const std::unique_ptr<TIEComplexPlane>& p) {
    return p ? std::make_unique<TIEComplexPlane>(*p) : std::unique_ptr<TIEComplexPlane>();
  };
  fftr = copy(Source.fftr);
  fftg = copy(Source.fftg);
  fftb = copy(Source.fftb);
  fftgray = copy(Source.fftgray);
  FFTN = Source.FFTN;
  fOX = Source.fOX;
  fOY = Source.fOY;
  fOrigBitmapWidth = Source.fOrigBitmapWidth;
  fOrigBitmapHeight = Source.fOrigBitmapHeight;
  fImageType = Source.fImageType;
  if (FFTN > 0) BuildTables(FFTN);
}

int32_t IEFtDisplaySide(int32_t Width, int32_t Height) {
  int32_t sw = 0, sh = 0, n = 0;
  TIEFtImage::CalcSuitableSourceSize(Width, Height, sw, sh);
  TIEFtImage::CalcFFTImageSize(sw, sh, n);
  return n;
}

namespace {

constexpr uint8_t kDisksMagic[4] = {'I', 'E', 'F', 'D'};
constexpr size_t kDisksSize = 12;

void PutInt32(uint8_t* P, int32_t V) {
  const auto u = uint32_t(V);
  for (int i = 0; i < 4; ++i) P[i] = uint8_t(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* P) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(P[i]) << (8 * i);
  return int32_t(u);
}

}  // namespace

std::vector<uint8_t> IEFtDisksToBytes(const TIEFtDisks& Disks) {
  std::vector<uint8_t> out(kDisksSize);
  std::memcpy(out.data(), kDisksMagic, 4);
  PutInt32(out.data() + 4, Disks.HiPass);
  PutInt32(out.data() + 8, Disks.LoPass);
  return out;
}

bool IEFtDisksFromBytes(const uint8_t* Data, size_t Size, TIEFtDisks& Disks) {
  if (!Data || Size != kDisksSize || std::memcmp(Data, kDisksMagic, 4) != 0) return false;
  Disks.HiPass = GetInt32(Data + 4);
  Disks.LoPass = GetInt32(Data + 8);
  return true;
}

void IEFtEdit(TIEFtImage& ft, int32_t DisplaySide, const TIEFtDisks& Disks, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2) {
  if (ft.ComplexWidth() <= 0 || DisplaySide <= 0) return;
  const double s = double(ft.ComplexWidth()) / DisplaySide;
  auto scaled = [s](int32_t v) { return int32_t(std::clamp(std::trunc(v * s), -2147483648.0, 2147483647.0)); };
  if (Disks.HiPass >= 0) ft.HiPass(scaled(Disks.HiPass));
  if (Disks.LoPass >= 0) ft.LoPass(scaled(Disks.LoPass));
  if (x2 >= x1) ft.ClearZone(scaled(x1), scaled(y1), scaled(x2), scaled(y2), 0, 0);
}

void FTEditCore(TIEBitmap* Bitmap, const TIEFtDisks& Disks, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                bool GrayScale, const TIEProgressEvent& OnProgress, TObject* Sender) {
  TIEFtImage ft;
  if (OnProgress) ft.OnProgress = [OnProgress, Sender](TObject*, int32_t per) { OnProgress(Sender, per); };
  ft.BuildFT(Bitmap, GrayScale ? ieitGrayscale : ieitRGB);
  IEFtEdit(ft, IEFtDisplaySide(Bitmap->Width(), Bitmap->Height()), Disks, x1, y1, x2, y2);
  ft.BuildBitmap(Bitmap);
}

void FTClearZoneCore(TIEBitmap* Bitmap, int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale,
                     const TIEProgressEvent& OnProgress, TObject* Sender) {
  FTEditCore(Bitmap, TIEFtDisks{}, tx1, ty1, tx2, ty2, GrayScale, OnProgress, Sender);
}
