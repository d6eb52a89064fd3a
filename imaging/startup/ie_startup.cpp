// The counted start-up sequence: which unit runs when, and the steps of the
// units of this subsystem and of the settings.
#include "imaging/startup/ie_startup.h"

#include "imaging/layers/layer_merge.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/pixel/blend_modes.h"
#include "imaging/pixel/clipboard.h"
#include "imaging/pixel/debug_log.h"
#include "imaging/pixel/settings_values.h"
#include "imaging/startup/startup_hooks.h"
#include "imaging/view/image_file_dialogs.h"
#include "imaging/view/params_preview_dialog.h"
#include "imaging/view/print_preview_forms.h"
#include "imaging/view/previews_dialog.h"
#include "imaging/pixel/system_drawing.h"
#include "imaging/pixel/system_features.h"

#include <exception>
#include <mutex>
#include <string>

namespace {

using enum TIEStartupUnit;

// "STATICINIT" while the library is initialised, empty otherwise.
std::string gMarker;
int32_t gUseCount = 0;
// Lives for the whole process: a lock made and freed by the first and last
// call could be raced by a second thread's first call.
std::mutex gSequenceLock;
TIEStartupTrace gTrace;  // called under gSequenceLock

constexpr char kMarker[] = "STATICINIT";

constexpr TIEStartupUnit kStartOrder[] = {
    GlobalSettings, DrawingLayer, Definitions, PixelUtilities, IOFrontEnd, Container,
    SystemServices, Processing,   View,        Quantizer,      Gestures,
};

constexpr TIEStartupUnit kStopOrder[] = {
    Gestures, Quantizer,      View,        Processing,   IOFrontEnd, SystemServices,
    Container, PixelUtilities, Definitions, DrawingLayer, PlugIns,    GlobalSettings,
};

void StartUnit(TIEStartupUnit unit) {
  if (gTrace) gTrace(unit, true);
  switch (unit) {
    case GlobalSettings:
      IECreateGlobalSettings();
      // The pixel helpers read the temporary folder, the grey weights and
      // the dialog colours from the settings from now on.
      IESetPixelSettings(&IEGlobalPixelSettings());
      break;
    case DrawingLayer:
      IEDrawingLayerInitialization();
      break;
    case PixelUtilities:
      IEGetGlobalSettings();
      BuildInterpolationTable();
      UnloadGradientFillApi();
      break;
    case Container:
      IEContainerInitialization();
      break;
    case Processing:
      IEProcessingInitialization();
      RegisterClipboardFormat(QString::fromLatin1(kIEClipboardRawFormatName));
      RegisterClipboardFormat(QString::fromLatin1(kIEClipboardLayerFormatName));
      break;
    case Quantizer:
      IEQuantizerInitialization();
      break;
    case Gestures:
      LoadGestureApi();
      break;
    case IOFrontEnd:
      IECodecsInitialization();
      break;
    case View:
      IEViewInitialization();
      IEPrintPreviewFormsInitialization();
      IEPreviewsDialogInitialization();
      IEParamsPreviewDialogInitialization();
      break;
    case Definitions:
    case SystemServices:
    case PlugIns:
      break;
  }
}

void StopUnit(TIEStartupUnit unit) {
  if (gTrace) gTrace(unit, false);
  switch (unit) {
    case Gestures:
      UnloadGestureApi();
      break;
    case Quantizer:
      IEQuantizerFinalization();
      break;
    case View:
      IEPrintPreviewFormsFinalization();
      IEPreviewsDialogFinalization();
      IEParamsPreviewDialogFinalization();
      IEViewFinalization();
      IELayersFinalization();  // the layers' shared work bitmap goes with the views that used it
      break;
    case Processing:
      IEProcessingFinalization();
      break;
    case Container:
      IEContainerFinalization();
      CloseDebugLog();
      break;
    case PixelUtilities:
      IEGetGlobalSettings()->SetDefaultDialogFont(nullptr);
      UnloadGradientFillApi();
      break;
    case DrawingLayer:
      IEDrawingLayerFinalization();
      break;
    case PlugIns:
      IEUnloadPlugInLibraries();
      break;
    case GlobalSettings:
      IESetPixelSettings(nullptr);
      IEFreeGlobalSettings();
      break;
    case IOFrontEnd:
      IECodecsFinalization();
      break;
    case Definitions:
    case SystemServices:
      break;
  }
}

}  // namespace

void StaticInitialization() {
  std::lock_guard guard(gSequenceLock);
  if (gMarker != kMarker) {
    gMarker = kMarker;
    gUseCount = 0;
  }
  if (gUseCount == 0) {
    for (TIEStartupUnit unit : kStartOrder) StartUnit(unit);
  }
  ++gUseCount;
}

void StaticFinalization() {
  std::lock_guard guard(gSequenceLock);
  if (gMarker != kMarker || gUseCount == 0) return;  // never (or not fully) initialised
  if (--gUseCount > 0) return;
  std::exception_ptr first;
  for (TIEStartupUnit unit : kStopOrder) {
    try {
      StopUnit(unit);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  gMarker.clear();
  gUseCount = 0;
  if (first) std::rethrow_exception(first);
}

int32_t StaticInitializationCount() {
  std::lock_guard guard(gSequenceLock);
  return gMarker == kMarker ? gUseCount : 0;
}

void IESetStartupTrace(TIEStartupTrace Trace) {
  std::lock_guard guard(gSequenceLock);
  gTrace = std::move(Trace);
}
