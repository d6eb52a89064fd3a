// Loading a file into a view for showing.
#include "viewer/core/preview_load.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/view/vazuzad_view.h"
#include "viewer/core/preview_rules.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

const String kNoImage = QStringLiteral("the file holds no image that can be read");

// How much a JPEG decode at the option's reduction shrinks each side at
// most; the automatic reduction is taken at its largest, since it decodes
// no more than the box needs.
int64_t LargestReduction(int JpegScaleIndex, int FileType) {
  if (FileType != 3) return 1;
  switch (JpegScaleIndex) {
    case 0: return 8;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 1;
  }
}

}  // namespace

String CannotShowText(const String& Path, const String& Why) {
  return QStringLiteral("Cannot show ") + QFileInfo(Path).fileName() + QStringLiteral(": ") + Why;
}

String LoadPreviewImage(TVazuzAdView& View, const String& Path, const TPreviewLoadOptions& Options,
                        TPreviewLoaded* Loaded) {
  const auto refuse = [&View](const String& Why) {
    View.Blank();
    return Why.isEmpty() ? kNoImage : Why;
  };
  if (!IsRegularFile(Path)) return refuse(QStringLiteral("the file cannot be opened"));
  TVazuzAdIO probe;
  // Drawings and layer files are read whole by their own load step: there
  // is no size to read first, and the load itself keeps to the library's
  // memory budget.
  const TIEFileFormatInfo* entry = IEFormatInfoFromType(IEFileTypeFromFileName(Path));
  const bool drawnWhole = entry != nullptr && !entry->ReadFunction && IEFormatCanLoad(*entry);
  try {
    if (!drawnWhole && !probe.ParamsFromFile(Path, false)) return refuse(probe.LastError());
  } catch (const std::exception& e) {
    return refuse(QString::fromLocal8Bit(e.what()));
  }
  const TIOParams* found = probe.Params();
  int width = found->Width(), height = found->Height();
  const int64_t reduction = LargestReduction(Options.JpegScaleIndex, found->FileType);
  if ((int64_t(width) / reduction) * (int64_t(height) / reduction) > kMaxPreviewPixels)
    return refuse(QStringLiteral("the image is too large to show (%1 x %2)").arg(width).arg(height));

  TIOParams* params = View.IO()->Params();
  if (Options.JpegScaleIndex >= 0) {
    const int boxWidth = std::max(1, Options.BoxWidth > 0 ? Options.BoxWidth : View.width());
    const int boxHeight = std::max(1, Options.BoxHeight > 0 ? Options.BoxHeight : View.height());
    const TPreviewBox box = Options.BoxFollowsOrientation
                                ? PreviewDecodeBox(boxWidth, boxHeight, found->EXIF_Orientation(), Options.Upright)
                                : TPreviewBox{boxWidth, boxHeight};
    params->SetWidth(box.Width);
    params->SetHeight(box.Height);
    static const TIOJPEGScale kScales[] = {ioJPEG_AUTOCALC, ioJPEG_FULLSIZE, ioJPEG_HALF, ioJPEG_QUARTER, ioJPEG_EIGHTH};
    if (Options.JpegScaleIndex < 5) params->JPEG_Scale = kScales[Options.JpegScaleIndex];
  }
  if (Options.RawHalfSize) params->RAW_HalfSize = true;
  bool ok = false;
  String why;
  View.LockPaint();
  try {
    ok = View.IO()->LoadFromFile(Path, true);
    if (ok && Options.Upright) ApplyUprightSteps(View, params->EXIF_Orientation());
  } catch (const std::exception& e) {
    ok = false;
    why = QString::fromLocal8Bit(e.what());
  }
  View.UnlockPaint();
  if (!ok || View.IsEmpty()) return refuse(why.isEmpty() ? View.IO()->LastError() : why);
  if (drawnWhole) width = View.IEBitmap()->Width(), height = View.IEBitmap()->Height();
  if (Loaded != nullptr) *Loaded = {width, height, params->FileType, params->JPEG_Scale_Used, found->EXIF_Orientation()};
  return {};
}
