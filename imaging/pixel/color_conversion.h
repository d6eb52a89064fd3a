// Colour-space conversion of single colours: RGB to and from HSL (doubles
// 0..1), HSV on the 0..99 scale (hue 0..359), HSV on the 0..255 scale, JFIF
// YCbCr and video-range YUV. Stateless; any thread may call.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>

// H, S, L in 0..1; any grey gives H = S = 0.
void RGBToHSL(const TRGB& c, double& H, double& S, double& L);
// H is wrapped by one turn, S and L are clamped to 0..1.
TRGB HSLToRGB(double H, double S, double L);
void HSLToRGB(TRGB& c, double H, double S, double L);
void TColorToHSL(TColor Color, double& H, double& S, double& L);
TColor HSLToTColor(double H, double S, double L);
// One channel of HSLToRGB.
double HueToChannel(double m1, double m2, double h);

// (largest + smallest channel) / 2 on the 0..255 scale.
double RGBLightness(const TRGB& c);

// The smallest and largest of three integers.
void MinMax3(int32_t A, int32_t B, int32_t C, int32_t& Min, int32_t& Max);

// Hue 0..359, saturation and value 0..99.
void RGBToHSV99(const TRGB& c, int32_t& H, int32_t& S, int32_t& V);
TRGB HSV99ToRGB(int32_t H, int32_t S, int32_t V);
void HSV99ToRGB(TRGB& c, int32_t H, int32_t S, int32_t V);

// Hue 0..359, saturation and value 0..255.
void RGBToHSV360(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint16_t& S, uint16_t& V);
void HSV360ToRGB(uint16_t H, uint16_t S, uint16_t V, uint8_t& R, uint8_t& G, uint8_t& B);

// JFIF coefficients; each result truncated and clamped to 0..255.
void RGBToYCbCr(const TRGB& c, int32_t& Y, int32_t& Cb, int32_t& Cr);
TRGB YCbCrToRGB(int32_t Y, int32_t Cb, int32_t Cr);
void YCbCrToRGB(TRGB& Pixel, int32_t Y, int32_t Cb, int32_t Cr);

// Video-range YUV; each result rounded and clamped to 0..255.
void YUVToRGB(int32_t Y, int32_t U, int32_t V, TRGB& Pixel);
