// The record of JPEG images.
#pragma once

#include "imaging/metadata/format_registry.h"

TIEFormatHandler IEJPEGFormat();
