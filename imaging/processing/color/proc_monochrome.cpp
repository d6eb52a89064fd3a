// Black-and-white conversion command.
#include "imaging/processing/color/floyd_steinberg.h"
#include "imaging/processing/engine/vazuzad_proc.h"

void TVazuzAdProc::ConvertToBW_FloydSteinberg() {
  if (!BeginWholeImageIn24Bit(QStringLiteral("Monochrome"), kOpMonochrome)) return;
  FloydSteinbergBWBitmap(fIEBitmap, OnProgress, this);
  Update();
  DoFinishWork();
}
