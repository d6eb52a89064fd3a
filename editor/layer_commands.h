// The Editor's Layer menu: creating a layer from the selection, deleting,
// merging, arranging, resizing, centring and converting layers, and the
// layer clipboard, all on the active document. Each command that changes
// the layers is one undo step.
#pragma once

class TMainForm;

namespace LayerCommands {

void CreateLayer(TMainForm& Main);
void DeleteLayer(TMainForm& Main);
void MergeAll(TMainForm& Main);
void BringToFront(TMainForm& Main);
void BringForward(TMainForm& Main);
void SendBackward(TMainForm& Main);
void SendToBack(TMainForm& Main);
void RestoreAspectRatio(TMainForm& Main);
void CenterLayer(TMainForm& Main);
// A text layer takes the size its text needs; other kinds are only redrawn.
void SizeToFit(TMainForm& Main);
// Every layer selected, locked ones included; or none.
void SelectAllLayers(TMainForm& Main);
void DeselectAllLayers(TMainForm& Main);
void ConvertToImageLayer(TMainForm& Main);
void Properties(TMainForm& Main);
void Cut(TMainForm& Main);
void Copy(TMainForm& Main);
void Paste(TMainForm& Main);

}  // namespace LayerCommands
