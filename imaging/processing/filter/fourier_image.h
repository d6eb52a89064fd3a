// TIEFtImage: the two-dimensional discrete Fourier transform of an image,
// one complex plane per colour channel (or one of the grey level), kept
// centred (the zero frequency at (N div 2, N div 2) of the N x N square).
// It can be edited in the frequency domain, shown as a log-scaled spectrum
// and turned back into a bitmap. The transform is an in-place radix-2 FFT
// over rows and then columns, scaled by 1 / sqrt(N) in both directions, so
// that a forward and an inverse transform give the input back.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIEBitmap;
class TIEMask;

enum TIEFtImageType : int32_t { ieitUnknown = 0, ieitRGB = 1, ieitGrayscale = 2 };

// Pointers to the values at one position of every plane; null for the
// planes that were not built.
struct TIEComplexColor {
  float* real_Red = nullptr;
  float* imag_Red = nullptr;
  float* real_Blue = nullptr;
  float* imag_Blue = nullptr;
  float* real_Green = nullptr;
  float* imag_Green = nullptr;
  float* imag_gray = nullptr;
  float* real_gray = nullptr;
};

// One N x N complex plane: each row holds the N real parts followed by the
// N imaginary parts.
struct TIEComplexPlane {
  int32_t N = 0;
  std::vector<float> Values;
  float* Row(int32_t Y) { return Values.data() + size_t(Y) * size_t(2 * N); }
  const float* Row(int32_t Y) const { return Values.data() + size_t(Y) * size_t(2 * N); }
};

class TIEFtImage : public TObject {
 public:
  // The largest side of the square the transform works on: larger images
  // are refused ("Image too large for the Fourier transform") rather than
  // allocating gigabytes; CalcSuitableSourceSize proposes a size that fits.
  static constexpr int32_t kMaxComplexSide = 4096;

  TIEFtImage() = default;
  TIEFtImage(const TIEFtImage&) = delete;
  TIEFtImage& operator=(const TIEFtImage&) = delete;

  // A smaller source size for the transform: the longer side becomes
  // max(side div 3, 128), the other keeps the aspect ratio.
  static void CalcSuitableSourceSize(int32_t OrigWidth, int32_t OrigHeight, int32_t& NewWidth, int32_t& NewHeight);
  // The smallest power of two not below the larger side.
  static void CalcFFTImageSize(int32_t ImageWidth, int32_t ImageHeight, int32_t& FFTImageWidthHeight);

  // The planes of the ie24RGB bitmap fOrigBitmap (any other format is made
  // ie24RGB on a copy). ImageType other than ieitRGB and ieitGrayscale, or
  // an empty bitmap, builds no plane.
  void BuildFT(TIEBitmap* fOrigBitmap, TIEFtImageType ImageType);
  // The inverse transform into Bitmap (ie24RGB at the source's size; an
  // alpha channel is kept, resized to that size).
  void BuildBitmap(TIEBitmap* Bitmap);
  // The log-scaled amplitude spectrum, N x N ie24RGB.
  void GetFTImage(TIEBitmap* Bitmap);

