// The Layer menu's commands on the active document.
#include "editor/layer_commands.h"

#include <QAction>
#include <exception>
#include <functional>

#include "editor/editor_main.h"
#include "editor/layer_panel.h"
#include "editor/mdi_child.h"
#include "imaging/layers/layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/pixel/clipboard.h"
#include "imaging/processing/engine/undo_store.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/processing/exchange/clipboard_exchange.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/widgets/dialogs.h"

namespace LayerCommands {

namespace {

void SetEnabled(TMainForm& Main, std::initializer_list<const char*> Names, bool Enabled) {
  for (const char* name : Names)
    if (QAction* a = Main.findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(Enabled);
}

// The layers edit the select-layers tool works on: the panel shows them.
void ShowLayerTool(TMainForm& Main) {
  // Pressed as a click presses it, so that the tool switch runs; a tool
  // already down stays down.
  if (QAction* tool = Main.findChild<QAction*>(QStringLiteral("SelectLayersButton")); tool && !tool->isChecked())
    tool->trigger();
  if (Main.LayerPanel) Main.LayerPanel->show();
}

// Runs Edit on the active document's layers as one undo step of Source
// named Caption; an edit that fails takes its step back and says why.
void Run(TMainForm& Main, const String& Caption, TIEUndoSource Source,
         const std::function<void(TVazuzAdView&, TVazuzAdProc&)>& Edit) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TVazuzAdView& view = *child->VazuzAdView1;
  TVazuzAdProc& proc = *view.Proc();
  bool saved = false;
  String failure;
  try {
    saved = proc.SaveUndo(Caption, Source, true, 0);
    Edit(view, proc);
  } catch (const std::exception& e) {
    failure = QString::fromLocal8Bit(e.what());
  }
  if (!failure.isEmpty() && saved) proc.ClearUndo();
  if (failure.isEmpty()) child->Changed = true;
  view.Update();
  Main.UpdateMenu();
  if (!failure.isEmpty()) MessageDlg(Caption + QStringLiteral(" failed: ") + failure, mtError, {mbOK});
}

void Arrange(TMainForm& Main, const String& Caption, TIELayersArrangement Arrangement) {
  Run(Main, Caption, ieuObjectsAndLayers,
      [Arrangement](TVazuzAdView& V, TVazuzAdProc&) { V.LayersArrangeSelected(Arrangement); });
}

}  // namespace

void CreateLayer(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TVazuzAdView& view = *child->VazuzAdView1;
  if (!view.Selected()) {
    MessageDlg(QStringLiteral("Please select an area first"), mtInformation, {mbOK});
    return;
  }
  Run(Main, QStringLiteral("Create Layer"), ieuObjectsAndLayers, [](TVazuzAdView& V, TVazuzAdProc&) {
    const int32_t made = V.LayersCreateFromSelection();
    V.Deselect();
    if (TIELayer* l = V.GetLayer(made)) l->SetSelected(true);
  });
  ShowLayerTool(Main);
  // The new layer goes to the clipboard too, ready to be pasted elsewhere.
  Copy(Main);
  SetEnabled(Main, {"CreateLayer1", "CreateLayer2"}, false);
}

void DeleteLayer(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TVazuzAdView& view = *child->VazuzAdView1;
  // Without a selected layer there is nothing to delete and no step to keep.
  if (view.HasSelectedLayers()) {
    Run(Main, String(), ieuObjectsAndLayers,
        [](TVazuzAdView& V, TVazuzAdProc&) { V.LayersRemove(kIELayersSelectedIndex); });
  }
  ShowLayerTool(Main);
  SetEnabled(Main,
             {"Cut2", "Copy2", "Paste3", "DeleteLayer1", "Cut3", "Copy3", "Paste4", "DeleteLayer2", "CreateLayer1",
              "CreateLayer2"},
             false);
  view.Proc()->ClearAllRedo();
  Main.UpdateMenu();
}

void MergeAll(TMainForm& Main) {
  Main.ShowProgress(0);
  Run(Main, QStringLiteral("Merge All"), ieuObjectsAndLayers,
      [](TVazuzAdView& V, TVazuzAdProc&) { V.LayersMergeAll(true); });
  Main.ShowProgress(-1);
}

void BringToFront(TMainForm& Main) { Arrange(Main, QStringLiteral("Bring to Front"), ielaToFront); }
void BringForward(TMainForm& Main) { Arrange(Main, QStringLiteral("Bring Forward"), ielaForward); }
void SendBackward(TMainForm& Main) { Arrange(Main, QStringLiteral("Send Backward"), ielaBackward); }
void SendToBack(TMainForm& Main) { Arrange(Main, QStringLiteral("Send to Back"), ielaToBack); }

void RestoreAspectRatio(TMainForm& Main) {
  Run(Main, QStringLiteral("Restore Aspect Ratio"), ieuLayer, [](TVazuzAdView& V, TVazuzAdProc&) {
    if (TIELayer* l = V.CurrentLayer()) l->RestoreAspectRatio(false);
  });
}

void CenterLayer(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child || child->VazuzAdView1->LayersCurrent() <= 0) return;
  Run(Main, QStringLiteral("Center Layer"), ieuLayer, [](TVazuzAdView& V, TVazuzAdProc&) {
    TIELayer* l = V.CurrentLayer();
    l->SetPosX(kIELayerPosCenter);
    l->SetPosY(kIELayerPosCenter);
  });
}

