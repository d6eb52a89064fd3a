// The picture control the main window shows its slides in, set up the one
// way the window and its tests use it, and a prepared slide handed to it.
#pragma once

#include "transitions/transition_view.h"
#include "velora/slide_preparation.h"

// Centred and fitted on black, 8 points a frame every 30 ms in real time,
// no transition (style 0) until one is chosen, and waiting for a hand until
// the show starts.
void SetUpSlideView(TTransitionView& View);

// The prepared picture becomes the one the next transition brings in.
void HandSlideTo(TTransitionView& View, const TPreparedSlide& Slide);
