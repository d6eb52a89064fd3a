// Free functions of the metadata injection, beside the TVazuzAdIO members
// that inject EXIF, IPTC and DICOM data into files.
#pragma once

#include <cstdint>

class TStream;

// The renewer of the JPEG transform (imaging/jpeg/jpeg_transform.h), handed
// down at start-up: Result's EXIF block into Out, the image loaded at
// thumbnail size, its orientation reset unless Transform is a crop (1), a
// new thumbnail, injected.
bool IERenewJpegExif(TStream* Result, TStream* Out, uint8_t Transform);
