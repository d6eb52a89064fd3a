// Gamma correction: a power curve out = in ^ (1 / Gamma) applied through a
// lookup table to the chosen colour channels (256 entries for 8-bit
// channels, 65536 for 16-bit ones). A gamma that is not a positive finite
// number gives the identity table, so such a call changes no pixel.
#pragma once

#include "imaging/container/ie_bitmap.h"

#include <cstdint>
#include <vector>

void IEBuildGammaLUT8(double Gamma, uint8_t (&Table)[256]);
std::vector<uint16_t> IEBuildGammaLUT16(double Gamma);

// ie24RGB and ie32RGB (the fourth byte stays); other formats are left
// alone. Progress goes to the bitmap's own OnProgress with Sender.
void IEGammaCorrectBitmap(TIEBitmap* Bitmap, double Gamma, TIEChannels Channel, TObject* Sender);
// ie48RGB only.
void IEGammaCorrect48(TIEBitmap* Bitmap, double Gamma, TIEChannels Channel, TObject* Sender);
