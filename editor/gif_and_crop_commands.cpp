// Optimize GIF Image and Crop Visible Area.
#include "editor/gif_and_crop_commands.h"

#include "editor/editor_main.h"
#include "editor/mdi_child.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/exchange/gif_optimize.h"
#include "imaging/view/vazuzad_view.h"
#include "imaging/view/view_geometry.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/dialogs.h"
#include "suite/suite_helpers.h"

#include <exception>

String OptimizedGifFileName(const String& Source) {
  return ExtractFilePath(Source) + FileNameWithoutExt(Source) + QStringLiteral("_Optimized") + ExtractFileExt(Source);
}

TRect VisibleBitmapRect(const TVazuzAdView& View) {
  const TIEViewLayout l = View.Layout();
  return TRect(l.XScr2Bmp(l.OffsetX), l.YScr2Bmp(l.OffsetY), l.XScr2Bmp(l.ClientWidth) - 1,
               l.YScr2Bmp(l.ClientHeight) - 1);
}

void TMainForm::OptimizeGIFImage1Click() {
  TMDIChild* child = ActiveChild();
  if (!child) return;
  const String source = child->DocumentName();
  if (ExtractFileExt(source).toLower().trimmed() != u".gif") return;
  const String destination = OptimizedGifFileName(source);
  String failure;
  ShowProgress(0);
  try {
    IEOptimizeGifFrames(source, destination);
  } catch (const Exception& e) {
    failure = e.Message();
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  }
  ShowProgress(-1);
  if (failure.isEmpty())
    MessageDlg(QStringLiteral("GIF image is now optimized and result file is located in the source folder with "
                              "_Optimized appended to the filename"),
               mtInformation, {mbOK});
  else
    MessageDlg(QStringLiteral("The GIF image could not be optimized: ") + failure, mtError, {mbOK});
}

void TMainForm::CropVisibleArea1Click() {
  TMDIChild* child = ActiveChild();
  if (!child || child->VazuzAdView1->IsEmpty()) return;
  const TRect visible = VisibleBitmapRect(*child->VazuzAdView1);
  RunImageCommand(QStringLiteral("Crop Visible Area"), [visible](TVazuzAdProc& Proc) { Proc.Crop(visible, TColor(-1)); },
                  true);
}