  // Zeroes the frequencies within (HiPass) or beyond (LoPass) radius of the
  // centre in every plane.
  void HiPass(int32_t radius);
  void LoPass(int32_t radius);
  // Sets the inclusive zone, clipped to the square, to (vreal, vimag).
  void ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float vreal, float vimag);
  // The points of the mask's rectangle (clipped to the square) whose mask
  // value is above 0.
  void ClearZone(TIEMask* mask, float vreal, float vimag);
  // Pointers into the planes at column x, row y; all null outside the square.
  TIEComplexColor GetComplexImage(int32_t x, int32_t y);

  void Assign(const TIEFtImage& Source);

  TIEFtImageType Imagetype() const { return fImageType; }
  int32_t ComplexWidth() const { return FFTN; }
  int32_t ComplexHeight() const { return FFTN; }
  int32_t OrigBitmapWidth() const { return fOrigBitmapWidth; }
  int32_t OrigBitmapHeight() const { return fOrigBitmapHeight; }
  // Where the source lies inside the square.
  int32_t OX() const { return fOX; }
  int32_t OY() const { return fOY; }
  // The planes, null when not built.
  TIEComplexPlane* RedPlane() const { return fftr.get(); }
  TIEComplexPlane* GreenPlane() const { return fftg.get(); }
  TIEComplexPlane* BluePlane() const { return fftb.get(); }
  TIEComplexPlane* GrayPlane() const { return fftgray.get(); }

  TIEProgressEvent OnProgress;

  // One-dimensional transform of Row (2N floats, the tables' size) with
  // direction d: +1 inverse, anything else forward.
  void Transform1D(float* Row, float d);
  // Tables for N points (N a power of two).
  void BuildTables(int32_t N);

 private:
  // Zeroes every coefficient within (Inside) or beyond radius of the centre.
  void ClearByDistance(int32_t radius, bool Inside);
  void Butterflies(float* Row, int32_t Depth, int32_t Offset, float d);
  void Transform2D(TIEComplexPlane& Plane, float d, int32_t PlaneIndex, int32_t PlaneCount);
  std::unique_ptr<TIEComplexPlane> BuildPlane(const std::vector<uint8_t>& Square, int32_t Channel,
                                              int32_t PlaneIndex, int32_t PlaneCount);
  // The planes of the image type, in the order they are transformed.
  std::vector<TIEComplexPlane*> Planes() const;
  void FreePlanes();

  std::vector<double> sintabpt;
  std::vector<double> costab;  // cosines, from the sine table where it holds a quarter turn
  std::vector<int32_t> bittabpt;
  std::vector<int32_t> powers;
  int32_t numpts = 0;
  int32_t nn = 0;
  float direction = -1;
  double scalef = 1;
  int32_t FFTN = 0;
  bool NORMALIZE = false;
  std::unique_ptr<TIEComplexPlane> fftr, fftg, fftb, fftgray;
  int32_t fOX = 0, fOY = 0;
  int32_t fOrigBitmapWidth = 0, fOrigBitmapHeight = 0;
  TIEFtImageType fImageType = ieitUnknown;
};

// The side of the square frequency image the dialogs show for a picture of
// Width x Height: the transform of the suitable source size. Zones and
// disks are given in its coordinates, whatever the transform's own side.
int32_t IEFtDisplaySide(int32_t Width, int32_t Height);

// The high-pass and the low-pass disk of the previews dialog: their radii
// in the coordinates of the frequency image the dialogs show; below 0 the
// disk is left out.
struct TIEFtDisks {
  int32_t HiPass = -1;
  int32_t LoPass = -1;
  bool Any() const { return HiPass >= 0 || LoPass >= 0; }
};
// The form the previews dialog keeps the disks in, as the stored effect's
// FFT selection: "IEFD", then the two radii as 32-bit little-endian signed.
std::vector<uint8_t> IEFtDisksToBytes(const TIEFtDisks& Disks);
// False, with Disks unchanged, for bytes of any other form.
bool IEFtDisksFromBytes(const uint8_t* Data, size_t Size, TIEFtDisks& Disks);

// Clears the disks and the inclusive zone (x1, y1)-(x2, y2) in ft; both are
// given in the coordinates of a frequency image of DisplaySide and scaled to
// the transform's side. x2 < x1 leaves the zone out.
void IEFtEdit(TIEFtImage& ft, int32_t DisplaySide, const TIEFtDisks& Disks, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2);

// Clears the disks and the zone (given as for IEFtEdit, in the coordinates of
// the frequency image the dialogs show for Bitmap) in the transform of the
// ie24RGB Bitmap and turns it back into Bitmap.
void FTEditCore(TIEBitmap* Bitmap, const TIEFtDisks& Disks, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                bool GrayScale, const TIEProgressEvent& OnProgress, TObject* Sender);

// Clears the zone (tx1, ty1)-(tx2, ty2), given in the coordinates of the
// frequency image the dialogs show (the transform of the suitable source
// size), in the transform of Bitmap and turns it back into Bitmap.
void FTClearZoneCore(TIEBitmap* Bitmap, int32_t tx1, int32_t ty1, int32_t tx2, int32_t ty2, bool GrayScale,
                     const TIEProgressEvent& OnProgress, TObject* Sender);
