#include "velora/slide_view.h"

#include "platform/graphics/colors.h"

void SetUpSlideView(TTransitionView& View) {
  View.setMinimumSize(160, 120);
  View.SetBgMode(bmNone);
  View.SetCenter(true);
  View.SetProportional(true);
  View.SetColor(clBlack);
  View.SetFrameColor(clBlack);
  View.SetStep(8);
  View.SetDelay(30);
  View.SetStyle(0);
  View.SetExactTiming(true);
  View.SetManual(true);
}

void HandSlideTo(TTransitionView& View, const TPreparedSlide& Slide) {
  View.Picture()->Bitmap()->AssignQImage(Slide.Image);
}
