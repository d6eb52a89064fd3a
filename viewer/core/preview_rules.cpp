// The small rules of the Viewer's preview.
#include "viewer/core/preview_rules.h"

#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/view/vazuzad_view.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

int ZoomLadderStep(int Percent, bool Up) {
  const auto it = std::find(ZoomLadder.begin(), ZoomLadder.end(), Percent);
  if (it == ZoomLadder.end()) return 0;
  if (Up) return it + 1 == ZoomLadder.end() ? 0 : *(it + 1);
  return it == ZoomLadder.begin() ? 0 : *(it - 1);
}

String PreviewZoomText(const String& Name, int Width, int Height, int Scale, double Zoom) {
  // "%-4.0f": halves round away from zero, as the formatting routine does.
  const String zoom = QString::asprintf("%-4.0f", Zoom);
  String text = Name + QStringLiteral(" - ") + QStringLiteral(" (%1 x %2)").arg(Width).arg(Height);
  if (Scale > 0) text += QStringLiteral(" - 1:") + QString::number(Scale);
  return text + QStringLiteral(" @ ") + zoom + u'%';
}

int UsedPreviewScale(int JpegScaleIndex, int FileType, int ReaderScaleUsed) {
  if (FileType == 20) return 2;
  if (FileType != 3) return 1;
  switch (JpegScaleIndex) {
    case 0: return ReaderScaleUsed > 0 ? ReaderScaleUsed : 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 1;
  }
}

int FinerPreviewScale(int Scale, double Zoom) {
  if (Scale <= 1 || !(Zoom > 100)) return std::max(1, Scale);
  int finer = Scale;
  // Each halving of the reduction halves the zoom that shows the same size.
  while (finer > 1 && Zoom * finer / Scale > 100) finer /= 2;
  return finer;
}

int JpegScaleIndexOf(int Scale) {
  switch (Scale) {
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    default: return 1;
  }
}

TPreviewBox PreviewDecodeBox(int BoxWidth, int BoxHeight, int Orientation, bool Upright) {
  if (Upright && Orientation >= 5 && Orientation <= 8) return {BoxHeight, BoxWidth};
  return {BoxWidth, BoxHeight};
}

std::vector<TUprightStep> UprightSteps(int Orientation) {
  using S = TUprightStep;
  switch (Orientation) {
    case 2: return {S::FlipHorizontal};
    case 3: return {S::Rotate180};
    case 4: return {S::FlipVertical};
    case 5: return {S::Rotate90, S::FlipVertical};
    case 6: return {S::Rotate270};
    case 7: return {S::Rotate270, S::FlipVertical};
    case 8: return {S::Rotate90};
    default: return {};
  }
}

bool IsVideoFile(const String& Path) {
  const String ext = QFileInfo(Path).suffix().toLower();
  return ext == QStringLiteral("avi") || ext == QStringLiteral("mpg") || ext == QStringLiteral("mpeg") ||
         ext == QStringLiteral("wmv");
}

void ApplyUprightSteps(TVazuzAdView& View, int Orientation) {
  for (const TUprightStep step : UprightSteps(Orientation)) {
    switch (step) {
      case TUprightStep::Rotate90: View.Proc()->Rotate(90, ierFast, TColor(-1)); break;
      case TUprightStep::Rotate180: View.Proc()->Rotate(180, ierFast, TColor(-1)); break;
      case TUprightStep::Rotate270: View.Proc()->Rotate(270, ierFast, TColor(-1)); break;
      case TUprightStep::FlipHorizontal: View.Proc()->Flip(fdHorizontal); break;
      case TUprightStep::FlipVertical: View.Proc()->Flip(fdVertical); break;
    }
  }
  View.Update();
}

bool IsRegularFile(const String& Path) {
  struct stat st {};
  return ::stat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
