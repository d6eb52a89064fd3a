// The processing engine's side of the container's geometry
// (imaging/container/bitmap_geometry.h): the engine's turns, resampling,
// crops, threshold and join behind the interface the container declares.
// The start-up installs it.
#pragma once

class TIEBitmapGeometry;

// One for the process, without state of its own.
TIEBitmapGeometry& IEProcessingBitmapGeometry();
