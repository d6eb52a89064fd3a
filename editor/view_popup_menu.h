// The document view's context menu (the main window's PopupMenu1): the
// clipboard and selection commands, the zoom steps, the layer commands and
// the brush properties, each running the same code as its twin in the main
// menus. A right-click in a view shows it unless the zoom tool or the
// transparency picker is down, which use the right button themselves.
// Its "Zoom" repeats the zoom tool button's menu (ZoomPopupMenu1), built
// here too.
#pragma once

class TMainForm;
class TMDIChild;

// Makes Child's view show the main window's context menu on a right-click.
void AttachViewPopupMenu(TMainForm& Main, TMDIChild& Child);
