// The image view's side of the annotation block that image files keep
// beside their pixels: the view's non-image layers written into the block,
// the block's layers appended to a view, and the block drawn over a bitmap.
#pragma once

#include "imaging/metadata/vector_annotations.h"

// The one instance the start-up installs.
TIEAnnotationViews& IEViewAnnotationViews();
