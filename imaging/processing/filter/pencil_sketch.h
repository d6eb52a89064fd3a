// Pencil sketch: the picture's colours are quantised to a few levels per
// channel; every level combination the picture needs gets a texture of
// random pencil strokes whose direction, spread and density follow its hue,
// saturation and darkness; each pixel is then coloured from the 27 textures
// around its own quantised colour and darkened where the picture has edges.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/container/ie_bitmap.h"

// The parameters of one run, as the caller gives them.
struct TIEPencilSketchParams {
  bool GrayScale = false;
  int32_t LevelSteps = 2;
  int32_t MaxTextures = 2147483647;
  int32_t EdgeBlurAmount = 4;
  double EdgeAmount = 0.5;
  double LineThickness = 1.0;
  double DarkeningFactor = 0.1;
  double LineAlpha = 0.1;
  double LineDensity = 0.5;
  double Lightness = 4.0;
  bool AntialiasedLines = false;
};

// Raises EIEException for parameters the effect cannot work with:
// "Invalid steps value" (LevelSteps below 2 or above 256), "Invalid line thickness"
// (below 1 or above 1000), "Invalid line alpha" (not above 0 or above 1),
// "Invalid line density" (negative, or so dense against LineAlpha that a
// texture would take more than a thousand marks a pixel), "Invalid darkening
// factor" (outside 0 .. 1), "Invalid lightness value" (below 1) and
// "Invalid edge amount" (not a finite number).
void PencilSketchCheckParams(const TIEPencilSketchParams& P);

// A stroke texture: width x height bytes, row by row; 255 is blank paper.
using TIEStrokeTexture = std::vector<uint8_t>;

class TIEPencilSketch {
 public:
  // Bitmap is the ie24RGB image to change (borrowed).
  TIEPencilSketch(TIEBitmap* Bitmap, const TIEPencilSketchParams& Params, TIEProgressEvent OnProgress,
                  TObject* Sender);
  // The whole effect on the bitmap, in place; the parameters are checked
  // first (PencilSketchCheckParams). Textures that would take more than a
  // gigabyte raise "Not enough memory for the pencil textures" before the
  // bitmap changes.
  void Run();

  // The steps of Run, for those who look inside.
  // The level combinations the picture needs, each the three indices
  // (level + 1) in 0 .. L + 1; L may be lowered to keep within MaxTextures.
  void ComputeRequiredColors();
  const std::vector<TRGB>& RequiredColors() const { return m_requiredColors; }
  int32_t LevelSteps() const { return m_levelSteps; }
  void BuildStrokeTextures();
  const TIEStrokeTexture& Texture(int32_t r, int32_t g, int32_t b) const { return m_textures[Index(r, g, b)]; }
  TRGB TextureColor(int32_t r, int32_t g, int32_t b) const { return m_texturesColor[Index(r, g, b)]; }
  // One value a pixel from the local colour variance.
  std::vector<float> ComputeEdgeMap() const;
  // The colour of pixel p (row by row) from the textures around Color.
  TRGB TexturedColor(size_t p, const TRGB& Color) const;
  double LineLength() const { return m_lineLength; }

 private:
  size_t Index(int32_t r, int32_t g, int32_t b) const {
    const size_t n = size_t(m_levelSteps) + 2;
    return (size_t(r) * n + size_t(g)) * n + size_t(b);
  }

  TIEBitmap* m_bitmap;
  TIEPencilSketchParams m_params;
  int32_t m_levelSteps;
  TIEProgressEvent m_onProgress;
  TObject* m_sender;
  int32_t m_width, m_height;
  std::vector<TRGB> m_srcPixels;
  std::vector<TIEStrokeTexture> m_textures;  // [r][g][b], each index 0 .. L + 1
  std::vector<TRGB> m_texturesColor;
  std::vector<TRGB> m_requiredColors;  // indices in r, g, b
  double m_lineLength;
};

// Random strokes of the given direction, spread, thickness, length and
// density on a blank texture (the process-wide generator draws them).
TIEStrokeTexture GenerateStrokeTexture(int32_t width, int32_t height, double angle, double spread, double thickness,
                                       double length, double density, double alpha, bool antialiased);
// A one-pixel line through both end points; each pixel it marks is
// multiplied by 1 - alpha. Positions count by their index y * width + x:
// a line leaving on the right goes on at the left one row further down.
void DrawStrokeLine(TIEStrokeTexture& Texture, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, double alpha);
// An anti-aliased line of width w; each pixel is multiplied by
// 1 - coverage x alpha.
void DrawThickStrokeLine(TIEStrokeTexture& Texture, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, double w, double alpha);

// A bitmap narrower or shorter than 2 pixels, or not ie24RGB, stays as it is.
void PencilSketchBitmap(TIEBitmap* Bitmap, const TIEPencilSketchParams& Params, const TIEProgressEvent& OnProgress,
                        TObject* Sender);