void SizeToFit(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TIELayer* l = child->VazuzAdView1->CurrentLayer();
  if (!l || l->Kind() != ielkText) {
    child->VazuzAdView1->Update();
    return;
  }
  Run(Main, QStringLiteral("Size to Fit"), ieuLayer, [](TVazuzAdView& V, TVazuzAdProc&) {
    static_cast<TIETextLayer*>(V.CurrentLayer())->SizeToText(false, false);
  });
}

namespace {

void SelectLayers(TMainForm& Main, bool Select) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TVazuzAdView& view = *child->VazuzAdView1;
  view.LayersSelectAll(false);
  if (Select) view.LayersSelectAll(true);
  view.Update();
}

}  // namespace

void SelectAllLayers(TMainForm& Main) { SelectLayers(Main, true); }
void DeselectAllLayers(TMainForm& Main) { SelectLayers(Main, false); }

void ConvertToImageLayer(TMainForm& Main) {
  Run(Main, QStringLiteral("Convert to Image Layer"), ieuObjectsAndLayers, [](TVazuzAdView& V, TVazuzAdProc&) {
    TIELayer* l = V.CurrentLayer();
    // The background already is a picture.
    if (!l || V.LayersCurrent() == 0 || l->Kind() == ielkImage) return;
    l->ConvertToImageLayer(l->Kind() == ielkText ? 1.0 : 2.0, false);
  });
}

void Properties(TMainForm& Main) {
  if (!Main.ActiveChild() || !Main.LayerPanel) return;
  // The panel edits the current layer's properties.
  Main.LayerPanel->RefreshControls();
  Main.LayerPanel->show();
  Main.LayerPanel->LayerStyleOpacity->setFocus();
}

void Cut(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TVazuzAdView& view = *child->VazuzAdView1;
  TVazuzAdProc& proc = *view.Proc();
  // The current layer is the one cut when none is selected.
  if (!view.HasSelectedLayers() && view.CurrentLayer() && view.LayersCurrent() > 0)
    view.CurrentLayer()->SetSelected(true);
  const int32_t before = proc.UndoCount();
  if (!proc.CutToClipboard(iecpLayer, true, false)) {
    MessageDlg(QStringLiteral("There is no layer to cut: select one above the background first"), mtInformation,
               {mbOK});
    return;
  }
  if (proc.UndoCount() > before) proc.SetUndoCaptions(0, QStringLiteral("Cut"));
  child->Changed = true;
  SetEnabled(Main, {"Cut2", "Copy2", "DeleteLayer1", "Cut3", "Copy3", "DeleteLayer2"}, false);
  SetEnabled(Main, {"Paste3", "Paste4"}, true);
  Main.UpdateMenu();
}

void Copy(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TVazuzAdView& view = *child->VazuzAdView1;
  if (!view.HasSelectedLayers() && view.CurrentLayer() && view.LayersCurrent() > 0)
    view.CurrentLayer()->SetSelected(true);
  if (!view.Proc()->CopyToClipboard(iecpLayer)) {
    MessageDlg(QStringLiteral("There is no layer to copy: select one above the background first"), mtInformation,
               {mbOK});
    return;
  }
  SetEnabled(Main, {"Cut2", "Copy2", "Paste3", "DeleteLayer1", "Cut3", "Copy3", "Paste4", "DeleteLayer2"}, true);
}

void Paste(TMainForm& Main) {
  TMDIChild* child = Main.ActiveChild();
  if (!child) return;
  TVazuzAdView& view = *child->VazuzAdView1;
  TVazuzAdProc& proc = *view.Proc();
  const int32_t before = proc.UndoCount();
  bool pasted = false;
  if (IsClipboardFormatAvailable(IELayerClipboardFormat())) {
    pasted = proc.PasteFromClipboard(iecpLayer, true, true, true);
    if (pasted && proc.UndoCount() > before) proc.SetUndoCaptions(0, QStringLiteral("Paste"));
  } else {
    // A picture becomes a new image layer over the image; it is read apart
    // first, so that the image itself is never pasted over.
    TVazuzAdProc reader(true);
    if (reader.PasteFromClipboard(iecpFullImage) && reader.IEBitmap()->Width() > 0) {
      const bool saved = proc.SaveUndo(QStringLiteral("Paste"), ieuObjectsAndLayers, true, 0);
      const int32_t made = view.LayersAddEx(ielkImage, -1, -1, 0, 0, reader.IEBitmap(), true, false, true);
      pasted = made > 0;
      if (!pasted && saved) proc.ClearUndo();
    }
  }
  if (!pasted) {
    MessageDlg(QStringLiteral("The clipboard holds no layer or image to paste"), mtInformation, {mbOK});
    return;
  }
  proc.ClearAllRedo();
  child->Changed = true;
  view.Update();
  ShowLayerTool(Main);
  SetEnabled(Main, {"Cut2", "Copy2", "Paste3", "DeleteLayer1", "Cut3", "Copy3", "Paste4", "DeleteLayer2"}, true);
  Main.UpdateMenu();
}

}  // namespace LayerCommands
